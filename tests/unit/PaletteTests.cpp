// The palette: base colours, the tinted colours and the glass popup set.
#include "kit/Palette.h"

#include <gtest/gtest.h>

namespace
{
    // Read while this file's statics are initialised, before main: whichever order the linker gives
    // the files, the palette must already hold its values.
    const juce::Colour tintedSeenAtLoad = olvar::tintedBgWindow;
    // Read during this file's static initialisation, like the line above; the test at 471 expects
    // the glass window colour to equal the listed tinted bgWindow value. A zero here would mean
    // the palette was filled by code that had not yet run.
    const juce::uint32 glassWindowSeenAtLoad = olvar::glassPopup::window.getARGB();
}

// Each row is checked two ways: tinted() computed at run time, and the precomputed tinted
// constant. Both must equal the listed ARGB, so the rule, the constants and the table cannot drift
// apart.
TEST (Palette, EveryTintedColourIsTheRuleAppliedToItsBase)
{
    using namespace olvar;
    const struct { PaletteColour base, derived; juce::uint32 listed; } cases[] = {
        { bgWindow,           tintedBgWindow,           0xff132539 },
        { bgWidget,           tintedBgWidget,           0xff1c344e },
        { bgMenu,             tintedBgMenu,             0xff0c1826 },
        { lineOutline,        tintedLineOutline,        0xff284666 },
        { textLight,          tintedTextLight,          0xffedf1f1 },
        { textSoft,           tintedTextSoft,           0xffccdbe7 },
        { textDim,            tintedTextDim,            0xffa4bed4 },
        { textFaint,          tintedTextFaint,          0xff759dbe },
        { textMuted,          tintedTextMuted,          0xff4d7ca4 },
        { menuPanel,          tintedMenuPanel,          0xff2b495e },
        { menuGradientTop,    tintedMenuGradientTop,    0xff375a73 },
        { menuGradientBottom, tintedMenuGradientBottom, 0xff264052 },
        { menuText,           tintedMenuText,           0xffd4dedd },
        { menuHeaderText,     tintedMenuHeaderText,     0xffafc3c9 },
    };

    for (const auto& c : cases)
    {
        // Names the failing row by its listed value, since the loop gives no other label.
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.listed).toStdString());
        EXPECT_EQ (tinted (c.base).getARGB(), c.listed);
        EXPECT_EQ (c.derived.getARGB(), c.listed);
    }
}

TEST (Palette, TintingKeepsLightnessAndAlphaAndTakesTheBlueHue)
{
    using namespace olvar;
    // The worked example: the pure HSL colour of bgWindow's lightness in accentBlue's hue.
    const auto blue = accentBlue.colour();
    EXPECT_NEAR (blue.getHue(), 0.5674f, 1.0e-4f);
    EXPECT_NEAR (blue.getSaturationHSL(), 0.5822f, 1.0e-4f);
    // This plain fromHSL value differs from the listed tinted bgWindow (0xff132539), so tinted()
    // does more than this call; the test pins only the intermediate value.
    EXPECT_EQ (juce::Colour::fromHSL (blue.getHue(), blue.getSaturationHSL(), bgWindow.colour().getLightness(), 1.0f).getARGB(),
               0xff102b3du);

    // Opaque stays opaque; a translucent base keeps its alpha.
    EXPECT_EQ (tinted (textCream).getAlpha(), 0xff);
    EXPECT_EQ (tinted (accentAmberSoft).getAlpha(), 0x8c);
    EXPECT_EQ (tinted (tooltipBackground).getAlpha(), 0xf2);
}

// Initialisation order across translation units is unspecified in C++. The values captured before
// main pass only if the palette needs no dynamic initialisation.
TEST (Palette, ConstantsAreSetBeforeAnyCodeRuns)
{
    EXPECT_EQ (tintedSeenAtLoad.getARGB(), 0xff132539u);
    EXPECT_EQ (glassWindowSeenAtLoad, 0xff132539u);
}

TEST (Palette, GlassPopupSetCopiesThePalette)
{
    using namespace olvar;
    // Pairs with expected by index. The text entries, panel, field and window match listed tinted
    // values from the first test (for example textFaint with tintedTextFaint, and window with
    // tintedBgWindow).
    const juce::uint32 set[] = { glassPopup::textFaint.argb, glassPopup::textLight.argb, glassPopup::textSoft.argb,
                                 glassPopup::ink.argb, glassPopup::panel.argb, glassPopup::coral.argb,
                                 glassPopup::amber.argb, glassPopup::textDim.argb, glassPopup::field.argb,
                                 glassPopup::window.argb };
    const juce::uint32 expected[] = { 0xff759dbe, 0xffedf1f1, 0xffccdbe7, 0xffd6e8f5, 0xff0c1826,
                                      0xffe8806e, 0xffe4a43c, 0xffa4bed4, 0xff0c1826, 0xff132539 };

    // Reports the index on failure, because the entries have no names here.
    for (size_t i = 0; i < std::size (set); ++i)
        EXPECT_EQ (set[i], expected[i]) << i;
}

TEST (Palette, ConvertsAndComparesAsAFrameworkColour)
{
    const juce::Colour amber = olvar::accentAmber;
    EXPECT_EQ (amber.getARGB(), 0xffe4a43cu);
    EXPECT_TRUE (amber == olvar::accentAmber);
    EXPECT_TRUE (olvar::accentAmber != olvar::accentCoral.colour());
    // withAlpha replaces only the alpha byte, so the colour bytes of accentAmber stay as they are.
    EXPECT_EQ (olvar::accentAmber.withAlpha ((juce::uint8) 0x29).getARGB(), 0x29e4a43cu);
    // 102 is 0.4 of 255.
    EXPECT_EQ (olvar::glassInk.withMultipliedAlpha (0.4f).getAlpha(), 102);
}
