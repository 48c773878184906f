/*
 * Draws the product's logo pictures with juce::Graphics and writes the maker's logo as SVG text.
 * fittedText turns text into glyph outlines scaled into a box, so the lettering comes from the
 * typefaces olvar::getFont supplies. svgPathData prints those outlines, and the mark's shapes,
 * with at most one decimal place. makerLogoSvg then pads the SVG with a comment to a requested
 * byte length.
 */
#include "Logos.h"

#include "Raster.h"
#include "kit/Typefaces.h"

namespace artgen
{
    namespace
    {
        const juce::Colour cream (0xfff1e8d6);
        const juce::Colour amber (0xffe7a64a);

        juce::Image transparentImage (int w, int h)
        {
            return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        }

        // Glyph outlines of text fitted into a box, centred.
        juce::Path fittedText (const juce::String& text, int style, float kerning, juce::Rectangle<float> box)
        {
            // Laid out at size 100 from the origin, then scaled uniformly to fit the box and
            // centred, so the box decides the final size.
            juce::Path p = textPath (text, olvar::getFont (style, 100.0f, kerning), 0.0f, 0.0f, juce::Justification::left);
            p.applyTransform (p.getTransformToScaleToFit (box, true, juce::Justification::centred));
            return p;
        }

        juce::String number (float v)
        {
            // One decimal, a trailing .0 dropped, and negative zero written as 0: 3.0 gives 3, and
            // -0.04 gives -0.0, then -0, then 0.
            auto s = juce::String (v, 1);
            if (s.endsWith (".0"))
                s = s.dropLastCharacters (2);
            return s == "-0" ? "0" : s;
        }

        juce::String svgPathData (const juce::Path& path)
        {
            juce::String d;
            juce::Path::Iterator it (path);
            // Each element becomes the absolute SVG command with the same points: M, L, Q, C or Z.
            while (it.next())
            {
                switch (it.elementType)
                {
                    case juce::Path::Iterator::startNewSubPath: d << "M" << number (it.x1) << " " << number (it.y1); break;
                    case juce::Path::Iterator::lineTo:          d << "L" << number (it.x1) << " " << number (it.y1); break;
                    case juce::Path::Iterator::quadraticTo:     d << "Q" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2); break;
                    case juce::Path::Iterator::cubicTo:         d << "C" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2) << " " << number (it.x3) << " " << number (it.y3); break;
                    case juce::Path::Iterator::closePath:       d << "Z"; break;
                }
            }
            return d;
        }

        // The maker's mark: a ring cut by a level bar, like a meter's zero line.
        juce::Path makerMark (float cx, float cy, float r)
        {
            juce::Path ring;
            ring.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
            ring.addEllipse (cx - r * 0.62f, cy - r * 0.62f, r * 1.24f, r * 1.24f);
            // Circles of radius r and 0.62·r filled even-odd, so the inner one is cut out, leaving
            // a band 0.38·r wide (about 6.5 for r = 17).
            ring.setUsingNonZeroWinding (false);
            return ring;
        }
    }

    juce::Image renderMonogram (int size)
    {
        auto image = transparentImage (size, size);
        juce::Graphics g (image);
        const float s = (float) size;

        juce::Path ring;
        // Sizes are fractions of the side: a ring inset 6% on each side and stroked 5.5% wide.
        ring.addEllipse (s * 0.06f, s * 0.06f, s * 0.88f, s * 0.88f);
        g.setColour (cream);
        g.strokePath (ring, juce::PathStrokeType (s * 0.055f));

        // A meter scale over the letter, in amber: the letter's stem reads as the needle.
        juce::Path arc;
        // JUCE measures arc angles clockwise from twelve o'clock, so ±0.3π spans 54° on each side
        // of straight up, about a centre at 62% of the height.
        arc.addCentredArc (s * 0.5f, s * 0.62f, s * 0.34f, s * 0.34f, 0.0f, -juce::MathConstants<float>::pi * 0.3f,
                           juce::MathConstants<float>::pi * 0.3f, true);
        g.setColour (amber);
        g.strokePath (arc, juce::PathStrokeType (s * 0.045f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (cream);
        g.fillPath (fittedText ("T", 3, 0.0f, { s * 0.33f, s * 0.36f, s * 0.34f, s * 0.4f }));
        return image;
    }

    juce::Image renderWordmark (int width, int height)
    {
        auto image = transparentImage (width, height);
        juce::Graphics g (image);
        const float w = (float) width, h = (float) height;
        g.setColour (cream);
        g.fillPath (fittedText ("TEMBRA", 3, 0.14f, { w * 0.02f, h * 0.12f, w * 0.96f, h * 0.62f }));
        g.setColour (amber);
        // A thin underline at 84% of the height, as wide as the text box.
        g.fillRect (juce::Rectangle<float> (w * 0.02f, h * 0.84f, w * 0.96f, h * 0.035f));
        return image;
    }

    juce::MemoryBlock makerLogoSvg (size_t length)
    {
        const juce::Path mark = makerMark (20.0f, 20.0f, 17.0f);
        juce::Path bar;
        bar.addRoundedRectangle (8.0f, 18.5f, 24.0f, 3.0f, 1.0f);
        const juce::Path word = fittedText ("OLVAR", 6, 0.16f, { 48.0f, 8.0f, 120.0f, 24.0f });

        juce::String svg;
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 172 40\" width=\"172\" height=\"40\">\n"
            << "<title>Olvar</title>\n"
            << "<path fill=\"#F1E8D6\" fill-rule=\"evenodd\" d=\"" << svgPathData (mark) << "\"/>\n"
            << "<path fill=\"#E7A64A\" d=\"" << svgPathData (bar) << "\"/>\n"
            << "<path fill=\"#F1E8D6\" d=\"" << svgPathData (word) << "\"/>\n"
            << "</svg>\n";

        // Pad with an XML comment to the exact length the resource index declares.
        juce::MemoryBlock block (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        // The pad is 8 bytes of markers plus n spaces, so n = length − size − 8 hits length
        // exactly: a 2900-byte SVG with length 2933 gets 25 spaces. An SVG already within 8 bytes
        // of length, or longer, is returned unpadded.
        if (block.getSize() + 8 <= length)
        {
            const juce::String pad = "<!--" + juce::String::repeatedString (" ", (int) (length - block.getSize() - 8)) + "-->\n";
            block.append (pad.toRawUTF8(), pad.getNumBytesAsUTF8());
        }
        return block;
    }
}
