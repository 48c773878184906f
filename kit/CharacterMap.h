#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar
{
    /** The code points a TrueType or OpenType font maps to a glyph, read from the font file's
        'cmap' table (its Unicode subtable of format 12, else of format 4). Held as sorted, disjoint
        ranges; glyph 0, the missing-glyph box, counts as no glyph. Any thread once made. */
    class CharacterMap
    {
    public:
        CharacterMap() = default;

        /** Reads the font file's bytes (not kept); unreadable bytes give an empty map. */
        CharacterMap (const void* fontData, size_t fontDataSize);

        bool isEmpty() const noexcept { return ranges.empty(); }
        bool contains (juce::juce_wchar c) const noexcept;

    private:
        struct Range { juce::uint32 first, last; };
        std::vector<Range> ranges;

        void add (juce::uint32 first, juce::uint32 last);
        void read (const juce::uint8* bytes, size_t length);
    };

    /** A font file's ascent plus descent (its 'hhea' table) in ems: the font height the framework
        lays text out with, per unit of em; 0 when the bytes do not tell. */
    float fontHeightInEm (const void* fontData, size_t fontDataSize);
}
