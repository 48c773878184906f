#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Float pictures in linear light, and the few operations the art is built from.
namespace artgen
{
    struct V3
    {
        float x = 0, y = 0, z = 0;

        V3 operator+ (V3 o) const { return { x + o.x, y + o.y, z + o.z }; }
        V3 operator- (V3 o) const { return { x - o.x, y - o.y, z - o.z }; }
        V3 operator* (float s) const { return { x * s, y * s, z * s }; }
        V3 operator* (V3 o) const { return { x * o.x, y * o.y, z * o.z }; }
        float dot (V3 o) const { return x * o.x + y * o.y + z * o.z; }
        float length() const { return std::sqrt (dot (*this)); }
        V3 normalised() const { const float l = length(); return l > 0 ? *this * (1.0f / l) : V3 { 0, 0, 1 }; }
    };

    using RGB = V3;

    inline float clamp01 (float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
    inline float mix (float a, float b, float t) { return a + (b - a) * t; }
    inline RGB mix (RGB a, RGB b, float t) { return a + (b - a) * t; }
    inline float smoothstep (float e0, float e1, float v) { const float t = clamp01 ((v - e0) / (e1 - e0)); return t * t * (3 - 2 * t); }

    // sRGB hex (0xRRGGBB) to linear light.
    RGB linear (std::uint32_t rgb);
    float toLinear (float srgb);
    std::uint8_t toSrgb8 (float linearValue);

    // One channel of floats: masks, heights, shadows.
    struct Field
    {
        int w = 0, h = 0;
        std::vector<float> v;

        Field() = default;
        Field (int width, int height, float fill = 0.0f) : w (width), h (height), v ((size_t) (width * height), fill) {}

        float& at (int x, int y) { return v[(size_t) (y * w + x)]; }
        float at (int x, int y) const { return v[(size_t) (y * w + x)]; }
        float clampedAt (int x, int y) const;
        float sample (float x, float y) const; // bilinear, clamped at the edges
    };

    // Premultiplied linear RGBA.
    struct Canvas
    {
        int w = 0, h = 0;
        std::vector<float> r, g, b, a;

        Canvas() = default;
        Canvas (int width, int height);

        size_t index (int x, int y) const { return (size_t) (y * w + x); }
        RGB rgb (int x, int y) const { const auto i = index (x, y); return { r[i], g[i], b[i] }; }
        void set (int x, int y, RGB c, float alpha = 1.0f);
        void over (int x, int y, RGB c, float alpha);   // paints colour c with coverage alpha over the pixel
        void darken (int x, int y, float amount);       // shadow: scales colour towards black (and adds alpha)
        void multiply (int x, int y, float factor);

        juce::Image toImage (bool withAlpha) const;
    };

    // Gaussian-like blur (three box passes) with the given standard deviation in pixels.
    void blur (Field& f, float sigma);
    Field shifted (const Field& f, float dx, float dy);

    // Coverage masks drawn with the framework's anti-aliased renderer.
    Field pathMask (const juce::Path& path, int w, int h, const juce::AffineTransform& t = {});
    juce::Path textPath (const juce::String& text, const juce::Font& font, float centreX, float baselineY,
                         juce::Justification just = juce::Justification::centred);

    // Deterministic noise.
    std::uint32_t hash (std::uint32_t x, std::uint32_t y, std::uint32_t seed);
    float whiteNoise (int x, int y, std::uint32_t seed);          // -1 .. 1
    float valueNoise (float x, float y, std::uint32_t seed);      // -1 .. 1, smooth
    float fbm (float x, float y, int octaves, std::uint32_t seed); // -1 .. 1 roughly

    // Deterministic random sequence for placing scratches and specks.
    struct Random
    {
        std::uint32_t state;
        explicit Random (std::uint32_t seed) : state (seed * 2654435761u + 12345u) {}
        std::uint32_t next();
        float uniform (float lo = 0.0f, float hi = 1.0f);
    };
}
