#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvar
{
    /** The maker's colour scheme for the framework's widgets, and the maker's typefaces for the
        framework's dialogs (title, message, text fields and buttons of an AlertWindow). */
    class OlvarLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        OlvarLookAndFeel();

        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    /** OlvarLookAndFeel plus the glass drawing of every popup menu: a translucent tinted panel with
        scan lines and a sheen, items in upper-case condensed type with a small shadow, an amber bar
        on ticked items, and values such as "ON" at the right. */
    class MenuLook : public OlvarLookAndFeel
    {
    public:
        MenuLook();

        void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                                 const juce::PopupMenu::Options&) override;
        void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                           const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
        void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName,
                                                    const juce::PopupMenu::Options&) override;
        juce::Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight,
                                                   const juce::PopupMenu::Options&) override;
        int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

        /** The menu panel over area (also the frame of the program's own glass menus). */
        static void drawMenuPanel (juce::Graphics&, juce::Rectangle<float> area);

        /** Menu text: upper-cased, condensed bold with letter spacing, a dark copy 1 px above it, and
            an ellipsis when it does not fit. */
        static void drawMenuText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                                  juce::Justification justification, juce::Colour colour, float height);
    };

    /** Colours of the tooltip window. */
    class TooltipLook : public juce::LookAndFeel_V4
    {
    public:
        TooltipLook();
    };
}
