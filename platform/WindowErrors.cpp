// The framework's X11 declarations (its window system and its display connection) are only
// visible with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xproto.h>
 #include <dlfcn.h>
#endif

namespace olvar::platform
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // Xlib converts each error that arrives on a connection with that connection's converter
        // for its code before it calls the process's error handler, and calls no handler when
        // the converter says no (XESetWireToError, of Xlib's extension interface).
        using ErrorConverter = Bool (*) (Display*, XErrorEvent*, xError*);
        using SetErrorConverter = ErrorConverter (*) (Display*, int, ErrorConverter);

        Bool dropError (Display*, XErrorEvent*, xError*)
        {
            return False;
        }

        SetErrorConverter findSetErrorConverter()
        {
            // The framework loads Xlib itself at run time; use the very library it loaded.
            auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

            if (xlib == nullptr)
                return nullptr;

            auto* function = reinterpret_cast<SetErrorConverter> (dlsym (xlib, "XESetWireToError"));
            dlclose (xlib);   // the framework keeps it loaded
            return function;
        }
    }

    void dropOwnWindowErrors()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return;

        if (auto setConverter = findSetErrorConverter())
            for (int code : { BadWindow, BadDrawable, BadMatch, BadGC, BadPixmap, BadAtom })
                setConverter (display, code, dropError);
    }
   #else
    void dropOwnWindowErrors() {}
   #endif
}
