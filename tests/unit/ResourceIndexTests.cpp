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
    // One expected picture: its exact file name and its decoded pixel size.
    struct Expected
    {
        juce::String file;
        int width, height; // 0 for the drawing
    };

    // The contents of BinaryData, straight from the resource table.
    std::vector<Expected> expectedPictures()
    {
        std::vector<Expected> list;
        // Two power states times four characters: bg_on_0.jpg to bg_off_3.jpg, each 2428×1120.
        for (auto* power : { "on", "off" })
            for (int c = 0; c < 4; ++c)
                list.push_back ({ juce::String ("bg_") + power + "_" + juce::String (c) + ".jpg", 2428, 1120 });

        // Knob frame counts and pixel sizes: eight 55-frame knobs, six 6-frame knobs and a 4-frame
        // character knob, 480 frames in all.
        const struct { const char* name; int frames, w, h; } knobs[] = {
            { "threshold_a", 55, 296, 314 }, { "threshold_b", 55, 295, 314 }, { "makeup_a", 55, 316, 284 },
            { "makeup_b", 55, 311, 288 },    { "mix", 55, 313, 277 },         { "output", 55, 309, 282 },
            { "scfreq_a", 55, 189, 184 },    { "scfreq_b", 55, 187, 185 },    { "ratio_a", 6, 286, 305 },
            { "ratio_b", 6, 282, 307 },      { "attack_a", 6, 305, 295 },     { "attack_b", 6, 299, 298 },
            { "release_a", 6, 305, 287 },    { "release_b", 6, 298, 290 },    { "character", 4, 342, 340 },
        };
        // Frame numbers are padded to two digits, so k_mix_00.png to k_mix_54.png and
        // k_ratio_a_00.png to k_ratio_a_05.png.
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
        // The drawing has no pixel size; zero width tells the size check to skip decoding.
        list.push_back ({ "olvar-horizontal-reversed.svg", 0, 0 });
        return list;
    }

    juce::Image decode (const juce::String& file)
    {
        const auto r = olvar::findResource (file);
        // An unknown file gives an empty Image, so the checks fail instead of decoding a null
        // pointer.
        return r.isValid() ? juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size) : juce::Image();
    }

    bool isFlat (const juce::Image& image)
    {
        // Every pixel equals the top-left one only in a single-colour picture, the case the name
        // check is after.
        const auto first = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != first)
                    return false;
        return true;
    }

    bool hasTransparentCorners (const juce::Image& image)
    {
        // All four corner pixels must be fully transparent, not just one.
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
        // Divides by four channels per pixel. One pixel differing by 255 in one channel of a
        // one-pixel picture gives 63.75. b is assumed at least as large as a.
        return sum / (4.0 * a.getWidth() * a.getHeight());
    }
}

TEST (ResourceIndex, HoldsExactlyThePanelPicturesAtTheirSizes)
{
    const auto expected = expectedPictures();
    // 8 backgrounds + 480 knob frames + 21 overlays + 3 PNG logos + 1 drawing = 513.
    ASSERT_EQ (expected.size(), 513u);
    // The embedded set holds exactly these pictures and nothing more.
    ASSERT_EQ (BinaryData::namedResourceListSize, 513);

    // Original file names collected for exact, whole-name membership checks.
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

        // The drawing is only looked up, never decoded as a raster image.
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

        // Knobs, toggles, lamps, LEDs and meter parts are drawn over the background, so their
        // corners must show it through. Backgrounds and logos are exempt.
        const bool drawnOverThePanel = e.file.startsWith ("k_") || e.file.startsWith ("tog_") || e.file.startsWith ("lamp_")
                                    || e.file.startsWith ("led_") || e.file.startsWith ("vu_");
        if (drawnOverThePanel)
        {
            EXPECT_TRUE (hasTransparentCorners (image));
        }
    }
    // 480 knob frames + 21 overlays + 3 logos = 504 PNG.
    EXPECT_EQ (png, 504);
    EXPECT_EQ (jpeg, 8);
    EXPECT_EQ (svg, 1);
}

TEST (ResourceIndex, BackgroundsArePairwiseDifferent)
{
    // Scaled to 607×280, a quarter of the original size, to shorten the pixel loop.
    std::vector<juce::Image> backgrounds;
    for (auto* power : { "on", "off" })
        for (int c = 0; c < 4; ++c)
            backgrounds.push_back (decode (juce::String ("bg_") + power + "_" + juce::String (c) + ".jpg")
                                       .rescaled (607, 280, juce::Graphics::mediumResamplingQuality));

    // Each pair is checked once, 28 pairs for eight pictures, and must differ by more than 1 on
    // the 0-255 scale.
    for (size_t i = 0; i < backgrounds.size(); ++i)
        for (size_t j = i + 1; j < backgrounds.size(); ++j)
            EXPECT_GT (meanDifference (backgrounds[i], backgrounds[j]), 1.0) << i << " and " << j;
}

// Neighbouring frames of a knob differ, each frame's pointer stands at the frame's angle, and each
// frame is its neighbour turned about the knob's axis (the panel relies on this when it turns a
// frame by the last few degrees).
TEST (ResourceIndex, KnobFramesTurnAboutTheirAxis)
{
    // Axis in pixels, and the ring (pixels from the axis) where the white pointer mark is painted.
    const struct { const char* name; float axisX, axisY; std::vector<float> angles; float r1, r2; } knobs[] = {
        { "threshold_a", 160, 124, {}, 78, 88 }, { "threshold_b", 160, 124, {}, 78, 88 }, { "makeup_a", 132, 124, {}, 78, 88 },
        { "makeup_b", 132, 123, {}, 78, 88 },    { "mix", 126, 124, {}, 78, 88 },         { "output", 126, 123, {}, 78, 88 },
        { "scfreq_a", 83.04f, 76.46f, {}, 40, 45 }, { "scfreq_b", 83.08f, 76.26f, {}, 40, 45 },
        { "ratio_a", 144, 121, { -122, -62, -26, 14, 54, 122 }, 40, 64 },  { "ratio_b", 144, 121, { -122, -62, -26, 14, 54, 122 }, 40, 64 },
        { "attack_a", 141, 119, { -110, -62, -22, 22, 62, 110 }, 40, 64 }, { "attack_b", 141, 118, { -110, -62, -22, 22, 62, 110 }, 40, 64 },
        { "release_a", 135, 119, { -110, -62, -22, 22, 62, 122 }, 40, 64 }, { "release_b", 135, 118, { -110, -62, -22, 22, 62, 122 }, 40, 64 },
        { "character", 147, 139, { -60, -20, 20, 60 }, 40, 80 },
    };

    // Rotates about (x, y) into a transparent picture of the same size.
    auto turned = [] (const juce::Image& image, float degrees, float x, float y)
    {
        juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (result);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Degrees to radians; with y pointing down, a positive angle turns clockwise on screen.
        g.drawImageTransformed (image, juce::AffineTransform::rotation (degrees * juce::MathConstants<float>::pi / 180.0f, x, y));
        return result;
    };

    for (auto& k : knobs)
    {
        SCOPED_TRACE (k.name);
        auto angles = k.angles;
        // 55-frame knobs run from -135° at frame 0 to -135 + 5·54 = 135° at frame 54.
        if (angles.empty())
            for (int i = 0; i < 55; ++i)
                angles.push_back (-135.0f + 5.0f * (float) i);

        std::vector<juce::Image> frames;
        for (size_t i = 0; i < angles.size(); ++i)
            frames.push_back (decode (juce::String ("k_") + k.name + "_" + juce::String ((int) i).paddedLeft ('0', 2) + ".png"));

        for (size_t i = 0; i < frames.size(); ++i)
        {
            if (i + 1 < frames.size())
            {
                // Neighbouring frames must differ by more than 0.05, so no frame repeats.
                EXPECT_GT (meanDifference (frames[i], frames[i + 1]), 0.05) << i;
            }

            // Direction of the white mark, 0 straight up, clockwise positive.
            double sx = 0, sy = 0;
            for (int y = 0; y < frames[i].getHeight(); ++y)
                for (int x = 0; x < frames[i].getWidth(); ++x)
                {
                    // Measured from the pixel centre, hence the half-pixel offset.
                    const float dx = (float) x + 0.5f - k.axisX, dy = (float) y + 0.5f - k.axisY;
                    const float r = std::sqrt (dx * dx + dy * dy);
                    const auto c = frames[i].getPixelAt (x, y);
                    // Only opaque, bright pixels inside the ring count as the pointer mark.
                    if (r >= k.r1 && r <= k.r2 && c.getAlpha() == 255 && c.getBrightness() > 0.84f)
                    {
                        // Unit vectors weight every mark pixel equally, whatever its distance from
                        // the axis.
                        sx += dx / r;
                        sy += dy / r;
                    }
                }
            // A summed length over 1 shows mark pixels were actually found.
            ASSERT_GT (sx * sx + sy * sy, 1.0) << "no pointer mark in frame " << i;
            // atan2 (sx, -sy) puts 0 straight up, because y points down. A mark due right (sx > 0,
            // sy = 0) gives 90°.
            const double found = std::atan2 (sx, -sy) * 180.0 / juce::MathConstants<double>::pi;
            EXPECT_NEAR (found, angles[i], 2.0) << "frame " << i;
        }

        // Turning a frame the right way about the axis brings it closer to its neighbour than turning
        // it the wrong way (the light stays where it is, so the match is never exact).
        if (frames.size() == 55)
        {
            // Frame 20 stands at -35° and frame 21 at -30°, so a +5° turn should come closer than
            // -5°.
            const auto& a = frames[20];
            EXPECT_LT (meanDifference (turned (a, 5.0f, k.axisX, k.axisY), frames[21]),
                       meanDifference (turned (a, -5.0f, k.axisX, k.axisY), frames[21]));
        }
    }
}

TEST (ResourceIndex, LooksUpIdentifiersAndFileNames)
{
    // Set to -1 so the test can see that the lookup writes the size.
    int size = -1;
    const char* data = BinaryData::getNamedResource ("bg_on_2_jpg", size);
    ASSERT_NE (data, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    EXPECT_EQ (image.getWidth(), 2428);
    EXPECT_EQ (image.getHeight(), 1120);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("bg_on_2_jpg"), "bg_on_2.jpg");
    // The identifier for this name drops '-' and '@' and turns the dot into '_'.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("tembramonogramsmall4x_png"), "tembra-monogram-small@4x.png");

    // File names are not identifiers, and a null identifier finds nothing.
    size = -1;
    // A file name passed as an identifier finds nothing, and size is set to 0.
    EXPECT_EQ (BinaryData::getNamedResource ("bg_on_2.jpg", size), nullptr);
    EXPECT_EQ (size, 0);
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // By file name: exact, whole, case-sensitive.
    const auto found = olvar::findResource ("bg_on_2.jpg");
    // The same pointer: findResource returns the embedded bytes themselves.
    EXPECT_EQ (found.data, data);
    EXPECT_TRUE (olvar::findResource ("k_mix_54.png").isValid());
    EXPECT_TRUE (olvar::findResource ("k_ratio_a_05.png").isValid());
    // Misses: frame numbers one past the last, uppercase, no extension, the identifier form, a
    // dropped first letter, and empty.
    for (auto* miss : { "k_mix_55.png", "k_ratio_a_06.png", "BG_ON_2.JPG", "bg_on_2", "bg_on_2_jpg", "g_on_2.jpg", "" })
    {
        const auto r = olvar::findResource (miss);
        EXPECT_FALSE (r.isValid()) << miss;
        EXPECT_EQ (r.size, 0) << miss;
    }

    // Fonts are searched only by findFontResource, and pictures only by findResource, each with
    // exact case.
    EXPECT_TRUE (olvar::findFontResource ("Barlow-Regular.ttf").isValid());
    EXPECT_FALSE (olvar::findFontResource ("barlow-regular.ttf").isValid());
    EXPECT_FALSE (olvar::findFontResource ("bg_on_2.jpg").isValid());
    EXPECT_FALSE (olvar::findResource ("Barlow-Regular.ttf").isValid());
    // The font table holds seven entries.
    EXPECT_EQ (FontData::namedResourceListSize, 7);
}

TEST (ResourceIndex, MakerLogoDrawingLoadsAsADrawable)
{
    const auto svg = olvar::makerLogoDrawing();
    ASSERT_TRUE (svg.isValid());
    // The drawing is 2933 bytes.
    EXPECT_EQ (svg.size, 2933);

    // Decoded with its explicit size, so no terminating zero is needed.
    auto xml = juce::parseXML (juce::String::fromUTF8 (svg.data, svg.size));
    ASSERT_NE (xml, nullptr);
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    // The parsed drawing has real extent: more than 100 units wide.
    EXPECT_GT (drawable->getDrawableBounds().getWidth(), 100.0f);
}
