#pragma once

#include "kit/GlassOverlay.h"
#include "kit/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

namespace tembra::test
{
    /** Writes image as a PNG into the build folder's snapshots folder, to be looked at; returns the file. */
    juce::File writeSnapshot (const juce::Image& image, const juce::String& name);

    /** True when both images have the same size and every pixel equal. */
    bool sameImage (const juce::Image& a, const juce::Image& b);

    /** A mouse event on component at position (its own coordinates), as the framework would pass it
        to a handler; the press happened at the same position unless dragged is set. clicks counts
        the presses of a double (2) or triple (3) click, as the framework counts them. */
    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                   bool dragged = false, int clicks = 1);

    /** An editor-sized (960 x 560) stand-in that shows one of the panel backgrounds, to put glass
        panels over for snapshots. */
    struct PanelBackdrop : juce::Component
    {
        explicit PanelBackdrop (const juce::String& backgroundFile);
        void paint (juce::Graphics&) override;

        juce::Image background;
    };

    /** content shown over parent as the editor shows its glass panels: in a glass overlay that covers
        the parent, drawn at 0.86 of its size. */
    std::unique_ptr<olvar::GlassOverlay> showInGlass (juce::Component& parent, std::unique_ptr<juce::Component> content,
                                                      juce::Point<int> contentSize);

    /** A clock that moves only when the test advances it; delayed calls run, in order, when their
        time is reached. */
    class ManualClock : public olvar::UiClock
    {
    public:
        juce::uint32 now() override { return time; }
        void callAfterDelay (int delayMs, std::function<void()> call) override;

        /** Moves the time on by ms, running every call that falls due on the way. */
        void advance (int ms);

        /** Sets the time, for instance just before the counter wraps; only while no call waits. */
        void setNow (juce::uint32 t) noexcept { jassert (pending.empty()); time = t; }

        int pendingCalls() const noexcept { return (int) pending.size(); }

    private:
        juce::uint32 time = 1000;
        std::multimap<juce::uint32, std::function<void()>> pending;
    };
}
