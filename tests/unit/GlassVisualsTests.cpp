// The box blur, the reduced copy it works on, the frosted copy and the glass face.
#include "kit/GlassVisuals.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

namespace
{
    // An image whose every pixel has all four bytes equal to its value (a valid premultiplied grey).
    juce::Image greyImage (int w, int h, const std::vector<int>& values)
    {
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    data.getPixelPointer (x, y)[c] = (juce::uint8) values[(size_t) (y * w + x)];
        return image;
    }

    std::vector<int> bytesOf (const juce::Image& image, int channel)
    {
        std::vector<int> result;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                result.push_back (data.getPixelPointer (x, y)[channel]);
        return result;
    }
}

TEST (GlassVisuals, BlurMatchesHandComputedPixels)
{
    // Nine taps per pixel, edge pixels repeated, sums divided by 9 and truncated. Along a row:
    // x=0 takes 95 five times (positions -4..0) = 475 -> 52; x=2 takes 95 three times and 18
    // twice (positions 5, 6 clamp to 5) = 321 -> 35; ...
    const struct { int w, h; std::vector<int> in, out; } cases[] = {
        { 6, 1, { 95, 0, 0, 0, 0, 18 }, { 52, 44, 35, 27, 18, 10 } },
        { 1, 6, { 95, 0, 0, 0, 0, 18 }, { 52, 44, 35, 27, 18, 10 } },  // the same down a column
        { 6, 1, { 90, 0, 0, 0, 0, 18 }, { 50, 42, 34, 26, 18, 10 } },
        { 3, 3, { 0, 0, 0, 0, 81, 0, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, // 81 / 9 / 9 in both passes
        { 1, 1, { 77 }, { 77 } },                                                 // nine equal taps
    };

    for (const auto& c : cases)
    {
        auto image = greyImage (c.w, c.h, c.in);
        olvar::blurImage (image);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ (bytesOf (image, channel), c.out) << c.w << "x" << c.h << " channel " << channel;
    }
}

TEST (GlassVisuals, BlurTreatsEachByteAsItsOwnChannel)
{
    juce::Image image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 10, 100, 150, (juce::uint8) 200));
    const auto before = image.getPixelAt (0, 0);
    olvar::blurImage (image);
    EXPECT_EQ (image.getPixelAt (0, 0), before);
}

TEST (GlassVisuals, BlurSourceHalvesThenStretches)
{
    // 2 x 2 blocks averaged per byte with rounding: (1 + 2 + 3 + 4 + 2) >> 2 = 3, (0 + 0 + 0 + 1 + 2) >> 2 = 0.
    const auto source = greyImage (4, 2, { 1, 2, 0, 0, 3, 4, 0, 1 });
    const auto half = olvar::makeBlurSource (source, 2, 1);
    ASSERT_EQ (half.getWidth(), 2);
    ASSERT_EQ (half.getHeight(), 1);
    EXPECT_EQ (bytesOf (half, 1), (std::vector<int> { 3, 0 }));

    const struct { int sw, sh, tw, th; } sizes[] = {
        { 2428, 1120, 607, 280 }, // halved twice exactly
        { 607, 280, 151, 70 },    // halved twice (303 x 140, then 151 x 70)
        { 610, 290, 200, 100 },   // halved once to 305 x 145, then stretched
        { 30, 30, 16, 16 },       // less than twice the target: stretched only
        { 100, 10, 25, 6 },       // wide enough but not tall enough: stretched only
        { 5, 5, 5, 5 },           // already the target size
    };

    for (const auto& s : sizes)
    {
        juce::Image src (juce::Image::RGB, s.sw, s.sh, true);
        const auto result = olvar::makeBlurSource (src, s.tw, s.th);
        EXPECT_EQ (result.getWidth(), s.tw);
        EXPECT_EQ (result.getHeight(), s.th);
        EXPECT_EQ (result.getFormat(), juce::Image::ARGB);
    }

    EXPECT_FALSE (olvar::makeBlurSource ({}, 4, 4).isValid());
}

TEST (GlassVisuals, BlurSourceOfTheTargetSizeIsACopy)
{
    // Blurring the result in place must never change the caller's picture.
    auto source = greyImage (3, 1, { 90, 0, 0 });
    auto copy = olvar::makeBlurSource (source, 3, 1);
    EXPECT_EQ (bytesOf (copy, 0), bytesOf (source, 0));
    olvar::blurImage (copy);
    EXPECT_EQ (bytesOf (source, 0), (std::vector<int> { 90, 0, 0 }));
}

TEST (GlassVisuals, FrostedCopySizes)
{
    const struct { int w, h, fw, fh; } cases[] = {
        { 960, 560, 240, 140 }, { 607, 280, 151, 70 }, { 7, 7, 1, 1 }, { 3, 1, 1, 1 }, { 1, 1, 1, 1 }, { 9, 2, 2, 1 },
    };

    for (const auto& c : cases)
    {
        const auto frosted = olvar::makeFrostedCopy (juce::Image (juce::Image::ARGB, c.w, c.h, true));
        EXPECT_EQ (frosted.getWidth(), c.fw) << c.w << "x" << c.h;
        EXPECT_EQ (frosted.getHeight(), c.fh) << c.w << "x" << c.h;
    }

    EXPECT_FALSE (olvar::makeFrostedCopy ({}).isValid());

    // A flat picture stays flat through the reduction and three blurs.
    juce::Image flat (juce::Image::ARGB, 64, 32, false);
    flat.clear (flat.getBounds(), juce::Colour (0xff336699));
    const auto frosted = olvar::makeFrostedCopy (flat);
    EXPECT_EQ (frosted.getPixelAt (0, 0).getARGB(), 0xff336699u);
    EXPECT_EQ (frosted.getPixelAt (15, 7).getARGB(), 0xff336699u);
}

TEST (GlassVisuals, PrimaryFaceLightensOnHoverDarkensWhenDownAndFadesWhenDisabled)
{
    const auto centreOf = [] (bool over, bool down, bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        olvar::drawGlassFace (g, { 0.0f, 0.0f, 60.0f, 30.0f }, {}, over, down, enabled, true, false, 14.0f);
        return image.getPixelAt (30, 15);
    };

    EXPECT_EQ (centreOf (false, false, true), olvar::accentAmber.colour());
    // 255 - (255 - c) / 1.12, truncated: e4 a4 3c -> 230 173 80; then / 1.15 -> 200 150 69.
    EXPECT_EQ (centreOf (true, false, true), juce::Colour ((juce::uint8) 230, 173, 80));
    EXPECT_EQ (centreOf (true, true, true), juce::Colour ((juce::uint8) 200, 150, 69));

    const auto disabled = centreOf (false, false, false);
    EXPECT_EQ (disabled.getAlpha(), 102);
    EXPECT_NEAR (disabled.getHue(), olvar::accentAmber.colour().getHue(), 0.01f);
}
