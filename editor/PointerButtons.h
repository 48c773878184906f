#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tembra::ui
{
    /** Whether a mouse button is still held while view receives a drag. The framework follows the
        buttons by their press and release events; when a window is hidden in the middle of a drag
        (some hosts only hide a plug-in's window when the user closes it) the release goes to
        another window, and the next move still arrives as a drag. This asks the system for the
        buttons' real state, which takes a window on the screen: a view without one trusts the
        event. Message thread. */
    bool isMouseButtonStillDown (const juce::Component& view);
}
