// The glass popup base: the frosted backdrop lines up with the panel behind wherever the popup sits,
// the shadow the overlay draws around an open popup, glass buttons (upper case, the lighter amber of
// a hovered primary), the text field style and the product data folder.
#include "editor/popups/GlassPopup.h"
#include "kit/Palette.h"
#include "platform/ProductFolder.h"
#include "support/EditorHarness.h"
#include "support/KitTestSupport.h"
#include "support/ViewTestSupport.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using namespace tembra::ui;

namespace
{
    /** A popup that shows only the glass. */
    struct PlainPopup : GlassPopup
    {
        using GlassPopup::GlassPopup;
    };

    juce::Image button (const juce::String& text, bool primary, bool hovered)
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        drawGlassButton (g, { 0.0f, 0.0f, 120.0f, 30.0f }, text, primary, hovered);
        return image;
    }
}

TEST (GlassPopup, BackdropLinesUpWithThePanelWherever)
{
    tembra::test::ViewRig rig;
    tembra::test::PopupHostComponent host (rig);

    // One point of the host seen through popups at two places: the same colour.
    const auto throughPopupAt = [&] (juce::Point<int> position)
    {
        host.show (std::make_unique<PlainPopup> (host), position);
        host.popup->setSize (300, 200);
        const auto image = host.createComponentSnapshot ({ 400, 250, 1, 1 }, true, 1.0f);
        return image.getPixelAt (0, 0);
    };

    const auto a = throughPopupAt ({ 200, 150 });
    const auto b = throughPopupAt ({ 320, 200 });
    EXPECT_EQ (a, b);

    // Another character's backdrop shows through.
    rig.set ("character", 3.0f);
    EXPECT_NE (throughPopupAt ({ 320, 200 }), b);

    // The veil is strong: the glass is close to the window colour, never the panel itself.
    const auto window = olvar::tintedBgWindow.colour();
    EXPECT_NEAR (a.getRed(), window.getRed(), 30);
    EXPECT_NEAR (a.getBlue(), window.getBlue(), 30);
}

TEST (GlassPopup, ShadowFallsAroundThePopupNotInItsCorners)
{
    tembra::test::EditorHarness h;
    const auto before = h.snapshot();
    h.editor->getOverlay().showNotice ("Updates", "Up to date.", {});

    auto* popup = h.editor->getOverlay().getPopup();
    ASSERT_NE (popup, nullptr);
    const auto at = popup->getBounds();
    const auto after = h.snapshot();

    // Below the popup the editor darkens under the shadow, and to its side a little.
    const auto below = juce::Point<int> (at.getCentreX(), at.getBottom() + 6);
    const auto beside = juce::Point<int> (at.getRight() + 4, at.getCentreY());
    EXPECT_LT (after.getPixelAt (below.x, below.y).getBrightness(), before.getPixelAt (below.x, below.y).getBrightness() - 0.05f);
    EXPECT_LT (after.getPixelAt (beside.x, beside.y).getBrightness(), before.getPixelAt (beside.x, beside.y).getBrightness());

    // The popup itself paints nothing outside its rounded panel: its corners stay clear.
    const auto own = popup->createComponentSnapshot (popup->getLocalBounds(), false, 1.0f);
    EXPECT_EQ (own.getPixelAt (0, own.getHeight() - 1).getAlpha(), 0);
    EXPECT_EQ (own.getPixelAt (own.getWidth() - 1, own.getHeight() - 1).getAlpha(), 0);
}

TEST (GlassPopup, ButtonsShowUpperCaseAndALighterHoveredPrimary)
{
    EXPECT_TRUE (tembra::test::sameImage (button ("save", true, false), button ("SAVE", true, false)));
    EXPECT_TRUE (tembra::test::sameImage (button ("Cancel", false, true), button ("CANCEL", false, true)));
    EXPECT_FALSE (tembra::test::sameImage (button ("SAVE", false, true), button ("SAVE", false, false)));

    // Fill colours, clear of the text: accentAmber, and each channel 255 − (255 − c) · 0.8695652.
    EXPECT_EQ (button ("OK", true, false).getPixelAt (8, 15), olvar::accentAmber.colour());
    EXPECT_EQ (button ("OK", true, true).getPixelAt (8, 15), juce::Colour (231, 175, 85));
}

TEST (GlassPopup, TextFieldStyleAndDataFolder)
{
    juce::TextEditor field;
    styleGlassTextEditor (field, 14.0f);

    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), olvar::tintedBgMenu.colour());
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), olvar::accentAmber.withAlpha ((juce::uint8) 0xb2));
    EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), olvar::accentAmber.colour());
    EXPECT_EQ (field.getLeftIndent(), 9);
    EXPECT_NEAR (field.getFont().getHeightInPoints(), 14.0f, 0.01f);
    EXPECT_EQ (field.getJustificationType(), juce::Justification::centredLeft);

    // A line of capitals, typed or the placeholder, sits in the middle of a 28-pixel field (no top
    // indent: the framework centres the line in the height below it, which would put it low). The
    // middle at twice the size is 28; on Windows, GDI's taller font height (Barlow's Windows ascent
    // and descent) sets the line about a pixel lower.
   #if JUCE_WINDOWS
    const float middle = 30.5f;
   #else
    const float middle = 28.0f;
   #endif
    EXPECT_EQ (field.getTopIndent(), 0);
    field.setBounds (0, 0, 200, 28);
    field.setTextToShowWhenEmpty ("WHAT IS IT FOR", olvar::tintedTextFaint);

    for (const auto* text : { "USER 2", "" })
    {
        field.setText (text);
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 2.0f);
        int top = image.getHeight(), bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 20; x < 180; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.4f)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }

        ASSERT_GE (bottom, top) << text;
        EXPECT_NEAR ((top + bottom + 1) / 2.0f, middle, 2.0f) << text;
    }

    // The per-user folder of the platform layer (on Linux the tests' HOME is a fresh folder).
    EXPECT_EQ (productDataFolder(), olvar::platform::productFolder());
    EXPECT_EQ (productDataFolder(), tembra::test::platformFacts::userApplicationData().getChildFile ("Olvar/Tembra"));
    EXPECT_TRUE (productDataFolder().isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}
