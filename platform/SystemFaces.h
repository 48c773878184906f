#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace olvar::platform
{
    /** An installed typeface that the system's font lookup found for a character. */
    struct SystemFace
    {
        juce::Typeface::Ptr typeface;                  ///< null when nothing was found
        std::function<bool (juce::juce_wchar)> draws;  ///< whether the face has a glyph for a character (cheap)
        float heightInEm = 0.0f;                       ///< its ascent plus descent in ems (the framework's font height); 0 unknown
    };

    /** An installed face that draws c as an outline, for the characters that neither the
        interface's typefaces nor the embedded fallback face have (other scripts, symbols, emoji).
        Colour faces (emoji) are passed over for monochrome ones: the framework draws outlines only.
        Asking for the same face again gives the same typeface object. An empty record when no
        installed face draws c.

        A system query (on Linux the first call asks fontconfig for the installed faces, each later
        one searches that list; on Windows GDI lists the installed families, the ones Windows links
        to "Segoe UI" first, and each family's character map is read once, when a search first
        reaches it): callers ask once per character block and keep the answer. Any thread; calls
        are taken one at a time. */
    SystemFace findSystemFace (juce::juce_wchar c);
}
