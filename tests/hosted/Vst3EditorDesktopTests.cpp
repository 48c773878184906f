// Tembra.vst3's own editor in a host window on the X display: it opens at 960 x 560, draws its
// panel, and the X server's pointer and keyboard (xdotool) work it as a user would: a drag on the
// THRESHOLD A knob, clicks on the advanced strip's cells and lamp keys and a drag on its BREATHE
// dial reach the host as one gesture each, with value changes; a double-click on a knob, a typed
// value and Return set the knob in the host; a right-click on the undo key opens the undo history
// (and undoes nothing), and Escape closes it; a click on the preset name opens the preset browser,
// and a click on a factory preset there loads its values into the host; a drag whose window is
// hidden before the release (as Ardour closes plug-in windows) ends with the release, and the next
// moves move nothing.
// No X error of the plug-in's own reaches the host's error handler, with a window manager or
// without one (where the typing test runs).

// The hosting framework's X connection, to tell its errors from the plug-in's; GoogleTest before
// the X headers, which define None and Bool.
#include <gtest/gtest.h>
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostedPlugin.h"
#include "support/HostedDesktop.h"
#include "support/WaitLimit.h"
#include "support/WindowManagerCheck.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>

using namespace tembra::hosting;

namespace
{
    const juce::File bundle { juce::File (TEMBRA_VST3_BUNDLE).getLinkedTarget() };

    // X errors that reach the process's error handler from the plug-in's own connection: neither
    // the test's nor the hosting framework's (whose windows ask a window manager's properties too).
    Display* testDisplay = nullptr;
    std::atomic<int> pluginErrors { 0 }, lastPluginRequest { 0 }, lastPluginError { 0 };

    int countPluginErrors (Display* d, XErrorEvent* e)
    {
        auto* hostWindows = juce::XWindowSystem::getInstanceWithoutCreating();

        if (d != testDisplay && (hostWindows == nullptr || d != hostWindows->getDisplay()))
        {
            ++pluginErrors;
            lastPluginRequest = e->request_code;
            lastPluginError = e->error_code;
        }

        return 0;   // as a host does that keeps running
    }

    /** What the host hears from the plug-in, by parameter index. */
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("value " + juce::String (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

        juce::StringArray events;
    };

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = tembra::test::waitLimitMs)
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

    /** Number of sampled pixels in area of the screen that differ between two grabs. */
    class ScreenArea
    {
    public:
        ScreenArea (Display* d, juce::Rectangle<int> a) : display (d), area (a), pixels (grab()) {}

        /** Share of sampled pixels that differ from the first grab. */
        double changedShare() const
        {
            const auto now = grab();
            int changed = 0;

            for (size_t i = 0; i < now.size(); ++i)
                changed += now[i] != pixels[i] ? 1 : 0;

            return (double) changed / (double) std::max<size_t> (1, now.size());
        }

    private:
        std::vector<unsigned long> grab() const
        {
            std::vector<unsigned long> result;
            XImage* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                       (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

            if (image == nullptr)
                return result;

            for (int y = 0; y < area.getHeight(); y += 3)
                for (int x = 0; x < area.getWidth(); x += 3)
                    result.push_back (XGetPixel (image, x, y) & 0xffffff);

            XDestroyImage (image);
            return result;
        }

        Display* display;
        juce::Rectangle<int> area;
        std::vector<unsigned long> pixels;
    };

    /** The plug-in loaded from its bundle, its editor shown in a host window at (60, 60) and
        drawn, and what the host hears from it. */
    class Vst3EditorDesktop : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr)
                GTEST_SKIP() << "needs an X display";

            if (! tembra::test::PointerDrag::available())
                GTEST_SKIP() << "needs xdotool";

            // The window manager started with the display may still be on its way.
            if (! bareDisplay)
                tembra::test::waitForWindowManager();

            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr);
            testDisplay = display;
            pluginErrors = 0;
            XSetErrorHandler (countPluginErrors);
            tembra::test::writeOfflineSettings();

            juce::String error;
            plugin = loadVst3 (bundle, 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
            plugin->addListener (&host);

            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), 960);
            EXPECT_EQ (editor->getHeight(), 560);

            window = std::make_unique<juce::DocumentWindow> ("Tembra", juce::Colours::black, 0, true);
            window->setUsingNativeTitleBar (false);
            window->setTitleBarHeight (0);
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (60, 60);
            window->setVisible (true);
            window->toFront (false);

            ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && paintedShare (display, editor->getScreenBounds()) > 0.9; }))
                << "the editor did not draw";
        }

        void TearDown() override
        {
            if (window != nullptr)
                window->clearContentComponent();

            window.reset();
            editor.reset();

            if (plugin != nullptr)
                plugin->removeListener (&host);

            plugin.reset();

            if (display != nullptr)
            {
                EXPECT_EQ (pluginErrors.load(), 0) << "X errors of the plug-in's reached the host's handler, the last: error "
                                                    << lastPluginError.load() << " on request " << lastPluginRequest.load();
                XCloseDisplay (display);
                testDisplay = nullptr;
            }
        }

        juce::AudioProcessorParameter& parameter (const juce::String& name)
        {
            auto* p = findParameter (*plugin, name);
            jassert (p != nullptr);
            return *p;
        }

        /** Runs xdotool with arguments and waits until it has finished, keeping the event loop going. */
        void xdotool (const juce::String& arguments)
        {
            tembra::test::Xdotool run (arguments);
            ASSERT_TRUE (pumpUntil ([&] { return run.finished(); })) << arguments;
            EXPECT_EQ (run.result(), 0) << arguments;
        }

        /** Lets the plug-in's editor handle what the X server delivered meanwhile. */
        void settle (int milliseconds = 400)
        {
            pumpUntil ([] { return false; }, milliseconds);
        }

        /** True when the X server gives the keyboard to a window inside the host window (the
            plug-in's editor): what is typed from then on reaches the editor, after everything the
            server sent it before. */
        bool keyboardIsInTheEditor() const
        {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus (display, &focus, &revert);
            const auto hostWindow = (Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();

            for (Window w = focus; w != None && w != PointerRoot;)
            {
                Window root = 0, parent = 0, *children = nullptr;
                unsigned count = 0;

                if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                    return false;

                if (children != nullptr)
                    XFree (children);

                if (parent == hostWindow)
                    return true;

                w = parent == root ? None : parent;
            }

            return false;
        }

        /** Presses at (x, y) of the editor, moves dy pixels up in steps (none: a click) and releases,
            with the X server's pointer; then waits until the host heard p's gesture end. */
        void pointer (juce::AudioProcessorParameter& p, int x, int y, int dy = 0)
        {
            const auto at = editor->localPointToGlobal (juce::Point<int> (x, y));
            host.events.clear();
            tembra::test::PointerDrag drag (at.x, at.y, dy);
            ASSERT_TRUE (pumpUntil ([&] { return drag.finished(); }));
            EXPECT_EQ (drag.result(), 0);
            pumpUntil ([&] { return host.events.contains ("end " + juce::String (p.getParameterIndex())); });
        }

        /** A short click (as a user's: the editor's keys take a press held over 300 ms for a drag)
            at (x, y) of the editor with the X server's pointer, then time for what it opens. */
        void click (int x, int y)
        {
            const auto at = editor->localPointToGlobal (juce::Point<int> (x, y));
            xdotool (tembra::test::Xdotool::moveTo (at.x, at.y) + " sleep 0.2 click 1");
            settle();
        }

        /** True when the host heard one gesture on p, first, with a value change inside it, and
            every gesture it heard ended; with alone, nothing about any other parameter either. */
        bool oneGestureOn (const juce::AudioProcessorParameter& p, bool alone = true) const
        {
            const auto index = juce::String (p.getParameterIndex());
            int open = 0, others = 0;

            for (const auto& e : host.events)
            {
                open += e.startsWith ("begin") ? 1 : e.startsWith ("end") ? -1 : 0;
                others += e.fromFirstOccurrenceOf (" ", false, false) != index ? 1 : 0;
            }

            return host.events.indexOf ("begin " + index) == 0 && host.events.contains ("value " + index)
                   && host.events.indexOf ("begin " + index, false, 1) < 0 && host.events.contains ("end " + index)
                   && open == 0 && (! alone || others == 0);
        }

        bool bareDisplay = false;   // a display without a window manager, by design
        Display* display = nullptr;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        HostSide host;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> window;
    };
}

TEST_F (Vst3EditorDesktop, APointerDragOnAKnobIsOneGesture)
{
    auto& threshold = parameter ("Threshold A");
    const float before = threshold.getValue();

    // THRESHOLD A: design point (258.5, 87) of the panel, which starts 40 pixels down.
    pointer (threshold, juce::roundToInt ((258.5 - 132.0) * 960.0 / 1214.0), 40 + juce::roundToInt (87.0 * 960.0 / 1214.0), 60);
    EXPECT_TRUE (oneGestureOn (threshold, false)) << host.events.joinIntoString (", ");   // with THRESHOLD B, linked

    // 60 pixels up are 76 design units: about a third of the knob's travel.
    EXPECT_NEAR (threshold.getValue() - before, 76.0f / 220.0f, 0.05f);
}

TEST_F (Vst3EditorDesktop, PointerClicksAndDragsOnTheStripReachTheHost)
{
    // The strip starts 483 pixels down: its 16× cell, its EXT SC key and its BREATHE dial.
    auto& oversampling = parameter ("Oversampling");
    pointer (oversampling, 230, 483 + 24);
    EXPECT_TRUE (oneGestureOn (oversampling)) << host.events.joinIntoString (", ");
    EXPECT_EQ (oversampling.getValue(), 1.0f);   // index 4 of 0 to 4

    auto& extSc = parameter ("External Sidechain");
    pointer (extSc, 562, 483 + 24);
    EXPECT_TRUE (oneGestureOn (extSc)) << host.events.joinIntoString (", ");
    EXPECT_EQ (extSc.getValue(), 1.0f);

    // 20 pixels up: 16 % more breathe.
    auto& breathe = parameter ("Breathe");
    pointer (breathe, 906, 483 + 24, 20);
    EXPECT_TRUE (oneGestureOn (breathe)) << host.events.joinIntoString (", ");
    EXPECT_NEAR (breathe.getValue(), 0.16f, 0.001f);
}

namespace
{
    /** The hosted editor under no window manager: there the keyboard stays with the field that a
        click opened, while a window manager that takes the focus on click (openbox does) gives it
        to the host's top-level window. ctest runs these on a display of their own. */
    class Vst3EditorTyping : public Vst3EditorDesktop
    {
    protected:
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") != nullptr && tembra::test::displayHasWindowManager())
                GTEST_SKIP() << "needs a display without a window manager (ctest gives it one of its own)";

            bareDisplay = true;
            Vst3EditorDesktop::SetUp();
        }
    };
}

TEST_F (Vst3EditorTyping, ADoubleClickTypingAndReturnSetAKnobAndTheUndoKeysRightClickOpensTheHistory)
{
    auto& threshold = parameter ("Threshold A");
    EXPECT_NEAR (threshold.getValue(), 0.5f, 1.0e-4f);   // −10 dB

    // Double-click THRESHOLD A: the value field opens with the value selected; type over it.
    const auto knob = editor->localPointToGlobal (juce::Point<int> (juce::roundToInt ((258.5 - 132.0) * 960.0 / 1214.0),
                                                                    40 + juce::roundToInt (87.0 * 960.0 / 1214.0)));
    host.events.clear();
    xdotool (tembra::test::Xdotool::moveTo (knob.x, knob.y) + " sleep 0.2 click --repeat 2 --delay 120 1");
    ASSERT_TRUE (pumpUntil ([&] { return keyboardIsInTheEditor(); })) << "the editor did not take the keyboard";
    xdotool ("type --delay 80 -- -12");
    settle (200);   // a chance for a change that comes too early to show
    EXPECT_NEAR (threshold.getValue(), 0.5f, 1.0e-4f);   // nothing before Return

    xdotool ("key Return");
    pumpUntil ([&] { return std::abs (threshold.getValue() - 0.45f) < 1.0e-3f; });
    EXPECT_NEAR (threshold.getValue(), 0.45f, 1.0e-3f) << host.events.joinIntoString (", ");   // −12 dB
    EXPECT_EQ (threshold.getText (threshold.getValue(), 32).retainCharacters ("0123456789.-"), "-12.0");

    int open = 0;
    for (const auto& e : host.events)
        open += e.startsWith ("begin") ? 1 : e.startsWith ("end") ? -1 : 0;
    EXPECT_EQ (open, 0) << host.events.joinIntoString (", ");

    // A right-click on the undo key (602, 20) opens the history under it and undoes nothing.
    const auto undoKey = editor->localPointToGlobal (juce::Point<int> (602, 20));
    const ScreenArea underTheKey (display, { undoKey.x - 10, undoKey.y + 25, 240, 60 });
    // On a busy machine the window may show it a while after the click: wait for the screen.
    xdotool (tembra::test::Xdotool::moveTo (undoKey.x, undoKey.y) + " sleep 0.2 click 3");
    EXPECT_TRUE (pumpUntil ([&] { return underTheKey.changedShare() > 0.5; }));
    EXPECT_NEAR (threshold.getValue(), 0.45f, 1.0e-3f);

    // Escape closes it again.
    xdotool ("key Escape");
    EXPECT_TRUE (pumpUntil ([&] { return underTheKey.changedShare() < 0.05; }));
    EXPECT_NEAR (threshold.getValue(), 0.45f, 1.0e-3f);
}

TEST_F (Vst3EditorDesktop, APresetClickedInTheBrowserLoadsIntoTheHost)
{
    auto& threshold = parameter ("Threshold A");
    auto& character = parameter ("Character");
    const float thresholdBefore = threshold.getValue();

    // The preset name in the top bar opens the browser; a click there changes nothing in the host.
    host.events.clear();
    click (280, 19);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");

    // The browser is drawn at 0.86, centred in the window: its panel starts at (41.28, 38.7) and
    // row n's middle lies at browser y 159 + 40 n. Row 1 is the factory preset "Drum Bus · Glue"
    // (threshold 0.42, character GLOSS), which a click loads (and the list then closes).
    const auto rowY = [] (int n) { return juce::roundToInt (38.7 + (159.0 + 40.0 * n) * 0.86); };
    click (juce::roundToInt (41.28 + 622.0 * 0.86), rowY (1));
    pumpUntil ([&] { return host.events.contains ("end " + juce::String (threshold.getParameterIndex())); });

    EXPECT_NE (threshold.getValue(), thresholdBefore);
    EXPECT_NEAR (threshold.getValue(), 0.42f, 0.001f);
    EXPECT_NEAR (character.getValue(), 1.0f / 3.0f, 0.001f);
    EXPECT_TRUE (host.events.contains ("begin " + juce::String (threshold.getParameterIndex()))) << host.events.joinIntoString (", ");
}

TEST_F (Vst3EditorDesktop, ADragWhoseWindowIsHiddenEndsAndTheNextMovesMoveNothing)
{
    // Some hosts (Ardour) only hide a plug-in's window when the user closes it, also in the middle
    // of a drag: the release then goes to another window, and the next move arrives as a drag.
    auto& threshold = parameter ("Threshold A");
    const auto index = juce::String (threshold.getParameterIndex());
    const juce::Point<int> knob (juce::roundToInt ((258.5 - 132.0) * 960.0 / 1214.0), 40 + juce::roundToInt (87.0 * 960.0 / 1214.0));

    // Press THRESHOLD A and drag it up, holding the button; then the window goes.
    const auto at = editor->localPointToGlobal (knob);
    juce::String press = tembra::test::Xdotool::moveTo (at.x, at.y) + " sleep 0.2 mousedown 1 sleep 0.2";

    for (int i = 1; i <= 4; ++i)
        press << " mousemove --sync " << at.x << " " << (at.y - 8 * i) << " sleep 0.05";

    const float before = threshold.getValue();
    host.events.clear();
    xdotool (press);
    ASSERT_TRUE (pumpUntil ([&] { return threshold.getValue() > before + 0.05f; })) << host.events.joinIntoString (", ");
    ASSERT_TRUE (host.events.contains ("begin " + index)) << host.events.joinIntoString (", ");
    window->setVisible (false);
    settle (300);

    // Released while hidden: the drag ends then (its value bubble with it), before the window
    // shows again. Shown again, the pointer moved up and down over the knob.
    xdotool ("mouseup 1");
    EXPECT_TRUE (pumpUntil ([&] { return host.events.contains ("end " + index); })) << host.events.joinIntoString (", ");
    window->setVisible (true);
    window->toFront (false);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && paintedShare (display, editor->getScreenBounds()) > 0.9; }));
    settle (300);
    const float held = threshold.getValue();

    const auto again = editor->localPointToGlobal (knob);
    xdotool (tembra::test::Xdotool::moveTo (again.x, again.y - 40) + " sleep 0.1 mousemove --sync " + juce::String (again.x) + " "
             + juce::String (again.y + 40) + " sleep 0.1 mousemove --sync " + juce::String (again.x + 20) + " " + juce::String (again.y));
    settle (500);

    EXPECT_EQ (threshold.getValue(), held) << host.events.joinIntoString (", ");

    int open = 0;
    for (const auto& e : host.events)
        open += e.startsWith ("begin") ? 1 : e.startsWith ("end") ? -1 : 0;
    EXPECT_EQ (open, 0) << host.events.joinIntoString (", ");
    EXPECT_TRUE (host.events.contains ("end " + index)) << host.events.joinIntoString (", ");
}
