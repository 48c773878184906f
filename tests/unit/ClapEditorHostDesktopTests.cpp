// The CLAP glue's editor host: the processor lets go of its editor before the editor is deleted,
// as the framework's own glue has it, so nothing asking the processor for its editor meanwhile
// gets one that is half gone; embedded in a host's window (an X11 window on Linux, an HWND on
// Windows), it takes the host's scale and asks the host to resize when the editor changes its own
// size.
#include "plugin/clap/ClapEditorHost.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <xcb/xcb.h>
 #include <cstdlib>
#endif

namespace
{
    struct ProbeProcessor : juce::AudioProcessor
    {
        const juce::String getName() const override { return "Probe"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override { return true; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        int editorsDeleted = 0;
        juce::AudioProcessorEditor* handedOutWhileDeleting = nullptr;
    };

    struct ProbeEditor : juce::AudioProcessorEditor
    {
        explicit ProbeEditor (ProbeProcessor& p) : AudioProcessorEditor (p), owner (p) { setSize (200, 100); }

        ~ProbeEditor() override
        {
            ++owner.editorsDeleted;
            owner.handedOutWhileDeleting = owner.getActiveEditor();
        }

        ProbeProcessor& owner;
    };

    juce::AudioProcessorEditor* ProbeProcessor::createEditor() { return new ProbeEditor (*this); }

    /** A host's plug-in window, made as a host makes it, and the size of the window embedded in it. */
    class HostWindow
    {
    public:
       #if JUCE_WINDOWS
        HostWindow()
        {
            WNDCLASSW windowClass {};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW (nullptr);
            windowClass.lpszClassName = L"TembraTestHostWindow";
            RegisterClassW (&windowClass);
            window = CreateWindowExW (0, windowClass.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                      40, 40, 700, 500, nullptr, nullptr, windowClass.hInstance, nullptr);
        }

        ~HostWindow() { DestroyWindow (window); }

        juce::pointer_sized_uint handle() const { return reinterpret_cast<juce::pointer_sized_uint> (window); }

        /** The embedded window's size in physical pixels; empty without one. */
        juce::Rectangle<int> embeddedSize() const
        {
            RECT r {};
            const auto child = GetWindow (window, GW_CHILD);
            return child != nullptr && GetClientRect (child, &r) ? juce::Rectangle<int> (r.right - r.left, r.bottom - r.top)
                                                                 : juce::Rectangle<int>();
        }

    private:
        HWND window = nullptr;
       #else
        HostWindow()
        {
            const auto* screen = xcb_connection_has_error (connection) == 0 ? xcb_setup_roots_iterator (xcb_get_setup (connection)).data
                                                                           : nullptr;

            if (screen == nullptr)
                return;

            window = xcb_generate_id (connection);
            xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 700, 500, 0,
                               XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window (connection, window);
            xcb_flush (connection);
        }

        ~HostWindow()
        {
            xcb_destroy_window (connection, window);
            xcb_disconnect (connection);
        }

        juce::pointer_sized_uint handle() const { return window; }

        /** The embedded window's size in physical pixels; empty without one. */
        juce::Rectangle<int> embeddedSize() const
        {
            juce::Rectangle<int> size;
            auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr);

            if (tree != nullptr && xcb_query_tree_children_length (tree) == 1)
            {
                auto* geometry = xcb_get_geometry_reply (connection, xcb_get_geometry (connection, xcb_query_tree_children (tree)[0]), nullptr);

                if (geometry != nullptr)
                    size = { geometry->width, geometry->height };

                std::free (geometry);
            }

            std::free (tree);
            return size;
        }

    private:
        xcb_connection_t* connection = xcb_connect (nullptr, nullptr);
        xcb_window_t window = 0;
       #endif

        JUCE_DECLARE_NON_COPYABLE (HostWindow)
    };
}

TEST (ClapEditorHostDesktop, TheProcessorHandsOutNoEditorThatIsBeingDeleted)
{
    ProbeProcessor processor;
    tembra::clap::ClapEditorHost editorHost (processor, nullptr);

    if (! editorHost.create())
        GTEST_SKIP() << "needs a display";

    EXPECT_NE (nullptr, processor.getActiveEditor());
    editorHost.destroy();
    EXPECT_EQ (1, processor.editorsDeleted);
    EXPECT_EQ (nullptr, processor.handedOutWhileDeleting);
    EXPECT_EQ (nullptr, processor.getActiveEditor());

    // The next one is handed out again while it lives, and let go of in the same way when the
    // editor host itself goes.
    {
        tembra::clap::ClapEditorHost another (processor, nullptr);
        ASSERT_TRUE (another.create());
        EXPECT_NE (nullptr, processor.getActiveEditor());
    }

    EXPECT_EQ (2, processor.editorsDeleted);
    EXPECT_EQ (nullptr, processor.handedOutWhileDeleting);
}

// The host's scale (absolute: the display's own scale divided out) sizes the embedded window in
// physical pixels, and get_size says so; an editor that changes its own size asks the host for the
// new physical size.
TEST (ClapEditorHostDesktop, TakesTheHostsScaleAndAsksToResizeWithTheEditor)
{
    ProbeProcessor processor;
    std::vector<juce::Rectangle<int>> requests;
    tembra::clap::ClapEditorHost editorHost (processor, [&] (uint32_t w, uint32_t h) { requests.push_back ({ (int) w, (int) h }); });

    if (! editorHost.create())
        GTEST_SKIP() << "needs a display";

    HostWindow host;
    const auto size = [&]
    {
        uint32_t w = 0, h = 0;
        return editorHost.getSize (w, h) ? juce::Rectangle<int> ((int) w, (int) h) : juce::Rectangle<int>();
    };

    ASSERT_TRUE (editorHost.setScale (2.0));
    ASSERT_TRUE (editorHost.setParent (host.handle()));
    ASSERT_TRUE (editorHost.show());
    EXPECT_EQ (size(), juce::Rectangle<int> (400, 200));
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return host.embeddedSize() == size(); }, 10000)) << host.embeddedSize().toString();

    // The editor's own size (such as its window-size menu): the host is asked for the new size.
    processor.getActiveEditor()->setSize (300, 150);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.back(), juce::Rectangle<int> (600, 300));
    EXPECT_EQ (size(), requests.back());

    ASSERT_TRUE (editorHost.setScale (1.0));
    EXPECT_EQ (size(), juce::Rectangle<int> (300, 150));
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return host.embeddedSize() == size(); }, 10000)) << host.embeddedSize().toString();
    EXPECT_FALSE (editorHost.setScale (0.0));
    EXPECT_FALSE (editorHost.setScale (std::nan ("")));

    editorHost.destroy();
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return host.embeddedSize().isEmpty(); }, 10000));
}
