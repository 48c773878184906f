/*
 * Renders the two background images of the front panel for one of four finishes: one with the
 * meter faces lit from behind, one with them dark. All printing (knob scales, legends, row tags
 * and meter scales) is first collected as vector paths in design units by Print, then rasterised
 * into masks through toPixels. renderBackgrounds then builds per-pixel height, wear and scratch
 * fields and shades the painted plate from them. On top of the plate it composites the meter
 * housing, the screws and the toggle seats, which are drawn from radial height profiles. It
 * finally paints both meter faces onto two copies of the shared canvas. Positions come from
 * knobTable, toggleTable, meterTable and needleTable, and panelCharacters lists every glyph the
 * print uses.
 */
#include "Panel.h"

#include "Geometry.h"
#include "Shading.h"
#include "kit/Typefaces.h"

#include <algorithm>
#include <functional>

namespace artgen
{
    namespace
    {
        constexpr float pi = 3.14159265f;
        // Short aliases for the background size in pixels; every per-pixel loop and clip rectangle
        // below uses them.
        constexpr int W = backgroundWidth, H = backgroundHeight;

        // Maps design units to background pixels: x shifts by -designLeft, then both axes double.
        // So design point (designLeft + 10, 5) lands on pixel (20, 10). The wear loop inverts this
        // with x / 2 + designLeft.
        const juce::AffineTransform toPixels = juce::AffineTransform::translation (-designLeft, 0.0f).scaled (2.0f);

        // Swaps each ASCII hyphen for U+2212, so a scale label such as "-20" prints with a
        // typographic minus; panelCharacters includes that glyph.
        juce::String minus (const juce::String& s) { return s.replace ("-", juce::String::charToString (0x2212)); }

        // One set of look parameters per character index. Colours are packed integers handed to
        // linear. Each noise layer adds its own offset to seed (seed + 1, + 2 and so on), so the
        // layers differ from each other while a finish always renders identically.
        struct Finish
        {
            std::uint32_t paint, ink, accent;
            float sheen;        // broad reflection of the soft box on the paint
            float flake;        // metallic flake sparkle
            float hammer;       // hammertone relief
            float wear;         // 0 new ... 1 well used
            // Scales the darkening and colour shift of dirt; 0 skips that step entirely.
            float grime;
            std::uint32_t seed;
        };

        // Indexed directly by renderBackgrounds' character argument, so that argument must be 0 to
        // 3.
        const Finish finishes[4] = {
            { 0x2a2e35, 0xe6eaf0, 0xd8a24a, 0.05f, 0.00f, 0.00f, 0.00f, 0.00f, 11 }, // Clean: new graphite paint
            { 0x15284a, 0xe8edf4, 0xe0aa50, 0.12f, 0.05f, 0.00f, 0.06f, 0.05f, 23 }, // Gloss: deep blue metallic
            { 0x37322b, 0xeee2c6, 0xe3a84e, 0.04f, 0.00f, 1.00f, 0.40f, 0.25f, 37 }, // Iron: hammertone, some use
            { 0x3a1715, 0xeed9bb, 0xe8a24a, 0.05f, 0.00f, 0.25f, 1.00f, 0.55f, 53 }, // Heat: oxblood, well used
        };

        // Type sizes, as font heights in design units. Barlow's capitals are 0.583 of the font height and
        // a design unit is 0.79 pixels on the 960-pixel panel, so 15 units give capitals 6.9 pixels tall
        // at 100 %: the least that reads at a glance on a screen. Smaller sizes are only for the captions
        // of the small controls, where the space between the parts sets the limit.
        constexpr float capRatio = 0.583f;
        constexpr float legendSize = 15.5f;      // names of the controls and sections
        constexpr float numberSize = 15.0f;      // numbers and units of the large knobs' scales
        constexpr float smallNumberSize = 13.0f; // numbers and unit of the small knobs' scales
        constexpr float captionSize = 13.0f;     // switch positions, the drive LED, the name plate
        constexpr float meterNumberSize = 13.5f; // dark print on the lit meter faces

        // Printing on the plate, collected in design units.
        struct Print
        {
            // Two layers, rasterised separately so that accent shapes can take their own colour;
            // the meter faces use accent for their red print.
            juce::Path ink, accent;

            // Converts the string to an outline with textPath and appends it to one layer; x and
            // baseline are in design units, and just places the text relative to x.
            void text (const juce::String& s, float x, float baseline, int style, float size, float kerning,
                       juce::Justification just = juce::Justification::centred, bool useAccent = false)
            {
                auto p = textPath (s, olvar::getFont (style, size, kerning), x, baseline, just);
                (useAccent ? accent : ink).addPath (p);
            }

            // Text centred on a point (cap height centred vertically).
            void label (const juce::String& s, float x, float y, int style, float size, float kerning = 0.04f)
            {
                // Moves the baseline down by half the cap height, so the capitals are centred on
                // y. For size 15 that is 15 × 0.583 × 0.5 ≈ 4.4 units.
                text (s, x, y + size * capRatio * 0.5f, style, size, kerning);
            }

            // A scale number outside a circle of radius r about (cx, cy), in the direction angleDeg: its
            // box clears the circle by the same distance whatever its width and angle.
            void scaleNumber (const juce::String& s, float cx, float cy, float angleDeg, float r, int style, float size, float kerning)
            {
                // The label's centre lies beyond r by the half-extent of its box projected onto
                // the direction. Straight up (0°) only halfHeight counts; at 90° only halfWidth
                // counts, so a 20-unit-wide "10" at 90° is centred at r + 10.
                const auto font = olvar::getFont (style, size, kerning);
                const float a = angleDeg * pi / 180.0f;
                const float halfWidth = 0.5f * (font.getStringWidthFloat (s) - kerning * size);
                const float halfHeight = 0.5f * capRatio * size;
                const float centre = r + std::fabs (std::sin (a)) * halfWidth + std::fabs (std::cos (a)) * halfHeight;
                // Angles run clockwise from straight up: sin gives the x offset and -cos the y
                // offset, because y grows downward.
                label (s, cx + centre * std::sin (a), cy - centre * std::cos (a), style, size, kerning);
            }

            // Builds the segment as a filled outline, as pathMask fills paths rather than stroking
            // them.
            void line (float x1, float y1, float x2, float y2, float width, bool useAccent = false)
            {
                juce::Path p;
                p.addLineSegment ({ x1, y1, x2, y2 }, width);
                (useAccent ? accent : ink).addPath (p);
            }

            // Radial tick from radius r1 to r2, using the same angle convention as angleAt and
            // scaleNumber.
            void tick (float cx, float cy, float angleDeg, float r1, float r2, float width)
            {
                const float a = angleDeg * pi / 180.0f;
                line (cx + r1 * std::sin (a), cy - r1 * std::cos (a), cx + r2 * std::sin (a), cy - r2 * std::cos (a), width);
            }

            // The arc must be stroked before it is added; an unstroked arc would be filled as a
            // pie slice by pathMask. Degrees are converted because addCentredArc takes radians,
            // measured clockwise from 12 o'clock.
            void arc (float cx, float cy, float r, float fromDeg, float toDeg, float width)
            {
                juce::Path p;
                p.addCentredArc (cx, cy, r, r, 0.0f, fromDeg * pi / 180.0f, toDeg * pi / 180.0f, true);
                juce::Path stroked;
                juce::PathStrokeType (width).createStrokedPath (stroked, p);
                ink.addPath (stroked);
            }

            // Draws the outline only, stroked, so the inside of the box keeps the paint colour.
            void roundedBox (float x, float y, float w, float h, float corner, float width)
            {
                juce::Path outer, inner;
                outer.addRoundedRectangle (x, y, w, h, corner);
                juce::Path stroked;
                juce::PathStrokeType (width).createStrokedPath (stroked, outer);
                ink.addPath (stroked);
            }
        };

        // For continuous knobs, position is 0 to 1 along the travel. For stepped knobs it holds
        // the angle in degrees directly; see printKnobScale.
        struct ScaleMark { float position; juce::String text; };

        // Maps 0 → -135°, 0.5 → 0° (top) and 1 → +135°: a 270° sweep with a 90° gap at the bottom,
        // where the unit is printed.
        float angleAt (float position) { return -135.0f + 270.0f * position; }

        // Three linear pieces that meet continuously: -38 → 0, -20 → 0.25, 4 → 0.85 and 10 → 1.
        // The 24 dB from -20 to 4 take 0.6 of the travel, against 0.25 for the 18 dB below -20.
        float thresholdPosition (float v)
        {
            if (v < -20.0f) return (v + 38.0f) / 72.0f;
            if (v < 4.0f) return (v + 20.0f) / 40.0f + 0.25f;
            return (v - 4.0f) / 40.0f + 0.85f;
        }

        // 0 to 6 dB fills the first half of the travel. The rest runs at 1/32 per dB, so 22 dB
        // reaches 0.5 + 16 × 0.03125 = 1.
        float makeupPosition (float v) { return v < 6.0f ? v / 12.0f : (v - 6.0f) * 0.03125f + 0.5f; }
        // Logarithmic between 30 Hz (0) and 250 Hz (1); for example 100 Hz gives ln 3.33 / ln 8.33
        // ≈ 0.57.
        float scFreqPosition (float f) { return std::log (f / 30.0f) / std::log (250.0f / 30.0f); }

        // A knob's printed scale: graduation ticks, labelled major ticks, the unit in the open foot of the
        // scale and the legend below it.
        void printKnobScale (Print& print, const KnobSpec& k, const std::vector<ScaleMark>& majors,
                             const std::vector<float>& minors, const juce::String& legend, const juce::String& unit)
        {
            const bool small = k.style == KnobStyle::small;
            // Radius where the ticks start, in design units. Ticks, numbers and unit all scale
            // with the small/large choice.
            const float r1 = small ? 26.5f : 48.5f; // a gap beyond the skirt, where the pointers end
            const float majorLength = small ? 4.2f : 6.0f, minorLength = small ? 2.6f : 3.6f;

            // Minor ticks always go through angleAt, so stepped knobs are given an empty minor
            // list.
            for (float m : minors)
                print.tick (k.cx, k.cy, angleAt (m), r1, r1 + minorLength, small ? 0.8f : 1.0f);

            for (auto& m : majors)
            {
                // Stepped knobs carry their detent angles in the marks; all other knobs convert a
                // 0–1 position.
                const float a = k.style == KnobStyle::stepped ? m.position : angleAt (m.position);
                print.tick (k.cx, k.cy, a, r1, r1 + majorLength, small ? 1.1f : 1.4f);
                // Numbers sit a further gap beyond the end of the major tick, and hyphens become
                // minus signs first.
                print.scaleNumber (minus (m.text), k.cx, k.cy, a, r1 + majorLength + (small ? 1.8f : 2.4f), 1,
                                   small ? smallNumberSize : numberSize, 0.02f);
            }

            // An empty string skips the line: the sidechain knobs have no legend and the ratio
            // knobs have no unit.
            if (unit.isNotEmpty())
                print.label (unit, k.cx, k.cy + (small ? 33.0f : 54.5f), 1, small ? smallNumberSize : numberSize, 0.04f);
            if (legend.isNotEmpty())
                print.label (legend, k.cx, k.cy + 69.0f, 2, legendSize, 0.12f);
        }

        void printScales (Print& print)
        {
            // Knobs are picked by fixed row index. Rows 0–4 and 5–9 are one row each of threshold,
            // ratio, attack, release and make-up; 10 to 14 are mix, the two sidechain frequencies,
            // output and the character selector.
            const auto& t = knobTable();

            std::vector<ScaleMark> threshold;
            // Positive values get an explicit "+"; the int cast is exact, because every value is
            // whole.
            for (float v : { -38.0f, -30.0f, -20.0f, -15.0f, -10.0f, -5.0f, 0.0f, 5.0f, 10.0f })
                threshold.push_back ({ thresholdPosition (v), (v > 0 ? "+" : "") + juce::String ((int) v) });
            std::vector<float> thresholdMinor;
            // Minor ticks every 2 dB below -20 and every 1 dB above. Some coincide with majors
            // such as -30 or 0, where the longer major tick covers them.
            for (float v = -36; v < -20; v += 2) thresholdMinor.push_back (thresholdPosition (v));
            for (float v = -19; v <= 9; v += 1) thresholdMinor.push_back (thresholdPosition (v));

            std::vector<ScaleMark> makeup;
            for (float v : { 0.0f, 2.0f, 4.0f, 6.0f, 10.0f, 14.0f, 18.0f, 22.0f })
                makeup.push_back ({ makeupPosition (v), juce::String ((int) v) });
            std::vector<float> makeupMinor;
            for (float v : { 1.0f, 3.0f, 5.0f, 8.0f, 12.0f, 16.0f, 20.0f }) makeupMinor.push_back (makeupPosition (v));

            std::vector<ScaleMark> mix;
            // Majors every 20 % from 0 to 100, with minors midway at 10, 30, … 90.
            for (int v = 0; v <= 100; v += 20) mix.push_back ({ (float) v / 100.0f, juce::String (v) });
            std::vector<float> mixMinor;
            for (int v = 10; v < 100; v += 20) mixMinor.push_back ((float) v / 100.0f);

            std::vector<ScaleMark> output;
            // Seven majors from -12 to +12 dB in 4 dB steps, mapped linearly onto 0–1; the minors
            // at -10, -6, … 10 fall midway between them.
            for (int v = -12; v <= 12; v += 4) output.push_back ({ ((float) v + 12.0f) / 24.0f, (v > 0 ? "+" : "") + juce::String (v) });
            std::vector<float> outputMinor;
            for (int v = -10; v <= 10; v += 4) outputMinor.push_back (((float) v + 12.0f) / 24.0f);

            std::vector<ScaleMark> scFreq;
            for (float f : { 30.0f, 60.0f, 100.0f, 250.0f }) scFreq.push_back ({ scFreqPosition (f), juce::String ((int) f) });
            std::vector<float> scFreqMinor;
            for (float f : { 40.0f, 50.0f, 70.0f, 80.0f, 90.0f, 150.0f, 200.0f }) scFreqMinor.push_back (scFreqPosition (f));

            // Pairs each label with the knob's detent angles in order, so k.angles must hold at
            // least as many entries as there are labels (six here).
            auto stepped = [] (const KnobSpec& k, std::initializer_list<const char*> texts)
            {
                std::vector<ScaleMark> marks;
                size_t i = 0;
                for (auto* s : texts)
                    marks.push_back ({ k.angles[i++], s });
                return marks;
            };

            for (int row : { 0, 5 }) printKnobScale (print, t[(size_t) row], threshold, thresholdMinor, "THRESHOLD", "dB");
            for (int row : { 4, 9 }) printKnobScale (print, t[(size_t) row], makeup, makeupMinor, "MAKE-UP", "dB");
            printKnobScale (print, t[10], mix, mixMinor, "MIX", "%");
            printKnobScale (print, t[13], output, outputMinor, "OUTPUT", "dB");
            for (int row : { 11, 12 }) printKnobScale (print, t[(size_t) row], scFreq, scFreqMinor, "", "Hz");
            for (int row : { 1, 6 }) printKnobScale (print, t[(size_t) row], stepped (t[(size_t) row], { "SOFT", "2", "4", "8", "10", "BRICK" }), {}, "RATIO", "");
            for (int row : { 2, 7 }) printKnobScale (print, t[(size_t) row], stepped (t[(size_t) row], { "0.1", "0.3", "1", "3", "10", "30" }), {}, "ATTACK", "ms");
            for (int row : { 3, 8 }) printKnobScale (print, t[(size_t) row], stepped (t[(size_t) row], { "0.1", "0.3", "0.6", "0.9", "1.2", "AUTO" }), {}, "RELEASE", "s");

            // Character selector: position dots and the four label boxes.
            for (int i = 0; i < 4; ++i)
            {
                // The selector's four detent angles; a short dot-like tick from radius 55 to 60
                // marks each one.
                const float a = t[14].angles[(size_t) i];
                print.tick (characterX, characterY, a, 55.0f, 60.0f, 1.6f);
                // The box offsets below are added to the pair that characterLabelBox returns for
                // position i.
                const auto box = characterLabelBox (i);
                // The printed box stays inside the label's box and clear of the selector's pointer tip.
                print.roundedBox (box.first + 3.5f, box.second + 4.0f, 43.0f, 16.0f, 3.0f, 1.0f);
                // Centred in the printed box: 3.5 + 43 / 2 = 25 across and 4 + 16 / 2 = 12 down.
                print.label (characterNames[i], box.first + 25.0f, box.second + 12.0f, 2, 12.5f, 0.05f);
            }
        }

        // Row markers: a solid tag with the letter knocked out.
        void printRowTag (Print& print, juce::Path& knockout, const juce::String& letter, float x, float y)
        {
            // The tag goes into the ink, and the letter into a separate knockout path.
            // renderBackgrounds subtracts that path from the ink mask, so the letter shows the
            // paint colour.
            juce::Path tag;
            tag.addRoundedRectangle (x - 8.5f, y - 8.5f, 17.0f, 17.0f, 2.5f);
            print.ink.addPath (tag);
            const float size = 14.0f;
            // The baseline is placed so that the letter's capitals are centred on y, as label
            // does.
            knockout.addPath (textPath (letter, olvar::getFont (3, size, 0.0f), x, y + 0.5f * capRatio * size));
        }

        void printLegends (Print& print, Print& onHousing, juce::Path& knockout)
        {
            printRowTag (print, knockout, "A", 193, 26);
            printRowTag (print, knockout, "B", 193, 176);

            // Captions beside a switch, level with the ends of its lever.
            auto onOff = [&print] (float x, float y, float reach, const char* on, const char* off, juce::Justification just)
            {
                // The "on" caption sits level with y - reach and "off" with y + reach; half the
                // cap height is added to each baseline to centre them there.
                const float halfCap = 0.5f * capRatio * captionSize;
                print.text (on, x, y - reach + halfCap, 1, captionSize, 0.08f, just);
                print.text (off, x, y + reach + halfCap, 1, captionSize, 0.08f, just);
            };

            // A switch for each row: the section's name above, the row letters on the left, the
            // positions on the right.
            auto rowSwitches = [&] (const char* name, float x, float letterX, float captionX, float yA, float yB, const char* on, const char* off)
            {
                // Both calls print the section name on the same line, at y 346.
                print.label (name, x, 346, 2, legendSize, 0.1f);
                print.label ("A", letterX, yA, 2, legendSize, 0.0f);
                print.label ("B", letterX, yB, 2, legendSize, 0.0f);
                onOff (captionX, yA, 11.0f, on, off, juce::Justification::left);
                onOff (captionX, yB, 11.0f, on, off, juce::Justification::left);
            };

            // System-in switches and stereo link.
            rowSwitches ("SYSTEM IN", 241, 205, 272, 379, 499, "IN", "OUT");
            print.label ("SYSTEM IN", 241, 466, 2, legendSize, 0.1f);
            onOff (329, 445, 11.0f, "ON", "OFF", juce::Justification::right);
            print.label ("STEREO LINK", 350, 411, 2, legendSize, 0.06f);

            // Meter housing legends.
            onHousing.label ("A", 491, 499, 2, legendSize, 0.0f);
            // These go into onHousing, which renderBackgrounds prints in a dimmer ink over the
            // black meter housing rather than on the paint.
            onHousing.label ("B", 689, 499, 2, legendSize, 0.0f);
            onHousing.label ("GAIN REDUCTION", 590, 518, 1, captionSize, 0.24f);

            // Sidechain filter.
            rowSwitches ("SIDECHAIN HPF", 875, 806, 864, 400, 495, "ON", "OFF");

            // Character and drive.
            print.label ("CHARACTER", 1035, 480, 2, legendSize, 0.1f);
            // Left-justified from x 1020, with the same cap-centring baseline that label uses.
            print.text ("DRIVE", 1020, 520 + 0.5f * capRatio * captionSize, 1, captionSize, 0.08f, juce::Justification::left);

            // Power.
            print.label ("POWER", 1150, 431, 2, legendSize, 0.1f);
            // A reach of 21.5 instead of 11 spreads the power captions farther apart.
            onOff (1184, 500, 21.5f, "ON", "OFF", juce::Justification::left);

            // Name plate.
            print.text ("TEMBRA", 1253, 392, 3, 25.0f, 0.10f);
            // The only shape on the plate's accent layer; no other print here passes useAccent.
            print.line (1212, 401, 1294, 401, 0.9f, true);
            print.text ("STEREO VCA", 1253, 415, 1, 12.0f, 0.2f);
            print.text ("BUS COMPRESSOR", 1253, 428, 1, 12.0f, 0.2f);
            print.text ("OLVAR", 1253, 528, 2, 13.0f, 0.4f);
            print.text ("MODEL T-2", 1253, 542, 1, 11.0f, 0.16f);
        }

        // Round hardware drawn from a radial height profile, shaded per pixel with 4x4 sub-samples.
        struct RoundPart
        {
            float cx, cy;        // background pixels
            float radius;        // pixels
            std::function<float (float)> profile;             // height (pixels) at radius
            std::function<Material (float, float, float)> material; // at radius and offset from the centre
            // Strength, offset and blur sigma in pixels, passed to drawShadow. A strength of 0
            // leaves the canvas unchanged.
            float shadow = 0.5f, shadowOffset = 3.0f, shadowBlur = 4.0f;
            // Left empty when the head has no recess; heightAt checks it before calling.
            std::function<float (float, float)> slot;         // extra depth for slots in the head (x, y from centre)
        };

        // Rasterises the shape into a local mask that covers its bounds, grown by offset + 3 sigma
        // + 2 and clipped to the background. The mask is shifted right by 0.6 × offset and down by
        // offset, then blurred. Each pixel is multiplied by 1 - strength × mask, so strength 0.5
        // at full cover halves the brightness.
        void drawShadow (Canvas& canvas, const juce::Path& shape, float offset, float sigma, float strength)
        {
            const auto bounds = shape.getBounds().expanded (offset + 3 * sigma + 2).getSmallestIntegerContainer()
                                    .getIntersection ({ 0, 0, W, H });
            // Returns early when the grown bounds lie wholly off the canvas.
            if (bounds.isEmpty())
                return;
            Field mask = pathMask (shape, bounds.getWidth(), bounds.getHeight(),
                                   juce::AffineTransform::translation ((float) -bounds.getX() + offset * 0.6f, (float) -bounds.getY() + offset));
            blur (mask, sigma);
            for (int y = 0; y < mask.h; ++y)
                for (int x = 0; x < mask.w; ++x)
                    canvas.multiply (bounds.getX() + x, bounds.getY() + y, 1.0f - strength * mask.at (x, y));
        }

        // Casts the shadow first, then shades each pixel from 16 sub-samples. Samples outside the
        // radius are skipped, the covered ones are averaged, and the covered fraction becomes the
        // alpha for over. A pixel with 10 of 16 samples inside therefore blends at 0.625.
        void drawRoundPart (Canvas& canvas, const RoundPart& part)
        {
            juce::Path disc;
            disc.addEllipse (part.cx - part.radius, part.cy - part.radius, part.radius * 2, part.radius * 2);
            drawShadow (canvas, disc, part.shadowOffset, part.shadowBlur, part.shadow);

            // The pixel box is padded by one pixel and clamped to the canvas.
            const int x0 = std::max (0, (int) std::floor (part.cx - part.radius - 1)), x1 = std::min (W - 1, (int) std::ceil (part.cx + part.radius + 1));
            const int y0 = std::max (0, (int) std::floor (part.cy - part.radius - 1)), y1 = std::min (H - 1, (int) std::ceil (part.cy + part.radius + 1));
            constexpr int ss = 4;
            const float e = 0.25f;

            auto heightAt = [&] (float dx, float dy)
            {
                const float r = std::sqrt (dx * dx + dy * dy);
                float h = part.profile (r);
                if (part.slot)
                    h -= part.slot (dx, dy);
                return h;
            };

            for (int y = y0; y <= y1; ++y)
            {
                for (int x = x0; x <= x1; ++x)
                {
                    RGB sum;
                    int covered = 0;
                    for (int j = 0; j < ss; ++j)
                        for (int i = 0; i < ss; ++i)
                        {
                            const float dx = (float) x + ((float) i + 0.5f) / ss - part.cx;
                            const float dy = (float) y + ((float) j + 0.5f) / ss - part.cy;
                            const float r = std::sqrt (dx * dx + dy * dy);
                            if (r > part.radius)
                                continue;
                            // Central differences with a step of a quarter pixel: (h(x + e) - h(x
                            // - e)) / 2e gives the slope of the profile plus any slot.
                            const float gx = (heightAt (dx + e, dy) - heightAt (dx - e, dy)) / (2 * e);
                            const float gy = (heightAt (dx, dy + e) - heightAt (dx, dy - e)) / (2 * e);
                            // A flat height gives the normal (0, 0, 1); rising height tilts the
                            // normal away from the slope.
                            const V3 n = V3 { -gx, -gy, 1.0f }.normalised();
                            sum = sum + toneMap (shade (part.material (r, dx, dy), n));
                            ++covered;
                        }
                    if (covered > 0)
                        canvas.over (x, y, sum * (1.0f / (float) covered), (float) covered / (ss * ss));
                }
            }
        }

        // A hemispherical cap: height × sqrt(1 - t²), with t clamped to 1, so r = radius / 2 gives
        // 0.866 × height and r ≥ radius gives 0.
        float dome (float r, float radius, float height) { const float t = clamp01 (r / radius); return height * std::sqrt (std::max (0.0f, 1.0f - t * t)); }

        // A pan-head Phillips screw (chrome or black oxide) with a washer.
        void drawScrew (Canvas& canvas, float x, float y, float radius, bool black, float turn)
        {
            // The washer disc is radius × 2.7 pixels across in radius. Its 1.5-pixel plateau rolls
            // off between 2.3 and 2.7 times radius; for radius 8 that is 18.4 to 21.6 pixels.
            const Material washer { linear (black ? 0x202226 : 0x9a9ca0), 0.3f, 20.0f, black ? 0.0f : 0.7f, 0.55f };
            drawRoundPart (canvas, { bgX (x), bgY (y), radius * 2.0f * 1.35f,
                                     [=] (float r) { return 1.5f - 1.5f * smoothstep (radius * 2.3f, radius * 2.7f, r); },
                                     [=] (float, float, float) { return washer; }, 0.45f, 2.5f, 3.0f, {} });

            const Material head { linear (black ? 0x17181b : 0xc8cacd), black ? 0.7f : 0.0f, 40.0f, black ? 0.0f : 1.0f, 0.25f };
            const float rp = radius * 2.0f;
            // turn is in radians and rotates the cross of the slot.
            const float c = std::cos (turn), s = std::sin (turn);
            // The head casts no shadow of its own; the washer drawn beneath it already has one.
            drawRoundPart (canvas, { bgX (x), bgY (y), rp,
                                     [=] (float r) { return dome (r, rp, rp * 0.5f); },
                                     [=] (float, float, float) { return head; }, 0.0f, 0.0f, 1.0f,
                                     [=] (float dx, float dy)
                                     {
                                         // Offsets rotated into the cross's frame, so the arms lie
                                         // along u and v.
                                         const float u = dx * c + dy * s, v = -dx * s + dy * c;
                                         const float arm = rp * 0.55f, halfWidth = rp * 0.11f;
                                         // Two bars, each 0.11 rp wide on either side of its axis
                                         // and reaching 0.55 rp from the centre.
                                         const bool inCross = (std::fabs (u) < halfWidth && std::fabs (v) < arm) || (std::fabs (v) < halfWidth && std::fabs (u) < arm);
                                         // The depth is 0.28 rp at the centre and tapers to 0.4 of
                                         // that at the arm ends (0.112 rp), a cone-shaped recess.
                                         return inCross ? rp * 0.28f * (1.0f - 0.6f * std::max (std::fabs (u), std::fabs (v)) / arm) : 0.0f;
                                     } });
        }

        // Seat of a toggle switch: a knurled locking ring around the bushing.
        void drawToggleSeat (Canvas& canvas, float x, float y, bool large)
        {
            // Radius in pixels: 42 for large seats, 29 for small ones.
            const float rp = (large ? 21.0f : 14.5f) * 2.0f;
            const Material ring { linear (0xa7a9ad), 0.0f, 1.0f, 0.9f, 0.45f };
            drawRoundPart (canvas, { bgX (x), bgY (y), rp,
                                     [=] (float r) { return 2.2f - 2.2f * smoothstep (rp - 3.0f, rp, r); },
                                     [=] (float r, float dx, float dy)
                                     {
                                         Material m = ring;
                                         // The cosine of the polar angle times 60 (or 44) gives
                                         // that many ridges around the ring.
                                         const float knurl = 0.5f + 0.5f * std::cos (std::atan2 (dy, dx) * (large ? 60.0f : 44.0f));
                                         // Only the outer 5 pixels are knurled, darkened by up to
                                         // 25 % in the grooves.
                                         if (r > rp - 5.0f)
                                             m.albedo = m.albedo * (0.75f + 0.25f * knurl);
                                         return m;
                                     }, 0.5f, 3.0f, 4.0f, {} });
        }

        struct MeterFaces
        {
            Canvas on, off;
        };

        // The meter plate, with its scale at the needle table's angles, printed on paper that is lit
        // from behind when the power is on.
        void paintMeterFace (Canvas& canvas, const MeterSpec& m, const Finish& finish, bool lit, const Field& faceInk, const Field& redInk, int originX, int originY)
        {
            // The window rectangle in pixels. Pixels are written with set, so the face replaces
            // whatever the canvas held there.
            const int x0 = (int) bgX (m.x), y0 = (int) bgY (m.y);
            const int x1 = (int) bgX (m.x + m.w), y1 = (int) bgY (m.y + m.h);
            const float px = bgX (m.pivotX), py = bgY (m.pivotY);
            const RGB paper = lit ? linear (0xf2e4c2) : linear (0x8a8373);
            const RGB ink = linear (0x1d1a16), red = linear (0xb3261e);

            for (int y = y0; y < y1; ++y)
            {
                for (int x = x0; x < x1; ++x)
                {
                    // Backlight: brightest low in the middle, falling off towards the window's corners.
                    const float dx = ((float) x - px) / (float) (x1 - x0), dy = ((float) y - (py - 60.0f)) / (float) (y1 - y0);
                    const float glow = lit ? 1.05f - 0.55f * std::sqrt (dx * dx * 1.1f + dy * dy * 0.9f) : 0.55f - 0.12f * std::sqrt (dx * dx + dy * dy);
                    // Noise is stretched more steeply along y than x, giving a paper-fibre grain.
                    const float fibre = 1.0f + 0.025f * fbm ((float) x * 0.08f, (float) y * 0.3f, 3, finish.seed + 5);
                    RGB c = paper * (glow * fibre);
                    // Both meters share one pair of masks whose origin is (originX, originY), so
                    // the mask coordinates are offset from the canvas coordinates.
                    const float k = faceInk.at (x - originX, y - originY), kr = redInk.at (x - originX, y - originY);
                    c = mix (c, ink * (lit ? 1.0f : 0.6f), k * 0.92f);
                    // On the lit face the red follows the glow, so it brightens with the lamp; on
                    // the dark face it is dimmed to 0.45.
                    c = mix (c, red * (lit ? glow : 0.45f), kr * 0.9f);
                    if (lit)
                        c = c * RGB { 1.0f, 0.93f, 0.78f }; // warm lamp behind the paper
                    canvas.set (x, y, c);
                }
            }
        }

        // The meter's scale at the needle table's angles: ticks outward from an arc that the needle's tip
        // just passes, numbers outside them, the heavy-compression end in red (the face's accent).
        // The legend stands in the lower corners, outside the whole sweep of the needle from the lower
        // stop to the upper stop, so that no needle position crosses it.
        void printMeterScale (Print& face, const MeterSpec& m)
        {
            // Everything here is in design units; the caller converts it with faceTransform.
            const float cx = m.pivotX, cy = m.pivotY;
            const float r = 79.0f, majorLength = 7.0f, minorLength = 4.0f;

            juce::Path arc, stroked;
            // The base arc spans the whole scale, from the 20 dB angle to the 0 dB angle.
            arc.addCentredArc (cx, cy, r, r, 0.0f, needleAngle (20.0f) * pi / 180.0f, needleAngle (0.0f) * pi / 180.0f, true);
            juce::PathStrokeType (1.2f).createStrokedPath (stroked, arc);
            face.ink.addPath (stroked);

            juce::Path redArc, redStroked;
            // The red band runs only from 20 to 10 dB, 2.4 units outside the base arc and 3.2
            // units wide, on the accent layer.
            redArc.addCentredArc (cx, cy, r + 2.4f, r + 2.4f, 0.0f, needleAngle (20.0f) * pi / 180.0f, needleAngle (10.0f) * pi / 180.0f, true);
            juce::PathStrokeType (3.2f).createStrokedPath (redStroked, redArc);
            face.accent.addPath (redStroked);

            // Each needle table entry pairs a dB value with its angle and gets a major tick and a
            // number; the value is truncated to an int for the label.
            for (auto& point : needleTable())
            {
                face.tick (cx, cy, point.second, r, r + majorLength, 1.4f);
                face.scaleNumber (juce::String ((int) point.first), cx, cy, point.second, r + majorLength + 2.4f, 1, meterNumberSize, 0.0f);
            }
            // Minor ticks are placed through needleAngle, so they follow the same mapping as the
            // table.
            for (float db : { 0.5f, 1.5f, 2.5f, 3.5f, 5.0f, 7.0f, 9.0f, 12.5f, 17.5f })
                face.tick (cx, cy, needleAngle (db), r, r + minorLength, 0.9f);

            // The stops lie just past the scale ends, 3° and 2.5°; margin keeps the legend a
            // further 6° clear.
            const float lowerStop = needleAngle (20.0f) - 3.0f, upperStop = needleAngle (0.0f) + 2.5f, margin = 6.0f;
            const float size = 14.0f, baseline = m.y + m.h - 5.5f;
            // A line from the pivot at angle a crosses the caps' top at a horizontal offset of
            // rise × tan a. GR is right-justified and dB left-justified at those offsets, so their
            // inner edges stay outside the needle's sweep.
            const float rise = cy - (baseline - capRatio * size); // from the pivot up to the top of the capitals
            face.text ("GR", cx - rise * std::tan ((margin - lowerStop) * pi / 180.0f), baseline, 2, size, 0.06f, juce::Justification::right);
            face.text ("dB", cx + rise * std::tan ((upperStop + margin) * pi / 180.0f), baseline, 1, size, 0.04f, juce::Justification::left);
        }
    }

    // Printable ASCII from space to tilde, plus U+2212 for the minus signs that minus inserts.
    juce::String panelCharacters()
    {
        juce::String s;
        for (juce::juce_wchar c = 32; c < 127; ++c)
            s << juce::String::charToString (c);
        return s + juce::String::charToString (0x2212);
    }

    Backgrounds renderBackgrounds (int character)
    {
        // character must be 0 to 3; it indexes finishes without a check.
        const Finish& f = finishes[character];
        const RGB paint = linear (f.paint);

        // --- Printing --------------------------------------------------------------------------------
        Print print, housingPrint;
        juce::Path knockout;
        printScales (print);
        printLegends (print, housingPrint, knockout);

        // All plate print is rasterised at full background size through the same design-to-pixel
        // mapping.
        Field ink = pathMask (print.ink, W, H, toPixels);
        Field accent = pathMask (print.accent, W, H, toPixels);
        const Field knock = pathMask (knockout, W, H, toPixels);
        // Removes the row tags' letters from the ink, clamped to 0–1, so those letters show the
        // paint.
        for (size_t i = 0; i < ink.v.size(); ++i)
            ink.v[i] = clamp01 (ink.v[i] - knock.v[i]);

        // --- Wear, dirt and relief of the plate ----------------------------------------------------------
        Field height (W, H);
        Field wear (W, H);       // paint worn through to the aluminium
        // When f.wear is 0 the loop never writes this field, so it keeps its initial value.
        Field inkWear (W, H, 1); // how much print is left

        const auto& knobs = knobTable();
        for (int y = 0; y < H; ++y)
        {
            for (int x = 0; x < W; ++x)
            {
                float h = 0;
                // Only the finishes with hammer > 0 get relief; their noise adds bumps to the
                // height.
                if (f.hammer > 0)
                    h += f.hammer * (0.55f * fbm ((float) x * 0.085f, (float) y * 0.085f, 3, f.seed) + 0.2f * valueNoise ((float) x * 0.3f, (float) y * 0.3f, f.seed + 1));

                // Rounded top and bottom edges of the plate (its sides are the window's edges).
                const float edge = (float) std::min (std::min (x, W - 1 - x), std::min (y, H - 1 - y));
                // Sinks the top and bottom rows by up to 3 pixels: -3 at the very edge and 0 from
                // 6 pixels in.
                h -= 3.0f * (1.0f - smoothstep (0.0f, 6.0f, (float) std::min (y, H - 1 - y)));

                // Print adds 0.35 pixels of height, so the ink catches the light slightly.
                height.at (x, y) = h + 0.35f * ink.at (x, y);

                if (f.wear > 0)
                {
                    // Paint wears where hands and rack rails rub: the plate's edges, patches around the
                    // knobs and switches. Noise decides where it is actually worn through.
                    const float dx = (float) x / 2.0f + designLeft, dy = (float) y / 2.0f;
                    // rub is 1 within a pixel of any window edge and fades to 0 at 16 pixels.
                    float rub = 1.0f - smoothstep (1.0f, 16.0f, edge);
                    for (auto& k : knobs)
                    {
                        const float kx = dx - k.cx, ky = dy - k.cy;
                        const float r = std::sqrt (kx * kx + ky * ky);
                        // Skirt radius in design units. The wear ring runs from 4 units inside it
                        // to 8 outside, with noise varying its strength around the knob.
                        const float outer = k.style == KnobStyle::small ? 24.0f : 46.0f;
                        // Only a narrow ring: the print of the scale just outside stays legible.
                        if (r > outer - 4.0f && r < outer + 8.0f)
                        {
                            const float patch = 0.5f + 0.5f * valueNoise (std::atan2 (ky, kx) * 2.2f + k.cx * 0.1f, k.cy * 0.1f, f.seed + 11);
                            rub = std::max (rub, (1.0f - smoothstep (outer, outer + 6.0f, r)) * patch * 0.75f);
                        }
                    }
                    for (auto& t : toggleTable())
                    {
                        const float r = std::hypot (dx - t.x, dy - t.y);
                        // Each toggle adds up to 0.5 of rub within 12 units, fading to nothing at
                        // 24.
                        rub = std::max (rub, (1.0f - smoothstep (12.0f, 24.0f, r)) * 0.5f);
                    }
                    const float n = fbm ((float) x * 0.03f, (float) y * 0.03f, 4, f.seed + 9) * 0.5f + 0.5f;
                    const float chip = fbm ((float) x * 0.15f, (float) y * 0.15f, 3, f.seed + 10) * 0.5f + 0.5f;
                    const float worn = n * 0.6f + rub * 0.5f + chip * 0.22f;
                    // More wear lowers the threshold: the step runs from 0.76 to 0.80 at wear 1
                    // and from 0.82 to 0.86 at wear 0.4. Its amount caps at 1 once wear reaches
                    // 2/3, and is 0.6 for wear 0.4.
                    wear.at (x, y) = smoothstep (0.86f - 0.1f * f.wear, 0.9f - 0.1f * f.wear, worn) * std::min (1.0f, f.wear * 1.5f);
                    // At wear 1, up to 80 % of the print can fade where rub and noise are high.
                    inkWear.at (x, y) = 1.0f - f.wear * 0.8f * smoothstep (0.62f, 0.85f, n * 0.8f + rub * 0.35f + chip * 0.15f);
                }
            }
        }

        // Scratches through the paint.
        Field scratches (W, H);
        if (f.wear > 0)
        {
            Random rnd (f.seed);
            juce::Path p;
            // 18 scratches at wear 0.4 and 45 at wear 1.
            const int count = (int) (f.wear * 45.0f);
            for (int i = 0; i < count; ++i)
            {
                // Most scratches gather near the knobs, where tools and rings pass.
                const auto& k = knobs[rnd.next() % knobs.size()];
                const bool nearKnob = rnd.uniform() < 0.7f;
                // Positions are in pixels, within 150 pixels of the chosen knob or anywhere on the
                // plate.
                const float x = nearKnob ? bgX (k.cx) + rnd.uniform (-150, 150) : rnd.uniform (0, (float) W);
                const float y = nearKnob ? bgY (k.cy) + rnd.uniform (-150, 150) : rnd.uniform (0, (float) H);
                const float angle = rnd.uniform (-pi, pi);
                const float len = rnd.uniform (8.0f, 55.0f);
                juce::Path s;
                s.startNewSubPath (x, y);
                s.quadraticTo (x + std::cos (angle) * len * 0.5f + rnd.uniform (-6, 6), y + std::sin (angle) * len * 0.5f + rnd.uniform (-6, 6),
                               x + std::cos (angle) * len, y + std::sin (angle) * len);
                juce::Path stroked;
                juce::PathStrokeType (rnd.uniform (0.35f, 0.9f)).createStrokedPath (stroked, s);
                p.addPath (stroked);
            }
            // The scratch path is already in pixels, so no transform is passed.
            scratches = pathMask (p, W, H);
        }

        // Shallow hollows for the rack slots.
        juce::Path slots;
        // The same four positions as the rack screws below. 48 × 32 pixels with a corner radius of
        // 16 gives a stadium shape.
        for (float sx : { 152.0f, 1326.0f })
            for (float sy : { 44.0f, 516.0f })
                slots.addRoundedRectangle (bgX (sx) - 24.0f, bgY (sy) - 16.0f, 48.0f, 32.0f, 16.0f);
        const Field slotMask = pathMask (slots, W, H);

        // Meter housing: a raised block with two windows.
        const float hx = bgX (393.5f), hy = bgY (358.5f), hw = 801.0f, hh = 351.0f;
        juce::Path housing;
        // Inset 6 pixels from the nominal block, with rounded corners.
        housing.addRoundedRectangle (hx + 6, hy + 6, hw - 12, hh - 12, 14.0f);
        juce::Path windows;
        for (auto& m : meterTable())
            windows.addRoundedRectangle (bgX (m.x) - 1, bgY (m.y) - 1, m.w * 2 + 2, m.h * 2 + 2, 5.0f);
        Field housingMask = pathMask (housing, W, H);
        Field windowMask = pathMask (windows, W, H);

        // --- Plate colour and light ------------------------------------------------------------------------
        Canvas canvas (W, H);
        const Material paintMaterial { paint, 0.0f, 1.0f, 0.0f, 0.5f };
        // The shading of a face turned straight to the viewer. Dividing by it makes flat paint
        // exactly 1, so only the relief changes the light.
        const float flat = shade (paintMaterial, { 0, 0, 1 }).y;
        const RGB inkColour = linear (f.ink), accentColour = linear (f.accent);
        const RGB metal = linear (0xa9a8a4);

        for (int y = 0; y < H; ++y)
        {
            for (int x = 0; x < W; ++x)
            {
                const V3 n = normalAt (height, x, y, 1.0f);
                const float light = shade (paintMaterial, n).y / flat;

                // Slow mottling and fine grain of the paint.
                const float mottle = 1.0f + 0.045f * fbm ((float) x * 0.006f, (float) y * 0.006f, 4, f.seed + 2);
                const float grain = 1.0f + 0.035f * whiteNoise (x, y, f.seed + 3) + 0.02f * valueNoise ((float) x * 0.5f, (float) y * 0.5f, f.seed + 4);
                RGB c = paint * (light * mottle * grain);

                // Broad reflection of the soft box, strongest towards the upper left.
                const float u = (float) x / W, v = (float) y / H;
                // A broad bump centred at 22 % across and 10 % down, slightly blue in tint.
                const float sheen = f.sheen * std::exp (-((u - 0.22f) * (u - 0.22f) * 5.0f + (v - 0.1f) * (v - 0.1f) * 3.0f));
                c = c + RGB { sheen, sheen, sheen * 1.05f };
                if (f.flake > 0)
                {
                    // Only white noise above 0.93 sparkles, scaled by 14, so the flakes are sparse
                    // points.
                    const float flake = std::max (0.0f, whiteNoise (x, y, f.seed + 6) - 0.93f) * 14.0f;
                    c = c + RGB { 0.7f, 0.8f, 1.0f } * (flake * f.flake * light);
                }

                // Grime settles low on the plate and around the hardware.
                if (f.grime > 0)
                {
                    const float dirt = f.grime * (0.25f * smoothstep (0.5f, 1.0f, v) + 0.2f * (fbm ((float) x * 0.01f, (float) y * 0.01f, 3, f.seed + 7) * 0.5f + 0.5f));
                    // Blue drops most: at dirt 0.5 the factors are 0.75, 0.71 and 0.64, a warm
                    // brown cast.
                    c = c * RGB { 1.0f - dirt * 0.5f, 1.0f - dirt * 0.58f, 1.0f - dirt * 0.72f };
                }

                // Bare aluminium where the paint is worn through, with a dark rim of broken paint.
                const float wr = wear.at (x, y);
                if (wr > 0)
                {
                    const float brushed = 0.8f + 0.2f * valueNoise ((float) x * 0.6f, (float) y * 0.02f, f.seed + 8);
                    // Part-worn pixels mix paint darkened to 70 % with brushed metal, which gives
                    // the dark rim around worn patches.
                    c = mix (c * 0.7f, metal * (light * brushed), wr);
                }

                // Print.
                const float k = ink.at (x, y) * inkWear.at (x, y);
                // Print is weakened by inkWear and keeps a little per-pixel variation.
                c = mix (c, inkColour * light * (0.96f + 0.04f * whiteNoise (x, y, f.seed + 12)), k * 0.96f);
                c = mix (c, accentColour * light, accent.at (x, y) * 0.95f);

                const float sc = scratches.at (x, y);
                if (sc > 0)
                    c = mix (c, metal * (0.55f + 0.4f * light), sc * 0.4f);

                // The key light falls off across the plate.
                const float falloff = 1.14f - 0.3f * std::sqrt (u * u * 0.8f + v * v * 0.6f) - 0.1f * (u - 0.5f) * (u - 0.5f)
                                      - 0.05f * (v - 0.45f) * (v - 0.45f);
                // The falloff is about 1.10 at the top-left corner and 0.75 at the bottom-right,
                // for example.
                c = c * falloff;

                // Rack slots are holes into the dark rack behind.
                const float slot = slotMask.at (x, y);
                if (slot > 0)
                    c = mix (c, RGB { 0.004f, 0.004f, 0.005f }, slot);

                canvas.set (x, y, c);
            }
        }

        // Meter housing: black anodised block, bevelled, casting a soft shadow.
        drawShadow (canvas, housing, 5.0f, 6.0f, 0.55f);
        {
            // The blurred coverage mask serves as a height field, so the block's edges bevel over
            // about 3 pixels; normalAt is given a scale of 6.
            Field hHeight = housingMask;
            blur (hHeight, 3.0f);
            const Material black { linear (0x141518), 0.35f, 22.0f, 0.0f, 0.4f };
            for (int y = (int) hy; y < (int) (hy + hh); ++y)
                for (int x = (int) hx; x < (int) (hx + hw); ++x)
                {
                    const float cover = housingMask.at (x, y);
                    if (cover <= 0)
                        continue;
                    V3 n = normalAt (hHeight, x, y, 6.0f);
                    // Inner walls of the windows.
                    const float wm = windowMask.at (x, y);
                    RGB c = toneMap (shade (black, n)) * (1.0f + 0.03f * whiteNoise (x, y, f.seed + 20));
                    // Alpha drops to zero inside the windows, leaving them for the meter faces
                    // painted later.
                    canvas.over (x, y, c, cover * (1.0f - wm));
                }
        }

        {
            // Drawn after the housing, so the housing legends sit on the black block.
            const Field housingInk = pathMask (housingPrint.ink, W, H, toPixels);
            const RGB inkOnBlack = linear (f.ink) * 0.8f;
            for (int y = (int) hy; y < (int) (hy + hh); ++y)
                for (int x = (int) hx; x < (int) (hx + hw); ++x)
                    canvas.over (x, y, inkOnBlack, housingInk.at (x, y) * 0.92f);
        }

        // Screws: rack screws in the ears and four small ones on the meter housing.
        const float turns[] = { 0.3f, 1.1f, 0.7f, 0.15f, 0.9f, 0.45f, 1.3f, 0.6f };
        // Eight turns: four rack screws, then four housing screws; the % 8 keeps the index in
        // range.
        int screw = 0;
        for (float sx : { 152.0f, 1326.0f })
            for (float sy : { 44.0f, 516.0f })
                drawScrew (canvas, sx, sy, 8.0f, false, turns[screw++]);
        for (float sx : { 402.0f, 785.5f })
            for (float sy : { 367.0f, 525.5f })
                drawScrew (canvas, sx, sy, 3.4f, true, turns[screw++ % 8]);

        // Drawn last on the shared canvas, over the plate and its wear.
        for (auto& t : toggleTable())
            drawToggleSeat (canvas, t.x, t.y, t.large);

        // --- Meter faces, lit and dark -------------------------------------------------------------------
        Print meterPrint;
        for (auto& m : meterTable())
            printMeterScale (meterPrint, m);
        // One mask pair serves both meters. It spans from meter 0's left edge to meter 1's right
        // edge, with meter 0's top and height, so the meters are expected to share y and height.
        const int fx = (int) bgX (meterTable()[0].x), fy = (int) bgY (meterTable()[0].y);
        const int fw = (int) bgX (meterTable()[1].x + meterTable()[1].w) - fx, fh = (int) (meterTable()[0].h * 2.0f);
        // Shifts the mask's origin to (fx, fy); paintMeterFace subtracts the same origin when it
        // reads the masks.
        const auto faceTransform = toPixels.translated ((float) -fx, (float) -fy);
        const Field faceInk = pathMask (meterPrint.ink, fw, fh, faceTransform);
        const Field faceRed = pathMask (meterPrint.accent, fw, fh, faceTransform);

        Backgrounds result;
        for (bool lit : { true, false })
        {
            // Each state starts from a copy of the finished plate, so the two images differ only
            // in their faces and dimming.
            Canvas c = canvas;
            for (auto& m : meterTable())
                paintMeterFace (c, m, f, lit, faceInk, faceRed, fx, fy);

            // The bezel's shadow on the recessed face: top and left edges.
            for (auto& m : meterTable())
            {
                // Darkens each face by up to 55 % near its top (16 pixels) and left (10 pixels).
                // The right and bottom edges count at 0.6 weight over narrower bands.
                const int x0 = (int) bgX (m.x), y0 = (int) bgY (m.y), x1 = (int) bgX (m.x + m.w), y1 = (int) bgY (m.y + m.h);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                    {
                        const float top = 1.0f - smoothstep (0.0f, 16.0f, (float) (y - y0));
                        const float left = 1.0f - smoothstep (0.0f, 10.0f, (float) (x - x0));
                        const float right = 1.0f - smoothstep (0.0f, 6.0f, (float) (x1 - 1 - x));
                        const float bottom = 1.0f - smoothstep (0.0f, 5.0f, (float) (y1 - 1 - y));
                        c.multiply (x, y, 1.0f - 0.55f * std::max (std::max (top, left), std::max (right, bottom) * 0.6f));
                    }
            }

            // The powered-off image is also dimmed overall to 84 %.
            if (! lit)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        c.multiply (x, y, 0.84f);

            (lit ? result.powerOn : result.powerOff) = c.toImage (false);
        }

        return result;
    }
}
