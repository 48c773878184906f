// The gui extension: the editor embedded into a host's X11 window, drawn, scaled and removed,
// and the gestures of a knob dragged in it by the X server's pointer reported to the host.
#include "ClapTestSupport.h"
#include "support/HostedDesktop.h"
#include "support/WaitLimit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;
using tembra::clap_hosting::OutputEvents;

namespace
{
    struct EditorTest : ::testing::Test
    {
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
                GTEST_SKIP() << "needs an X display";

            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            tembra::test::writeOfflineSettings();
            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 2200, 1400, 0, 0, 0);
            XMapWindow (display, parent);
            XSync (display, False);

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
            }
        }

        /** Runs the host's main loop (its own X events and the plug-in's callbacks) until the
            condition holds or the time passes. */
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

                instance->pumpMainThread();

                if (condition())
                    return true;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }

            return false;
        }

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

        /** Opens the editor in the host window and waits until it is drawn. */
        void openEditor()
        {
            ASSERT_TRUE (gui->create (p, "x11", false));
            clap_window window { "x11", {} };
            window.x11 = parent;
            ASSERT_TRUE (gui->set_parent (p, &window));
            ASSERT_TRUE (gui->show (p));
            ASSERT_TRUE (gui->get_size (p, &editorWidth, &editorHeight));
            ASSERT_TRUE (pumpUntil ([&] { return children().size() == 1 && paintedShare (editorWidth, editorHeight) > 0.9; }));
        }

        /** Share of pixels in the top-left area of the host window that are not black. */
        double paintedShare (uint32_t width, uint32_t height)
        {
            XImage* image = XGetImage (display, parent, 0, 0, width, height, AllPlanes, ZPixmap);

            if (image == nullptr)
                return 0.0;

            size_t painted = 0;

            for (uint32_t y = 0; y < height; y += 4)
                for (uint32_t x = 0; x < width; x += 4)
                    painted += (XGetPixel (image, (int) x, (int) y) & 0xffffff) != 0;

            XDestroyImage (image);
            return (double) painted / (double) (((width + 3) / 4) * ((height + 3) / 4));
        }

        uint32_t editorWidth = 0, editorHeight = 0;
        Display* display = nullptr;
        Window parent = 0;
        Host host;
        std::unique_ptr<tembra::clap_hosting::Instance> instance;
        const clap_plugin* p = nullptr;
        const clap_plugin_gui* gui = nullptr;
    };
}

TEST_F (EditorTest, EmbedsDrawsScalesAndGoes)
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
    ASSERT_TRUE (gui->create (p, "x11", false));
    EXPECT_FALSE (gui->create (p, "x11", false));   // one at a time

    EXPECT_TRUE (gui->set_scale (p, 1.0));
    EXPECT_FALSE (gui->set_scale (p, std::nan ("")));
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    EXPECT_GT (width, 100u);
    EXPECT_GT (height, 100u);
    EXPECT_FALSE (gui->get_size (p, nullptr, &height));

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

    // Painting needs JUCE's messages dispatched: through the host's main-thread callbacks.
    EXPECT_TRUE (pumpUntil ([&] { return children().size() == 1 && paintedShare (width, height) > 0.9; }));
    EXPECT_GT (host.callbackRequests.load(), 0);

    const uint32_t unscaledWidth = width, unscaledHeight = height;
    EXPECT_TRUE (gui->set_scale (p, 2.0));
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    EXPECT_NEAR (2.0 * unscaledWidth, width, 2.0);
    EXPECT_NEAR (2.0 * unscaledHeight, height, 2.0);

    EXPECT_TRUE (gui->hide (p));
    gui->destroy (p);
    EXPECT_TRUE (pumpUntil ([&] { return children().empty(); }));
    EXPECT_FALSE (gui->get_size (p, &width, &height));

    // And once more after that.
    ASSERT_TRUE (gui->create (p, "x11", false));
    EXPECT_TRUE (gui->set_parent (p, &window));
    EXPECT_TRUE (gui->show (p));
    EXPECT_TRUE (pumpUntil ([&] { return children().size() == 1; }));
}

TEST_F (EditorTest, MessageLoopRunsWhileTheEditorIsOpenAndRestsWhenItCloses)
{
    // The editor's timers and repaints keep the host's main-thread callbacks coming; once it is
    // gone, an idle instance asks for none.
    openEditor();
    const int whileOpen = host.callbackRequests.load();
    pumpUntil ([] { return false; }, 500);
    EXPECT_GT (host.callbackRequests.load() - whileOpen, 5);

    gui->destroy (p);
    ASSERT_TRUE (pumpUntil ([&] { return children().empty(); }));
    pumpUntil ([] { return false; }, 300);

    host.callbackRequests = 0;
    pumpUntil ([] { return false; }, 2000);
    EXPECT_EQ (0, host.callbackRequests.load());

    // And the loop still answers when there is something to do again.
    openEditor();
    EXPECT_GT (host.callbackRequests.load(), 0);
}

TEST_F (EditorTest, PointerDragOnAKnobReachesTheHostAsGestures)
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
    clap_id threshold = clapInvalidId, partner = clapInvalidId;

    for (uint32_t i = 0; i < params->count (p); ++i)
    {
        clap_param_info info {};
        params->get_info (p, i, &info);
        threshold = std::string (info.name) == "Threshold A" ? info.id : threshold;
        partner = std::string (info.name) == "Threshold B" ? info.id : partner;
    }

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
}
