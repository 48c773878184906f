/*
 * Parses a font's Unicode cmap subtable into two sorted vectors. glyphRuns maps runs of
 * consecutive characters to consecutive glyphs, and ranges holds the merged spans of characters
 * that have any glyph. read() picks the subtable and feeds every mapping through add(), which
 * extends the last run when the next mapping continues it. It then sorts the runs and derives the
 * ranges, which contains() and glyphFor() binary-search. Byte access goes through FontBytes, so
 * truncated data yields fewer entries instead of reads past the end; the two free functions use it
 * for em-relative metrics too.
 */
#include "kit/CharacterMap.h"

#include <algorithm>

namespace olvar
{
    namespace
    {
        /** Big-endian reads from a font file that never pass its end (out of range reads give 0). */
        struct FontBytes
        {
            const juce::uint8* bytes;
            size_t length;

            // Written as count <= length - offset so offset + count cannot overflow; a null buffer
            // reports nothing available.
            bool has (size_t offset, size_t count) const noexcept { return bytes != nullptr && offset <= length && count <= length - offset; }
            juce::uint32 u16 (size_t offset) const noexcept { return has (offset, 2) ? (juce::uint32) ((bytes[offset] << 8) | bytes[offset + 1]) : 0u; }
            juce::uint32 u32 (size_t offset) const noexcept { return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0u; }
            // Reinterprets the 16 bits as signed, for metrics such as a negative descender.
            int s16 (size_t offset) const noexcept { return (int) (juce::int16) (juce::uint16) u16 (offset); }

            /** The offset of a table by its tag, or 0. */
            size_t table (juce::uint32 tag) const noexcept
            {
                // Walks the table directory: the table count sits at byte 4, then 16-byte records
                // from byte 12 hold the tag first and the table's offset at byte 8. A result of 0
                // means not found.
                for (juce::uint32 i = 0; i < u16 (4); ++i)
                    if (u32 (12 + 16 * (size_t) i) == tag)
                        return u32 (12 + 16 * (size_t) i + 8);

                return 0;
            }
        };
    }

    CharacterMap::CharacterMap (const void* fontData, size_t fontDataSize)
    {
        // A null pointer counts as zero bytes, giving an empty map.
        read (static_cast<const juce::uint8*> (fontData), fontData != nullptr ? fontDataSize : 0, true);
    }

    CharacterMap CharacterMap::fromCmapTable (const void* tableData, size_t tableSize)
    {
        CharacterMap map;
        map.read (static_cast<const juce::uint8*> (tableData), tableData != nullptr ? tableSize : 0, false);
        return map;
    }

    bool CharacterMap::contains (juce::juce_wchar c) const noexcept
    {
        const auto code = static_cast<juce::uint32> (c);
        // Finds the first range starting after code and steps back one, since only that range can
        // hold code. Example: with ranges 32-126 and 160-255, code 200 lands in 160-255, while 150
        // falls in the gap after 126 and is absent.
        auto it = std::upper_bound (ranges.begin(), ranges.end(), code,
                                    [] (juce::uint32 v, const Range& r) { return v < r.first; });
        return it != ranges.begin() && code <= std::prev (it)->last;
    }

    juce::uint32 CharacterMap::glyphFor (juce::juce_wchar c) const noexcept
    {
        const auto code = static_cast<juce::uint32> (c);
        auto it = std::upper_bound (glyphRuns.begin(), glyphRuns.end(), code,
                                    [] (juce::uint32 v, const GlyphRun& r) { return v < r.first; });

        // No run starts at or below code, or code lies past the end of the nearest run.
        if (it == glyphRuns.begin() || code > std::prev (it)->last)
            return 0;

        // Adds the offset into the run to its first glyph. Example: a run 65-90 starting at glyph
        // 36 gives code 67 glyph 38.
        return std::prev (it)->glyph + (code - std::prev (it)->first);
    }

    void CharacterMap::add (juce::uint32 first, juce::uint32 last, juce::uint32 glyph)
    {
        // Merges only when the new mapping starts right after the last run and continues its glyph
        // sequence. Example: 65 to glyph 36 then 66 to glyph 37 become one run; 66 to glyph 40
        // starts a new one.
        if (! glyphRuns.empty() && glyphRuns.back().last + 1 == first
            && glyphRuns.back().glyph + (first - glyphRuns.back().first) == glyph)
            glyphRuns.back().last = last;
        else
            glyphRuns.push_back ({ first, last, glyph });
    }

    void CharacterMap::read (const juce::uint8* data, size_t length, bool wholeFile)
    {
        const FontBytes f { data, length };
        // A bare table is read from offset 0, while a whole file finds cmap through the directory.
        const auto cmap = wholeFile ? f.table (0x636d6170) : 0; // 'cmap'

        if ((wholeFile && cmap == 0) || ! f.has (cmap, 4))
            return;

        // Prefer the full-repertoire subtable (format 12) over the BMP one (format 4).
        size_t best = 0;
        juce::uint32 bestFormat = 0;

        // Encoding records are 8 bytes from cmap + 4: platform, encoding, and a 32-bit offset from
        // the start of cmap.
        for (juce::uint32 i = 0; i < f.u16 (cmap + 2); ++i)
        {
            const auto record = cmap + 4 + 8 * (size_t) i;
            const auto platform = f.u16 (record), encoding = f.u16 (record + 2);
            const auto offset = cmap + f.u32 (record + 4);
            const auto format = f.u16 (offset);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));

            // Format 12 always replaces the choice, so the last Unicode format 12 record wins.
            // Format 4 counts only while no format 12 has been seen. The subtable needs 8 readable
            // bytes.
            if (unicode && (format == 12 || (format == 4 && bestFormat != 12)) && f.has (offset, 8))
            {
                best = offset;
                bestFormat = format;
            }
        }

        if (bestFormat == 12)
        {
            // The group count is at byte 12, then come 12-byte groups of first code, last code and
            // starting glyph. The loop stops at the count or at the first group past the data.
            const auto groups = f.u32 (best + 12);

            for (juce::uint32 i = 0; i < groups && f.has (best + 16 + 12 * (size_t) i, 12); ++i)
            {
                const auto g = best + 16 + 12 * (size_t) i;
                const auto first = f.u32 (g), last = f.u32 (g + 4), glyph = f.u32 (g + 8);

                // Drops reversed groups and those beyond the Unicode range. A group starting at
                // glyph 0 loses its first character and begins at glyph 1; a one-character group
                // to glyph 0 is skipped.
                if (first <= last && last <= 0x10ffff && (glyph != 0 || first != last))
                    add (glyph == 0 ? first + 1 : first, last, glyph == 0 ? 1 : glyph); // glyph 0 is the missing-glyph box
            }
        }
        else if (bestFormat == 4)
        {
            // The header stores twice the segment count. From byte 14 come the end codes, a 2-byte
            // pad, then the start codes, deltas and range offsets.
            const auto segments = f.u16 (best + 6) / 2;
            const auto ends = best + 14, starts = ends + 2 * (size_t) segments + 2;
            const auto deltas = starts + 2 * (size_t) segments, rangeOffsets = deltas + 2 * (size_t) segments;

            for (juce::uint32 s = 0; s < segments; ++s)
            {
                const auto first = f.u16 (starts + 2 * s), last = f.u16 (ends + 2 * s);
                const auto delta = f.u16 (deltas + 2 * s);
                const auto rangeOffsetAt = rangeOffsets + 2 * (size_t) s;
                const auto rangeOffset = f.u16 (rangeOffsetAt);

                // Code 0xffff is never mapped; a segment ending there stops before it.
                for (auto c = first; c <= last && c != 0xffff; ++c)
                {
                    // With range offset 0, the glyph is code plus delta modulo 65536. Otherwise
                    // the offset is counted in bytes from this segment's own range-offset entry to
                    // a glyph array, whose nonzero entries still get the delta.
                    auto glyph = rangeOffset == 0 ? (c + delta) & 0xffff
                                                  : f.u16 (rangeOffsetAt + rangeOffset + 2 * (size_t) (c - first));

                    if (rangeOffset != 0 && glyph != 0)
                        glyph = (glyph + delta) & 0xffff;

                    // Glyph 0 means no glyph, so such characters are left out.
                    if (glyph != 0)
                        add (c, c, glyph);
                }
            }
        }

        // Sorted by first code so the binary searches work, whatever order the subtable listed
        // them in.
        std::sort (glyphRuns.begin(), glyphRuns.end(), [] (const GlyphRun& a, const GlyphRun& b) { return a.first < b.first; });

        for (const auto& run : glyphRuns)
        {
            // Runs that touch or overlap join one range. Example: runs 65-90 and 91-91 make the
            // range 65-91.
            if (! ranges.empty() && ranges.back().last + 1 >= run.first)
                ranges.back().last = std::max (ranges.back().last, run.last);
            else
                ranges.push_back ({ run.first, run.last });
        }
    }

    float fontHeightInEm (const void* fontData, size_t fontDataSize)
    {
        const FontBytes f { static_cast<const juce::uint8*> (fontData), fontData != nullptr ? fontDataSize : 0 };
        const auto head = f.table (0x68656164), hhea = f.table (0x68686561); // 'head', 'hhea'
        // Units per em is at byte 18 of head; without head, or with 0 there, the result is 0.
        const auto unitsPerEm = head != 0 ? f.u16 (head + 18) : 0u;

        if (unitsPerEm == 0)
            return 0.0f;

        // Ascender at hhea byte 4 minus descender at byte 6. The descender is normally negative,
        // so 800 and -200 give 1000, which is 1.0 em at 1000 units.
        auto height = hhea != 0 ? f.s16 (hhea + 4) - f.s16 (hhea + 6) : 0;

       #if JUCE_WINDOWS
        // GDI's text metrics: the Windows ascent and descent, where the font gives them.
        if (const auto os2 = f.table (0x4f532f32); os2 != 0 && f.has (os2, 78)) // 'OS/2'
            if (const auto windows = (int) (f.u16 (os2 + 74) + f.u16 (os2 + 76)); windows > 0)
                height = windows;
       #endif

        // A height of zero or less, from missing or odd tables, gives 0.
        return height > 0 ? (float) height / (float) unitsPerEm : 0.0f;
    }

    float missingGlyphWidthInEm (const void* fontData, size_t fontDataSize)
    {
        const FontBytes f { static_cast<const juce::uint8*> (fontData), fontData != nullptr ? fontDataSize : 0 };
        const auto head = f.table (0x68656164), hmtx = f.table (0x686d7478); // 'head', 'hmtx'
        const auto unitsPerEm = head != 0 ? f.u16 (head + 18) : 0u;

        if (hmtx == 0 || unitsPerEm == 0 || ! f.has (hmtx, 2))
            return 0.0f;

        // The first hmtx entry is glyph 0's advance; 500 units at 1000 per em give 0.5.
        return (float) f.u16 (hmtx) / (float) unitsPerEm;
    }
}
