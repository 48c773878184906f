// The gui extension: the editor embedded into a host's X11 window, mapped, drawn, scaled and
// removed, and the gestures of a knob dragged in it by the X server's pointer reported to the
// host; in hosts that run the plug-in's GUI from their own main loop (timer-support and
// posix-fd-support) and may never answer request_callback, and in hosts that only answer it. A
// host's window destroyed under the editor raises no X error in the host's process, nor does the
// editor on a display without a window manager. A state reopened at another oversampling factor
// while the editor shows, in a host that restarts the plug-in within the request (and closes the
// editor there), leaves the host's main loop intact.
#include "ClapTestSupport.h"
#include "support/HostedDesktop.h"
#include "support/WaitLimit.h"
#include "support/WindowManagerCheck.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;
using tembra::clap_hosting::OutputEvents;

namespace
{
    /** How a host runs the plug-in's main-thread work. */
    struct HostMode
    {
        const char* name;
        bool timers, descriptors, answersCallbacks;
    };

    // Names each case in the test list (and so in CTest's names).
    void PrintTo (const HostMode& mode, std::ostream* out) { *out << mode.name; }

    // The first is qtractor 0.9.31: timers and descriptors, and a request_callback that does nothing.
    const HostMode hostModes[] {
        { "TimersAndDescriptorsWithoutCallbacks", true, true, false },
        { "TimersAndDescriptorsAndCallbacks", true, true, true },
        { "TimersOnlyWithoutCallbacks", true, false, false },
        { "CallbacksOnly", false, false, true },
    };

    // X errors that reach the process's error handler from any connection but the host's own.
    Display* hostDisplay = nullptr;
    std::atomic<int> foreignErrors { 0 };
    std::atomic<int> lastForeignRequest { 0 }, lastForeignError { 0 };

    int countForeignErrors (Display* d, XErrorEvent* e)
    {
        if (d != hostDisplay)
        {
            ++foreignErrors;
            lastForeignRequest = e->request_code;
            lastForeignError = e->error_code;
        }

        return 0;
    }

    class EditorFixture : public ::testing::Test
    {
    protected:
        virtual HostMode hostMode() const { return hostModes[0]; }

        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
                GTEST_SKIP() << "needs an X display";

            hostDisplay = display;
            foreignErrors = 0;
            XSetErrorHandler (countForeignErrors);
            tembra::test::writeOfflineSettings();
            parent = makeParent();

            const auto mode = hostMode();
            host.offerTimerSupport = mode.timers;
            host.offerFdSupport = mode.descriptors;
            host.answerCallbacks = mode.answersCallbacks;

            instance = makeInstance (host);
            ASSERT_NE (nullptr, instance);
            p = instance->plugin();
            gui = instance->extension<clap_plugin_gui> (clapExtGui);
            ASSERT_NE (nullptr, gui);
        }

        void TearDown() override
        {
            instance.reset();

            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
                hostDisplay = nullptr;
            }
        }

        Window makeParent()
        {
            const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 2200, 1400, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
            return window;
        }

        bool usesHostLoop() const { return hostMode().timers || hostMode().descriptors; }

        /** Runs the host's main loop (its own X events and the plug-in's timers, descriptors and
            callbacks) until the condition holds or the time is up. */
        bool pumpUntil (const std::function<bool()>& condition, int milliseconds = tembra::test::waitLimitMs)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

            while (std::chrono::steady_clock::now() < end)
            {
                while (XPending (display) > 0)
                {
                    XEvent e;
                    XNextEvent (display, &e);
                }

                instance->runMainLoop (5);

                if (condition())
                    return true;
            }

            return false;
        }

        void pumpFor (int milliseconds) { pumpUntil ([] { return false; }, milliseconds); }

        std::vector<Window> children()
        {
            Window root = 0, up = 0, *list = nullptr;
            unsigned count = 0;
            std::vector<Window> result;

            if (XQueryTree (display, parent, &root, &up, &list, &count) != 0)
                result.assign (list, list + count);

            if (list != nullptr)
                XFree (list);

            return result;
        }

        bool editorMapped()
        {
            const auto windows = children();
            XWindowAttributes attributes {};
            return windows.size() == 1 && XGetWindowAttributes (display, windows.front(), &attributes) != 0
                   && attributes.map_state == IsViewable;
        }

        /** Number of different colours among sampled pixels of the top-left area of the host
            window (as far as it lies on the screen): a window that was never drawn shows one (its
            background). */
        size_t coloursShown (uint32_t width, uint32_t height)
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates (display, parent, DefaultRootWindow (display), 0, 0, &x, &y, &child);
            width = (uint32_t) std::clamp (DisplayWidth (display, DefaultScreen (display)) - x, 0, (int) width);
            height = (uint32_t) std::clamp (DisplayHeight (display, DefaultScreen (display)) - y, 0, (int) height);
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, parent, &attributes);
            width = std::min (width, (uint32_t) attributes.width);
            height = std::min (height, (uint32_t) attributes.height);
            XImage* image = XGetImage (display, parent, 0, 0, width, height, AllPlanes, ZPixmap);

            if (image == nullptr)
                return 0;

            std::set<unsigned long> colours;

            for (uint32_t y = 0; y < height; y += 4)
                for (uint32_t x = 0; x < width; x += 4)
                    colours.insert (XGetPixel (image, (int) x, (int) y) & 0xffffff);

            XDestroyImage (image);
            return colours.size();
        }

        bool editorShows (uint32_t width, uint32_t height)
        {
            return editorMapped() && coloursShown (width, height) > 50;
        }

        /** Opens the editor in the host window and waits until it is mapped and drawn. */
        void openEditor()
        {
            ASSERT_TRUE (gui->create (p, "x11", false));
            clap_window window { "x11", {} };
            window.x11 = parent;
            ASSERT_TRUE (gui->set_parent (p, &window));
            ASSERT_TRUE (gui->show (p));
            ASSERT_TRUE (gui->get_size (p, &editorWidth, &editorHeight));
            ASSERT_TRUE (pumpUntil ([&] { return editorShows (editorWidth, editorHeight); }));
        }

        uint32_t editorWidth = 0, editorHeight = 0;
        Display* display = nullptr;
        Window parent = 0;
        Host host;
        std::unique_ptr<tembra::clap_hosting::Instance> instance;
        const clap_plugin* p = nullptr;
        const clap_plugin_gui* gui = nullptr;
    };

    class EditorTest : public EditorFixture, public ::testing::WithParamInterface<HostMode>
    {
    protected:
        HostMode hostMode() const override { return GetParam(); }
    };

    INSTANTIATE_TEST_SUITE_P (Hosts, EditorTest, ::testing::ValuesIn (hostModes));

    /** The editor on a display where no window manager runs (ctest gives it one of its own). */
    class BareDisplayEditor : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") != nullptr && tembra::test::displayHasWindowManager())
                GTEST_SKIP() << "needs a display without a window manager (ctest gives it one of its own)";

            EditorFixture::SetUp();
        }
    };
}

TEST_P (EditorTest, EmbedsDrawsScalesAndGoes)
{
    EXPECT_TRUE (gui->is_api_supported (p, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (p, "x11", true));
    EXPECT_FALSE (gui->is_api_supported (p, "win32", false));
    EXPECT_FALSE (gui->is_api_supported (p, nullptr, false));

    const char* api = nullptr;
    bool floating = true;
    EXPECT_TRUE (gui->get_preferred_api (p, &api, &floating));
    EXPECT_STREQ ("x11", api);
    EXPECT_FALSE (floating);

    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (p, &width, &height));   // nothing created yet
    EXPECT_FALSE (gui->create (p, "cocoa", false));
    EXPECT_FALSE (gui->create (p, "x11", true));
    EXPECT_TRUE (host.timers.empty() && host.descriptors.empty());
    ASSERT_TRUE (gui->create (p, "x11", false));
    EXPECT_FALSE (gui->create (p, "x11", false));   // one at a time
    const int askedBefore = host.callbackRequests.load();

    // The editor's events run on the host's timer and JUCE's descriptors, from creation on.
    EXPECT_EQ (host.offerTimerSupport ? 1u : 0u, host.timers.size());
    EXPECT_EQ (host.offerFdSupport, ! host.descriptors.empty());

    EXPECT_TRUE (gui->set_scale (p, 1.0));
    EXPECT_FALSE (gui->set_scale (p, std::nan ("")));
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    EXPECT_GT (width, 100u);
    EXPECT_GT (height, 100u);
    EXPECT_FALSE (gui->get_size (p, nullptr, &height));

    // A fixed size, and hints that say so.
    clap_gui_resize_hints hints { true, true, true, 1, 1 };
    EXPECT_FALSE (gui->can_resize (p));
    EXPECT_TRUE (gui->get_resize_hints (p, &hints));
    EXPECT_FALSE (hints.can_resize_horizontally || hints.can_resize_vertically || hints.preserve_aspect_ratio);

    clap_window bogus { "x11", {} };
    bogus.x11 = 0x7ffffff0;
    EXPECT_FALSE (gui->set_parent (p, &bogus));
    clap_window wrongApi { "win32", {} };
    wrongApi.x11 = parent;
    EXPECT_FALSE (gui->set_parent (p, &wrongApi));
    EXPECT_FALSE (gui->set_parent (p, nullptr));
    EXPECT_TRUE (children().empty());

    clap_window window { "x11", {} };
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (gui->show (p));

    // Mapped and drawn: the panel's many colours, not one.
    EXPECT_TRUE (pumpUntil ([&] { return editorShows (width, height); }));
    EXPECT_EQ (usesHostLoop(), host.callbackRequests.load() == askedBefore);

    const uint32_t unscaledWidth = width, unscaledHeight = height;
    EXPECT_TRUE (gui->set_scale (p, 2.0));
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    EXPECT_NEAR (2.0 * unscaledWidth, width, 2.0);
    EXPECT_NEAR (2.0 * unscaledHeight, height, 2.0);

    EXPECT_TRUE (gui->hide (p));
    gui->destroy (p);
    EXPECT_TRUE (host.timers.empty() && host.descriptors.empty());
    EXPECT_TRUE (pumpUntil ([&] { return children().empty(); }));
    EXPECT_FALSE (gui->get_size (p, &width, &height));

    // And once more after that.
    ASSERT_TRUE (gui->create (p, "x11", false));
    EXPECT_TRUE (gui->set_parent (p, &window));
    EXPECT_TRUE (gui->show (p));
    EXPECT_TRUE (pumpUntil ([&] { return editorShows (width, height); }));
    EXPECT_EQ (0, foreignErrors.load());
}

TEST_P (EditorTest, MessageLoopRunsWhileTheEditorIsOpenAndRestsWhenItCloses)
{
    // The editor's timers and repaints keep the host's main-thread callbacks coming (its timer
    // and descriptors, or callbacks asked for); once it is gone, an idle instance asks for none
    // and leaves nothing registered with the host.
    openEditor();
    const int askedWhileOpen = host.callbackRequests.load();

    // The glue's own timer runs the loop every 16 ms for a host that only offers timers, and only
    // backs up the descriptors (100 ms) for one that watches them.
    if (usesHostLoop())
    {
        ASSERT_FALSE (host.timers.empty());
        const auto fastest = std::min_element (host.timers.begin(), host.timers.end(),
                                               [] (const auto& a, const auto& b) { return a.periodMs < b.periodMs; })->periodMs;
        EXPECT_EQ (fastest, hostMode().descriptors ? 100u : 16u);
    }

    pumpFor (500);

    if (usesHostLoop())
        EXPECT_EQ (askedWhileOpen, host.callbackRequests.load());
    else
        EXPECT_GT (host.callbackRequests.load() - askedWhileOpen, 5);

    gui->destroy (p);
    EXPECT_TRUE (host.timers.empty() && host.descriptors.empty());
    ASSERT_TRUE (pumpUntil ([&] { return children().empty(); }));
    pumpFor (300);

    host.callbackRequests = 0;
    pumpFor (2000);
    EXPECT_EQ (0, host.callbackRequests.load());

    // And the loop runs again when there is something to do again.
    openEditor();
    EXPECT_EQ (usesHostLoop(), host.callbackRequests.load() == 0);
}

TEST_P (EditorTest, PointerDragOnAKnobReachesTheHostAsGestures)
{
    if (! tembra::test::PointerDrag::available())
        GTEST_SKIP() << "needs xdotool";

    openEditor();

    // THRESHOLD A: design point (258.5, 87) of the panel, which starts 40 pixels down the editor.
    const double scale = editorWidth / 960.0;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XRaiseWindow (display, parent);
    XTranslateCoordinates (display, children().front(), DefaultRootWindow (display),
                           (int) std::lround ((258.5 - 132.0) * 960.0 / 1214.0 * scale),
                           (int) std::lround ((40.0 + 87.0 * 960.0 / 1214.0) * scale), &rootX, &rootY, &child);

    const auto* params = instance->extension<clap_plugin_params> (clapExtParams);
    const clap_id threshold = instance->parameterId ("Threshold A"), partner = instance->parameterId ("Threshold B");
    ASSERT_NE (threshold, clapInvalidId);
    double before = 0.0;
    ASSERT_TRUE (params->get_value (p, threshold, &before));

    tembra::test::PointerDrag drag (rootX, rootY, (int) std::lround (60 * scale));
    ASSERT_TRUE (pumpUntil ([&] { return drag.finished(); }));
    EXPECT_EQ (drag.result(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return host.flushPending.load(); }));

    // What the plug-in hands over at each flush, until THRESHOLD A's gesture has ended and none
    // is open.
    OutputEvents out;
    ASSERT_TRUE (pumpUntil ([&]
    {
        params->flush (p, nullptr, out.get());
        int open = 0;
        bool ended = false;

        for (const auto& e : out.events)
        {
            open += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 1 : e.type == CLAP_EVENT_PARAM_GESTURE_END ? -1 : 0;
            ended = ended || (e.type == CLAP_EVENT_PARAM_GESTURE_END && e.id == threshold);
        }

        return ended && open == 0;
    }));

    // Stereo link is on by default: THRESHOLD B moves in a gesture of its own alongside.
    ASSERT_GE (out.events.size(), 3u);
    EXPECT_EQ (CLAP_EVENT_PARAM_GESTURE_BEGIN, out.events.front().type);
    EXPECT_EQ (threshold, out.events.front().id);
    EXPECT_EQ (CLAP_EVENT_PARAM_GESTURE_END, out.events.back().type);

    int open = 0;
    double last = std::nan ("");

    for (const auto& e : out.events)
    {
        EXPECT_TRUE (e.id == threshold || e.id == partner) << e.id;
        open += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 1 : e.type == CLAP_EVENT_PARAM_GESTURE_END ? -1 : 0;

        if (e.type == CLAP_EVENT_PARAM_VALUE && e.id == threshold)
            last = e.value;
    }

    EXPECT_EQ (open, 0);
    double current = 0.0;
    ASSERT_TRUE (params->get_value (p, threshold, &current));
    EXPECT_EQ (last, current);
    EXPECT_GT (current, before);

    // Delivered once only.
    OutputEvents again;
    params->flush (p, nullptr, again.get());
    EXPECT_TRUE (again.events.empty());
}

TEST_P (EditorTest, AStateLoadedWhileTheEditorShowsLeavesTheSessionClean)
{
    // The host restores another state (other values, another preset name) while the editor is
    // open: the editor follows it, and the host hears of no change of the user's, neither from
    // the load nor from the editor taking it up.
    Host otherHost;
    auto other = makeInstance (otherHost);
    ASSERT_NE (nullptr, other);
    other->flushValues ({ { other->parameterId ("Threshold A"), -31.0 }, { other->parameterId ("Character"), 2.0 },
                          { other->parameterId ("Stereo / Mono"), 0.0 }, { other->parameterId ("Power"), 0.0 } });
    std::vector<unsigned char> saved;
    ASSERT_TRUE (other->saveState (saved));
    const auto savedValues = parameterValues (*other);

    openEditor();
    pumpFor (300);
    host.rescans = host.dirtyMarks = host.flushRequests = 0;

    ASSERT_TRUE (instance->loadState (saved));
    pumpFor (1000);   // the editor's ticks take the new state up

    OutputEvents out;
    instance->extension<clap_plugin_params> (clapExtParams)->flush (p, nullptr, out.get());
    EXPECT_TRUE (out.events.empty());
    EXPECT_EQ (0, host.rescans.load());
    EXPECT_EQ (0, host.dirtyMarks.load());
    EXPECT_EQ (0, host.flushRequests.load());
    EXPECT_EQ (savedValues, parameterValues (*instance));
}

TEST_F (EditorFixture, HostWindowsDestroyedUnderTheEditorRaiseNoXError)
{
    // Fast open and close cycles in which the host destroys its window (and with it the editor's)
    // before, while or after the editor is used: the plug-in's requests on the dead windows
    // (mapping, resizing, querying the tree when another window moves, unmapping, destroying)
    // must not reach the host's X error handler, which ends a GTK host.
    const Window bystander = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow (display, bystander);

    for (int cycle = 0; cycle < 6; ++cycle)
    {
        const Window window = makeParent();
        ASSERT_TRUE (gui->create (p, "x11", false));
        clap_window clapWindow { "x11", {} };
        clapWindow.x11 = window;
        ASSERT_TRUE (gui->set_parent (p, &clapWindow));
        ASSERT_TRUE (gui->show (p));

        if (cycle % 3 == 1)
            pumpFor (200);

        if (cycle % 3 != 2)
        {
            XDestroyWindow (display, window);
            XMoveWindow (display, bystander, 10 + cycle, 10);   // the editor's peer hears of it
            XSync (display, False);
            pumpFor (100);
            EXPECT_TRUE (gui->set_scale (p, 1.5));
            gui->set_size (p, 300, 200);
            gui->hide (p);
        }

        pumpFor (50);
        gui->destroy (p);
        pumpFor (100);

        if (cycle % 3 == 2)
            XDestroyWindow (display, window);

        EXPECT_EQ (0, foreignErrors.load()) << "cycle " << cycle << ", last: error " << lastForeignError.load()
                                              << " on request " << lastForeignRequest.load();
    }

    XDestroyWindow (display, bystander);
}

TEST_F (EditorFixture, ASessionReopenedAtSixteenTimesWithTheEditorOpenKeepsTheHostsLoopIntact)
{
    // qtractor 0.9.31 runs the editor on its timers and the plug-in's descriptors, never answers
    // request_callback, and restarts the instance within the restart request, which the plug-in
    // makes from the host's call of one of its timers or descriptors; qtractor 1.0.0 closes the
    // editor there too. A state saved at 16x is loaded while the instance plays with the editor
    // open: no timer may go or come while the host calls the timers, no descriptor inside its own
    // call (makeInstance fails the test on either), and the host's loop goes on.
    std::vector<unsigned char> atSixteen;
    {
        Host otherHost;
        auto other = makeInstance (otherHost);
        ASSERT_NE (nullptr, other);
        other->flushValues ({ { other->parameterId ("Oversampling"), 4.0 } });
        ASSERT_TRUE (other->saveState (atSixteen));
    }

    const auto in = testSignal (blockSize, 4);
    Signal out (2, std::vector<float> (blockSize));
    host.restartsWithinRequest = true;
    host.dropRestartsWhileProcessing = true;

    for (const bool closesEditor : { false, true })
    {
        SCOPED_TRACE (closesEditor ? "the editor closed within the request" : "the editor left open");
        host.closesEditorOnRestart = closesEditor;
        instance->flushValues ({ { instance->parameterId ("Oversampling"), 0.0 } });
        openEditor();
        ASSERT_TRUE (instance->activate (sampleRate, blockSize));
        const auto latencyBefore = instance->latency();
        instance->process (in, {}, out, 0, blockSize);

        const int restarts = instance->restarts();
        ASSERT_TRUE (instance->loadState (atSixteen));
        ASSERT_TRUE (pumpUntil ([&]
        {
            instance->process (in, {}, out, 0, blockSize);
            return instance->restarts() > restarts;
        }));

        EXPECT_NE (latencyBefore, instance->latency());
        EXPECT_EQ (6u, instance->latency());

        if (closesEditor)
            EXPECT_TRUE (pumpUntil ([&] { return children().empty() && host.descriptors.empty(); }));
        else
            EXPECT_TRUE (editorShows (editorWidth, editorHeight));

        pumpFor (300);
        EXPECT_EQ (1, instance->restarts() - restarts);
        gui->destroy (p);
        instance->deactivate();
        EXPECT_TRUE (host.timers.empty() && host.descriptors.empty());
        EXPECT_TRUE (host.ruleBreaks.empty());
    }

    // The editor opens again, and the loop runs it.
    openEditor();
    EXPECT_EQ (1u, host.timers.size());
}

TEST_F (BareDisplayEditor, RaisesNoXErrorInTheHost)
{
    // Where no window manager ever ran, the server knows none of its properties (WM_STATE,
    // WM_PROTOCOLS): the editor opened, left running, worked by the pointer, hidden, shown and
    // closed must raise no X error in the host's process-wide handler, which ends a GTK host
    // (and one that leaves Xlib's default handler in place).
    openEditor();
    pumpFor (2000);

    if (tembra::test::PointerDrag::available())
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, children().front(), DefaultRootWindow (display), (int) editorWidth / 4,
                               (int) editorHeight / 4, &rootX, &rootY, &child);
        tembra::test::PointerDrag drag (rootX, rootY, 40);
        ASSERT_TRUE (pumpUntil ([&] { return drag.finished(); }));
        pumpFor (500);
    }

    EXPECT_TRUE (gui->hide (p));
    pumpFor (300);
    EXPECT_TRUE (gui->show (p));
    pumpFor (300);
    gui->destroy (p);
    pumpFor (300);
    EXPECT_EQ (0, foreignErrors.load()) << "the last: error " << lastForeignError.load() << " on request " << lastForeignRequest.load();
}

TEST (ClapGui, RefusedWithoutAnXServer)
{
    // A display that no X server answers on (without DISPLAY, the framework would try ":0.0",
    // where one may well listen).
    std::string unanswered;

    for (int number = 4000; number < 4100 && unanswered.empty(); ++number)
    {
        const auto name = ":" + std::to_string (number);

        if (auto* display = XOpenDisplay (name.c_str()))
            XCloseDisplay (display);
        else
            unanswered = name;
    }

    ASSERT_FALSE (unanswered.empty());
    setenv ("DISPLAY", unanswered.c_str(), 1);
    Host host;
    host.offerTimerSupport = host.offerFdSupport = true;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    const auto* p = instance->plugin();
    const auto* gui = instance->extension<clap_plugin_gui> (clapExtGui);
    uint32_t width = 0, height = 0;

    EXPECT_FALSE (gui->show (p));
    EXPECT_FALSE (gui->set_scale (p, 1.0));
    gui->destroy (p);
    EXPECT_FALSE (gui->create (p, "x11", false));
    EXPECT_FALSE (gui->get_size (p, &width, &height));
    EXPECT_TRUE (host.timers.empty() && host.descriptors.empty());
}
