// Tembra.vst3's own editor in a host window on the X display: it opens at 960 x 560, draws its
// panel, and a drag by the X server's pointer (xdotool) on the THRESHOLD A knob reaches the host
// as one gesture with value changes, as in a real host.
#include "HostedPlugin.h"
#include "support/HostedDesktop.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

using namespace tembra::hosting;

namespace
{
    const juce::File bundle { juce::File (TEMBRA_VST3_BUNDLE).getLinkedTarget() };

    /** What the host hears from the plug-in, by parameter index. */
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("value " + juce::String (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

        juce::StringArray events;
    };

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    /** Share of sampled screen pixels in area that are not black. */
    double paintedShare (Display* display, juce::Rectangle<int> area)
    {
        XImage* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return 0.0;

        int painted = 0, total = 0;

        for (int y = 0; y < area.getHeight(); y += 8)
            for (int x = 0; x < area.getWidth(); x += 8, ++total)
                painted += (XGetPixel (image, x, y) & 0xffffff) != 0;

        XDestroyImage (image);
        return (double) painted / (double) std::max (1, total);
    }
}

TEST (Vst3EditorDesktop, OpensDrawsAndReportsAPointerDragAsAGesture)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";

    if (! tembra::test::PointerDrag::available())
        GTEST_SKIP() << "needs xdotool";

    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });   // as a host does: an X error ends nothing
    tembra::test::writeOfflineSettings();

    juce::String error;
    auto plugin = loadVst3 (bundle, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    HostSide host;
    plugin->addListener (&host);
    auto* threshold = findParameter (*plugin, "Threshold A");
    ASSERT_NE (threshold, nullptr);
    const float before = threshold->getValue();

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 960);
        EXPECT_EQ (editor->getHeight(), 560);

        juce::DocumentWindow window ("Tembra", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (0);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);
        window.toFront (false);

        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && paintedShare (display, editor->getScreenBounds()) > 0.9; }))
            << "the editor did not draw";

        // THRESHOLD A: design point (258.5, 87) of the panel, which starts 40 pixels down.
        const auto knob = editor->localPointToGlobal (juce::Point<int> (juce::roundToInt ((258.5 - 132.0) * 960.0 / 1214.0),
                                                                        40 + juce::roundToInt (87.0 * 960.0 / 1214.0)));
        host.events.clear();
        tembra::test::PointerDrag drag (knob.x, knob.y, 60);
        ASSERT_TRUE (pumpUntil ([&] { return drag.finished(); }, 30000));
        EXPECT_EQ (drag.result(), 0);
        pumpUntil ([&] { return host.events.contains ("end " + juce::String (threshold->getParameterIndex())); }, 3000);

        const auto index = juce::String (threshold->getParameterIndex());
        EXPECT_EQ (host.events.indexOf ("begin " + index), 0) << host.events.joinIntoString (", ");
        EXPECT_TRUE (host.events.contains ("value " + index)) << host.events.joinIntoString (", ");
        EXPECT_TRUE (host.events.contains ("end " + index)) << host.events.joinIntoString (", ");

        int open = 0;
        for (const auto& e : host.events)
            open += e.startsWith ("begin") ? 1 : e.startsWith ("end") ? -1 : 0;
        EXPECT_EQ (open, 0);

        // 60 pixels up are 76 design units: about a third of the knob's travel.
        EXPECT_NEAR (threshold->getValue() - before, 76.0f / 220.0f, 0.05f);

        window.clearContentComponent();
    }

    plugin->removeListener (&host);
    plugin.reset();
    XCloseDisplay (display);
}
