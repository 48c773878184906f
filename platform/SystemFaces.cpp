#include "platform/SystemFaces.h"
#include "platform/SharedUntilShutdown.h"

#if JUCE_WINDOWS
 #include "kit/CharacterMap.h"

 #include <windows.h>

 #include <cstring>
 #include <cwchar>
 #include <memory>
 #include <mutex>
 #include <vector>
#elif JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>
 #include <ft2build.h>
 #include FT_FREETYPE_H
 #include FT_OUTLINE_H

 #include <memory>
 #include <mutex>
 #include <string>
 #include <type_traits>
 #include <vector>
#endif

namespace olvar::platform
{
    namespace
    {
        /** The face of the first of a platform's face list entries that has an outline for c, or
            null. An entry tells whether its font maps c (has) and opens its face (open), once. */
        template <typename Entries>
        auto firstFaceDrawing (Entries& entries, juce::juce_wchar c) -> decltype (entries.front().face)
        {
            for (auto& f : entries)
            {
                if (! f.has (c))
                    continue;

                if (! f.opened)
                {
                    f.face = f.open();
                    f.opened = true;
                }

                if (f.face != nullptr && f.face->drawsOutline (c))
                    return f.face;
            }

            return nullptr;
        }
    }

   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        /** One FreeType library for the installed faces. Each face holds it, so it goes last. */
        using Library = std::shared_ptr<std::remove_pointer_t<FT_Library>>;

        Library freeType()
        {
            static const Library library = [] () -> Library
            {
                FT_Library made = nullptr;

                if (FT_Init_FreeType (&made) != 0)
                    return {};

                return Library (made, [] (FT_Library l) { FT_Done_FreeType (l); });
            }();

            return library;
        }

        /** A face of an installed font file, read by FreeType: glyph outlines only, no kerning
            (a fallback face draws runs of a few characters among the interface's own text). */
        class InstalledFace final : public juce::CustomTypeface
        {
        public:
            InstalledFace (Library lib, FT_Face ftFace)
                : library (std::move (lib)), face (ftFace)
            {
                const auto height = (float) (face->ascender - face->descender);
                scale = height > 0.0f ? 1.0f / height : 0.0f;
                heightInEm = face->units_per_EM > 0 ? height / (float) face->units_per_EM : 0.0f;

                setCharacteristics (juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : ""),
                                    juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : ""),
                                    height > 0.0f ? (float) face->ascender / height : 0.8f, L' ');
            }

            ~InstalledFace() override
            {
                FT_Done_Face (face);
            }

            /** Opens face index of a font file; null when FreeType cannot read it or it has no
                Unicode character map or no height. */
            static juce::ReferenceCountedObjectPtr<InstalledFace> open (const char* file, int index)
            {
                auto lib = freeType();
                FT_Face ftFace = nullptr;

                if (lib == nullptr || FT_New_Face (lib.get(), file, index, &ftFace) != 0)
                    return nullptr;

                if (FT_Select_Charmap (ftFace, FT_ENCODING_UNICODE) != 0 || ftFace->ascender - ftFace->descender <= 0)
                {
                    FT_Done_Face (ftFace);
                    return nullptr;
                }

                return new InstalledFace (std::move (lib), ftFace);
            }

            /** Whether the face maps c to a glyph (cheap: no glyph is loaded). */
            bool has (juce::juce_wchar c)
            {
                const std::lock_guard<std::mutex> hold (lock);
                return FT_Get_Char_Index (face, (FT_ULong) c) != 0;
            }

            /** Whether the face draws c as an outline (loads the glyph). */
            bool drawsOutline (juce::juce_wchar c)
            {
                const std::lock_guard<std::mutex> hold (lock);
                return loadOutline (c);
            }

            float heightInEm = 0.0f;

        protected:
            bool loadGlyphIfPossible (juce::juce_wchar c) override
            {
                const std::lock_guard<std::mutex> hold (lock);

                if (! loadOutline (c))
                    return false;

                Shape shape { {}, scale, false };
                const FT_Outline_Funcs funcs { moveTo, lineTo, conicTo, cubicTo, 0, 0 };

                if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &shape) != 0)
                    return false;

                if (shape.open)
                    shape.path.closeSubPath();

                addGlyph (c, shape.path, (float) face->glyph->metrics.horiAdvance * scale);
                return true;
            }

        private:
            Library library;
            FT_Face face;
            float scale = 0.0f;
            std::mutex lock;

            // The glyph of c as an outline in font units into the face's glyph slot; false when
            // the face has no glyph for it or only a bitmap (a colour emoji face).
            bool loadOutline (juce::juce_wchar c)
            {
                const auto glyph = FT_Get_Char_Index (face, (FT_ULong) c);

                return glyph != 0
                    && FT_Load_Glyph (face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) == 0
                    && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
            }

            // The outline as a path of the framework's glyph space: y down, the font height 1.
            struct Shape
            {
                juce::Path path;
                float scale;
                bool open;

                juce::Point<float> at (const FT_Vector* v) const { return { (float) v->x * scale, (float) -v->y * scale }; }
            };

            static int moveTo (const FT_Vector* to, void* user)
            {
                auto& s = *static_cast<Shape*> (user);

                if (s.open)
                    s.path.closeSubPath();

                s.path.startNewSubPath (s.at (to));
                s.open = true;
                return 0;
            }

            static int lineTo (const FT_Vector* to, void* user)
            {
                auto& s = *static_cast<Shape*> (user);
                s.path.lineTo (s.at (to));
                return 0;
            }

            static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
            {
                auto& s = *static_cast<Shape*> (user);
                s.path.quadraticTo (s.at (control), s.at (to));
                return 0;
            }

            static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
            {
                auto& s = *static_cast<Shape*> (user);
                s.path.cubicTo (s.at (control1), s.at (control2), s.at (to));
                return 0;
            }
        };

        /** The installed faces that can stand in for others, in the order fontconfig prefers
            them for sans-serif text (the user's own preferences included): scalable outline
            faces only (colour faces draw nothing through the framework), each kept only when it
            has characters that the faces before it lack. Made on the first lookup, and kept until
            the framework shuts down (SharedUntilShutdown). */
        class FaceList
        {
        public:
            FaceList()
            {
                auto* pattern = FcPatternCreate();

                if (pattern == nullptr)
                    return;

                FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
                FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
                FcPatternAddBool (pattern, FC_OUTLINE, FcTrue);
                FcPatternAddBool (pattern, FC_COLOR, FcFalse);
                FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
                FcDefaultSubstitute (pattern);

                FcResult result = FcResultNoMatch;
                auto* sorted = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
                auto* covered = FcCharSetCreate();

                for (int i = 0; sorted != nullptr && covered != nullptr && i < sorted->nfont; ++i)
                {
                    auto* font = sorted->fonts[i];
                    FcCharSet* has = nullptr;
                    FcBool outline = FcFalse, colour = FcFalse;
                    FcChar8* file = nullptr;
                    int index = 0;

                    if (FcPatternGetCharSet (font, FC_CHARSET, 0, &has) != FcResultMatch
                        || FcPatternGetBool (font, FC_OUTLINE, 0, &outline) != FcResultMatch || ! outline
                        || (FcPatternGetBool (font, FC_COLOR, 0, &colour) == FcResultMatch && colour)
                        || FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch
                        || FcCharSetIsSubset (has, covered))
                        continue;

                    FcPatternGetInteger (font, FC_INDEX, 0, &index);
                    FcCharSetMerge (covered, has, nullptr);
                    faces.push_back ({ reinterpret_cast<const char*> (file), index, FcCharSetCopy (has), nullptr, false });
                }

                if (covered != nullptr)
                    FcCharSetDestroy (covered);

                if (sorted != nullptr)
                    FcFontSetDestroy (sorted);

                FcPatternDestroy (pattern);
            }

            ~FaceList()
            {
                for (auto& f : faces)
                    FcCharSetDestroy (f.characters);
            }

            /** The first face that has an outline for c, or null. */
            juce::ReferenceCountedObjectPtr<InstalledFace> faceFor (juce::juce_wchar c)
            {
                return firstFaceDrawing (faces, c);
            }

        private:
            struct Entry
            {
                std::string file;
                int index;
                FcCharSet* characters;
                juce::ReferenceCountedObjectPtr<InstalledFace> face;
                bool opened;

                bool has (juce::juce_wchar c) const { return FcCharSetHasChar (characters, (FcChar32) c); }
                juce::ReferenceCountedObjectPtr<InstalledFace> open() const { return InstalledFace::open (file.c_str(), index); }
            };

            std::vector<Entry> faces;
            JUCE_DECLARE_NON_COPYABLE (FaceList)
        };
    }

   #elif JUCE_WINDOWS
    namespace
    {
        /** A device context with a font of an installed family selected at the family's em size
            (one font unit a pixel), or nothing when GDI has no outline font by that name (it would
            pick another family in its place). */
        class EmSizedFont
        {
        public:
            explicit EmSizedFont (const juce::String& family)
            {
                if (dc == nullptr || family.isEmpty() || family.length() >= LF_FACESIZE)
                    return;

                LOGFONTW lf {};
                lf.lfHeight = -2048;
                lf.lfCharSet = DEFAULT_CHARSET;
                lf.lfOutPrecision = OUT_OUTLINE_PRECIS;
                lf.lfQuality = ANTIALIASED_QUALITY;
                family.copyToUTF16 (lf.lfFaceName, sizeof (lf.lfFaceName));

                if (! select (lf))
                    return;

                OUTLINETEXTMETRICW otm {};
                otm.otmSize = sizeof (otm);

                if (GetOutlineTextMetricsW (dc, sizeof (otm), &otm) == 0 || otm.otmEMSquare == 0)
                {
                    release();
                    return;
                }

                emSquare = (int) otm.otmEMSquare;
                lf.lfHeight = -emSquare;

                if (! select (lf) || GetTextMetricsW (dc, &metrics) == 0 || metrics.tmHeight <= 0)
                {
                    release();
                    return;
                }

                WCHAR chosen[LF_FACESIZE] {};
                GetTextFaceW (dc, LF_FACESIZE, chosen);

                if (! family.equalsIgnoreCase (juce::String (chosen)))
                    release();
            }

            ~EmSizedFont()
            {
                release();

                if (dc != nullptr)
                    DeleteDC (dc);
            }

            bool isValid() const noexcept { return font != nullptr; }

            /** The characters the font maps to glyphs, from its own 'cmap' table (GDI's range list
                stops at U+FFFF). */
            olvar::CharacterMap characters() const
            {
                constexpr DWORD cmap = 0x70616d63; // 'cmap', as GDI names tables
                const auto size = isValid() ? GetFontData (dc, cmap, 0, nullptr, 0) : GDI_ERROR;

                if (size == GDI_ERROR || size == 0)
                    return {};

                juce::HeapBlock<char> table (size);

                if (GetFontData (dc, cmap, 0, table, size) != size)
                    return {};

                return olvar::CharacterMap::fromCmapTable (table, size);
            }

            /** The outline of a glyph in font units (y up), or the size it needs; GDI_ERROR when
                the font has no such glyph. */
            DWORD outline (UINT glyph, GLYPHMETRICS& gm, DWORD size, void* buffer) const
            {
                static const MAT2 identity { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
                return GetGlyphOutlineW (dc, glyph, GGO_BEZIER | GGO_GLYPH_INDEX | GGO_UNHINTED, &gm, size, buffer, &identity);
            }

            int emSquare = 0;
            TEXTMETRICW metrics {};

        private:
            HDC dc = CreateCompatibleDC (nullptr);
            HFONT font = nullptr;
            HGDIOBJ previous = nullptr;

            bool select (const LOGFONTW& lf)
            {
                auto made = CreateFontIndirectW (&lf);

                if (made == nullptr)
                    return false;

                auto before = SelectObject (dc, made);

                if (previous == nullptr)
                    previous = before;

                if (font != nullptr)
                    DeleteObject (font);

                font = made;
                return true;
            }

            void release()
            {
                if (font == nullptr)
                    return;

                SelectObject (dc, previous);
                DeleteObject (font);
                font = nullptr;
            }

            JUCE_DECLARE_NON_COPYABLE (EmSizedFont)
        };

        /** A face of an installed font family, read through GDI: glyph outlines only, no kerning
            (a fallback face draws runs of a few characters among the interface's own text). */
        class InstalledFace final : public juce::CustomTypeface
        {
        public:
            /** Opens a family; null when GDI has no outline font of that name. */
            static juce::ReferenceCountedObjectPtr<InstalledFace> open (const juce::String& family, olvar::CharacterMap map)
            {
                auto font = std::make_unique<EmSizedFont> (family);

                if (! font->isValid())
                    return nullptr;

                return new InstalledFace (family, std::move (font), std::move (map));
            }

            /** Whether the face maps c to a glyph (cheap: no glyph is loaded). */
            bool has (juce::juce_wchar c) const noexcept
            {
                return characters.glyphFor (c) != 0;
            }

            /** Whether the face draws c as an outline (loads the glyph). */
            bool drawsOutline (juce::juce_wchar c)
            {
                const std::lock_guard<std::mutex> hold (lock);
                GLYPHMETRICS gm {};
                return outlineBytes (characters.glyphFor (c), gm) > 0;
            }

            float heightInEm = 0.0f;

        protected:
            bool loadGlyphIfPossible (juce::juce_wchar c) override
            {
                const std::lock_guard<std::mutex> hold (lock);
                const auto glyph = characters.glyphFor (c);
                GLYPHMETRICS gm {};
                const auto size = outlineBytes (glyph, gm);

                if (size == 0)
                    return false;

                juce::HeapBlock<char> data (size);

                if (font->outline (glyph, gm, size, data) == GDI_ERROR)
                    return false;

                addGlyph (c, shapeOf (data, size), (float) gm.gmCellIncX * scale);
                return true;
            }

        private:
            std::unique_ptr<EmSizedFont> font;
            olvar::CharacterMap characters;
            float scale = 0.0f;
            std::mutex lock;

            // The size of a glyph's outline (its metrics in gm); 0 for no glyph or no outline.
            DWORD outlineBytes (juce::uint32 glyph, GLYPHMETRICS& gm) const
            {
                const auto size = glyph != 0 ? font->outline (glyph, gm, 0, nullptr) : GDI_ERROR;
                return size == GDI_ERROR ? 0 : size;
            }

            InstalledFace (const juce::String& family, std::unique_ptr<EmSizedFont> emSized, olvar::CharacterMap map)
                : font (std::move (emSized)), characters (std::move (map))
            {
                const auto height = (float) font->metrics.tmHeight;
                scale = 1.0f / height;
                heightInEm = height / (float) font->emSquare;
                setCharacteristics (family, "Regular", (float) font->metrics.tmAscent / height, L' ');
            }

            // GDI's outline (closed contours of lines and cubic curves, in 16.16 fixed-point font
            // units, y up) as a path of the framework's glyph space: y down, the font height 1.
            juce::Path shapeOf (const char* data, DWORD size) const
            {
                juce::Path path;
                const auto at = [this] (const POINTFX& p)
                {
                    return juce::Point<float> (((float) p.x.value + (float) p.x.fract / 65536.0f) * scale,
                                               -((float) p.y.value + (float) p.y.fract / 65536.0f) * scale);
                };

                for (DWORD offset = 0; offset + sizeof (TTPOLYGONHEADER) <= size;)
                {
                    TTPOLYGONHEADER header;
                    std::memcpy (&header, data + offset, sizeof (header));

                    if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof (header) || header.cb > size - offset)
                        break;

                    path.startNewSubPath (at (header.pfxStart));

                    for (DWORD c = offset + sizeof (header); c + 4 <= offset + header.cb;)
                    {
                        WORD type = 0, count = 0;
                        std::memcpy (&type, data + c, 2);
                        std::memcpy (&count, data + c + 2, 2);
                        const auto points = c + 4;

                        if (points + count * sizeof (POINTFX) > offset + header.cb)
                            break;

                        const auto point = [&] (int i)
                        {
                            POINTFX p;
                            std::memcpy (&p, data + points + (DWORD) i * sizeof (POINTFX), sizeof (p));
                            return at (p);
                        };

                        if (type == TT_PRIM_CSPLINE)
                            for (int i = 0; i + 2 < count; i += 3)
                                path.cubicTo (point (i), point (i + 1), point (i + 2));
                        else
                            for (int i = 0; i < count; ++i)
                                path.lineTo (point (i));

                        c = points + count * sizeof (POINTFX);
                    }

                    path.closeSubPath();
                    offset += header.cb;
                }

                return path;
            }
        };

        /** The installed outline font families that can stand in for others: first those that
            Windows itself links to its interface face for characters that face lacks (the
            registry's font link list for "Segoe UI"), then every other family in the order GDI
            lists them. Each family's characters are read when a lookup first needs them; a face
            is opened (a device context and a font kept) only for a family that draws a character. */
        class FaceList
        {
        public:
            FaceList()
            {
                for (const auto& family : linkedFamilies ("Segoe UI"))
                    addFamily (family);

                auto dc = CreateCompatibleDC (nullptr);
                LOGFONTW lf {};
                lf.lfCharSet = DEFAULT_CHARSET;

                if (dc != nullptr)
                {
                    EnumFontFamiliesExW (dc, &lf, [] (const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) -> int
                    {
                        if ((type & RASTER_FONTTYPE) == 0 && font->lfFaceName[0] != L'@')
                            reinterpret_cast<FaceList*> (list)->addFamily (juce::String (font->lfFaceName));

                        return 1;
                    }, (LPARAM) this, 0);

                    DeleteDC (dc);
                }
            }

            /** The first face that has an outline for c, or null. */
            juce::ReferenceCountedObjectPtr<InstalledFace> faceFor (juce::juce_wchar c)
            {
                return firstFaceDrawing (faces, c);
            }

        private:
            struct Entry
            {
                juce::String family;
                olvar::CharacterMap characters;
                juce::ReferenceCountedObjectPtr<InstalledFace> face;
                bool read = false, opened = false;

                bool has (juce::juce_wchar c)
                {
                    if (! read)
                    {
                        characters = EmSizedFont (family).characters();
                        read = true;
                    }

                    return characters.contains (c);
                }

                juce::ReferenceCountedObjectPtr<InstalledFace> open() const { return InstalledFace::open (family, characters); }
            };

            std::vector<Entry> faces;

            void addFamily (const juce::String& family)
            {
                for (const auto& f : faces)
                    if (f.family.equalsIgnoreCase (family))
                        return;

                faces.push_back ({ family, {}, nullptr, false, false });
            }

            // The families of the system's font link list for a face ("file,family[,scaling]" each).
            static juce::StringArray linkedFamilies (const juce::String& face)
            {
                const auto key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
                DWORD bytes = 0;

                if (RegGetValueW (HKEY_LOCAL_MACHINE, key, face.toWideCharPointer(), RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS
                    || bytes == 0)
                    return {};

                std::vector<WCHAR> text (bytes / sizeof (WCHAR) + 2, 0);

                if (RegGetValueW (HKEY_LOCAL_MACHINE, key, face.toWideCharPointer(), RRF_RT_REG_MULTI_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
                    return {};

                juce::StringArray families;

                for (const WCHAR* entry = text.data(); *entry != 0; entry += std::wcslen (entry) + 1)
                {
                    const auto family = juce::String (entry).fromFirstOccurrenceOf (",", false, false).upToFirstOccurrenceOf (",", false, false).trim();

                    if (family.isNotEmpty())
                        families.add (family);
                }

                return families;
            }

            JUCE_DECLARE_NON_COPYABLE (FaceList)
        };
    }

   #endif

   #if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    SystemFace findSystemFace (juce::juce_wchar c)
    {
        static std::mutex oneAtATime;
        const std::lock_guard<std::mutex> hold (oneAtATime);
        const auto face = SharedUntilShutdown<FaceList>::get().faceFor (c);

        if (face == nullptr)
            return {};

        return { face.get(), [face] (juce::juce_wchar other) { return face->has (other); }, face->heightInEm };
    }

   #else
    SystemFace findSystemFace (juce::juce_wchar)
    {
        return {}; // no lookup of installed faces on this platform: such characters draw as boxes
    }
   #endif
}
