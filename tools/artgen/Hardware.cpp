/*
 * Renders every overlay picture in the overlay table: chrome toggles, the amber lamp, the drive
 * LED, the meter glass, needles and glints. renderOverlay picks a painter in the anonymous
 * namespace by the overlay's name. Painters work in the overlay's own pixels through
 * OverlaySpec::px and py. Most of them evaluate a shading callback per sub-sample through
 * paintParts, and the solid parts then get a soft drop shadow from withShadow before the Canvas
 * becomes a juce::Image. The lamp and LED share renderRoundLight, which draws the bezel and asks a
 * callback for the lens colour, with shading from Shading.h's shade, toneMap and keyLight.
 */
#include "Hardware.h"

#include "Shading.h"

#include <algorithm>
#include <functional>

namespace artgen
{
    namespace
    {
        constexpr float pi = 3.14159265f;

        // A sub-sampled painter for small parts: calls shadeAt for every sub-sample and averages.
        // shadeAt returns coverage (0 = nothing) and sets the colour.
        template <typename Fn>
        void paintParts (Canvas& canvas, int ss, Fn&& shadeAt)
        {
            for (int y = 0; y < canvas.h; ++y)
                for (int x = 0; x < canvas.w; ++x)
                {
                    RGB sum;
                    float cover = 0;
                    for (int j = 0; j < ss; ++j)
                        for (int i = 0; i < ss; ++i)
                        {
                            RGB c;
                            // Samples sit at sub-pixel centres; with ss = 4 the offsets are 0.125,
                            // 0.375, 0.625 and 0.875.
                            const float a = shadeAt ((float) x + ((float) i + 0.5f) / (float) ss, (float) y + ((float) j + 0.5f) / (float) ss, c);
                            // Colours are weighted by coverage, so partly covered samples count
                            // less in the average.
                            sum = sum + c * a;
                            cover += a;
                        }
                    // Pixels with no covered sample are left untouched. Otherwise the colour is
                    // the coverage-weighted mean and alpha is the mean coverage; for example, 8 of
                    // 16 fully covered samples give alpha 0.5.
                    if (cover > 0)
                        canvas.over (x, y, sum * (1.0f / cover), cover / (float) (ss * ss));
                }
        }

        // Soft shadow of the pixels covered so far, cast onto the panel below and right.
        Canvas withShadow (const Canvas& parts, float dx, float dy, float sigma, float strength)
        {
            // The parts' alpha becomes the coverage that casts the shadow.
            Field cover (parts.w, parts.h);
            for (size_t i = 0; i < cover.v.size(); ++i)
                cover.v[i] = parts.a[i];
            // Positive dx and dy move the shadow down and right before it is blurred.
            Field shadow = shifted (cover, dx, dy);
            blur (shadow, sigma);

            Canvas out (parts.w, parts.h);
            for (int y = 0; y < parts.h; ++y)
                for (int x = 0; x < parts.w; ++x)
                {
                    // The shadow is laid down first as black, at its blurred coverage times
                    // strength.
                    out.set (x, y, { 0, 0, 0 }, clamp01 (shadow.at (x, y) * strength));
                    const auto i = parts.index (x, y);
                    if (parts.a[i] > 0)
                        out.over (x, y, RGB { parts.r[i], parts.g[i], parts.b[i] } * (1.0f / parts.a[i]), parts.a[i]);
                }
            return out;
        }

        const Material chrome { linear (0xd4d6da), 0.0f, 1.0f, 1.0f, 0.12f };

        // A chrome toggle: hex nut around the bushing and a bat-handle lever pointing up (on) or down.
        juce::Image renderToggle (const OverlaySpec& spec, float pivotX, float pivotY, bool up, float size)
        {
            Canvas parts (spec.pixelWidth(), spec.pixelHeight());
            const float px = spec.px (pivotX), py = spec.py (pivotY);
            const float nutR = 21.0f * size, bushR = 12.0f * size;
            const float leverLen = 34.0f * size, baseHalf = 3.4f * size, tipHalf = 5.4f * size;
            // Image y grows downward, so an up lever runs towards negative y.
            const float dir = up ? -1.0f : 1.0f;

            paintParts (parts, 4, [&] (float x, float y, RGB& c) -> float
            {
                const float dx = x - px, dy = y - py;

                // Lever: a tapered rod with a rounded bat at its end, drawn over the nut.
                const float along = dy * dir;            // 0 at the pivot, leverLen at the tip
                // The -2 lets the rod start just behind the pivot, and leverLen + tipHalf leaves
                // room for the rounded bat past the rod end.
                if (along > -2.0f && along < leverLen + tipHalf)
                {
                    const float t = clamp01 (along / leverLen);
                    // The half-width widens quadratically, from baseHalf at the pivot to tipHalf
                    // at the end.
                    const float half = mix (baseHalf, tipHalf, t * t);
                    const float endDist = along - leverLen;
                    const bool inRod = along <= leverLen && std::fabs (dx) < half;
                    // Beyond the rod end the distance is stretched by 1.25, so the bat is shorter
                    // along the lever than across it.
                    const bool inBat = std::hypot (dx, std::max (0.0f, endDist) * 1.25f) < tipHalf && along > leverLen - tipHalf;
                    if (inRod || inBat)
                    {
                        // Signed position across the rod, from -1 at one edge to 1 at the other.
                        const float s = clamp01 (std::fabs (dx) / half) * (dx < 0 ? -1.0f : 1.0f);
                        // Across the rod the surface turns like a cylinder; along it, the lever leans
                        // towards the viewer, so its face looks up (on) or down (off).
                        float nz = std::sqrt (std::max (0.02f, 1.0f - s * s));
                        V3 n { s, dir * 0.22f, nz };
                        if (inBat && endDist > 0)
                            n = V3 { s * 0.8f, dir * (0.22f + 0.6f * clamp01 (endDist / tipHalf)), nz }.normalised();
                        c = toneMap (shade (chrome, n.normalised()));
                        return 1.0f;
                    }
                }

                // The lever was tested first, so where it overlaps the nut it wins.
                const float r = std::hypot (dx, dy);
                // Bushing with its thread, then the hex nut.
                if (r < bushR)
                {
                    // Rings along the radius dim the bushing to between 0.75 and 1, which reads as
                    // thread.
                    const float thread = 0.75f + 0.25f * std::sin (r * 2.2f / size);
                    const V3 n = V3 { dx / bushR * 0.5f, dy / bushR * 0.5f, 1.0f }.normalised();
                    c = toneMap (shade (chrome, n)) * thread;
                    return 1.0f;
                }

                const float a = std::atan2 (dy, dx);
                // The angle relative to the nearest flat's centre, in -pi/6..pi/6. Adding 2 pi
                // keeps fmod's argument positive, and one flat faces +x.
                const float sector = std::fmod (a + pi * 2.0f + pi / 6.0f, pi / 3.0f) - pi / 6.0f;
                // nutR * cos(30 degrees) is the distance from the centre to a flat; dividing by
                // cos(sector) gives the edge distance in this direction, so nutR is the corner
                // radius.
                const float hexR = nutR * std::cos (pi / 6.0f) / std::cos (sector);
                if (r < hexR)
                {
                    // Flat top with a chamfer that turns each facet towards its own side.
                    const float inside = hexR - r;
                    // The chamfer is 1 at the edge and fades to 0 at 4 * size pixels inside, and
                    // fa is the direction of this facet's flat.
                    const float chamfer = 1.0f - smoothstep (0.0f, 4.0f * size, inside);
                    const float fa = a - sector;
                    V3 n { std::cos (fa) * chamfer * 0.9f, std::sin (fa) * chamfer * 0.9f, 1.0f };
                    Material m = chrome;
                    m.roughness = 0.25f;
                    c = toneMap (shade (m, n.normalised())) * 0.92f;
                    return 1.0f;
                }
                return 0.0f;
            });

            // Shadow offset, blur and strength scale with size, so the power toggle casts a larger
            // shadow.
            return withShadow (parts, 5.0f * size, 8.0f * size, 3.5f * size, 0.55f).toImage (true);
        }

        // A round lens in a rounded bezel ring, with its shadow: the power lamp and the drive LED.
        // lens (dx, dy, r) gives the lens colour at an offset from the centre.
        template <typename LensFn>
        Canvas renderRoundLight (const OverlaySpec& spec, float cx, float cy, float bezelR, float lensR,
                                 const Material& bezel, float bezelTilt, LensFn&& lens, float shadowScale)
        {
            Canvas parts (spec.pixelWidth(), spec.pixelHeight());
            paintParts (parts, 4, [&] (float x, float y, RGB& c) -> float
            {
                const float dx = x - cx, dy = y - cy, r = std::hypot (dx, dy);
                if (r > bezelR)
                    return 0.0f;
                if (r > lensR)
                {
                    // t runs from -1 at the lens edge to 1 at the outer rim, so the normal leans
                    // inward then outward across the ring, rounding the bezel.
                    const float t = (r - lensR) / (bezelR - lensR) * 2.0f - 1.0f;
                    const V3 n = V3 { dx / r * t * bezelTilt, dy / r * t * bezelTilt, std::sqrt (std::max (0.05f, 1.0f - t * t * 0.8f)) }.normalised();
                    c = toneMap (shade (bezel, n));
                }
                else
                    c = lens (dx, dy, r);
                return 1.0f;
            });
            return withShadow (parts, 1.5f * shadowScale, 2.5f * shadowScale, 1.5f * shadowScale, 0.5f);
        }

        // Amber jewel lamp in a chrome bezel, dark or lit.
        juce::Image renderLamp (const OverlaySpec& spec, bool lit)
        {
            // For lamp_on this gives (45, 42) in a 97 x 97 overlay, which leaves room for the
            // 38-pixel bezel.
            const float cx = spec.px (lampX), cy = spec.py (lampY);
            const float bezelR = 38.0f, lensR = 25.0f;

            Canvas out = renderRoundLight (spec, cx, cy, bezelR, lensR, chrome, 0.9f, [&] (float dx, float dy, float r)
            {
                // Cut-glass lens: rings of facets, each turned a little.
                const float a = std::atan2 (dy, dx);
                // Three concentric rings of facets, numbered 0 to 2 inside the lens.
                const int ring = (int) (r / lensR * 3.0f);
                // Twelve facets per ring. Each ring is shifted by half a facet, and facetA is the
                // index of the facet centre.
                const float facetA = std::floor (a / (2 * pi) * 12.0f + (float) ring * 0.5f) + 0.5f - (float) ring * 0.5f;
                const float fa = facetA * 2 * pi / 12.0f;
                const float tilt = 0.12f + 0.16f * (float) ring;
                const V3 n = V3 { std::cos (fa) * tilt, std::sin (fa) * tilt, 1.0f }.normalised();
                const V3 halfKey = (keyLight() + V3 { 0, 0, 1 }).normalised();
                // Sharp highlight from the half vector between the key light and the view axis;
                // the exponent of 120 keeps it small.
                const float glint = std::pow (std::max (0.0f, n.dot (halfKey)), 120.0f) * 1.4f;
                // Neighbouring facets alternate between 0 and 1. The +24 keeps the operand of %
                // positive, since facetA never falls below -7.
                const float alternate = (float) ((ring + (int) (facetA + 24)) % 2);

                RGB c;
                if (lit)
                {
                    const float core = 1.0f - smoothstep (0.0f, lensR, r);
                    c = mix (linear (0xff8c1a) * 0.9f, linear (0xffd27a) * 1.35f, core) * (0.85f + 0.15f * alternate);
                }
                else
                    c = linear (0x6a2e08) * (0.35f + 0.25f * std::max (0.0f, n.dot (keyLight())) + 0.1f * alternate);
                return toneMap (c + RGB { glint, glint * 0.97f, glint * 0.9f });
            }, 2.6f);

            if (lit)
            {
                // A little of the light spills onto the panel around the bezel.
                for (int y = 0; y < out.h; ++y)
                    for (int x = 0; x < out.w; ++x)
                    {
                        const float r = std::hypot ((float) x + 0.5f - cx, (float) y + 0.5f - cy);
                        // A Gaussian ring 7 pixels wide that peaks at the bezel edge and applies
                        // only from bezelR - 1 outward. It is drawn after the shadow.
                        const float halo = 0.22f * std::exp (-std::pow ((r - bezelR) / 7.0f, 2.0f)) * (r > bezelR - 1 ? 1.0f : 0.0f);
                        out.over (x, y, linear (0xff9a35), halo);
                    }
            }
            return out.toImage (true);
        }

        // Small drive LED with a black bezel.
        juce::Image renderLed (const OverlaySpec& spec, bool lit)
        {
            const float lensR = 8.5f;
            const Material bezel { linear (0x1a1b1e), 0.6f, 30.0f, 0.0f, 0.3f };

            // For led_on the centre is (2 * (1007 - 996), 2 * (520 - 510)) = (22, 20), inside a 49
            // x 49 overlay with a 13-pixel bezel.
            return renderRoundLight (spec, spec.px (ledX), spec.py (ledY), 13.0f, lensR, bezel, 1.0f, [&] (float dx, float dy, float r)
            {
                const V3 n = V3 { dx / lensR * 0.7f, dy / lensR * 0.7f, 1.0f }.normalised();
                const V3 halfKey = (keyLight() + V3 { 0, 0, 1 }).normalised();
                const float highlight = std::pow (std::max (0.0f, n.dot (halfKey)), 60.0f) * 1.2f;
                RGB c;
                if (lit)
                {
                    const float core = 1.0f - smoothstep (0.0f, lensR, r);
                    c = mix (linear (0xff7a12), linear (0xffe0a0) * 1.4f, core * core);
                }
                else
                    c = linear (0x4a1c06) * (0.5f + 0.5f * std::max (0.0f, n.dot (keyLight())));
                return toneMap (c + RGB { highlight, highlight, highlight });
            }, 1.0f).toImage (true);
        }

        // The glass over both meters: clear, with a faint tint, a diagonal reflection and bright edges.
        juce::Image renderGlass (const OverlaySpec& spec)
        {
            Canvas glass (spec.pixelWidth(), spec.pixelHeight());
            const float w = (float) glass.w, h = (float) glass.h;
            juce::Path pane;
            // The pane is inset 6 pixels on each side, with corners of radius 14.
            pane.addRoundedRectangle (6.0f, 6.0f, w - 12.0f, h - 12.0f, 14.0f);
            const Field cover = pathMask (pane, glass.w, glass.h);

            for (int y = 0; y < glass.h; ++y)
                for (int x = 0; x < glass.w; ++x)
                {
                    const float k = cover.at (x, y);
                    if (k <= 0)
                        continue;
                    const float u = (float) x / w, v = (float) y / h;
                    // Broad diagonal reflection of the soft box, and a thinner second band.
                    const float diag = u * 0.55f + v;
                    // Two Gaussian bands along the diagonal u * 0.55 + v: a broad one at 0.42 and
                    // a narrow one at 0.78.
                    const float band = 0.10f * std::exp (-std::pow ((diag - 0.42f) / 0.16f, 2.0f)) + 0.05f * std::exp (-std::pow ((diag - 0.78f) / 0.05f, 2.0f));
                    const float top = 0.10f * (1.0f - smoothstep (0.0f, 0.08f, v));
                    float alpha = 0.035f + band + top;
                    // Distance to the inset border. The rim brightens within 3 pixels of it.
                    const float edge = std::min (std::min ((float) x - 6, w - 7 - (float) x), std::min ((float) y - 6, h - 7 - (float) y));
                    const float rim = 1.0f - smoothstep (0.0f, 3.0f, edge);
                    // Everything is scaled by the mask coverage, so the rounded corners are
                    // antialiased.
                    glass.set (x, y, RGB { 0.92f, 0.95f, 1.0f }, clamp01 ((alpha + rim * 0.25f) * k));
                }
            return glass.toImage (true);
        }

        // A needle, pointing straight up; its pivot lies 44 pixels below the picture.
        juce::Image renderNeedle (const OverlaySpec& spec)
        {
            Canvas needle (spec.pixelWidth(), spec.pixelHeight());
            const float cx = (float) needle.w * 0.5f;
            // Eight-by-eight sampling, because the needle is only 4 pixels wide.
            paintParts (needle, 8, [&] (float x, float y, RGB& c) -> float
            {
                const float t = y / (float) needle.h;           // 0 at the tip
                // The half-width grows from 0.4 pixels at the tip to 0.95 at the base. The y < 1
                // test on the next line leaves the top row empty.
                const float half = 0.4f + 0.55f * std::sqrt (t);
                if (std::fabs (x - cx) > half || y < 1.0f)
                    return 0.0f;
                c = linear (0x121110);
                return 1.0f;
            });
            return needle.toImage (true);
        }

        // A soft streak of reflected light on the glass.
        juce::Image renderGlint (const OverlaySpec& spec)
        {
            Canvas glint (spec.pixelWidth(), spec.pixelHeight());
            const float w = (float) glint.w, h = (float) glint.h;
            for (int y = 0; y < glint.h; ++y)
                for (int x = 0; x < glint.w; ++x)
                {
                    // u and v run from -1 to 1 across the picture, sampled at pixel centres.
                    const float u = ((float) x + 0.5f) / w * 2.0f - 1.0f, v = ((float) y + 0.5f) / h * 2.0f - 1.0f;
                    // Gaussian falloff across the height, fading towards both ends, with the 1 -
                    // 0.3u term making the left side brighter.
                    const float a = std::exp (-v * v * 3.5f) * std::pow (std::max (0.0f, 1.0f - u * u), 1.5f) * (1.0f - 0.3f * u);
                    glint.set (x, y, { 1.0f, 0.99f, 0.96f }, clamp01 (a * 0.9f));
                }
            return glint.toImage (true);
        }
    }

    juce::Image renderOverlay (const OverlaySpec& spec)
    {
        const juce::String name (spec.name);
        for (auto& t : toggleTable())
            if (name.startsWith (juce::String ("tog_") + t.key + "_"))
                return renderToggle (spec, t.x, t.y, name.endsWith ("_up"), t.large ? 1.45f : 1.0f);

        if (name.startsWith ("lamp_")) return renderLamp (spec, name.endsWith ("_on"));
        if (name.startsWith ("led_"))  return renderLed (spec, name.endsWith ("_on"));
        if (name == "vu_glass")        return renderGlass (spec);
        if (name.startsWith ("vu_needle")) return renderNeedle (spec);
        // Any other name, including vu_glint_a and vu_glint_b, is drawn as a glint.
        return renderGlint (spec);
    }
}
