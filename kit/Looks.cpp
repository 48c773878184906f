/*
 * Gives the kit its looks. OlvarLookAndFeel sets a dark scheme with amber accents and picks fonts
 * for alert windows and text buttons, and TooltipLook only sets tooltip colours. MenuLook draws
 * popup menus as a rounded, translucent panel: the framework calls
 * drawPopupMenuBackgroundWithOptions, which paints the panel through drawMenuPanel, then draws
 * each item and section header inside it. All menu text goes through drawMenuText, which
 * upper-cases it and adds a shadow. Items are measured with the same font and upper-casing used to
 * draw them, so the measured widths match the drawn labels.
 */
#include "kit/Looks.h"

#include "kit/Palette.h"
#include "kit/TextCase.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"

#include <cmath>

namespace olvar
{
    namespace
    {
        // The letter spacing given to every menu font, whatever its height: item labels,
        // right-hand texts and section headers alike.
        constexpr float menuKerning = 0.12f;
        constexpr float menuItemTextHeight = 11.5f;
        // Returned as the popup border size and reused as the label inset, so changing it moves
        // the headers and the item labels together.
        constexpr int menuBorder = 10;

        // The panel's dark edge and its inner highlight take the outermost two pixel columns of a
        // menu window; item fills stay inside them.
        constexpr float rimWidth = 2.0f;

        // Item labels start where the framework puts a section header: one border in from the
        // window's edge (headers are laid out inside the border, items across the whole width).
        constexpr float labelInset = (float) menuBorder;

        juce::Font menuFont (float height)
        {
            return getFont (2, height, menuKerning);
        }

        // Shared by OlvarLookAndFeel and TooltipLook so both give tooltips the same colours; the
        // outline colour is fully transparent, so no outline shows.
        void setTooltipColours (juce::LookAndFeel& look)
        {
            look.setColour (juce::TooltipWindow::backgroundColourId, tooltipBackground);
            look.setColour (juce::TooltipWindow::textColourId, tooltipText);
            look.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000));
        }
    }

    //==============================================================================
    OlvarLookAndFeel::OlvarLookAndFeel()
    {
        // In ColourScheme order: window, widget and menu backgrounds, outline, default text,
        // default fill, highlighted text, highlighted fill, menu text.
        setColourScheme ({ bgWindow, bgWidget, bgMenu, lineOutline, textLight,
                           lineOutline, bgMenu, accentAmber, textLight });

        setColour (juce::Slider::thumbColourId, accentAmber);
        // An alpha of 0x99 (153 of 255) draws the track at 60 % of the amber.
        setColour (juce::Slider::trackColourId, accentAmber.withAlpha ((juce::uint8) 0x99));
        setColour (juce::Slider::rotarySliderFillColourId, accentAmber);
        setColour (juce::ToggleButton::tickColourId, accentAmber);
        setTooltipColours (*this);
    }

    juce::Font OlvarLookAndFeel::getAlertWindowTitleFont()
    {
        return getFont (2, 18.0f, 0.04f);
    }

    juce::Font OlvarLookAndFeel::getAlertWindowMessageFont()
    {
        return getFont (4, 15.0f);
    }

    juce::Font OlvarLookAndFeel::getAlertWindowFont()
    {
        return getFont (4, 13.0f);
    }

    juce::Font OlvarLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
    {
        // The height is 60 % of the button's, capped at 16: a 20 px button gets 12, while a 30 px
        // button would get 18 and is held to 16.
        return getFont (1, std::min (16.0f, (float) buttonHeight * 0.6f), 0.04f);
    }

    TooltipLook::TooltipLook()
    {
        setTooltipColours (*this);
    }

    //==============================================================================
    MenuLook::MenuLook()
    {
        // A translucent background makes the framework give menu windows no opaque backing, so the
        // panel's rounded corners stay see-through.
        setColour (juce::PopupMenu::backgroundColourId, tintedMenuPanel.withAlpha ((juce::uint8) 0xe6));
        setColour (juce::PopupMenu::textColourId, tintedMenuText);
        setColour (juce::PopupMenu::highlightedTextColourId, textCream);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, glassInk.withAlpha ((juce::uint8) 0x0d));
    }

    void MenuLook::drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                 juce::Justification justification, juce::Colour colour, float height)
    {
        const auto upper = toUpperCase (text);
        g.setFont (menuFont (height));

        // The shadow is drawn first, one pixel higher, at 55 % of the label's alpha: an opaque
        // label (255) gets a shadow of 140. The last argument ends text that does not fit with an
        // ellipsis.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (colour.getAlpha() * 0.55f)));
        g.drawText (upper, area.translated (0.0f, -1.0f), justification, true);

        g.setColour (colour);
        g.drawText (upper, area, justification, true);
    }

    void MenuLook::drawMenuPanel (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        // Sizes are clamped at zero, so insetting a very small area gives an empty rectangle,
        // never a negative one.
        const auto inset = [&] (float by) { return juce::Rectangle<float> (x + by, y + by, std::max (w - 2.0f * by, 0.0f),
                                                                            std::max (h - 2.0f * by, 0.0f)); };
        {
            // The saved state drops the rounded clip again after the fills, so the two rim strokes
            // below are drawn unclipped.
            juce::Graphics::ScopedSaveState state (g);

            juce::Path clip;
            // The clip lies one pixel inside the area with radius 6, just within the edge stroke
            // (0.5 in, radius 6.5).
            clip.addRoundedRectangle (inset (1.0f), 6.0f);
            g.reduceClipRegion (clip);

            g.setGradientFill (juce::ColourGradient::vertical (tintedMenuGradientTop.withAlpha ((juce::uint8) 0xd9), y,
                                                               tintedMenuGradientBottom.withAlpha ((juce::uint8) 0xe6), y + h));
            g.fillRect (area);

            // Faint scan lines on every other row.
            g.setColour (glassInk.withAlpha ((juce::uint8) 0x06));
            // Rows start one pixel down and step by two: a 5 px tall panel gets rows at y + 1 and
            // y + 3.
            for (float row = y + 1.0f; row < y + h; row += 2.0f)
                g.fillRect (juce::Rectangle<float> (x, row, w, 1.0f));

            // Both ends of the sheen are placed from the width alone, so its slant stays the same
            // whatever the menu's height.
            juce::ColourGradient sheen (glassInk.withAlpha ((juce::uint8) 0x14), x, y,
                                        glassInk.withAlpha ((juce::uint8) 0x00), x + 0.4f * w, y + 0.28f * w, false);
            sheen.addColour (0.55, glassInk.withAlpha ((juce::uint8) 0x05));
            g.setGradientFill (sheen);
            g.fillRect (area);

            g.setColour (glassInk.withAlpha ((juce::uint8) 0x54));
            // A one-pixel highlight on the second row, kept 4 px short of each side.
            g.fillRect (juce::Rectangle<float> (x + 4.0f, y + 1.0f, w - 8.0f, 1.0f));
        }

        g.setColour (edgeBlack);
        // These two 1 px strokes cover the outermost two pixel rings, the room that rimWidth keeps
        // free of item fills.
        g.drawRoundedRectangle (inset (0.5f), 6.5f, 1.0f);

        g.setColour (glassInk.withAlpha ((juce::uint8) 0x21));
        g.drawRoundedRectangle (inset (1.5f), 5.5f, 1.0f);
    }

    void MenuLook::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                       const juce::PopupMenu::Options&)
    {
        // Where the window system shows no see-through windows, menu windows are opaque and the
        // framework fills them white first: darken the corners outside the rounded panel instead.
        if (! juce::Desktop::canUseSemiTransparentWindows())
            g.fillAll (edgeBlack);

        drawMenuPanel (g, juce::Rectangle<int> (0, 0, width, height).toFloat());
    }

    void MenuLook::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds, bool isHighlighted,
                                                 const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
    {
        const auto area = bounds.toFloat();
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        // The fill is narrowed by rimWidth on each side, never by more than half the width, so a
        // very narrow item gets an empty fill.
        const auto fill = area.reduced (std::min (rimWidth, w * 0.5f), 0.0f);

        if (item.isSeparator)
        {
            // Rounding down to a whole pixel keeps the dark line and the faint line under it
            // sharp.
            const auto line = std::floor (y + h * 0.5f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x87));
            g.fillRect (juce::Rectangle<float> (x + 6.0f, line, w - 12.0f, 1.0f));
            g.setColour (glassInk.withAlpha ((juce::uint8) 0x12));
            g.fillRect (juce::Rectangle<float> (x + 6.0f, line + 1.0f, w - 12.0f, 1.0f));
            return;
        }

        // A ticked item shows the same dark fill and 2 px amber bar whether or not it is
        // highlighted; the highlight fill applies only to unticked, enabled items.
        if (item.isTicked)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
            g.fillRect (fill);
            g.setColour (accentAmber);
            g.fillRect (fill.withWidth (std::min (2.0f, fill.getWidth())));
        }
        else if (isHighlighted && item.isEnabled)
        {
            g.setColour (glassInk.withAlpha ((juce::uint8) 0x0d));
            g.fillRect (fill);
        }

        // Disabled is checked before ticked, so a disabled ticked item is drawn dim like any other
        // disabled one.
        const auto labelColour = ! item.isEnabled ? tintedMenuHeaderText.withAlpha ((juce::uint8) 0x66)
                               : item.isTicked    ? textCream.colour()
                                                  : tintedMenuText.colour();
        const juce::Rectangle<float> textArea (x + labelInset, y, std::max (w - 2.0f * labelInset, 0.0f), h);
        drawMenuText (g, item.text, textArea, juce::Justification::centredLeft, labelColour, menuItemTextHeight);

        auto right = item.shortcutKeyDescription;

        // The submenu marker follows the shortcut text after a space, or stands alone when there
        // is no shortcut.
        if (item.subMenu != nullptr)
            right = right.isEmpty() ? juce::String::fromUTF8 ("\xe2\x96\xb8") : right + juce::String::fromUTF8 (" \xe2\x96\xb8");

        if (right.isNotEmpty())
        {
            // The comparison is exact and made before upper-casing, so only a right-hand text of
            // exactly "ON" is drawn in cream.
            const auto rightColour = right == "ON" ? textCream.colour() : tintedMenuHeaderText.withAlpha ((juce::uint8) 0x8c);
            drawMenuText (g, right, textArea, juce::Justification::centredRight, rightColour, 10.0f);
        }
    }

    void MenuLook::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          const juce::String& sectionName, const juce::PopupMenu::Options&)
    {
        // The framework already insets the header by the border on both sides, which puts its text
        // where the item labels start.
        drawMenuText (g, sectionName, area.toFloat(), juce::Justification::centredLeft, tintedMenuHeaderText, 9.0f);
    }

    juce::Font MenuLook::getPopupMenuFont()
    {
        return menuFont (menuItemTextHeight);
    }

    void MenuLook::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int,
                                                         int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&)
    {
        if (isSeparator)
        {
            idealWidth = 50;
            idealHeight = 9;
            return;
        }

        idealHeight = 21;
        // Only the label is measured, upper-cased in the item font as it is drawn; the 90 px added
        // covers the two label insets (20 px) plus room for shortcut text and the submenu marker.
        idealWidth = juce::roundToInt (textWidth (getPopupMenuFont(), toUpperCase (text))) + 90;
    }

    int MenuLook::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
    {
        return menuBorder;
    }
}
