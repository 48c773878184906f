// The font factory over the embedded typefaces, and the fallback face that draws what they lack.
#include "kit/ResourceIndex.h"
#include "kit/Typefaces.h"
#include "platform/FallbackFace.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

namespace
{
    // Rows of ink of a text drawn white on black: for each row, how many pixels carry ink.
    std::vector<int> inkPerRow (const juce::String& text, const juce::Font& font)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawSingleLineText (text, 10, 60);
        }
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int count = 0;
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            if (count > 0)
                rows.push_back (count);
        }
        return rows;
    }
}

TEST (Typefaces, EachStyleIsItsEmbeddedFace)
{
    const struct { const char* family; const char* weight; } styles[] = {
        { "Barlow Condensed", "Regular" }, { "Barlow Condensed", "SemiBold" }, { "Barlow Condensed", "Bold" },
        { "Barlow Condensed", "Black" },   { "Barlow", "Regular" },            { "Barlow", "SemiBold" }, { "Barlow", "Bold" },
    };

    for (int style = 0; style < olvar::numTypeStyles; ++style)
    {
        SCOPED_TRACE (style);
        const auto face = olvar::typefaceAt (style);
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().startsWith (styles[style].family));
        EXPECT_EQ (face->getName().contains ("Condensed"), juce::String (styles[style].family).contains ("Condensed"));
        EXPECT_TRUE ((face->getName() + " " + face->getStyle()).contains (styles[style].weight));

        // One shared typeface per style: fonts and later calls all use the same object.
        EXPECT_EQ (olvar::typefaceAt (style).get(), face.get());
        EXPECT_EQ (olvar::getFont (style, 12.0f).getTypefacePtr().get(), face.get());
    }

    EXPECT_EQ (olvar::typefaceAt (-1), nullptr);
    EXPECT_EQ (olvar::typefaceAt (7), nullptr);
}

TEST (Typefaces, TypefaceFromFileMakesANewFaceOrNothing)
{
    const auto face = olvar::typefaceFromFile ("Barlow-Regular.ttf");
    ASSERT_NE (face, nullptr);
    EXPECT_NE (face.get(), olvar::typefaceAt (4).get());
    EXPECT_EQ (olvar::typefaceFromFile ("Barlow-Light.ttf"), nullptr);
    EXPECT_EQ (olvar::typefaceFromFile ("barlow-regular.ttf"), nullptr);
}

TEST (Typefaces, SizeIsThePointHeightAndKerningAProportionOfIt)
{
    const auto regular = olvar::getFont (4, 14.0f, 0.0f);
    EXPECT_NEAR (regular.getHeightInPoints(), 14.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.0f);
    // Barlow's height (ascent + descent) per point: 1.2 on Linux, 1.361 on Windows.
    EXPECT_NEAR (regular.getHeight(), 14.0f * tembra::test::platformFacts::barlowHeightPerPoint (false), 0.05f);

    // The popup-menu font: 11.5 points with 0.12 of it (1.38 units) after every letter.
    const auto plain = olvar::getFont (2, 11.5f, 0.0f), spaced = olvar::getFont (2, 11.5f, 0.12f);
    EXPECT_NEAR (spaced.getHeightInPoints(), 11.5f, 1.0e-3f);
    const juce::String text ("COMPRESS");
    EXPECT_NEAR (spaced.getStringWidthFloat (text) - plain.getStringWidthFloat (text), (float) text.length() * 1.38f, 0.01f);

    juce::GlyphArrangement a, b;
    a.addLineOfText (plain, "AV", 0, 0);
    b.addLineOfText (spaced, "AV", 0, 0);
    EXPECT_NEAR (b.getGlyph (1).getLeft() - a.getGlyph (1).getLeft(), 1.38f, 0.01f);
}

TEST (Typefaces, StylesOutsideTheTableStillGiveAFont)
{
    for (int style : { -1, 7, 100 })
    {
        const auto font = olvar::getFont (style, 12.0f, 0.1f);
        EXPECT_NEAR (font.getHeightInPoints(), 12.0f, 0.01f);
        EXPECT_GT (font.getStringWidthFloat ("Abc"), 0.0f);
    }
}

// "▾" is not in Barlow: the fallback face must draw the real triangle, not Barlow's missing-glyph box.
// (Sizes differ between the two drawings: the renderer's glyph cache tells fonts apart by name,
// style and size only.)
TEST (Typefaces, MissingCharactersComeFromTheFallbackFace)
{
    const auto triangle = juce::String::charToString (0x25be);
    const auto rows = inkPerRow (triangle, olvar::getFont (1, 37.5f, 0.0f));
    ASSERT_GE (rows.size(), 6u);
    EXPECT_GT (rows.front(), 3 * rows.back()); // wide at the top, a point at the bottom

    // The bare Barlow face draws its box for the same character (on Windows, nothing at all).
    const auto bytes = olvar::findFontResource ("BarlowCondensed-SemiBold.ttf");
    const auto bare = juce::Font (juce::Typeface::createSystemTypefaceFor (bytes.data, (size_t) bytes.size)).withPointHeight (38.5f);
    const auto box = inkPerRow (triangle, bare);

    if (tembra::test::platformFacts::bareTypefacesDrawTheBox())
    {
        ASSERT_GE (box.size(), 6u);
        EXPECT_LT (box.front(), 2 * box.back());
    }
    else
    {
        EXPECT_TRUE (box.empty());
    }

    // Text around it stays in Barlow, and the width counts the fallback glyph.
    const auto font = olvar::getFont (1, 20.0f, 0.0f);
    EXPECT_GT (font.getStringWidthFloat ("A" + triangle + "B"), font.getStringWidthFloat ("AB") + 4.0f);

    // The stand-in for the symbol font draws the top bar's glyphs.
    for (int c : { 0x21b6, 0x21b7, 0x2713, 0x2605 })
        EXPECT_FALSE (inkPerRow (juce::String::charToString ((juce::juce_wchar) c), olvar::platform::symbolFont (30.0f)).empty()) << c;
    EXPECT_EQ (olvar::platform::symbolFont (15.0f).getHeight(), 15.0f);
}
