#include "platform/FallbackFace.h"

#if ! JUCE_WINDOWS
 #include <FallbackFontData.h>
#endif

#include <algorithm>
#include <vector>

namespace olvar::platform
{
   #if ! JUCE_WINDOWS
    namespace
    {
        /** The code points a TrueType or OpenType font maps to a glyph, read from its 'cmap' table
            (the Unicode subtables of format 4 and 12). Held as sorted, disjoint ranges. */
        class CharacterMap
        {
        public:
            CharacterMap (const void* data, size_t size)
                : bytes (static_cast<const juce::uint8*> (data)), length (size)
            {
                if (bytes != nullptr)
                    read();
            }

            bool isEmpty() const noexcept { return ranges.empty(); }

            bool contains (juce::juce_wchar c) const noexcept
            {
                const auto code = static_cast<juce::uint32> (c);
                auto it = std::upper_bound (ranges.begin(), ranges.end(), code,
                                            [] (juce::uint32 v, const Range& r) { return v < r.first; });
                return it != ranges.begin() && code <= std::prev (it)->last;
            }

        private:
            struct Range { juce::uint32 first, last; };

            const juce::uint8* bytes;
            size_t length;
            std::vector<Range> ranges;

            bool has (size_t offset, size_t count) const noexcept { return offset <= length && count <= length - offset; }
            juce::uint32 u16 (size_t offset) const noexcept { return has (offset, 2) ? (juce::uint32) ((bytes[offset] << 8) | bytes[offset + 1]) : 0u; }
            juce::uint32 u32 (size_t offset) const noexcept { return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0u; }

            void add (juce::uint32 first, juce::uint32 last)
            {
                if (! ranges.empty() && ranges.back().last + 1 >= first && ranges.back().first <= first)
                    ranges.back().last = std::max (ranges.back().last, last);
                else
                    ranges.push_back ({ first, last });
            }

            void read()
            {
                const auto numTables = u16 (4);
                size_t cmap = 0;

                for (juce::uint32 i = 0; i < numTables; ++i)
                    if (u32 (12 + 16 * i) == 0x636d6170) // 'cmap'
                        cmap = u32 (12 + 16 * i + 8);

                if (cmap == 0 || ! has (cmap, 4))
                    return;

                // Prefer the full-repertoire subtable (format 12) over the BMP one (format 4).
                size_t best = 0;
                juce::uint32 bestFormat = 0;

                for (juce::uint32 i = 0; i < u16 (cmap + 2); ++i)
                {
                    const auto record = cmap + 4 + 8 * i;
                    const auto platform = u16 (record), encoding = u16 (record + 2);
                    const auto offset = cmap + u32 (record + 4);
                    const auto format = u16 (offset);
                    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));

                    if (unicode && (format == 12 || (format == 4 && bestFormat != 12)) && has (offset, 8))
                    {
                        best = offset;
                        bestFormat = format;
                    }
                }

                if (bestFormat == 12)
                    readFormat12 (best);
                else if (bestFormat == 4)
                    readFormat4 (best);

                std::sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b) { return a.first < b.first; });
                auto merged = std::move (ranges);
                ranges.clear();

                for (auto& r : merged)
                    add (r.first, r.last);
            }

            void readFormat12 (size_t table)
            {
                const auto groups = u32 (table + 12);

                for (juce::uint32 i = 0; i < groups && has (table + 16 + 12 * (size_t) i, 12); ++i)
                {
                    const auto g = table + 16 + 12 * (size_t) i;
                    const auto first = u32 (g), last = u32 (g + 4);

                    if (first <= last && last <= 0x10ffff && (u32 (g + 8) != 0 || first != last))
                        add (u32 (g + 8) == 0 ? first + 1 : first, last); // glyph 0 is the missing-glyph box
                }
            }

            void readFormat4 (size_t table)
            {
                const auto segments = u16 (table + 6) / 2;
                const auto ends = table + 14, starts = ends + 2 * (size_t) segments + 2;
                const auto deltas = starts + 2 * (size_t) segments, rangeOffsets = deltas + 2 * (size_t) segments;

                for (juce::uint32 s = 0; s < segments; ++s)
                {
                    const auto first = u16 (starts + 2 * s), last = u16 (ends + 2 * s);
                    const auto delta = u16 (deltas + 2 * s);
                    const auto rangeOffsetAt = rangeOffsets + 2 * (size_t) s;
                    const auto rangeOffset = u16 (rangeOffsetAt);

                    for (auto c = first; c <= last && c != 0xffff; ++c)
                    {
                        auto glyph = rangeOffset == 0 ? (c + delta) & 0xffff
                                                      : u16 (rangeOffsetAt + rangeOffset + 2 * (size_t) (c - first));

                        if (rangeOffset != 0 && glyph != 0)
                            glyph = (glyph + delta) & 0xffff;

                        if (glyph != 0)
                            add (c, c);
                    }
                }
            }
        };

        /** A typeface that forwards every character its primary face maps to that face, and every other
            character to the fallback face. Glyph numbers of the fallback face carry a marker bit. */
        class GlyphFallbackTypeface final : public juce::Typeface
        {
        public:
            GlyphFallbackTypeface (juce::Typeface::Ptr primaryFace, CharacterMap primaryMap,
                                   juce::Typeface::Ptr fallbackFace, CharacterMap fallbackMap)
                : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
                  primary (std::move (primaryFace)), fallback (std::move (fallbackFace)),
                  primaryChars (std::move (primaryMap)), fallbackChars (std::move (fallbackMap))
            {
            }

            float getAscent() const override                { return primary->getAscent(); }
            float getDescent() const override               { return primary->getDescent(); }
            float getHeightToPointsFactor() const override  { return primary->getHeightToPointsFactor(); }
            bool isHinted() const override                  { return primary->isHinted(); }

            float getStringWidth (const juce::String& text) override
            {
                float width = 0.0f;
                forEachRun (text, [&] (juce::Typeface& face, const juce::String& run, bool)
                {
                    width += face.getStringWidth (run);
                });
                return width;
            }

            void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
            {
                float x = 0.0f;
                xOffsets.add (0.0f);

                forEachRun (text, [&] (juce::Typeface& face, const juce::String& run, bool isFallback)
                {
                    juce::Array<int> runGlyphs;
                    juce::Array<float> runOffsets;
                    face.getGlyphPositions (run, runGlyphs, runOffsets);

                    for (int i = 0; i < runGlyphs.size(); ++i)
                    {
                        glyphs.add (isFallback ? (runGlyphs[i] | fallbackGlyphBit) : runGlyphs[i]);
                        xOffsets.add (x + runOffsets[i + 1]);
                    }

                    x += runOffsets.getLast();
                });
            }

            bool getOutlineForGlyph (int glyph, juce::Path& path) override
            {
                return faceFor (glyph).getOutlineForGlyph (glyph & ~fallbackGlyphBit, path);
            }

            juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
            {
                return faceFor (glyph).getEdgeTableForGlyph (glyph & ~fallbackGlyphBit, transform, fontHeight);
            }

        private:
            static constexpr int fallbackGlyphBit = 0x40000000;

            juce::Typeface::Ptr primary, fallback;
            CharacterMap primaryChars, fallbackChars;

            juce::Typeface& faceFor (int glyph) { return (glyph & fallbackGlyphBit) != 0 ? *fallback : *primary; }

            bool usesFallback (juce::juce_wchar c) const
            {
                return ! primaryChars.contains (c) && c >= 0x20 && fallbackChars.contains (c);
            }

            // Splits text into runs of characters drawn by the same face.
            template <typename Visit>
            void forEachRun (const juce::String& text, Visit&& visit)
            {
                auto p = text.getCharPointer();

                while (! p.isEmpty())
                {
                    const auto start = p;
                    const bool isFallback = usesFallback (*p);

                    do { ++p; } while (! p.isEmpty() && usesFallback (*p) == isFallback);

                    visit (isFallback ? *fallback : *primary, juce::String (start, p), isFallback);
                }
            }
        };

        /** The fallback face, made on first use and freed with the framework's other shared objects
            when it shuts down (so that it does not outlive the framework's own statics); made again
            when asked for after that. */
        struct FallbackFace : private juce::DeletedAtShutdown
        {
            ~FallbackFace() override
            {
                clearSingletonInstance();
            }

            JUCE_DECLARE_SINGLETON (FallbackFace, false)

            juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (FallbackFontData::DejaVuSans_ttf,
                                                                                   (size_t) FallbackFontData::DejaVuSans_ttfSize);
            CharacterMap characters { FallbackFontData::DejaVuSans_ttf, (size_t) FallbackFontData::DejaVuSans_ttfSize };
        };

        JUCE_IMPLEMENT_SINGLETON (FallbackFace)

        const FallbackFace& fallbackFace()
        {
            return *FallbackFace::getInstance();
        }
    }

    juce::Typeface::Ptr fallbackTypeface()
    {
        return fallbackFace().typeface;
    }

    juce::Font symbolFont (float height)
    {
        if (auto face = fallbackTypeface())
            return juce::Font (face).withHeight (height);

        return juce::Font (height);
    }

    juce::Typeface::Ptr withGlyphFallback (juce::Typeface::Ptr primary, const void* fontData, size_t fontDataSize)
    {
        const auto& face = fallbackFace();

        if (primary == nullptr || face.typeface == nullptr || face.typeface == primary)
            return primary;

        CharacterMap characters (fontData, fontDataSize);

        if (characters.isEmpty())
            return primary;

        return new GlyphFallbackTypeface (primary, std::move (characters), face.typeface, face.characters);
    }

   #else
    juce::Typeface::Ptr fallbackTypeface()
    {
        return juce::Font ("Segoe UI Symbol", 10.0f, juce::Font::plain).getTypefacePtr();
    }

    juce::Font symbolFont (float height)
    {
        return juce::Font ("Segoe UI Symbol", height, juce::Font::plain);
    }

    juce::Typeface::Ptr withGlyphFallback (juce::Typeface::Ptr primary, const void*, size_t)
    {
        return primary; // DirectWrite falls back glyph by glyph by itself
    }
   #endif
}
