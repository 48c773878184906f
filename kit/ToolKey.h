#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvar::parts
{
    /** A small flat key of the top bar: a symbol glyph or a short upper-case label, outlined while
        the pointer is over it; a slot key shows its toggle state as a light, filled face. Only the
        left button presses it: a right-click runs no action and is left to the owner's mouse
        listeners (the undo key's right-click opens a history instead of undoing). A pointer control
        only: it never takes the keyboard focus, by a click or by Tab, so Return and the space bar
        cannot fire a key the user last clicked. */
    class ToolKey : public juce::Button
    {
    public:
        /** name is the key's name and its label. */
        ToolKey (const juce::String& name, int isSlotKey);

        /** UTF-8 symbol drawn instead of the label, or null. */
        const char* glyph = nullptr;
        float glyphHeight = 15.0f;
        const bool isSlotKey;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };
}
