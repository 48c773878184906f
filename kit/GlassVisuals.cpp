/*
 * Draws the kit's glass look: frosted backdrops and button faces. makeFrostedCopy() shrinks an
 * image through makeBlurSource(), which halves it by 2x2 averaging and resamples the rest, then
 * runs blurImage() three times. Each blurImage() is a horizontal and then a vertical box blur done
 * by blurLines(). drawGlassFace() draws a translucent face tinted by state, or hands primary keys
 * to drawAccentFace(), which fills with a lightened or darkened accent and picks a light or dark
 * label from the accent's brightness.
 */
#include "kit/GlassVisuals.h"

#include "kit/Palette.h"
#include "kit/Typefaces.h"

#include <cmath>
#include <vector>

namespace olvar
{
    namespace
    {
        constexpr int blurRadius = 4;
        // Nine taps: the pixel and four neighbours on each side, all weighted equally.
        constexpr int blurTaps = 2 * blurRadius + 1;

        // One running-sum pass along `count` lines of `length` pixels. first(line) points at the first
        // byte of a line, `step` is the distance in bytes between neighbours along it.
        void blurLines (juce::uint8* (*first) (const juce::Image::BitmapData&, int), const juce::Image::BitmapData& data,
                        int count, int length, int step, std::vector<int>& buffer)
        {
            // Each byte of a pixel is blurred as its own channel, alpha included.
            const int channels = data.pixelStride;

            for (int line = 0; line < count; ++line)
            {
                auto* start = first (data, line);
                const auto at = [&] (int i, int c) { return (int) start[(size_t) (i * step + c)]; };

                for (int c = 0; c < channels; ++c)
                {
                    // Starting sum for pixel 0. Positions before the start are clamped to the
                    // first pixel, so edges repeat instead of fading to black.
                    int sum = 0;
                    for (int i = -blurRadius; i <= blurRadius; ++i)
                        sum += at (juce::jlimit (0, length - 1, i), c);

                    for (int i = 0; i < length; ++i)
                    {
                        // Sliding window: after storing pixel i, adds the tap entering at i + 5
                        // and drops the one leaving at i - 4, both clamped at the ends, so each
                        // pixel costs two reads.
                        buffer[(size_t) (i * channels + c)] = sum / blurTaps;
                        sum += at (std::min (i + blurRadius + 1, length - 1), c) - at (std::max (i - blurRadius, 0), c);
                    }
                }

                // Results go to the buffer and are copied back only after all channels, because
                // the window must keep reading the line's unblurred bytes.
                for (int i = 0; i < length; ++i)
                    for (int c = 0; c < channels; ++c)
                        start[(size_t) (i * step + c)] = (juce::uint8) buffer[(size_t) (i * channels + c)];
            }
        }

        constexpr float glassCorner = 6.0f;

        juce::Rectangle<float> insetByHalf (juce::Rectangle<float> bounds)
        {
            // Moves a 1-pixel stroke onto pixel centres so it stays sharp; the size is clamped at
            // 0.
            return { bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                     std::max (bounds.getHeight() - 1.0f, 0.0f) };
        }

        void drawFaceLabel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                            juce::Colour colour, bool isDown, float fontHeight)
        {
            g.setColour (colour);
            g.setFont (getFont (2, fontHeight, 0.08f));
            // A pressed face lowers its label by one pixel.
            g.drawText (text, bounds.translated (0.0f, isDown ? 1.0f : 0.0f), juce::Justification::centred, false);
        }

        juce::Image halved (const juce::Image& image)
        {
            // An odd last row or column is dropped.
            const int w = image.getWidth() / 2, h = image.getHeight() / 2;
            juce::Image result (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());

            const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData dst (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < h; ++y)
            {
                const auto* top = src.getLinePointer (2 * y);
                const auto* bottom = src.getLinePointer (2 * y + 1);
                auto* out = dst.getLinePointer (y);

                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const auto left = (size_t) (2 * x * src.pixelStride + c), right = left + (size_t) src.pixelStride;
                        // Averages the 2x2 block with rounding: 10, 11, 12 and 13 give (46 + 2) >>
                        // 2 = 12.
                        out[(size_t) (x * dst.pixelStride + c)] = (juce::uint8) ((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
                    }
            }

            return result;
        }
    }

    void blurImage (juce::Image& image)
    {
        if (! image.isValid())
            return;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        // One buffer serves both passes, so it is sized for the longer side.
        std::vector<int> buffer ((size_t) (std::max (data.width, data.height) * data.pixelStride), 0);

        // Rows first: each line is a row, and neighbours are one pixel stride apart.
        blurLines ([] (const juce::Image::BitmapData& d, int y) { return d.getLinePointer (y); },
                   data, data.height, data.width, data.pixelStride, buffer);
        // Then columns: each starts at its top pixel, and neighbours are one line stride apart.
        blurLines ([] (const juce::Image::BitmapData& d, int x) { return d.getPixelPointer (x, 0); },
                   data, data.width, data.height, data.lineStride, buffer);
    }

    juce::Image makeBlurSource (const juce::Image& source, int width, int height)
    {
        if (! source.isValid() || width <= 0 || height <= 0)
            return {};

        // halved() reads four bytes per pixel, so the pixels are brought to software ARGB first.
        auto current = juce::SoftwareImageType().convert (source).convertedToFormat (juce::Image::ARGB);

        // Halves while both sides stay at least twice the target. Example: 1600 by 1000 aimed at
        // 400 by 250 halves twice and then matches exactly.
        while (current.getWidth() >= 2 * width && current.getHeight() >= 2 * height)
            current = halved (current);

        if (current.getWidth() == width && current.getHeight() == height)
            return current == source ? current.createCopy() : current;

        juce::Image result (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (result);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Any remaining size gap is closed by a high-quality resample into a cleared image.
        g.drawImage (current, 0, 0, width, height, 0, 0, current.getWidth(), current.getHeight());
        return result;
    }

    juce::Image makeFrostedCopy (const juce::Image& source)
    {
        if (! source.isValid())
            return {};

        // At quarter size, at least 1 by 1, each 9-tap pass spreads over about 36 source pixels.
        auto copy = makeBlurSource (source, std::max (source.getWidth() / 4, 1), std::max (source.getHeight() / 4, 1));

        // Three box passes give a smoother falloff than one.
        for (int pass = 0; pass < 3; ++pass)
            blurImage (copy);

        return copy;
    }

    juce::Colour glassAccent()
    {
        // Read once, on the first call, and then kept.
        static const juce::Colour accent = accentAmber;
        return accent;
    }

    void drawAccentFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                         bool isOver, bool isDown, bool isEnabled, juce::Colour accent, float fontHeight)
    {
        const float opacity = isEnabled ? 1.0f : 0.4f;
        int channel[3] = { accent.getRed(), accent.getGreen(), accent.getBlue() };

        for (auto& c : channel)
        {
            // Hover shrinks each channel's distance from 255 by 1.12 times, and pressing divides
            // the channel by 1.15; both apply when both hold. Example: 200 hovered gives 255 - 55
            // / 1.12, about 205.
            if (isOver)
                c = (int) (255.0f - (float) (255 - c) / 1.12f);
            if (isDown)
                c = (int) ((float) c / 1.15f);
        }

        const auto face = juce::Colour ((juce::uint8) channel[0], (juce::uint8) channel[1], (juce::uint8) channel[2],
                                        accent.getAlpha()).withMultipliedAlpha (opacity);
        g.setColour (face);
        g.fillRoundedRectangle (bounds, glassCorner);
        g.setColour (glassInk.withAlpha (0.18f * opacity));
        g.drawRoundedRectangle (insetByHalf (bounds), glassCorner, 1.0f);

        // Perceived brightness of the unmodified accent, so hover or press never flips the label.
        // Above 0.55 the label is dark, else white. Example: pure white gives 1.0 and a dark
        // label.
        const auto brightness = std::sqrt (0.241f * juce::square (accent.getFloatRed())
                                           + 0.691f * juce::square (accent.getFloatGreen())
                                           + 0.068f * juce::square (accent.getFloatBlue()));
        const auto label = brightness > 0.55f ? tintedBgMenu.colour() : juce::Colours::white;
        drawFaceLabel (g, bounds, text, label.withMultipliedAlpha (opacity), isDown, fontHeight);
    }

    void drawGlassFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                        bool isOver, bool isDown, bool isEnabled, bool primary, bool active, float fontHeight)
    {
        // Primary faces are accent faces in the kit's fixed accent.
        if (primary)
        {
            drawAccentFace (g, bounds, text, isOver, isDown, isEnabled, glassAccent(), fontHeight);
            return;
        }

        const float opacity = isEnabled ? 1.0f : 0.4f;
        // Fill strength ranks active over hover over rest; a disabled face keeps 40 per cent of
        // every alpha.
        g.setColour (glassInk.withAlpha (opacity * (active ? 0.16f : isOver ? 0.10f : 0.06f)));
        g.fillRoundedRectangle (bounds, glassCorner);
        g.setColour (glassInk.withAlpha (opacity * (active ? 0.32f : 0.18f)));
        g.drawRoundedRectangle (insetByHalf (bounds), glassCorner, 1.0f);

        const auto label = active ? tintedTextLight.colour() : tintedTextLight.withAlpha ((juce::uint8) 0xe0);
        drawFaceLabel (g, bounds, text, label.withMultipliedAlpha (opacity), isDown, fontHeight);
    }

    void GlassButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        // Inset one pixel so the half-pixel outline stays inside the button.
        const auto bounds = juce::Rectangle<float> (1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f),
                                                     std::max ((float) getHeight() - 2.0f, 0.0f));
        drawGlassFace (g, bounds, getButtonText(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                       isEnabled(), primary, active, 14.0f);
    }
}
