/*
 * Asks the system for live button state, trusting the event when no window exists.
 */
#include "editor/PointerButtons.h"

namespace tembra::ui
{
    bool isMouseButtonStillDown (const juce::Component& view)
    {
        if (view.getPeer() == nullptr)
            return true;

        return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    }
}
