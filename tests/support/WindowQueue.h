#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tembra::test
{
    /** Sends a left-button press and release at a point of peer's window to that window and then
        waits for a reply from the X server: the round trip reads both events into Xlib's queue, so
        the connection's descriptor no longer shows them (as when some request of the editor's asks
        the server for something while the user clicks). False where windows are not X11 ones or the
        events could not be sent. */
    bool queuePressBehindARoundTrip (juce::ComponentPeer& peer, juce::Point<int> local);
}
