#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar
{
    /** The code points a TrueType or OpenType font maps to a glyph, and the glyph of each, read
        from the font file's 'cmap' table (its Unicode subtable of format 12, else of format 4).
        Held as sorted, disjoint ranges; glyph 0, the missing-glyph box, counts as no glyph. Any
        thread once made. */
    class CharacterMap
    {
    public:
        CharacterMap() = default;

        /** Reads the font file's bytes (not kept); unreadable bytes give an empty map. */
        CharacterMap (const void* fontData, size_t fontDataSize);

        /** Reads a font's 'cmap' table alone (as the system hands out an installed font's tables). */
        static CharacterMap fromCmapTable (const void* tableData, size_t tableSize);

        bool isEmpty() const noexcept { return ranges.empty(); }
        bool contains (juce::juce_wchar c) const noexcept;

        /** The font's glyph number for c; 0 (the missing-glyph box) when it has none. */
        juce::uint32 glyphFor (juce::juce_wchar c) const noexcept;

    private:
        struct Range { juce::uint32 first, last; };
        struct GlyphRun { juce::uint32 first, last, glyph; };   // characters first to last: glyph, glyph + 1, ...
        std::vector<Range> ranges;
        std::vector<GlyphRun> glyphRuns;

        void add (juce::uint32 first, juce::uint32 last, juce::uint32 glyph);
        void read (const juce::uint8* bytes, size_t length, bool wholeFile);
    };

    /** A font file's ascent plus descent in ems: the font height the framework lays text out with,
        per unit of em; 0 when the bytes do not tell. The framework's typeface reads it where the
        platform's font engine does: FreeType from the 'hhea' table, Windows' GDI from the 'OS/2'
        table's Windows ascent and descent (for Barlow 1.2 and 1.361 ems). */
    float fontHeightInEm (const void* fontData, size_t fontDataSize);

    /** The advance of a font file's glyph 0, the missing-glyph box, in ems ('hmtx'); 0 when the
        bytes do not tell. */
    float missingGlyphWidthInEm (const void* fontData, size_t fontDataSize);
}
