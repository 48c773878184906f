#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tembra::ui
{
    /** Keeps the rest of a multi-click off what it did not begin on. The framework counts clicks by
        time and place, whatever lies under them: when what lies on top of the editor changes (a
        popup, the value editor, the descriptions layer or a glass panel opens or closes), a press
        that the framework counts as a further click of a multi-click begun before the change (the
        second press of a double-click whose first press closed a panel) belongs to what lay there
        before, and reaches nothing.

        It reads the desktop's press count and the main mouse source. The overlay owns it: it
        catches such presses where nothing is open, and its popups and the glass panels ignore the
        ones they get. Message thread only. */
    class MultiClickGuard
    {
    public:
        /** What lies on top changed: a multi-click in progress is cut here. */
        void noteTopLayerChanged() noexcept;

        /** True for a press (or its release) that the framework counts as click number clicks of a
            multi-click which began before the last change. */
        bool isLeftOver (int clicks) const noexcept;

        /** The same for the press the main mouse source holds now; false while no button is down. */
        bool isLeftOverPress() const;

        /** Whether a press at screenPosition, arriving now, would continue the multi-click that the
            last change cut, so that whatever lies there should catch it and do nothing. */
        bool wouldContinueCutClicks (juce::Point<float> screenPosition) const;

        /** A left-over press was caught: the multi-click goes on from it. */
        void noteCaught() noexcept;

    private:
        int changeClicks = -1;   ///< the desktop's press count at the last change; -1: none yet
        int caughtClicks = -1;   ///< the press count after the last left-over press caught
    };
}
