// The embedded resource sets: every picture the panel asks for is there under its exact file name,
// decodes, has the size the panel's geometry is drawn against and is real art (not a placeholder);
// lookups by identifier and by file name behave as the image cache and font factory expect.
#include "kit/ResourceIndex.h"

#include <BinaryData.h>
#include <FontData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
    struct Expected
    {
        juce::String file;
        int width, height; // 0 for the drawing
    };

    // The contents of BinaryData, straight from the resource table.
    std::vector<Expected> expectedPictures()
    {
        std::vector<Expected> list;
        for (auto* power : { "on", "off" })
            for (int c = 0; c < 4; ++c)
                list.push_back ({ juce::String ("bg_") + power + "_" + juce::String (c) + ".jpg", 2428, 1120 });

        const struct { const char* name; int frames, w, h; } knobs[] = {
            { "threshold_a", 55, 296, 314 }, { "threshold_b", 55, 295, 314 }, { "makeup_a", 55, 316, 284 },
            { "makeup_b", 55, 311, 288 },    { "mix", 55, 313, 277 },         { "output", 55, 309, 282 },
            { "scfreq_a", 55, 189, 184 },    { "scfreq_b", 55, 187, 185 },    { "ratio_a", 6, 286, 305 },
            { "ratio_b", 6, 282, 307 },      { "attack_a", 6, 305, 295 },     { "attack_b", 6, 299, 298 },
            { "release_a", 6, 305, 287 },    { "release_b", 6, 298, 290 },    { "character", 4, 342, 340 },
        };
        for (auto& k : knobs)
            for (int f = 0; f < k.frames; ++f)
                list.push_back ({ juce::String ("k_") + k.name + "_" + juce::String (f).paddedLeft ('0', 2) + ".png", k.w, k.h });

        // Overlays: twice their rectangle in the image cache's overlay table.
        const struct { const char* name; float w, h; } overlays[] = {
            { "tog_sys_a_up", 50.5f, 53 }, { "tog_sys_a_down", 50.5f, 52 }, { "tog_sys_b_up", 50.5f, 53 },
            { "tog_sys_b_down", 50.5f, 52 }, { "tog_sc_a_up", 50, 53 }, { "tog_sc_a_down", 50, 51 },
            { "tog_sc_b_up", 50, 53 }, { "tog_sc_b_down", 50, 51.5f }, { "tog_stereo_up", 51, 53 },
            { "tog_stereo_down", 51, 50.5f }, { "tog_power_up", 78.5f, 78 }, { "tog_power_down", 78.5f, 78 },
            { "lamp_off", 48.5f, 48.5f }, { "lamp_on", 48.5f, 48.5f }, { "led_off", 24.5f, 24.5f }, { "led_on", 24.5f, 24.5f },
            { "vu_glass", 400.5f, 175.5f }, { "vu_needle_a", 2, 68 }, { "vu_needle_b", 2, 68 },
            { "vu_glint_a", 74, 11 }, { "vu_glint_b", 74, 11 },
        };
        for (auto& o : overlays)
            list.push_back ({ juce::String (o.name) + ".png", (int) std::lround (o.w * 2), (int) std::lround (o.h * 2) });

        list.push_back ({ "tembra-monogram-small@4x.png", 96, 96 });
        list.push_back ({ "tembra-monogram@4x.png", 256, 256 });
        list.push_back ({ "tembra-wordmark@4x.png", 481, 120 });
        list.push_back ({ "olvar-horizontal-reversed.svg", 0, 0 });
        return list;
    }

    juce::Image decode (const juce::String& file)
    {
        const auto r = olvar::findResource (file);
        return r.isValid() ? juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size) : juce::Image();
    }

    bool isFlat (const juce::Image& image)
    {
        const auto first = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != first)
                    return false;
        return true;
    }

    bool hasTransparentCorners (const juce::Image& image)
    {
        const int r = image.getWidth() - 1, b = image.getHeight() - 1;
        return image.getPixelAt (0, 0).getAlpha() == 0 && image.getPixelAt (r, 0).getAlpha() == 0
            && image.getPixelAt (0, b).getAlpha() == 0 && image.getPixelAt (r, b).getAlpha() == 0;
    }

    // Mean absolute difference of premultiplied ARGB over two pictures of one size (0 ... 255).
    double meanDifference (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
                sum += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed())
                     + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
            }
        return sum / (4.0 * a.getWidth() * a.getHeight());
    }
}

TEST (ResourceIndex, HoldsExactlyThePanelPicturesAtTheirSizes)
{
    const auto expected = expectedPictures();
    ASSERT_EQ (expected.size(), 513u);
    ASSERT_EQ (BinaryData::namedResourceListSize, 513);

    std::set<juce::String> inSet;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        inSet.insert (BinaryData::originalFilenames[i]);

    int png = 0, jpeg = 0, svg = 0;
    for (auto& e : expected)
    {
        SCOPED_TRACE (e.file);
        EXPECT_EQ (inSet.count (e.file), 1u);
        const auto r = olvar::findResource (e.file);
        ASSERT_TRUE (r.isValid());

        if (e.width == 0)
        {
            ++svg;
            continue;
        }

        (e.file.endsWith (".jpg") ? jpeg : png)++;
        const auto image = decode (e.file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        EXPECT_FALSE (isFlat (image));

        const bool drawnOverThePanel = e.file.startsWith ("k_") || e.file.startsWith ("tog_") || e.file.startsWith ("lamp_")
                                    || e.file.startsWith ("led_") || e.file.startsWith ("vu_");
        if (drawnOverThePanel)
            EXPECT_TRUE (hasTransparentCorners (image));
    }
    EXPECT_EQ (png, 504);
    EXPECT_EQ (jpeg, 8);
    EXPECT_EQ (svg, 1);
}

TEST (ResourceIndex, BackgroundsArePairwiseDifferent)
{
    std::vector<juce::Image> backgrounds;
    for (auto* power : { "on", "off" })
        for (int c = 0; c < 4; ++c)
            backgrounds.push_back (decode (juce::String ("bg_") + power + "_" + juce::String (c) + ".jpg")
                                       .rescaled (607, 280, juce::Graphics::mediumResamplingQuality));

    for (size_t i = 0; i < backgrounds.size(); ++i)
        for (size_t j = i + 1; j < backgrounds.size(); ++j)
            EXPECT_GT (meanDifference (backgrounds[i], backgrounds[j]), 1.0) << i << " and " << j;
}

// Neighbouring frames of a knob differ, and each is its neighbour turned about the knob's axis: the
// panel relies on this when it turns a frame by the last few degrees.
TEST (ResourceIndex, KnobFramesTurnAboutTheirAxis)
{
    const struct { const char* name; float axisX, axisY, step; int frames; } knobs[] = {
        { "threshold_a", 160, 124, 5, 55 }, { "makeup_b", 132, 123, 5, 55 }, { "mix", 126, 124, 5, 55 },
        { "scfreq_a", 83.04f, 76.46f, 5, 55 }, { "ratio_a", 144, 121, 40, 6 }, { "character", 147, 139, 40, 4 },
    };

    for (auto& k : knobs)
    {
        auto frame = [&] (int i) { return decode (juce::String ("k_") + k.name + "_" + juce::String (i).paddedLeft ('0', 2) + ".png"); };

        for (int i = 0; i + 1 < k.frames; ++i)
            EXPECT_GT (meanDifference (frame (i), frame (i + 1)), 0.05) << k.name << " " << i;

        // Turn frame i by the angle to its neighbour and compare.
        const int i = k.frames == 55 ? 20 : 1;
        const auto a = frame (i), b = frame (i + 1);
        const float angle = k.frames == 55 ? 5.0f : (juce::String (k.name) == "character" ? 40.0f : 36.0f);
        juce::Image turned (juce::Image::ARGB, a.getWidth(), a.getHeight(), true);
        {
            juce::Graphics g (turned);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (a, juce::AffineTransform::rotation (angle * juce::MathConstants<float>::pi / 180.0f, k.axisX, k.axisY));
        }
        SCOPED_TRACE (k.name);
        EXPECT_LT (meanDifference (turned, b), 0.5 * meanDifference (a, b));
    }
}

TEST (ResourceIndex, LooksUpIdentifiersAndFileNames)
{
    int size = -1;
    const char* data = BinaryData::getNamedResource ("bg_on_2_jpg", size);
    ASSERT_NE (data, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    EXPECT_EQ (image.getWidth(), 2428);
    EXPECT_EQ (image.getHeight(), 1120);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("bg_on_2_jpg"), "bg_on_2.jpg");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("tembramonogramsmall4x_png"), "tembra-monogram-small@4x.png");

    // File names are not identifiers, and a null identifier finds nothing.
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("bg_on_2.jpg", size), nullptr);
    EXPECT_EQ (size, 0);
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // By file name: exact, whole, case-sensitive.
    const auto found = olvar::findResource ("bg_on_2.jpg");
    EXPECT_EQ (found.data, data);
    EXPECT_TRUE (olvar::findResource ("k_mix_54.png").isValid());
    EXPECT_TRUE (olvar::findResource ("k_ratio_a_05.png").isValid());
    for (auto* miss : { "k_mix_55.png", "k_ratio_a_06.png", "BG_ON_2.JPG", "bg_on_2", "bg_on_2_jpg", "g_on_2.jpg", "" })
    {
        const auto r = olvar::findResource (miss);
        EXPECT_FALSE (r.isValid()) << miss;
        EXPECT_EQ (r.size, 0) << miss;
    }

    EXPECT_TRUE (olvar::findFontResource ("Barlow-Regular.ttf").isValid());
    EXPECT_FALSE (olvar::findFontResource ("barlow-regular.ttf").isValid());
    EXPECT_FALSE (olvar::findFontResource ("bg_on_2.jpg").isValid());
    EXPECT_FALSE (olvar::findResource ("Barlow-Regular.ttf").isValid());
    EXPECT_EQ (FontData::namedResourceListSize, 7);
}

TEST (ResourceIndex, MakerLogoDrawingLoadsAsADrawable)
{
    const auto svg = olvar::makerLogoDrawing();
    ASSERT_TRUE (svg.isValid());
    EXPECT_EQ (svg.size, 2933);

    auto xml = juce::parseXML (juce::String::fromUTF8 (svg.data, svg.size));
    ASSERT_NE (xml, nullptr);
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    EXPECT_GT (drawable->getDrawableBounds().getWidth(), 100.0f);
}
