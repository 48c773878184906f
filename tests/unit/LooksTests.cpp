// The looks: colour schemes, popup-menu sizes and the menu item painter.
#include "kit/Looks.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "support/KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int itemWidth = 220, itemHeight = 21;

    // A fresh MenuLook paints each item into an image cleared to transparent. Pixels the painter
    // never touches therefore have alpha 0, which the pixel checks below rely on.
    juce::Image paintItem (const juce::PopupMenu::Item& item, bool highlighted)
    {
        olvar::MenuLook look;
        juce::Image image (juce::Image::ARGB, itemWidth, itemHeight, true);
        juce::Graphics g (image);
        look.drawPopupMenuItemWithOptions (g, { 0, 0, itemWidth, itemHeight }, highlighted, item, {});
        return image;
    }

    juce::PopupMenu::Item makeItem (const juce::String& text, const juce::String& shortcut = {})
    {
        juce::PopupMenu::Item item (text);
        item.shortcutKeyDescription = shortcut;
        return item;
    }

    // True when some pixel of the right half is the colour, opaque, within a small tolerance.
    bool rightHalfHasOpaque (const juce::Image& image, juce::Colour colour)
    {
        // Scans only from column width / 2 onwards, where right-hand values and the sub-menu arrow
        // are drawn. The per-channel tolerance of 2 lets small rounding in the drawn colour still
        // match.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = image.getWidth() / 2; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() == 255 && std::abs (p.getRed() - colour.getRed()) <= 2
                    && std::abs (p.getGreen() - colour.getGreen()) <= 2 && std::abs (p.getBlue() - colour.getBlue()) <= 2)
                    return true;
            }
        return false;
    }
}

TEST (Looks, ColourSchemesAndWidgetColours)
{
    olvar::MenuLook menu;
    const auto scheme = menu.getCurrentColourScheme();
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    // Each UI colour of the menu scheme maps to a palette entry. Outline and defaultFill share one
    // entry, and highlighted text uses the menu background.
    EXPECT_EQ (scheme.getUIColour (UI::windowBackground), olvar::bgWindow);
    EXPECT_EQ (scheme.getUIColour (UI::widgetBackground), olvar::bgWidget);
    EXPECT_EQ (scheme.getUIColour (UI::menuBackground), olvar::bgMenu);
    EXPECT_EQ (scheme.getUIColour (UI::outline), olvar::lineOutline);
    EXPECT_EQ (scheme.getUIColour (UI::defaultText), olvar::textLight);
    EXPECT_EQ (scheme.getUIColour (UI::defaultFill), olvar::lineOutline);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedText), olvar::bgMenu);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedFill), olvar::accentAmber);
    EXPECT_EQ (scheme.getUIColour (UI::menuText), olvar::textLight);

    EXPECT_EQ (menu.findColour (juce::Slider::trackColourId).getARGB(), 0x99e4a43cu);
    EXPECT_EQ (menu.findColour (juce::ToggleButton::tickColourId), olvar::accentAmber);
    // The popup background is compared as a raw ARGB value. The isOpaque check below shows that
    // this value lets what is behind show through.
    EXPECT_EQ (menu.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xe62b495eu);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::textColourId), olvar::tintedMenuText);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedTextColourId), olvar::textCream);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x0dd6e8f5u);
    EXPECT_FALSE (menu.findColour (juce::PopupMenu::backgroundColourId).isOpaque());

    olvar::TooltipLook tooltip;
    EXPECT_EQ (tooltip.findColour (juce::TooltipWindow::backgroundColourId), olvar::tooltipBackground);
    EXPECT_EQ (tooltip.findColour (juce::TooltipWindow::textColourId), olvar::tooltipText);
    // An ARGB of 0 means the tooltip outline is fully transparent, so no border is drawn.
    EXPECT_EQ (tooltip.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0u);
    // The tooltip look keeps the framework's own scheme otherwise.
    EXPECT_EQ (tooltip.getCurrentColourScheme().getUIColour (UI::windowBackground),
               juce::LookAndFeel_V4::getDarkColourScheme().getUIColour (UI::windowBackground));
}

TEST (Looks, MenuItemSizesAndBorder)
{
    olvar::MenuLook look;
    const juce::PopupMenu::Options options;
    int w = 0, h = 0;

    // An item with empty text marked as a separator gets a fixed 50 × 9 size.
    look.getIdealPopupMenuItemSizeWithOptions ({}, true, 40, w, h, options);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    // A normal item is 21 px high whatever standard height is passed, here 0, 17 or 40.
    for (const int standardHeight : { 0, 17, 40 })
    {
        look.getIdealPopupMenuItemSizeWithOptions ("Window size", false, standardHeight, w, h, options);
        EXPECT_EQ (h, 21);
        // The width is the rounded width of the upper-cased label in typeface 2 at 11.5 points,
        // plus 90 px.
        EXPECT_EQ (w, juce::roundToInt (olvar::textWidth (olvar::getFont (2, 11.5f, 0.12f), "WINDOW SIZE")) + 90);
    }

    EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions (options), 10);
    const auto font = look.getPopupMenuFont();
    // Compares typeface pointers, proving that the menu font uses the very object typefaceAt (2)
    // returns.
    EXPECT_EQ (font.getTypefacePtr().get(), olvar::typefaceAt (2).get());
    EXPECT_NEAR (font.getHeightInPoints(), 11.5f, 1.0e-3f);
}

TEST (Looks, ItemTextIsUpperCase)
{
    // Identical images for "Tooltips" and "TOOLTIPS" show the label is upper-cased before drawing.
    // The second check proves that sameImage can tell two different labels apart.
    EXPECT_TRUE (tembra::test::sameImage (paintItem (makeItem ("Tooltips"), false), paintItem (makeItem ("TOOLTIPS"), false)));
    EXPECT_FALSE (tembra::test::sameImage (paintItem (makeItem ("Tooltips"), false), paintItem (makeItem ("Presets"), false)));
}

TEST (Looks, TickedHighlightedAndDisabledItems)
{
    // Items span the whole menu window, whose outer two pixel columns are the panel's dark edge and
    // inner highlight: the fills and the amber bar start inside them and end before them.
    auto ticked = makeItem ("Tooltips");
    ticked.isTicked = true;
    const auto tickedImage = paintItem (ticked, false);
    // Columns 0 and 1 stay untouched. The bar covers columns 2 and 3, and the fill runs from
    // column 4 to width − 3.
    EXPECT_EQ (tickedImage.getPixelAt (0, 10).getAlpha(), 0);
    EXPECT_EQ (tickedImage.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_EQ (tickedImage.getPixelAt (2, 10), olvar::accentAmber.colour());
    EXPECT_EQ (tickedImage.getPixelAt (3, 10), olvar::accentAmber.colour());
    EXPECT_EQ (tickedImage.getPixelAt (4, 10).getAlpha(), 0x38); // the dark fill beside the bar
    EXPECT_EQ (tickedImage.getPixelAt (itemWidth - 3, 10).getAlpha(), 0x38);
    EXPECT_EQ (tickedImage.getPixelAt (itemWidth - 2, 10).getAlpha(), 0);
    EXPECT_EQ (tickedImage.getPixelAt (itemWidth - 1, 10).getAlpha(), 0);

    const auto plain = paintItem (makeItem ("Tooltips"), false);
    const auto highlighted = paintItem (makeItem ("Tooltips"), true);
    // Without highlight the top-right corner stays transparent. With highlight it gets a faint
    // fill of alpha 0x0d, from column 2 up to but not including column width − 2.
    EXPECT_EQ (plain.getPixelAt (200, 2).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (200, 2).getAlpha(), 0x0d);
    EXPECT_EQ (highlighted.getPixelAt (2, 2).getAlpha(), 0x0d);
    EXPECT_EQ (highlighted.getPixelAt (1, 2).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (itemWidth - 2, 2).getAlpha(), 0);

    // A disabled item gets no highlight, and its label is dimmer than an enabled one.
    auto disabled = makeItem ("Tooltips");
    disabled.isEnabled = false;
    const auto disabledImage = paintItem (disabled, true);
    // Painted with highlighted = true, a disabled item still leaves this pixel transparent.
    EXPECT_EQ (disabledImage.getPixelAt (200, 2).getAlpha(), 0);

    // The largest alpha anywhere in the image measures how strongly the label is drawn.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };
    // Label alpha 0x66 over its shadow (0x66 * 0.55): at most 102 + 56 * (1 - 102 / 255) = 135.6.
    EXPECT_EQ (maxAlpha (plain), 255);
    EXPECT_LE (maxAlpha (disabledImage), 136);
}

TEST (Looks, RightHandValuesAndSubMenuArrow)
{
    // Exactly "ON" shows in cream; anything else, such as "ON" with a sub-menu arrow, in the dim colour.
    EXPECT_TRUE (rightHalfHasOpaque (paintItem (makeItem ("Tooltips", "ON"), false), olvar::textCream));

    auto withSubMenu = makeItem ("Tooltips", "ON");
    withSubMenu.subMenu = std::make_unique<juce::PopupMenu>();
    withSubMenu.subMenu->addItem (1, "Inner");
    const auto arrowed = paintItem (withSubMenu, false);
    // The same "ON" value no longer shows in cream once the item has a sub-menu.
    EXPECT_FALSE (rightHalfHasOpaque (arrowed, olvar::textCream));

    // A sub-menu entry without a value still shows its arrow; an entry with neither shows nothing.
    auto arrowOnly = makeItem ("Size");
    arrowOnly.subMenu = std::make_unique<juce::PopupMenu>();
    arrowOnly.subMenu->addItem (1, "Inner");
    // The arrow alone is enough to change the image of an item that has no value.
    EXPECT_FALSE (tembra::test::sameImage (paintItem (arrowOnly, false), paintItem (makeItem ("Size"), false)));
}

TEST (Looks, SeparatorLines)
{
    auto separator = juce::PopupMenu::Item();
    separator.isSeparator = true;
    olvar::MenuLook look;
    // Nine rows high, so the line rows worked out below fall at 4 and 5.
    juce::Image image (juce::Image::ARGB, 100, 9, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuItemWithOptions (g, { 0, 0, 100, 9 }, true, separator, {});
    }
    // floor (0 + 9 * 0.5) = 4: a dark line on row 4, a light one on row 5, 6 px in from each side.
    EXPECT_EQ (image.getPixelAt (50, 4).getARGB(), 0x87000000u);
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 0x12);
    EXPECT_GT (image.getPixelAt (50, 5).getBlue(), 200); // glassInk
    // Column 5 lies inside the 6 px inset, so the line does not reach it.
    EXPECT_EQ (image.getPixelAt (5, 4).getAlpha(), 0);
    // Nothing is drawn on the rows above and below the pair of lines.
    EXPECT_EQ (image.getPixelAt (50, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 6).getAlpha(), 0);
}
