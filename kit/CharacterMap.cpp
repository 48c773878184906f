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

            bool has (size_t offset, size_t count) const noexcept { return bytes != nullptr && offset <= length && count <= length - offset; }
            juce::uint32 u16 (size_t offset) const noexcept { return has (offset, 2) ? (juce::uint32) ((bytes[offset] << 8) | bytes[offset + 1]) : 0u; }
            juce::uint32 u32 (size_t offset) const noexcept { return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0u; }
            int s16 (size_t offset) const noexcept { return (int) (juce::int16) (juce::uint16) u16 (offset); }

            /** The offset of a table by its tag, or 0. */
            size_t table (juce::uint32 tag) const noexcept
            {
                for (juce::uint32 i = 0; i < u16 (4); ++i)
                    if (u32 (12 + 16 * (size_t) i) == tag)
                        return u32 (12 + 16 * (size_t) i + 8);

                return 0;
            }
        };
    }

    CharacterMap::CharacterMap (const void* fontData, size_t fontDataSize)
    {
        read (static_cast<const juce::uint8*> (fontData), fontData != nullptr ? fontDataSize : 0);
    }

    bool CharacterMap::contains (juce::juce_wchar c) const noexcept
    {
        const auto code = static_cast<juce::uint32> (c);
        auto it = std::upper_bound (ranges.begin(), ranges.end(), code,
                                    [] (juce::uint32 v, const Range& r) { return v < r.first; });
        return it != ranges.begin() && code <= std::prev (it)->last;
    }

    void CharacterMap::add (juce::uint32 first, juce::uint32 last)
    {
        if (! ranges.empty() && ranges.back().last + 1 >= first && ranges.back().first <= first)
            ranges.back().last = std::max (ranges.back().last, last);
        else
            ranges.push_back ({ first, last });
    }

    void CharacterMap::read (const juce::uint8* data, size_t length)
    {
        const FontBytes f { data, length };
        const auto cmap = f.table (0x636d6170); // 'cmap'

        if (cmap == 0 || ! f.has (cmap, 4))
            return;

        // Prefer the full-repertoire subtable (format 12) over the BMP one (format 4).
        size_t best = 0;
        juce::uint32 bestFormat = 0;

        for (juce::uint32 i = 0; i < f.u16 (cmap + 2); ++i)
        {
            const auto record = cmap + 4 + 8 * (size_t) i;
            const auto platform = f.u16 (record), encoding = f.u16 (record + 2);
            const auto offset = cmap + f.u32 (record + 4);
            const auto format = f.u16 (offset);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));

            if (unicode && (format == 12 || (format == 4 && bestFormat != 12)) && f.has (offset, 8))
            {
                best = offset;
                bestFormat = format;
            }
        }

        if (bestFormat == 12)
        {
            const auto groups = f.u32 (best + 12);

            for (juce::uint32 i = 0; i < groups && f.has (best + 16 + 12 * (size_t) i, 12); ++i)
            {
                const auto g = best + 16 + 12 * (size_t) i;
                const auto first = f.u32 (g), last = f.u32 (g + 4);

                if (first <= last && last <= 0x10ffff && (f.u32 (g + 8) != 0 || first != last))
                    add (f.u32 (g + 8) == 0 ? first + 1 : first, last); // glyph 0 is the missing-glyph box
            }
        }
        else if (bestFormat == 4)
        {
            const auto segments = f.u16 (best + 6) / 2;
            const auto ends = best + 14, starts = ends + 2 * (size_t) segments + 2;
            const auto deltas = starts + 2 * (size_t) segments, rangeOffsets = deltas + 2 * (size_t) segments;

            for (juce::uint32 s = 0; s < segments; ++s)
            {
                const auto first = f.u16 (starts + 2 * s), last = f.u16 (ends + 2 * s);
                const auto delta = f.u16 (deltas + 2 * s);
                const auto rangeOffsetAt = rangeOffsets + 2 * (size_t) s;
                const auto rangeOffset = f.u16 (rangeOffsetAt);

                for (auto c = first; c <= last && c != 0xffff; ++c)
                {
                    auto glyph = rangeOffset == 0 ? (c + delta) & 0xffff
                                                  : f.u16 (rangeOffsetAt + rangeOffset + 2 * (size_t) (c - first));

                    if (rangeOffset != 0 && glyph != 0)
                        glyph = (glyph + delta) & 0xffff;

                    if (glyph != 0)
                        add (c, c);
                }
            }
        }

        std::sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b) { return a.first < b.first; });
        auto merged = std::move (ranges);
        ranges.clear();

        for (auto& r : merged)
            add (r.first, r.last);
    }

    float fontHeightInEm (const void* fontData, size_t fontDataSize)
    {
        const FontBytes f { static_cast<const juce::uint8*> (fontData), fontData != nullptr ? fontDataSize : 0 };
        const auto head = f.table (0x68656164), hhea = f.table (0x68686561); // 'head', 'hhea'
        const auto unitsPerEm = head != 0 ? f.u16 (head + 18) : 0u;

        if (hhea == 0 || unitsPerEm == 0)
            return 0.0f;

        const auto height = f.s16 (hhea + 4) - f.s16 (hhea + 6);
        return height > 0 ? (float) height / (float) unitsPerEm : 0.0f;
    }
}
