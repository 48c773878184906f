#include "kit/GlyphFallback.h"

#include "kit/CharacterMap.h"
#include "platform/FallbackFace.h"
#include "platform/SharedUntilShutdown.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace olvar
{
    namespace
    {
        // A glyph number of the wrapped typeface: the drawing face's own glyph number in the low
        // bits, the face's slot above them. Slots are never reused, so a glyph number that the
        // renderer keeps in its cache always means the same glyph.
        constexpr int slotShift = 22;
        constexpr int ownGlyphMask = (1 << slotShift) - 1;
        constexpr int primarySlot = 0, embeddedSlot = 1, invisibleSlot = 2, missingSlot = 3, firstSystemSlot = 4, numSlots = 256;

        // What the primary face draws for a character that no face has: its missing-glyph box,
        // asked for by glyph number. One glyph for every such character keeps the face from
        // storing a box per character of a hostile text. The framework's typefaces number glyphs
        // by character where FreeType reads the font (a code point the font lacks names the box),
        // and by the font's own glyph index on Windows, where glyph 0 is the box (GDI's typeface
        // draws nothing for a character the font lacks).
       #if JUCE_WINDOWS
        constexpr int missingGlyph = 0;
       #else
        constexpr int missingGlyph = 0xffff;
       #endif

        constexpr int blockShift = 7;         // character blocks of 128 code points
        constexpr int lookupsPerBlock = 4;    // characters of one block the system is asked about, at most

        /** Characters that take no room and draw nothing where no face has them (Unicode's default
            ignorable code points): variation selectors after emoji, joiners, direction marks. */
        bool isInvisible (juce::juce_wchar c) noexcept
        {
            const auto u = (juce::uint32) c;
            return u == 0xad || u == 0x34f || u == 0x61c || (u >= 0x115f && u <= 0x1160) || (u >= 0x17b4 && u <= 0x17b5)
                || (u >= 0x180b && u <= 0x180f) || (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e)
                || (u >= 0x2060 && u <= 0x206f) || u == 0x3164 || (u >= 0xfe00 && u <= 0xfe0f) || u == 0xfeff
                || u == 0xffa0 || (u >= 0xfff0 && u <= 0xfff8) || (u >= 0x1bca0 && u <= 0x1bca3)
                || (u >= 0x1d173 && u <= 0x1d17a) || (u >= 0xe0000 && u <= 0xe0fff);
        }

        /** How much a face's glyphs are scaled by so that its em is the primary face's em. */
        float emScale (float faceHeightInEm, float primaryHeightInEm) noexcept
        {
            return faceHeightInEm > 0.0f && primaryHeightInEm > 0.0f ? faceHeightInEm / primaryHeightInEm : 1.0f;
        }

        struct EmbeddedFace
        {
            EmbeddedFace()
            {
                const auto bytes = platform::fallbackFontBytes();
                characters = CharacterMap (bytes.data, bytes.size);
                heightInEm = fontHeightInEm (bytes.data, bytes.size);
            }

            juce::Typeface::Ptr typeface = platform::fallbackTypeface();
            CharacterMap characters;
            float heightInEm = 0.0f;
        };

        const EmbeddedFace& embeddedFace()
        {
            return platform::SharedUntilShutdown<EmbeddedFace>::get();
        }

        /** The installed faces found so far, shared by every wrapped typeface in the process, and
            for each character block the faces that draw its characters. */
        class InstalledFaces
        {
        public:
            static InstalledFaces& instance()
            {
                return platform::SharedUntilShutdown<InstalledFaces>::get();
            }

            /** The slot of an installed face that draws c, or -1. Asks the lookup only for a
                character of a block that no face found for the block draws, and only a few times
                per block. */
            int slotFor (juce::juce_wchar c)
            {
                const std::lock_guard<std::mutex> hold (lock);
                auto& block = blocks[(juce::uint32) c >> blockShift];

                for (auto slot : block.slots)
                    if (faces[(size_t) slot].draws (c))
                        return slot;

                if (block.lookups >= lookupsPerBlock || std::find (block.misses.begin(), block.misses.end(), c) != block.misses.end())
                    return -1;

                ++block.lookups;
                const auto found = lookup != nullptr ? lookup (c) : platform::SystemFace();
                const int slot = found.typeface != nullptr && found.draws != nullptr && found.draws (c) ? slotOf (found) : -1;

                if (slot < 0)
                    block.misses.push_back (c);
                else
                    block.slots.push_back (slot);

                return slot;
            }

            /** The face in a slot that slotFor gave out. */
            const platform::SystemFace& face (int slot) const noexcept
            {
                return faces[(size_t) slot];
            }

            ScopedSystemFaceLookup::Lookup exchangeLookup (ScopedSystemFaceLookup::Lookup newLookup)
            {
                const std::lock_guard<std::mutex> hold (lock);
                blocks.clear();
                std::swap (lookup, newLookup);
                return newLookup;
            }

        private:
            struct Block
            {
                std::vector<int> slots;
                std::vector<juce::juce_wchar> misses;
                int lookups = 0;
            };

            std::mutex lock;
            ScopedSystemFaceLookup::Lookup lookup = platform::findSystemFace;
            std::array<platform::SystemFace, numSlots> faces;
            int numFaces = firstSystemSlot;
            std::unordered_map<juce::uint32, Block> blocks;

            // The slot of a found face: the one it already has, else a new one (-1 when all are
            // taken).
            int slotOf (const platform::SystemFace& found)
            {
                for (int slot = firstSystemSlot; slot < numFaces; ++slot)
                    if (faces[(size_t) slot].typeface == found.typeface)
                        return slot;

                if (numFaces == numSlots)
                    return -1;

                faces[(size_t) numFaces] = found;
                return numFaces++;
            }
        };

        /** A typeface that draws every character its primary face has with that face, and every
            other character with the face that the fallback rules pick (see withGlyphFallback). */
        class GlyphFallbackTypeface final : public juce::Typeface
        {
        public:
            GlyphFallbackTypeface (juce::Typeface::Ptr primaryFace, CharacterMap primaryMap, float primaryHeightInEm,
                                   float missingWidthInEm)
                : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
                  primary (std::move (primaryFace)), primaryChars (std::move (primaryMap)),
                  primaryHeight (primaryHeightInEm),
                  missingWidth (primaryHeightInEm > 0.0f ? missingWidthInEm / primaryHeightInEm : 0.0f)
            {
            }

            float getAscent() const override                { return primary->getAscent(); }
            float getDescent() const override               { return primary->getDescent(); }
            float getHeightToPointsFactor() const override  { return primary->getHeightToPointsFactor(); }
            bool isHinted() const override                  { return primary->isHinted(); }

            float getStringWidth (const juce::String& text) override
            {
                float width = 0.0f;

                forEachRun (text, [&] (int slot, const juce::String& run)
                {
                    if (slot == missingSlot)
                        width += missingWidth * (float) run.length();
                    else if (auto* face = typefaceIn (slot))
                        width += face->getStringWidth (run) * scaleOf (slot);
                });

                return width;
            }

            void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
            {
                float x = 0.0f;
                xOffsets.add (0.0f);

                forEachRun (text, [&] (int slot, const juce::String& run)
                {
                    auto* face = typefaceIn (slot);

                    if (face == nullptr || slot == missingSlot)
                    {
                        const auto advance = slot == missingSlot ? missingWidth : 0.0f;

                        for (int i = 0; i < run.length(); ++i)
                        {
                            glyphs.add ((slot << slotShift) | missingGlyph);
                            x += advance;
                            xOffsets.add (x);
                        }

                        return;
                    }

                    juce::Array<int> runGlyphs;
                    juce::Array<float> runOffsets;
                    face->getGlyphPositions (run, runGlyphs, runOffsets);
                    const auto scale = scaleOf (slot);

                    for (int i = 0; i < runGlyphs.size(); ++i)
                    {
                        glyphs.add ((runGlyphs[i] & ownGlyphMask) | (slot << slotShift));
                        xOffsets.add (x + runOffsets[i + 1] * scale);
                    }

                    x += runOffsets.getLast() * scale;
                });
            }

            bool getOutlineForGlyph (int glyph, juce::Path& path) override
            {
                const int slot = glyph >> slotShift;
                auto* face = typefaceIn (slot);

                if (face == nullptr || ! face->getOutlineForGlyph (glyph & ownGlyphMask, path))
                    return false;

                if (const auto scale = scaleOf (slot); scale != 1.0f)
                    path.applyTransform (juce::AffineTransform::scale (scale));

                return true;
            }

            juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
            {
                const int slot = glyph >> slotShift;
                auto* face = typefaceIn (slot);

                if (face == nullptr)
                    return nullptr;

                const auto scale = scaleOf (slot);
                return face->getEdgeTableForGlyph (glyph & ownGlyphMask, juce::AffineTransform::scale (scale).followedBy (transform),
                                                   fontHeight * scale);
            }

        private:
            juce::Typeface::Ptr primary;
            CharacterMap primaryChars;
            float primaryHeight;
            float missingWidth;   // the missing-glyph box's advance, in font heights

            // The face that draws c.
            int slotFor (juce::juce_wchar c) const
            {
                if (primaryChars.contains (c) || c < 0x20)
                    return primarySlot;

                const auto& embedded = embeddedFace();

                if (embedded.typeface != nullptr && embedded.characters.contains (c))
                    return embeddedSlot;

                if (isInvisible (c))
                    return invisibleSlot;

                const int slot = InstalledFaces::instance().slotFor (c);
                return slot >= 0 ? slot : missingSlot;
            }

            // The typeface of a slot; null for the invisible characters.
            juce::Typeface* typefaceIn (int slot) const
            {
                if (slot == primarySlot || slot == missingSlot)
                    return primary.get();

                if (slot == embeddedSlot)  return embeddedFace().typeface.get();
                if (slot == invisibleSlot) return nullptr;

                return InstalledFaces::instance().face (slot).typeface.get();
            }

            float scaleOf (int slot) const
            {
                if (slot == primarySlot || slot == invisibleSlot || slot == missingSlot)
                    return 1.0f;

                if (slot == embeddedSlot)
                    return emScale (embeddedFace().heightInEm, primaryHeight);

                return emScale (InstalledFaces::instance().face (slot).heightInEm, primaryHeight);
            }

            // Splits text into runs of characters drawn by the same face.
            template <typename Visit>
            void forEachRun (const juce::String& text, Visit&& visit) const
            {
                auto p = text.getCharPointer();
                int slot = p.isEmpty() ? -1 : slotFor (*p);

                while (! p.isEmpty())
                {
                    const auto start = p;
                    int next = -1;

                    do
                    {
                        ++p;
                        next = p.isEmpty() ? -1 : slotFor (*p);
                    }
                    while (next == slot);

                    visit (slot, juce::String (start, p));

                    slot = next;
                }
            }
        };
    }

    juce::Typeface::Ptr withGlyphFallback (juce::Typeface::Ptr primary, const void* fontData, size_t fontDataSize)
    {
        if (primary == nullptr || primary == embeddedFace().typeface)
            return primary;

        CharacterMap characters (fontData, fontDataSize);

        if (characters.isEmpty())
            return primary;

        return new GlyphFallbackTypeface (primary, std::move (characters), fontHeightInEm (fontData, fontDataSize),
                                          missingGlyphWidthInEm (fontData, fontDataSize));
    }

    ScopedSystemFaceLookup::ScopedSystemFaceLookup (Lookup lookup)
        : previous (InstalledFaces::instance().exchangeLookup (std::move (lookup)))
    {
    }

    ScopedSystemFaceLookup::~ScopedSystemFaceLookup()
    {
        InstalledFaces::instance().exchangeLookup (std::move (previous));
    }
}
