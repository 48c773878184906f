/*
 * Implements the linear-light picture types: Field holds one float channel and Canvas holds
 * premultiplied linear RGBA. toImage is the step that converts a Canvas back to 8-bit sRGB. Masks
 * come from the framework's renderer through pathMask and textPath, are softened by blur or offset
 * by shifted, and then drive painting onto a Canvas through set, over, darken and multiply. The
 * noise functions and Random depend only on their inputs and seed, so the same seed repeats the
 * same art. Colours go through linear before painting, because Canvas arithmetic works on linear
 * values.
 */
#include "Raster.h"

#include <algorithm>

namespace artgen
{
    // Inverse sRGB transfer: a linear segment near black and a 2.4 power curve above it; 0.5 gives
    // about 0.214.
    float toLinear (float s) { return s <= 0.04045f ? s / 12.92f : std::pow ((s + 0.055f) / 1.055f, 2.4f); }

    RGB linear (std::uint32_t rgb)
    {
        // Each byte of 0xRRGGBB is scaled to 0..1 and linearised separately; bits above 24 are
        // ignored.
        return { toLinear ((float) ((rgb >> 16) & 0xff) / 255.0f), toLinear ((float) ((rgb >> 8) & 0xff) / 255.0f),
                 toLinear ((float) (rgb & 0xff) / 255.0f) };
    }

    std::uint8_t toSrgb8 (float v)
    {
        v = clamp01 (v);
        // Forward sRGB transfer after clamping to 0..1, so out-of-range light saturates at 0 or
        // 255 instead of wrapping.
        const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f;
        return (std::uint8_t) std::lround (clamp01 (s) * 255.0f);
    }

    float Field::clampedAt (int x, int y) const
    {
        // Out-of-range coordinates repeat the nearest edge pixel; the field must not be empty.
        return at (std::clamp (x, 0, w - 1), std::clamp (y, 0, h - 1));
    }

    float Field::sample (float x, float y) const
    {
        // floor rather than truncation keeps negative coordinates correct. -0.25 lands between
        // pixels -1 and 0 with weight 0.75 on 0, and both are clamped to column 0.
        const float fx = std::floor (x), fy = std::floor (y);
        const int ix = (int) fx, iy = (int) fy;
        const float tx = x - fx, ty = y - fy;
        return mix (mix (clampedAt (ix, iy), clampedAt (ix + 1, iy), tx),
                    mix (clampedAt (ix, iy + 1), clampedAt (ix + 1, iy + 1), tx), ty);
    }

    // All four channels start at zero, a fully transparent canvas.
    Canvas::Canvas (int width, int height)
        : w (width), h (height), r ((size_t) (w * h)), g ((size_t) (w * h)), b ((size_t) (w * h)), a ((size_t) (w * h))
    {
    }

    void Canvas::set (int x, int y, RGB c, float alpha)
    {
        const auto i = index (x, y);
        // Replaces the pixel outright, with the colour stored premultiplied by alpha.
        r[i] = c.x * alpha; g[i] = c.y * alpha; b[i] = c.z * alpha; a[i] = alpha;
    }

    void Canvas::over (int x, int y, RGB c, float alpha)
    {
        // Zero or negative coverage leaves the pixel as it is.
        if (alpha <= 0)
            return;
        const auto i = index (x, y);
        const float k = 1.0f - alpha;
        // Source-over on premultiplied storage: new = c * alpha + old * (1 - alpha), for colour
        // and alpha alike. Painting 0.5 coverage over a transparent pixel gives alpha 0.5.
        r[i] = c.x * alpha + r[i] * k; g[i] = c.y * alpha + g[i] * k; b[i] = c.z * alpha + b[i] * k;
        a[i] = alpha + a[i] * k;
    }

    void Canvas::darken (int x, int y, float amount)
    {
        if (amount <= 0)
            return;
        const auto i = index (x, y);
        const float k = 1.0f - amount;
        r[i] *= k; g[i] *= k; b[i] *= k;
        // Alpha rises as if black were painted over the pixel, so a shadow on a transparent canvas
        // becomes visible.
        a[i] = amount + a[i] * k;
    }

    void Canvas::multiply (int x, int y, float factor)
    {
        const auto i = index (x, y);
        // Alpha is left alone, so this scales the colour without changing coverage.
        r[i] *= factor; g[i] *= factor; b[i] *= factor;
    }

    juce::Image Canvas::toImage (bool withAlpha) const
    {
        juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto i = index (x, y);
                // Without alpha every pixel is written opaque, whatever the canvas alpha.
                const float alpha = withAlpha ? clamp01 (a[i]) : 1.0f;
                const auto a8 = (std::uint8_t) std::lround (alpha * 255.0f);

                // Pixels whose alpha rounds to 0 are written as transparent black, so the colour
                // is never divided by a tiny alpha.
                if (a8 == 0)
                {
                    data.setPixelColour (x, y, juce::Colours::transparentBlack);
                    continue;
                }

                // Colours are stored premultiplied: encode the straight colour, then let the image premultiply.
                const float unpremultiply = withAlpha ? 1.0f / std::max (alpha, 1.0e-6f) : 1.0f;
                data.setPixelColour (x, y, juce::Colour (toSrgb8 (r[i] * unpremultiply), toSrgb8 (g[i] * unpremultiply),
                                                         toSrgb8 (b[i] * unpremultiply), a8));
            }
        }

        return image;
    }

    namespace
    {
        // One running-sum box filter of width 2 * radius + 1, with the ends repeating the edge
        // values. The result ends up in line and tmp becomes scratch.
        void boxPass (std::vector<float>& line, std::vector<float>& tmp, int radius)
        {
            const int n = (int) line.size();
            const float scale = 1.0f / (float) (2 * radius + 1);
            double sum = 0;
            // Primes the sum with the window one step left of pixel 0. The first loop step then
            // drops index -radius - 1 and adds index radius, leaving the window centred on 0.
            for (int i = -radius - 1; i < radius; ++i)
                sum += line[(size_t) std::clamp (i, 0, n - 1)];
            for (int i = 0; i < n; ++i)
            {
                // The sum is kept in double so rounding error does not build up over long lines.
                sum += line[(size_t) std::min (i + radius, n - 1)] - line[(size_t) std::max (i - radius - 1, 0)];
                tmp[(size_t) i] = (float) sum * scale;
            }
            line.swap (tmp);
        }

        void blurLines (Field& f, int radius, bool horizontal)
        {
            // A horizontal pass runs one line per row and a vertical pass one per column. Each
            // line is copied out, filtered three times and written back.
            const int lines = horizontal ? f.h : f.w, length = horizontal ? f.w : f.h;
            std::vector<float> line ((size_t) length), tmp ((size_t) length);

            for (int l = 0; l < lines; ++l)
            {
                for (int i = 0; i < length; ++i)
                    line[(size_t) i] = horizontal ? f.at (i, l) : f.at (l, i);
                for (int pass = 0; pass < 3; ++pass)
                    boxPass (line, tmp, radius);
                for (int i = 0; i < length; ++i)
                    (horizontal ? f.at (i, l) : f.at (l, i)) = line[(size_t) i];
            }
        }
    }

    void blur (Field& f, float sigma)
    {
        // Three box passes of radius r have a variance of r (r + 1).
        const int radius = std::max (0, (int) std::lround (std::sqrt (sigma * sigma + 0.25f) - 0.5f));
        if (radius == 0 || f.w == 0)
            return;
        // The filter is separable: rows then columns give the two-dimensional blur.
        blurLines (f, radius, true);
        blurLines (f, radius, false);
    }

    Field shifted (const Field& f, float dx, float dy)
    {
        Field out (f.w, f.h);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
            {
                const float sx = (float) x - dx, sy = (float) y - dy;
                // Samples the source at (x - dx, y - dy), so content moves by (+dx, +dy). Points
                // more than a pixel outside the source read 0; within that margin the edge is
                // clamped.
                out.at (x, y) = (sx < -1 || sy < -1 || sx > (float) f.w || sy > (float) f.h) ? 0.0f : f.sample (sx, sy);
            }
        return out;
    }

    Field pathMask (const juce::Path& path, int w, int h, const juce::AffineTransform& t)
    {
        // A single-channel image holds just the rendered coverage; the inner scope ends the
        // Graphics so drawing is finished before the pixels are read.
        juce::Image image (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (path, t);
        }

        Field f (w, h);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto* line = data.getLinePointer (y);
            for (int x = 0; x < w; ++x)
                f.at (x, y) = (float) line[x * data.pixelStride] / 255.0f;
        }
        return f;
    }

    juce::Path textPath (const juce::String& text, const juce::Font& font, float x, float baselineY, juce::Justification just)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, baselineY);
        juce::Path path;
        glyphs.createPath (path);

        // The extra kerning follows every glyph, the last one too: leave that trailing gap out, so that
        // tracked text centres on its letters.
        const float width = font.getStringWidthFloat (text) - font.getExtraKerningFactor() * font.getHeight() * font.getHorizontalScale();
        float left = x;
        if (just.testFlags (juce::Justification::horizontallyCentred))
            left = x - width * 0.5f;
        else if (just.testFlags (juce::Justification::right))
            left = x - width;

        path.applyTransform (juce::AffineTransform::translation (left, 0.0f));
        return path;
    }

    std::uint32_t hash (std::uint32_t x, std::uint32_t y, std::uint32_t seed)
    {
        // Multiplies each input by a different odd constant, then mixes with xor-shift and
        // multiply rounds, so neighbouring coordinates give unrelated bits.
        std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
        h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
        return h;
    }

    float whiteNoise (int x, int y, std::uint32_t seed)
    {
        // The low 24 bits are scaled so 0 maps to -1 and 0xffffff maps to 1.
        return (float) (hash ((std::uint32_t) x, (std::uint32_t) y, seed) & 0xffffff) / 8388607.5f - 1.0f;
    }

    float valueNoise (float x, float y, std::uint32_t seed)
    {
        const float fx = std::floor (x), fy = std::floor (y);
        const int ix = (int) fx, iy = (int) fy;
        float tx = x - fx, ty = y - fy;
        // Smoothstep weights make the interpolation flat at lattice points, hiding the grid.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        return mix (mix (whiteNoise (ix, iy, seed), whiteNoise (ix + 1, iy, seed), tx),
                    mix (whiteNoise (ix, iy + 1, seed), whiteNoise (ix + 1, iy + 1, seed), tx), ty);
    }

    float fbm (float x, float y, int octaves, std::uint32_t seed)
    {
        float sum = 0, amplitude = 0.5f, norm = 0;
        for (int o = 0; o < octaves; ++o)
        {
            // Each octave uses its own seed, 1013 apart, so octaves are not scaled copies of each
            // other. Frequency grows by 2.03 and amplitude halves each octave.
            sum += amplitude * valueNoise (x, y, seed + (std::uint32_t) o * 1013u);
            norm += amplitude;
            x *= 2.03f; y *= 2.03f; amplitude *= 0.5f;
        }
        // Dividing by the summed amplitudes keeps the result within -1..1 for any octave count.
        return sum / norm;
    }

    std::uint32_t Random::next()
    {
        // xorshift32 step with shifts 13, 17 and 5.
        state ^= state << 13; state ^= state >> 17; state ^= state << 5;
        return state;
    }

    float Random::uniform (float lo, float hi)
    {
        // Uses the low 24 bits divided by their maximum, so both lo and hi can be reached.
        return lo + (hi - lo) * (float) (next() & 0xffffff) / 16777215.0f;
    }
}
