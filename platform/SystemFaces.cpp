#include "platform/SystemFaces.h"

#if JUCE_LINUX || JUCE_BSD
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
            has characters that the faces before it lack. Made once, on the first lookup. */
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
                for (auto& f : faces)
                {
                    if (! FcCharSetHasChar (f.characters, (FcChar32) c))
                        continue;

                    if (! f.opened)
                    {
                        f.face = InstalledFace::open (f.file.c_str(), f.index);
                        f.opened = true;
                    }

                    if (f.face != nullptr && f.face->drawsOutline (c))
                        return f.face;
                }

                return nullptr;
            }

        private:
            struct Entry
            {
                std::string file;
                int index;
                FcCharSet* characters;
                juce::ReferenceCountedObjectPtr<InstalledFace> face;
                bool opened;
            };

            std::vector<Entry> faces;
            JUCE_DECLARE_NON_COPYABLE (FaceList)
        };
    }

    SystemFace findSystemFace (juce::juce_wchar c)
    {
        static std::mutex oneAtATime;
        const std::lock_guard<std::mutex> hold (oneAtATime);
        static FaceList installed;

        const auto face = installed.faceFor (c);

        if (face == nullptr)
            return {};

        return { face.get(), [face] (juce::juce_wchar other) { return face->has (other); }, face->heightInEm };
    }

   #else
    SystemFace findSystemFace (juce::juce_wchar)
    {
        return {}; // no lookup of installed faces on this platform yet: such characters draw as boxes
    }
   #endif
}
