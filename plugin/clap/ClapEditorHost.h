#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace tembra::clap
{
    /** The processor's editor embedded in a CLAP host's window (an X11 window on Linux, an HWND on
        Windows): an undecorated window of ours, a child of the host's window, that holds the editor
        and follows its size. Sizes
        towards the host are in physical pixels. Message thread only. */
    class ClapEditorHost
    {
    public:
        /** requestResize asks the host for a new physical size when the editor changes its own. */
        ClapEditorHost (juce::AudioProcessor&, std::function<void (uint32_t, uint32_t)> requestResize);
        ~ClapEditorHost();

        /** The one window API offered: "win32" on Windows, "x11" elsewhere. */
        static const char* windowApi();

        /** Only embedding into a window of windowApi() is offered. */
        static bool isApiSupported (const char* api, bool isFloating);

        bool create();
        void destroy();
        bool exists() const noexcept { return editor != nullptr; }

        bool setScale (double scale);
        bool getSize (uint32_t& width, uint32_t& height) const;
        bool canResize() const;
        bool adjustSize (uint32_t& width, uint32_t& height) const;
        bool setSize (uint32_t width, uint32_t height);
        /** Embeds into the host's window: its X11 window id, or its HWND on Windows. */
        bool setParent (juce::pointer_sized_uint parentWindow);
        bool show();
        bool hide();

    private:
        class Window;

        double platformScale() const;
        double editorScale() const;

        juce::AudioProcessor& processor;
        std::function<void (uint32_t, uint32_t)> requestResize;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<Window> window;
        double hostScale = 1.0;
        bool hostSetScale = false;
    };
}
