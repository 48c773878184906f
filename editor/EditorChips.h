#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    /** The two chips on the top bar between the redo key and the slot keys (the editor's
        Editor::Chips): the PEAK lamp and the BYPASS LM chip, which switches the level-matched
        bypass.

        Shows: the two flags the editor's tick stores (the chips never read the meters themselves;
        the editor repaints them when a flag changed), with the BYPASS LM outline lit while the
        pointer is over it when painted. Reads: nothing else. Reports: a press on BYPASS LM as a
        parameter change through the controller, inside a gesture. Message thread only. */
    class EditorChips : public juce::Component
    {
    public:
        explicit EditorChips (PanelController* controller);

        bool peakLit = false;    ///< written only by the editor's tick
        bool bypassOn = false;   ///< written only by the editor's tick

        /** Where the BYPASS LM chip is drawn and pressed, in the chips' own coordinates. */
        static juce::Rectangle<float> bypassArea() noexcept { return { 70.0f, 8.0f, 74.0f, 23.0f }; }

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        PanelController* controller;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorChips)
    };
}
