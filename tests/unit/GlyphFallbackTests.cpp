// Characters that Barlow lacks: drawn by the embedded fallback face or by an installed face that the
// system's font lookup finds (other scripts, symbols, emoji), measured as drawn, boxes only where no
// face has the character, the lookup asked once per character block and not per paint; and a
// snapshot of preset names in several scripts over the editor at 100 and 200 %.
//
// The installed faces these tests draw with come from tools/setup.sh (fonts-wqy-microhei,
// fonts-symbola); the plug-in itself needs neither.
#include "kit/GlyphFallback.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** text drawn white on black at baseline (x, 60) of an image width x 80. The framework keeps
        each arrangement of glyphs it drew, by font name, size, text and place: a test that draws
        the same text in the same font once with and once without installed faces draws it at
        another place. */
    juce::Image drawn (const juce::String& text, const juce::Font& font, int width = 200, int x = 10)
    {
        juce::Image image (juce::Image::ARGB, width, 80, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, x, 60);
        return image;
    }

    /** The smallest rectangle around the pixels with ink (alpha above half); empty for none. */
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** A system lookup that counts its calls and passes them on (to the real one by default). */
    struct CountingLookup
    {
        explicit CountingLookup (olvar::ScopedSystemFaceLookup::Lookup inner = olvar::platform::findSystemFace)
            : scoped ([this, inner] (juce::juce_wchar c) { ++calls; asked.push_back (c); return inner (c); })
        {
        }

        int calls = 0;
        std::vector<juce::juce_wchar> asked;
        olvar::ScopedSystemFaceLookup scoped;
    };

    // One character of each kind the review met as boxes: Chinese, Japanese kana, Korean, symbols
    // beyond DejaVu Sans, emoji.
    const struct { const char* what; const char* first; const char* second; } scripts[] = {
        { "Chinese", u8"\u9f13", u8"\u80f6" },
        { "Japanese", u8"\u30c9", u8"\u3072" },
        { "Korean", u8"\ub4dc", u8"\ub7fc" },
        { "symbols", u8"\U0001f39b", u8"\u2b50" },
        { "emoji", u8"\U0001f525", u8"\U0001f3b8" },
    };
}

// Each character some installed face has is drawn with that face: two different characters draw
// two different glyphs (boxes would be the same), where without installed faces both are the box.
TEST (GlyphFallback, CharactersOfOtherScriptsDrawWithAnInstalledFace)
{
    const auto font = olvar::getFont (4, 30.0f);

    for (const auto& s : scripts)
    {
        SCOPED_TRACE (s.what);
        const auto first = utf8 (s.first), second = utf8 (s.second);
        ASSERT_NE (olvar::platform::findSystemFace (first[0]).typeface, nullptr)
            << "no installed face draws " << s.what << ": tools/setup.sh installs fonts-wqy-microhei and fonts-symbola";

        const auto a = drawn (first, font), b = drawn (second, font);
        EXPECT_FALSE (inkBounds (a).isEmpty());
        EXPECT_FALSE (samePixels (a, b));

        const olvar::ScopedSystemFaceLookup none ([] (juce::juce_wchar) { return olvar::platform::SystemFace(); });
        const auto boxA = drawn (first, font, 200, 12), boxB = drawn (second, font, 200, 12);
        EXPECT_FALSE (inkBounds (boxA).isEmpty());
        EXPECT_TRUE (samePixels (boxA, boxB));
    }

    // Colour emoji faces draw nothing through the framework: the faces found are outline faces
    // that draw the character.
    const auto fire = olvar::platform::findSystemFace (0x1f525);
    ASSERT_NE (fire.typeface, nullptr);
    EXPECT_TRUE (fire.draws (0x1f525));
    juce::Path outline;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    fire.typeface->getGlyphPositions (utf8 (u8"\U0001f525"), glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 1);
    EXPECT_TRUE (fire.typeface->getOutlineForGlyph (glyphs[0], outline));
    EXPECT_FALSE (outline.isEmpty());
}

// An installed face's glyphs keep Barlow's em: an ideograph is one em wide, as it is set beside
// Latin text in any other program; and the text around a fallback run stays in Barlow.
TEST (GlyphFallback, InstalledFacesAreScaledToTheSameEm)
{
    for (const float size : { 12.5f, 20.0f })
    {
        const auto font = olvar::getFont (4, size);
        EXPECT_NEAR (olvar::textWidth (font, utf8 (u8"\u4e00")), size, 0.05f * size);
        EXPECT_NEAR (olvar::textWidth (font, utf8 (u8"AB\u9f13\u9f13CD")),
                     olvar::textWidth (font, "AB") + 2.0f * olvar::textWidth (font, utf8 (u8"\u9f13")) + olvar::textWidth (font, "CD"), 0.01f);
    }

    // The ink of an ideograph stands on the baseline with Barlow's capitals: it starts above their
    // top and ends a little below the baseline, not far off in either direction.
    const auto font = olvar::getFont (4, 40.0f);
    const auto capital = inkBounds (drawn ("H", font)), ideograph = inkBounds (drawn (utf8 (u8"\u9f13"), font));
    EXPECT_LT (ideograph.getY(), capital.getY());
    EXPECT_GT (ideograph.getY(), capital.getY() - 12);
    EXPECT_GT (ideograph.getBottom(), capital.getBottom());
    EXPECT_LT (ideograph.getBottom(), capital.getBottom() + 8);
}

// Where the kit measures text: the measured width is the drawn width, so centred text is centred
// and a name too long for its place ends in an ellipsis inside it.
TEST (GlyphFallback, MeasuredAsDrawn)
{
    const auto font = olvar::getFont (1, 20.0f, 0.06f);
    const auto mixed = utf8 (u8"\u9f13 Bus \U0001f525 \ub4dc\ub7fc");

    juce::Image image (juce::Image::ARGB, 300, 60, true);
    {
        juce::Graphics g (image);
        olvar::drawCentredText (g, mixed, 150.0f, 10.0f, 40.0f, font, juce::Colours::white);
    }
    const auto ink = inkBounds (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR ((float) ink.getCentreX(), 150.0f, 3.0f);
    EXPECT_NEAR ((float) ink.getWidth(), olvar::textWidth (font, mixed), 6.0f);

    juce::Image narrow (juce::Image::ARGB, 300, 60, true);
    const auto longName = juce::String::repeatedString (utf8 (u8"\u9f13\u7ec4 "), 12);
    {
        juce::Graphics g (narrow);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText (longName, juce::Rectangle<float> (20.0f, 10.0f, 160.0f, 40.0f), juce::Justification::centredLeft, true);
    }
    const auto cut = inkBounds (narrow);
    EXPECT_GE (cut.getX(), 20);
    EXPECT_LE (cut.getRight(), 180);
    EXPECT_GT (cut.getRight(), 150);   // filled up to the end of the place, with the dots last
}

// A machine without such fonts: those characters draw as Barlow's box and take its room, nothing
// fails; a face that says it lacks the character is not used either.
TEST (GlyphFallback, WithoutInstalledFacesOnlyThoseCharactersAreBoxes)
{
    const auto font = olvar::getFont (4, 30.0f);
    const auto box = [] (const juce::Image& image)   // ink, narrower than an ideograph (30 wide)
    {
        return ! inkBounds (image).isEmpty() && inkBounds (image).getWidth() < 20;
    };

    {
        const olvar::ScopedSystemFaceLookup none ([] (juce::juce_wchar) { return olvar::platform::SystemFace(); });
        EXPECT_TRUE (box (drawn (utf8 (u8"\u9f13"), font, 200, 13)));
        EXPECT_GT (olvar::textWidth (font, utf8 (u8"\U0001f525")), 5.0f);
    }

    const olvar::ScopedSystemFaceLookup lying ([] (juce::juce_wchar)
    {
        return olvar::platform::SystemFace { olvar::typefaceAt (0), [] (juce::juce_wchar) { return false; }, 1.2f };
    });
    EXPECT_TRUE (box (drawn (utf8 (u8"\u9f13"), font, 200, 14)));
}

// Painting asks the system's lookup nothing new: once per character block while a face found for
// the block draws the block's characters, a few times at most for a block no face has.
TEST (GlyphFallback, TheLookupIsAskedPerBlockNotPerPaint)
{
    const auto font = olvar::getFont (5, 16.0f);
    juce::String ideographs;

    for (juce::juce_wchar c = 0x4e00; c < 0x4e40; ++c)
        ideographs << juce::String::charToString (c);

    {
        CountingLookup counting;

        for (int paint = 0; paint < 10; ++paint)
        {
            drawn (ideographs + utf8 (u8" \u9f13"), font, 1200, 10 + paint);
            olvar::textWidth (font, ideographs + utf8 (u8" \u9f13"));
        }

        // U+4E00 to U+4E3F share one block, U+9F13 is in another.
        EXPECT_EQ (counting.calls, 2);
    }

    {
        // Private-use characters, which no face has: the lookup is asked about four of them, once.
        CountingLookup counting;
        juce::String privateUse;

        for (juce::juce_wchar c = 0xe000; c < 0xe080; ++c)
            privateUse << juce::String::charToString (c);

        for (int paint = 0; paint < 10; ++paint)
        {
            drawn (privateUse, font, 4000, 10 + paint);
            olvar::textWidth (font, privateUse);
        }

        EXPECT_EQ (counting.calls, 4);
    }

    {
        // Hostile text: every character of a few thousand blocks. Each block is asked about a few
        // times at most, and the text is measured and drawn.
        CountingLookup counting ([] (juce::juce_wchar) { return olvar::platform::SystemFace(); });
        juce::String everything;

        for (juce::juce_wchar c = 0x20000; c < 0x30000; c += 3)
            everything << juce::String::charToString (c);

        EXPECT_GT (olvar::textWidth (font, everything), 1000.0f);
        drawn (everything, font);
        EXPECT_LE (counting.calls, 4 * (0x10000 >> 7));
    }
}

// Characters that no face needs to draw take no room where no face has them: the variation
// selector after an emoji, joiners, direction marks.
TEST (GlyphFallback, InvisibleCharactersTakeNoRoom)
{
    const auto font = olvar::getFont (4, 24.0f);
    const olvar::ScopedSystemFaceLookup none ([] (juce::juce_wchar) { return olvar::platform::SystemFace(); });

    const struct { const char* with; const char* without; } cases[] = {
        { u8"A\u2764\ufe0fB", u8"A\u2764B" },
        { u8"A\u200dB\u200bC", u8"ABC" },
        { u8"\u202eAB\u202c", u8"AB" },
        { u8"A\U000e0067B", u8"AB" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (olvar::textWidth (font, utf8 (c.with)), olvar::textWidth (font, utf8 (c.without))) << c.with;
        EXPECT_TRUE (samePixels (drawn (utf8 (c.with), font), drawn (utf8 (c.without), font))) << c.with;
    }
}

// User presets named in several scripts, one of them current: the top bar and the preset browser's
// rows, footer and tags, at 100 and 200 %.
TEST (GlyphFallback, NamesInManyScriptsSnapshot)
{
    tembra::test::EditorHarness h;
    auto& library = h.processor->presetLibrary;

    const struct { const char* name; const char* category; const char* description; const char* tags; } presets[] = {
        { u8"\u9f13\u7ec4 \u00b7 \u80f6\u6c34", "Drums", u8"\u8ba9\u9f13\u7ec4\u66f4\u7d27\u51d1", u8"\u9f13,glue" },
        { u8"\u30c9\u30e9\u30e0\u30fb\u30d0\u30b9", "Drums", u8"\u3072\u3089\u304c\u306a\u3068\u30ab\u30bf\u30ab\u30ca", u8"\u30c9\u30e9\u30e0" },
        { u8"\ub4dc\ub7fc \ubc84\uc2a4", "Mix Bus", u8"\ubd80\ub4dc\ub7ec\uc6b4 \uc555\ucd95", u8"\ud55c\uae00" },
        { u8"Vox \U0001f3a4\U0001f525 Lead", "Vocals", u8"Bright \u2728 and upfront \U0001f3b8\u2764\ufe0f",
          u8"\U0001f525,\u2728" },
        { u8"\u266b Bass \u26a1 Drive \u2699", "Instruments", u8"\u2190 \u2192 \u2605 \u2713 \u266a", u8"\u266b" },
        { u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u00b7 \u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
          "Master", u8"\u00c5ngstr\u00f6m \u00e7a va \u0131\u011f\u015f", "latin" },
    };

    for (const auto& p : presets)
    {
        tembra::Preset preset;
        preset.name = utf8 (p.name);
        preset.category = p.category;
        preset.description = utf8 (p.description);
        preset.tags = juce::StringArray::fromTokens (utf8 (p.tags), ",", {});
        preset.values.set ("mix", 0.8);
        juce::String error;
        ASSERT_TRUE (library.saveUserPreset (preset, -1, error)) << error;
    }

    h.editor->getController().selectPreset (library.indexOf (utf8 (presets[3].name), true));
    h.tick();
    h.editor->showPresetBrowser (true);

    const auto at100 = h.snapshot ("scripts-browser-100");
    const auto at200 = h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f);
    tembra::test::writeSnapshot (at200, "scripts-browser-200");
    EXPECT_EQ (at200.getWidth(), 2 * at100.getWidth());
}
