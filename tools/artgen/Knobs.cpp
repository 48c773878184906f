/*
 * Renders one frame of a knob filmstrip from a height field. Each pixel is split into 3×3
 * sub-samples, and each one is turned back into the knob's own frame, where Shape reports which
 * surface it hits and how high that surface stands. The height field then supplies normals and a
 * short march toward the key light for self-shadowing. materialFor gives each surface its
 * material, and the cap and the black parts get an extra brushed or sheen term. The sub-samples
 * are averaged into colour and coverage, and that coverage, shifted and blurred twice, becomes the
 * soft shadow laid under the knob.
 */
#include "Knobs.h"

#include "Shading.h"

#include <algorithm>

namespace artgen
{
    namespace
    {
        // Used only to turn the frame angle from degrees into radians.
        constexpr float pi = 3.14159265f;

        // none marks a sub-sample outside the knob; renderKnobFrame skips it, so it adds neither
        // colour nor coverage.
        enum Surface : std::uint8_t { none, skirt, body, cap, paint, groove };

        struct Sample
        {
            Surface surface = none;
            // In design units; stays 0 for none.
            float height = 0;
        };

        // Knob shapes in the knob's own frame: units are design units, the pointer points to -y.
        struct Shape
        {
            KnobStyle style;
            // Every radius is already multiplied by scale, so the small knob is the regular shape
            // at 0.52 of its size; the stepped knob's skirt is 43 before scaling instead of 45.
            float skirtRadius, bodyRadius, capRadius, scale;

            explicit Shape (KnobStyle s) : style (s)
            {
                scale = s == KnobStyle::small ? 0.52f : 1.0f;
                skirtRadius = (s == KnobStyle::stepped ? 43.0f : 45.0f) * scale;
                bodyRadius = 36.0f * scale;
                capRadius = 27.0f * scale;
            }

            // Quarter-circle rim profile: the height goes from 0 at the edge (inside = 0) up to
            // heightGain once inside reaches width, and stays flat beyond. For the skirt at scale
            // 1, inside 1.25 gives t = 0.5 and a height of 3·√0.75 ≈ 2.6.
            static float roundedEdge (float inside, float width, float heightGain)
            {
                const float t = clamp01 (inside / width);
                return heightGain * std::sqrt (t * (2.0f - t)); // quarter circle
            }

            // Signed distance, negative inside, to a circle of radius r1 at the origin joined by
            // tangent lines to a circle of radius r2 at (0, h). Folding px mirrors the shape about
            // the y axis, and k picks the nearest feature: the first circle, the second circle or
            // the straight side. It needs |r1 − r2| < h; the selector's 26, 5.5 and 46 give b ≈
            // 0.446 and a ≈ 0.895.
            static float unevenCapsule (float px, float py, float r1, float r2, float h)
            {
                px = std::fabs (px);
                const float b = (r1 - r2) / h, a = std::sqrt (1.0f - b * b);
                const float k = -b * px + a * py;
                if (k < 0) return std::sqrt (px * px + py * py) - r1;
                if (k > a * h) return std::sqrt (px * px + (py - h) * (py - h)) - r2;
                return a * px + b * py - r1;
            }

            Sample evaluate (float x, float y) const
            {
                const float r = std::sqrt (x * x + y * y);
                // Angle measured from the pointer direction (−y), 0 on the pointer line, so the
                // flutes line up with the pointer.
                const float phi = std::atan2 (x, -y);
                Sample s;

                if (style == KnobStyle::selector)
                    return evaluateSelector (x, y, r);

                // Skirt: a low flange with a rounded rim.
                const float skirtIn = skirtRadius - r;
                if (skirtIn < 0)
                    return s;

                s.surface = skirt;
                s.height = roundedEdge (skirtIn, 2.5f * scale, 3.0f * scale);

                // Body: fluted sides seen from above as a scalloped rim.
                const float flute = std::pow (std::max (0.0f, std::cos (phi * (style == KnobStyle::small ? 28.0f : 44.0f))), 3.0f);
                // The flute term is a cosine with 44 lobes round the circle (28 on the small
                // knob), clipped at zero and cubed. It pulls the body edge in by up to 0.75 scaled
                // units at each peak and leaves flat lands between the lobes.
                const float edge = bodyRadius - 0.75f * scale * flute;
                const float bodyIn = edge - r;

                // The pointer line on the skirt: it stops short of the rim, so the knob ends where its
                // scale begins.
                const bool onLine = std::fabs (x) < 1.15f * scale && y < -(bodyRadius + 1.0f * scale) && y > -(skirtRadius - 1.0f * scale);
                // Outside the body only the skirt remains; the pointer line is painted on it from
                // 1 unit outside the body to 1 unit inside the skirt rim, keeping the skirt's
                // height.
                if (bodyIn < 0)
                {
                    if (onLine)
                        s.surface = paint;
                    return s;
                }

                s.surface = body;
                // A 3-unit step plus up to 9 from the rounded edge over 3.2 units, so the body's
                // flat top stands at 12 (times scale).
                s.height = 3.0f * scale + roundedEdge (bodyIn, 3.2f * scale, 9.0f * scale);

                if (style == KnobStyle::stepped)
                {
                    // A black dome cap with the line right across it.
                    const float dome = 1.2f * scale * (1.0f - (r / bodyRadius) * (r / bodyRadius));
                    s.height += dome;
                    if (std::fabs (x) < 1.2f * scale && y < -14.0f * scale)
                        s.surface = paint;
                    return s;
                }

                const float capIn = capRadius - r;
                if (capIn > 0)
                {
                    s.surface = cap;
                    // At scale 1 this gives 12.2 at the centre and 11.4 at the cap's edge.
                    s.height = 12.0f * scale + 0.8f * scale * (1.0f - (r / capRadius) * (r / capRadius)) - 0.6f * scale;
                    // An engraved line on the cap.
                    if (std::fabs (x) < 0.9f * scale && y < -7.0f * scale && y > -(capRadius - 2.0f * scale))
                    {
                        s.surface = groove;
                        // The engraved line runs from 7 units out to 2 units short of the cap
                        // edge, sunk 0.5, so the normals taken from the field show its walls.
                        s.height -= 0.5f * scale;
                    }
                }
                else if (capIn > -1.4f * scale)
                {
                    // A ring 1.4 units wide outside the cap drops to 11, below both the body top
                    // and the cap rim.
                    s.surface = groove; // the seam between cap and body
                    s.height = 11.0f * scale;
                }
                return s;
            }

            Sample evaluateSelector (float x, float y, float) const
            {
                // Chicken-head pointer: a round hub drawn out into a tapered pointer and a short tail.
                const float d = unevenCapsule (x, -y, 26.0f, 5.5f, 46.0f);
                Sample s;
                if (d > 0)
                    return s;

                const float inside = -d;
                s.surface = body;
                const float t = clamp01 (inside / 9.0f);
                // A quarter-circle rise to 9 within 9 units of the outline, plus a smooth 3-unit
                // swell over 22 units, so the hub's middle stands at 12.
                s.height = 9.0f * std::sqrt (t * (2.0f - t)) + 3.0f * smoothstep (0.0f, 1.0f, clamp01 (inside / 22.0f));

                if (std::fabs (x) < 1.6f && y < -10.0f && y > -46.0f)
                    s.surface = paint;
                return s;
            }
        };

        // The body material depends on whether the knob is a selector; none falls through to a
        // default Material.
        Material materialFor (Surface s, KnobStyle style)
        {
            switch (s)
            {
                case skirt:  return { linear (0x1d1e21), 0.35f, 18.0f, 0.0f, 0.4f };
                case body:   return style == KnobStyle::selector ? Material { linear (0x16171a), 0.5f, 45.0f, 0.0f, 0.2f }
                                                                 : Material { linear (0x1b1c1f), 0.45f, 26.0f, 0.0f, 0.3f };
                case cap:    return { linear (0xb9bcc1), 0.0f, 1.0f, 0.92f, 0.42f };
                case groove: return { linear (0x101113), 0.1f, 8.0f, 0.0f, 0.5f };
                case paint:  return { linear (0xeae6da), 0.15f, 20.0f, 0.0f, 0.5f };
                case none:   break;
            }
            return {};
        }
    }

    juce::Image renderKnobFrame (const KnobSpec& spec, int frame)
    {
        // All shape data is built at three times the picture size and later averaged down to one
        // pixel per 3×3 block.
        constexpr int ss = 3;
        const int w = spec.pixelWidth, h = spec.pixelHeight;
        const int sw = w * ss, sh = h * ss;
        const float ax = spec.axisX(), ay = spec.axisY(), ppu = spec.pixelsPerUnit();
        // frame must be a valid index into spec.angles; ax, ay are the axis position in pixels and
        // ppu is pixels per design unit.
        const float theta = spec.angles[(size_t) frame] * pi / 180.0f;
        const float c = std::cos (theta), s = std::sin (theta);
        const Shape shape (spec.style);

        // Height and surface of every sub-sample, in the picture's own (unrotated) frame.
        Field height (sw, sh);
        std::vector<Surface> surface ((size_t) (sw * sh));
        std::vector<float> localX ((size_t) (sw * sh)), localY ((size_t) (sw * sh));

        for (int y = 0; y < sh; ++y)
        {
            for (int x = 0; x < sw; ++x)
            {
                // u, v is the sub-sample centre relative to the axis, in design units. At 90°, c =
                // 0 and s = 1, so a point with u = 10, v = 0 maps to lx = 0, ly = −10, which lies
                // on the pointer: the pointer points right.
                const float u = (((float) x + 0.5f) / ss - ax) / ppu, v = (((float) y + 0.5f) / ss - ay) / ppu;
                // Turn the point back by the knob's angle (clockwise positive on screen).
                const float lx = u * c + v * s, ly = -u * s + v * c;
                const auto sample = shape.evaluate (lx, ly);
                const auto i = (size_t) (y * sw + x);
                height.v[i] = sample.height;
                surface[i] = sample.surface;
                localX[i] = lx;
                localY[i] = ly;
            }
        }

        // Light that reaches the skirt past the raised body (the key light comes from the upper left).
        const V3 key = keyLight();
        // Splits the light into a unit step in the picture plane plus lightSlope, the height the
        // ray gains per unit of horizontal travel.
        const float lightLen = std::sqrt (key.x * key.x + key.y * key.y);
        const float toLightX = key.x / lightLen, toLightY = key.y / lightLen;
        const float lightSlope = key.z / lightLen;

        Canvas out (w, h);
        Field coverage (w, h);

        for (int py = 0; py < h; ++py)
        {
            for (int px = 0; px < w; ++px)
            {
                RGB sum;
                float covered = 0;

                for (int j = 0; j < ss; ++j)
                {
                    for (int k = 0; k < ss; ++k)
                    {
                        const int x = px * ss + k, y = py * ss + j;
                        const auto i = (size_t) (y * sw + x);
                        const auto surf = surface[i];
                        if (surf == none)
                            continue;

                        // ss * ppu is sub-samples per design unit, the unit the heights are stored
                        // in.
                        V3 n = normalAt (height, x, y, (float) ss * ppu);
                        const float hHere = height.v[i];

                        // Self-shadowing: march towards the light through the height field.
                        float occlusion = 1.0f;
                        // Six steps of 1.6 units reach 9.6 units toward the light. A point counts
                        // as shadowed where the field rises above the ray plus a 0.3 bias. The
                        // nearest blocker wins: a hit at step 1 leaves 0.45 of the light, a hit
                        // only at step 6 leaves 0.95. Leaving the picture ends the march.
                        for (int step = 1; step <= 6; ++step)
                        {
                            const float dist = (float) step * 1.6f;
                            const int sx = x + (int) std::lround (toLightX * dist * ppu * ss);
                            const int sy = y + (int) std::lround (toLightY * dist * ppu * ss);
                            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                                break;
                            if (height.at (sx, sy) > hHere + dist * lightSlope + 0.3f)
                                occlusion = std::min (occlusion, 0.35f + 0.1f * (float) step);
                        }

                        const auto m = materialFor (surf, spec.style);
                        RGB colour = shade (m, n, occlusion);

                        const float lr = std::sqrt (localX[i] * localX[i] + localY[i] * localY[i]);
                        if (surf == cap)
                        {
                            // Spun aluminium: concentric grain and the highlight across the brushing.
                            const float u = ((float) x / ss - ax), v = ((float) y / ss - ay);
                            const float wr = std::max (1.0e-3f, std::sqrt (u * u + v * v));
                            const V3 tangent { -v / wr, u / wr, 0 };
                            const float grain = 0.9f + 0.1f * valueNoise (lr * 5.0f, 0.5f, 77);
                            const float streak = anisotropicHighlight (n, tangent, 18.0f);
                            colour = colour * grain + RGB { 1.0f, 0.99f, 0.97f } * (streak * 0.55f * occlusion);
                        }
                        else if (surf == skirt || surf == body)
                        {
                            // A soft sheen on the satin black, broader than the highlight.
                            const V3 halfKey = (keyLight() + V3 { 0, 0, 1 }).normalised();
                            colour = colour + RGB { 0.02f, 0.021f, 0.023f } * std::pow (std::max (0.0f, n.dot (halfKey)), 4.0f) * occlusion;
                        }

                        sum = sum + toneMap (colour);
                        covered += 1.0f;
                    }
                }

                // Covered share of the nine sub-samples, e.g. 6 gives 0.667; the colour averages
                // only the covered ones, so edges are not darkened.
                const float alpha = covered / (float) (ss * ss);
                coverage.at (px, py) = alpha;
                if (alpha > 0)
                    out.set (px, py, sum * (1.0f / covered), alpha);
            }
        }

        // Soft shadow under the knob: a wide one nearly centred on the axis, so it stays put while the
        // panel turns the frame by a few degrees, and a tight contact shadow at its foot.
        Field wide = shifted (coverage, 1.6f * ppu, 2.6f * ppu);
        // Offsets and radii are in design units times ppu: the wide shadow sits 1.6 right and 2.6
        // down with a 5-unit blur, the contact shadow 0.3 right and 0.6 down with a 1.2-unit blur.
        blur (wide, 5.0f * ppu);
        Field contact = shifted (coverage, 0.3f * ppu, 0.6f * ppu);
        blur (contact, 1.2f * ppu);

        Canvas result (w, h);
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                // Under the knob's middle both fields are full, so the shadow is 0.55 + 0.45 = 1;
                // the knob's colour, divided by its alpha, is then laid over it.
                const float shadow = clamp01 (wide.at (x, y) * 0.55f + contact.at (x, y) * 0.45f);
                result.set (x, y, { 0, 0, 0 }, shadow);
                const auto i = out.index (x, y);
                if (out.a[i] > 0)
                {
                    const float a = out.a[i];
                    result.over (x, y, RGB { out.r[i], out.g[i], out.b[i] } * (1.0f / a), a);
                }
            }
        }

        return result.toImage (true);
    }
}
