#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tembra::ui
{
    /** The overlay's help texts: the hover-help bubble of each control and the labels of the
        control-descriptions layer (F1), with how both are laid out. Constant data and pure
        functions; the layouts use the kit's fonts, so call them on the message thread. */
    namespace helpText
    {
        /** One hover-help entry; every text is UTF-8, an empty hint is "". */
        struct HelpRow
        {
            const char* key;
            const char* title;
            const char* text;
            const char* hint;
        };

        /** One label of the descriptions layer: offset is in panel-art units (times the panel's
            art scale), negative above the control's centre. */
        struct DescriptionRow
        {
            const char* key;
            float offset;
            const char* title;
            const char* text;
        };

        /** The 23 hover-help rows, by control key without its row suffix. */
        const std::array<HelpRow, 23>& helpRows();

        /** The 12 description labels, in drawing order. */
        const std::array<DescriptionRow, 12>& descriptionRows();

        /** The help row of a control key: "chr_" keys are the character's, a row suffix "_a" or "_b"
            is dropped except from the "sys" and "sc_" switches ("threshold_b" is "threshold",
            "sys_b" stays); then the first row with exactly that key, or null. */
        const HelpRow* helpFor (const juce::String& key);

        //==============================================================================
        inline constexpr float bubbleTextWidth = 268.0f;   ///< widest line of a bubble's text
        inline constexpr float bubbleMaxWidth = 296.0f;

        /** A bubble's text: the title in amber, the text, and the hint (when there is one) in a
            fainter, smaller face; laid out at most 268 wide and shrunk to the text. */
        juce::TextLayout bubbleLayout (const HelpRow& row);

        /** Where a bubble of the given text size goes for a control rectangle, inside an overlay of
            the given size: centred below the control, or above it when it would leave the overlay
            through the bottom (4 pixels kept free), kept 6 pixels from the sides and 4 from the top. */
        juce::Rectangle<float> bubbleBounds (juce::Rectangle<float> control, float textWidth, float textHeight,
                                             juce::Rectangle<float> overlay);

        //==============================================================================
        inline constexpr float labelWidth = 150.0f;

        /** A description label's text, centred: the title in amber and the one-line text under it,
            150 wide and shrunk to the text. */
        juce::TextLayout descriptionLayout (const DescriptionRow& row);

        /** The top of a description label of height labelHeight for a control: its centre moved by
            the offset (times artScale), kept 2 pixels inside the panel's rectangle. */
        float descriptionTop (const DescriptionRow& row, juce::Rectangle<float> control, float labelHeight,
                              float artScale, juce::Rectangle<float> panel);
    }
}
