#pragma once

#include "platform/SystemFaces.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace olvar
{
    /** Wraps a typeface made from the TrueType bytes fontData so that each character it has no
        glyph for is drawn by another face instead of its missing-glyph box: by the embedded
        fallback face (platform::fallbackTypeface) when that has it, else by an installed face that
        the system's font lookup finds (platform::findSystemFace), its glyphs scaled to the same em.
        Invisible characters (variation selectors, joiners, direction marks) that no face has take
        no room; any other character that no face has draws as the box.

        The system's lookup is asked at most a few times per block of 128 code points in the whole
        process, and its answers are kept, so painting text asks it nothing new. Text is set run by
        run, each run in its face, left to right (no shaping). Returns primary unchanged when the
        bytes carry no readable character map. Any thread, as the framework's typefaces. */
    juce::Typeface::Ptr withGlyphFallback (juce::Typeface::Ptr primary, const void* fontData, size_t fontDataSize);

    /** Puts lookup in place of the system's font lookup while it lives, and forgets the answers
        kept from the one before (tests: a machine without installed fonts, counting lookups). */
    class ScopedSystemFaceLookup
    {
    public:
        using Lookup = std::function<platform::SystemFace (juce::juce_wchar)>;

        explicit ScopedSystemFaceLookup (Lookup lookup);
        ~ScopedSystemFaceLookup();

    private:
        Lookup previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedSystemFaceLookup)
    };
}
