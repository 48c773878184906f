#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar
{
    /** One colour of the palette: a 32-bit ARGB value that is a compile-time constant, so every
        palette colour is set before any code of the library runs, whatever the order in which the
        linker arranges the static initialisers of different files. It converts to juce::Colour
        wherever one is expected and offers the alpha variants that painters make on the fly. */
    struct PaletteColour
    {
        juce::uint32 argb = 0;

        constexpr juce::uint32 getARGB() const noexcept { return argb; }
        constexpr juce::uint8 getAlpha() const noexcept { return (juce::uint8) (argb >> 24); }

        juce::Colour colour() const noexcept { return juce::Colour (argb); }
        operator juce::Colour() const noexcept { return colour(); }

        juce::Colour withAlpha (juce::uint8 alpha) const noexcept { return colour().withAlpha (alpha); }
        juce::Colour withAlpha (float alpha) const noexcept { return colour().withAlpha (alpha); }
        juce::Colour withMultipliedAlpha (float factor) const noexcept { return colour().withMultipliedAlpha (factor); }

        friend bool operator== (PaletteColour a, const juce::Colour& b) noexcept { return a.argb == b.getARGB(); }
        friend bool operator== (const juce::Colour& a, PaletteColour b) noexcept { return a.getARGB() == b.argb; }
        friend bool operator!= (PaletteColour a, const juce::Colour& b) noexcept { return ! (a == b); }
        friend bool operator!= (const juce::Colour& a, PaletteColour b) noexcept { return ! (a == b); }
    };

    //==============================================================================
    // Base colours.
    inline constexpr PaletteColour bgWindow           { 0xff172036 };
    inline constexpr PaletteColour bgWidget           { 0xff222d48 };
    inline constexpr PaletteColour bgMenu             { 0xff0e1424 };
    inline constexpr PaletteColour lineOutline        { 0xff323e5c };
    inline constexpr PaletteColour textLight          { 0xfff4f1ea };
    inline constexpr PaletteColour textSoft           { 0xffd5d8df };
    inline constexpr PaletteColour textDim            { 0xffb3b9c6 };
    inline constexpr PaletteColour textFaint          { 0xff8c95a8 };
    inline constexpr PaletteColour textMuted          { 0xff68728a };
    inline constexpr PaletteColour textCream          { 0xfff5deae };
    inline constexpr PaletteColour accentAmber        { 0xffe4a43c };
    inline constexpr PaletteColour accentAmberSoft    { 0x8ce4a43c };
    inline constexpr PaletteColour accentBlue         { 0xff2f7db2 };
    inline constexpr PaletteColour accentBlueSoft     { 0x8c2f7db2 };
    inline constexpr PaletteColour accentCoral        { 0xffe8806e };
    inline constexpr PaletteColour glassInk           { 0xffd6e8f5 };
    inline constexpr PaletteColour edgeBlack          { 0xff0a0c0d };
    inline constexpr PaletteColour tooltipBackground  { 0xf21b3550 };
    inline constexpr PaletteColour tooltipText        { 0xfff3f1eb };
    inline constexpr PaletteColour menuPanel          { 0xff3a4650 };
    inline constexpr PaletteColour menuGradientTop    { 0xff4a5660 };
    inline constexpr PaletteColour menuGradientBottom { 0xff333d45 };
    inline constexpr PaletteColour menuText           { 0xffe6e0cc };
    inline constexpr PaletteColour menuHeaderText     { 0xffc9c3b0 };

    //==============================================================================
    /** A colour with the lightness and alpha of base and the hue and saturation of accentBlue, mixed
        half-way with base: the rule behind every tinted colour below. */
    juce::Colour tinted (juce::Colour base);

    // The tinted colours, stored as the values tinted() gives for their base colours (the unit
    // tests recompute each one), so they too are constant before anything runs.
    inline constexpr PaletteColour tintedBgWindow           { 0xff132539 }; // tinted (bgWindow)
    inline constexpr PaletteColour tintedBgWidget           { 0xff1c344e }; // tinted (bgWidget)
    inline constexpr PaletteColour tintedBgMenu             { 0xff0c1826 }; // tinted (bgMenu)
    inline constexpr PaletteColour tintedLineOutline        { 0xff284666 }; // tinted (lineOutline)
    inline constexpr PaletteColour tintedTextLight          { 0xffedf1f1 }; // tinted (textLight)
    inline constexpr PaletteColour tintedTextSoft           { 0xffccdbe7 }; // tinted (textSoft)
    inline constexpr PaletteColour tintedTextDim            { 0xffa4bed4 }; // tinted (textDim)
    inline constexpr PaletteColour tintedTextFaint          { 0xff759dbe }; // tinted (textFaint)
    inline constexpr PaletteColour tintedTextMuted          { 0xff4d7ca4 }; // tinted (textMuted)
    inline constexpr PaletteColour tintedMenuPanel          { 0xff2b495e }; // tinted (menuPanel)
    inline constexpr PaletteColour tintedMenuGradientTop    { 0xff375a73 }; // tinted (menuGradientTop)
    inline constexpr PaletteColour tintedMenuGradientBottom { 0xff264052 }; // tinted (menuGradientBottom)
    inline constexpr PaletteColour tintedMenuText           { 0xffd4dedd }; // tinted (menuText)
    inline constexpr PaletteColour tintedMenuHeaderText     { 0xffafc3c9 }; // tinted (menuHeaderText)

    //==============================================================================
    /** The colours of the glass popups and the popups built on them: their own set, copied from the
        palette (also constants, so never read before they are set). */
    namespace glassPopup
    {
        inline constexpr PaletteColour textFaint = tintedTextFaint;
        inline constexpr PaletteColour textLight = tintedTextLight;
        inline constexpr PaletteColour textSoft  = tintedTextSoft;
        inline constexpr PaletteColour ink       = glassInk;
        inline constexpr PaletteColour panel     = tintedBgMenu;
        inline constexpr PaletteColour coral     = accentCoral;
        inline constexpr PaletteColour amber     = accentAmber;
        inline constexpr PaletteColour textDim   = tintedTextDim;
        inline constexpr PaletteColour field     = tintedBgMenu;
        inline constexpr PaletteColour window    = tintedBgWindow;
    }
}
