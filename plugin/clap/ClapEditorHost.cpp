#include "plugin/clap/ClapEditorHost.h"
#include "plugin/clap/ClapAbi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD
 #include <xcb/xcb.h>
#elif JUCE_WINDOWS
 #include <windows.h>
 // The framework's own plug-in glue includes this declaration the same way (JUCE 7 leaves it out of
 // the module header unless asked for).
 #include <juce_gui_basics/native/juce_win32_ScopedThreadDPIAwarenessSetter.h>
#endif

namespace tembra::clap
{
    namespace
    {
        /** True when the host's window exists. On X11 the server is asked on a short connection of
            our own, so a bad window id from the host cannot raise an X error in anyone's error
            handler. */
        bool parentWindowExists (juce::pointer_sized_uint window)
        {
           #if JUCE_LINUX || JUCE_BSD
            if (window == 0 || window > 0xffffffffUL)
                return false;

            auto* connection = xcb_connect (nullptr, nullptr);
            bool exists = false;

            if (xcb_connection_has_error (connection) == 0)
            {
                xcb_generic_error_t* error = nullptr;
                auto* reply = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, (xcb_window_t) window), &error);
                exists = reply != nullptr && error == nullptr;
                std::free (reply);
                std::free (error);
            }

            xcb_disconnect (connection);
            return exists;
           #elif JUCE_WINDOWS
            return window != 0 && IsWindow (reinterpret_cast<HWND> (window));
           #else
            return window != 0;
           #endif
        }
    }

    /** The window embedded in the host's: holds the editor and takes its (scaled) size. */
    class ClapEditorHost::Window : public juce::Component, private juce::ComponentListener
    {
    public:
        Window (juce::AudioProcessorEditor& e, std::function<void()> onResize)
            : editor (e), resized (std::move (onResize))
        {
            setOpaque (true);
            addAndMakeVisible (editor);
            editor.addComponentListener (this);
            fit();
        }

        ~Window() override
        {
            editor.removeComponentListener (this);
            removeChildComponent (&editor);
        }

        void fit()
        {
            editor.setTopLeftPosition (0, 0);
            const auto area = editor.getBoundsInParent();
            setSize (std::max (1, area.getRight()), std::max (1, area.getBottom()));
        }

        // An opaque component paints all of its area: black, under the editor that covers it.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
        }

    private:
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
            {
                fit();

                if (resized)
                    resized();
            }
        }

        juce::AudioProcessorEditor& editor;
        std::function<void()> resized;
    };

    ClapEditorHost::ClapEditorHost (juce::AudioProcessor& p, std::function<void (uint32_t, uint32_t)> resize)
        : processor (p), requestResize (std::move (resize))
    {
    }

    ClapEditorHost::~ClapEditorHost()
    {
        destroy();
    }

    const char* ClapEditorHost::windowApi()
    {
       #if JUCE_WINDOWS
        return clapWindowApiWin32;
       #else
        return clapWindowApiX11;
       #endif
    }

    bool ClapEditorHost::isApiSupported (const char* api, bool isFloating)
    {
        return api != nullptr && std::strcmp (api, windowApi()) == 0 && ! isFloating;
    }

    bool ClapEditorHost::create()
    {
        if (editor != nullptr || ! processor.hasEditor())
            return false;

        // Without an X server there is nothing to embed into (and JUCE would find no display).
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;

        editor.reset (processor.createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        window = std::make_unique<Window> (*editor, [this]
        {
            uint32_t w = 0, h = 0;

            if (window->isOnDesktop() && requestResize && getSize (w, h))
                requestResize (w, h);
        });

        return true;
    }

    void ClapEditorHost::destroy()
    {
        if (window != nullptr)
            window->removeFromDesktop();

        window.reset();

        // The processor hands out no editor that is being deleted (as the framework's own glue
        // does it); the editor goes before its processor.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }

    double ClapEditorHost::platformScale() const
    {
        if (window != nullptr)
            if (auto* peer = window->getPeer())
                return peer->getPlatformScaleFactor();

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale > 0.0 ? display->scale : 1.0;

        return 1.0;
    }

    double ClapEditorHost::editorScale() const
    {
        const auto t = editor->getTransform();
        return std::hypot ((double) t.mat00, (double) t.mat10);
    }

    bool ClapEditorHost::setScale (double scale)
    {
        if (editor == nullptr || ! std::isfinite (scale) || scale < 0.25 || scale > 8.0)
            return false;

        // The host's scale is absolute; JUCE already scales an embedded window by the display's.
        hostScale = scale;
        hostSetScale = true;
        editor->setScaleFactor ((float) (scale / platformScale()));
        window->fit();
        return true;
    }

    bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
    {
        if (window == nullptr)
            return false;

        const double scale = platformScale();
        width = (uint32_t) std::lround (window->getWidth() * scale);
        height = (uint32_t) std::lround (window->getHeight() * scale);
        return true;
    }

    bool ClapEditorHost::canResize() const
    {
        return editor != nullptr && editor->isResizable();
    }

    bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
    {
        if (! canResize())
            return false;

        const double scale = platformScale() * editorScale();
        int w = (int) std::lround (width / scale), h = (int) std::lround (height / scale);

        if (auto* constrainer = editor->getConstrainer())
        {
            w = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), w);
            h = juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), h);
        }

        width = (uint32_t) std::lround (w * scale);
        height = (uint32_t) std::lround (h * scale);
        return true;
    }

    bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
    {
        uint32_t currentWidth = 0, currentHeight = 0;

        if (! getSize (currentWidth, currentHeight))
            return false;

        if (width == currentWidth && height == currentHeight)
            return true;

        uint32_t w = width, h = height;

        if (! adjustSize (w, h))
            return false;

        const double scale = platformScale() * editorScale();
        editor->setSize ((int) std::lround (w / scale), (int) std::lround (h / scale));
        return true;
    }

    bool ClapEditorHost::setParent (juce::pointer_sized_uint parentWindow)
    {
        if (window == nullptr || ! parentWindowExists (parentWindow))
            return false;

        {
           #if JUCE_WINDOWS
            // Our window is made in the DPI awareness of the host's window, as the framework's
            // windows handle their messages in their own: its platform scale is then the host
            // window's display scale, which setScale divides out of the host's.
            const juce::ScopedThreadDPIAwarenessSetter hostAwareness { reinterpret_cast<void*> (parentWindow) };
           #endif
            window->addToDesktop (0, reinterpret_cast<void*> (parentWindow));
        }

        if (hostSetScale)
            setScale (hostScale);   // the display's own scale is known now
        return window->isOnDesktop();
    }

    bool ClapEditorHost::show()
    {
        if (window == nullptr)
            return false;

        window->setVisible (true);
        return true;
    }

    bool ClapEditorHost::hide()
    {
        if (window == nullptr)
            return false;

        window->setVisible (false);
        return true;
    }
}
