/*
 * Holds the hover-help rows and the description labels as static tables, finds a control's help
 * row by key, and turns rows into text layouts placed beside a control. Both layouts go through
 * titledText, which puts the amber title on its own line and ties each number to its unit with a
 * no-break space, then through layOut, which lays the text out and keeps moving a number onto the
 * next line while a line still begins with its cut-off unit. bubbleBounds and descriptionTop then
 * clamp the measured layouts inside the overlay or panel.
 */
#include "editor/HelpText.h"

#include "kit/Palette.h"
#include "kit/Typefaces.h"

namespace tembra::ui::helpText
{
    namespace
    {
        // The tables hold u8 literals with characters such as − and ×, so each is decoded as UTF-8
        // rather than taken as plain ASCII.
        juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

        // Hints shared by several rows, so their wording stays the same across controls.
        constexpr const char* knobHint = u8"Drag: adjust · Shift: fine · Double-click: type a value · Ctrl/Alt-click: default";
        constexpr const char* stepHint = "Drag or wheel: step";
        constexpr const char* onOffHint = "Click: on / off";

        /** text with the space between a number and its unit (%, dB, Hz) made a no-break space, so
            that a wrapped line never starts with a unit. */
        constexpr juce::juce_wchar noBreak = 0x00a0;

        // Only these three prefixes count as units; "ms" and "s" in brackets are left as they are.
        bool startsWithUnit (const juce::String& text)
        {
            return text.startsWith ("%") || text.startsWith ("dB") || text.startsWith ("Hz");
        }

        // Maps each character to exactly one, so the result has the input's length. Example: in
        // "−38 … +10 dB." only the space after "10" becomes a no-break space; the space after "…"
        // stays, as "…" is no digit.
        juce::String keepUnitsWithNumbers (const juce::String& text)
        {
            juce::String result;

            for (int i = 0; i < text.length(); ++i)
            {
                // i > 0 guards text[i - 1]; at the last character substring gives an empty string,
                // which starts with no unit.
                const bool betweenNumberAndUnit = text[i] == ' ' && i > 0 && juce::CharacterFunctions::isDigit (text[i - 1])
                                               && startsWithUnit (text.substring (i + 1));
                result << juce::String::charToString (betweenNumberAndUnit ? noBreak : text[i]);
            }

            return result;
        }

        /** A title in amber on a line of its own, followed by body text in the light colour. */
        juce::AttributedString titledText (const char* title, const juce::Font& titleFont, const char* body,
                                           const juce::Font& bodyFont, juce::Justification justification, float lineSpacing)
        {
            juce::AttributedString text;
            text.setJustification (justification);
            text.setWordWrap (juce::AttributedString::byWord);
            text.setLineSpacing (lineSpacing);
            // The title ends with a line feed so the body always starts on a fresh line; only the
            // body goes through keepUnitsWithNumbers.
            text.append (utf8 (title) + "\n", titleFont, olvar::accentAmber);
            text.append (keepUnitsWithNumbers (utf8 (body)), bodyFont, olvar::tintedTextLight);
            return text;
        }

        /** Where a line of a layout starts with a unit cut off from its number at a no-break
            space: the space before the number's word, which becomes a line break; -1 for none. */
        int breakBeforeCutUnit (const juce::TextLayout& layout, const juce::String& text)
        {
            for (int i = 1; i < layout.getNumLines(); ++i)
            {
                const auto start = layout.getLine (i).stringRange.getStart();

                // start < 2 keeps text[start - 1] and the word search in range; a line counts only
                // when it begins with a unit and the character just before it is the no-break
                // space.
                if (start < 2 || text[start - 1] != noBreak || ! startsWithUnit (text.substring (start)))
                    continue;

                // Walks back from the no-break space over the number, e.g. from "+10", to the
                // first character after the ordinary space or line feed that precedes it.
                auto word = start - 1;

                while (word > 0 && text[word - 1] != ' ' && text[word - 1] != '\n')
                    --word;

                // A number at the very start of the text or right after a line feed has no space
                // to turn into a break, so the search goes on to later lines.
                if (word > 0 && text[word - 1] == ' ')
                    return word - 1;
            }

            return -1;
        }

        /** Lays text out at width and shrinks the layout to what the text takes. The framework
            breaks lines at whatever the C library calls a space, which on Windows includes the
            no-break space: a unit wrapped away from its number there takes the number along to the
            next line. */
        juce::TextLayout layOut (juce::AttributedString text, float width)
        {
            juce::TextLayout layout;
            layout.createLayout (text, width);

            // Each pass turns one ordinary space into a line feed, and the index returned is
            // always a space, so the loop ends once the text's spaces run out.
            for (auto cut = breakBeforeCutUnit (layout, text.getText()); cut >= 0; cut = breakBeforeCutUnit (layout, text.getText()))
            {
                auto broken = text.getText();
                broken = broken.replaceSection (cut, 1, "\n");
                text.setText (broken);   // the same length: every run keeps its font and colour
                layout.createLayout (text, width);
            }

            // Shrinks the layout's width and height to the lines actually laid out, which the
            // callers use for the bubble or label size.
            layout.recalculateSize();
            return layout;
        }
    }

    // Built once on first call; keys are without the _a or _b suffix, and helpFor takes the first
    // row whose key matches.
    const std::array<HelpRow, 23>& helpRows()
    {
        static const std::array<HelpRow, 23> rows { {
            { "threshold", "THRESHOLD", u8"Level where compression starts, −38 … +10 dB. The middle (−20 … +4 dB) is spread out for fine setting.", knobHint },
            { "ratio", "RATIO", u8"How hard the signal over the threshold is pushed down. SOFT: the ratio rises with level from 1:1 to 8:1. At 2–10:1 the knee hardens as the ratio rises. BRICK: 40:1, hard knee.", stepHint },
            { "attack", "ATTACK", "How fast the compressor catches the signal (ms).", stepHint },
            { "release", "RELEASE", "How fast it lets go (s). AUTO: follows the programme.", stepHint },
            { "makeup", "MAKE-UP", u8"Wins back the lost level, 0 … +22 dB; the first half is 0 … +6 dB for fine setting. Adds a little 2nd-harmonic colour even without compression.", knobHint },
            { "mix", "MIX", "Balance of dry and compressed signal. Turn down for parallel compression.", knobHint },
            { "output", "OUTPUT", u8"Final output level, −12 … +12 dB.", knobHint },
            { "sys_a", "SYSTEM A", u8"Switches channel A’s compressor in.", onOffHint },
            { "sys_b", "SYSTEM B", u8"Switches channel B’s compressor in.", onOffHint },
            { "sc_a", "SC HPF A", u8"Switches channel A’s sidechain high-pass filter in.", "Click: IN / OUT" },
            { "sc_b", "SC HPF B", u8"Switches channel B’s sidechain high-pass filter in.", "Click: IN / OUT" },
            { "scfreq", "SC HPF FREQUENCY", u8"Bass below this frequency does not trigger compression. 30 … 250 Hz.", knobHint },
            { "stereo", "STEREO / MONO", "Stereo: the A and B knobs turn together. Mono: each channel is independent.", "Click: switch" },
            { "power", "POWER", "Takes the plug-in fully out of circuit; the meters go dark.", onOffHint },
            { "character", "CHARACTER", "Saturation character: CLEAN, GLOSS, IRON, HEAT. The panel shows more wear from CLEAN (new) to HEAT (well used).", "Click, wheel or a legend: step" },
            { "drive", "DRIVE", "Lights up as the saturation works.", "" },
            { "os", "OVERSAMPLING", u8"Reduces aliasing from saturation and fast attack. 1×–4× while mixing; 8× and 16× need a lot of CPU, use them for the final mix or an offline bounce.", "The latency is reported to the DAW" },
            { "lis", "LISTEN", u8"OFF: normal. SC: the signal that triggers the compressor (after the SC HPF). Δ: only what the compression takes away.", "While on, the LISTEN chip at the bottom blinks" },
            { "ext", "EXT SC", "An external sidechain signal from the DAW triggers the compressor (ducking, bus keyed by the kick). The SC HPF applies to it too.", onOffHint },
            { "ag", "AUTO GAIN", u8"Automatically makes up the level lost to threshold and ratio, so louder does not just sound “better”. MAKE-UP adds on top of it.", onOffHint },
            { "link", "STEREO LINK", u8"How the two channels’ detectors are linked. 100 %: fully linked (steady stereo image). 0 %: dual mono.", u8"Drag / wheel · Shift: fine · Double-click: 100 %" },
            { "breathe", "BREATHE", u8"Olvar’s dynamic knee: it reads the crest factor of the sidechain. Spiky material gets a softer, later knee, so transients breathe; dense material gets a firmer one, so the glue grows. 0 %: off.", u8"Drag / wheel · Shift: fine · Double-click: 0 %" },
            { "sm", "STEREO MODE", "L/R: left and right channel. M/S: channel A compresses Mid, channel B Side.", "" },
        } };

        return rows;
    }

    // Keys here keep their suffix, e.g. "threshold_a", so each label belongs to one particular
    // control; an offset of −62 puts the label 62 art units above the control's centre.
    const std::array<DescriptionRow, 12>& descriptionRows()
    {
        static const std::array<DescriptionRow, 12> rows { {
            { "threshold_a", -62.0f, "THRESHOLD", "Where compression starts" },
            { "ratio_a", -62.0f, "RATIO", "How hard it pushes down" },
            { "attack_a", -62.0f, "ATTACK", "How fast it grabs" },
            { "release_a", -62.0f, "RELEASE", "How fast it lets go; AUTO follows the music" },
            { "makeup_a", -62.0f, "MAKE-UP", "Wins back the lost level" },
            { "mix", -62.0f, "MIX", "Dry / compressed (parallel)" },
            { "output", 62.0f, "OUTPUT", "Final level" },
            { "sys_a", -58.0f, "SYSTEM A / B", "Switches each channel in" },
            { "stereo", 56.0f, "STEREO / MONO", "Stereo: A and B turn together" },
            { "scfreq_b", 46.0f, "SC HPF", "Bass does not trigger compression" },
            { "character", -104.0f, "CHARACTER", u8"CLEAN · GLOSS · IRON · HEAT" },
            { "power", 56.0f, "POWER", "Off: the meters go dark" },
        } };

        return rows;
    }

    const HelpRow* helpFor (const juce::String& key)
    {
        auto base = key;

        // Examples: "threshold_b" becomes "threshold", "scfreq_b" becomes "scfreq" since it does
        // not start with "sc_", while "sys_b" and "sc_a" are kept whole because their rows carry
        // the suffix.
        if (base.startsWith ("chr_"))
            base = "character";
        else if ((base.endsWith ("_a") || base.endsWith ("_b")) && ! base.startsWith ("sys") && ! base.startsWith ("sc_"))
            base = base.dropLastCharacters (2);

        for (const auto& row : helpRows())
            if (base == row.key)
                return &row;

        return nullptr;
    }

    //==============================================================================
    juce::TextLayout bubbleLayout (const HelpRow& row)
    {
        auto text = titledText (row.title, olvar::getFont (1, 13.0f, 0.16f), row.text, olvar::getFont (4, 13.0f, 0.0f),
                                juce::Justification::left, 2.5f);

        // An empty hint, as for "drive" and "sm", adds no line; a hint also gets its units tied,
        // e.g. "Double-click: 100 %".
        if (*row.hint != 0)
            text.append ("\n" + keepUnitsWithNumbers (utf8 (row.hint)), olvar::getFont (4, 11.5f, 0.0f), olvar::tintedTextFaint);

        return layOut (text, bubbleTextWidth);
    }

    juce::Rectangle<float> bubbleBounds (juce::Rectangle<float> control, float textWidth, float textHeight,
                                         juce::Rectangle<float> overlay)
    {
        // 296 is 268 plus the 28 of padding, so a text as wide as bubbleTextWidth just fills the
        // widest bubble.
        const float width = std::min (textWidth + 28.0f, bubbleMaxWidth);
        const float height = textHeight + 20.0f;

        // Only the overlay's width and height are used, so control must be given in coordinates
        // whose origin is the overlay's top-left corner.
        float y = control.getBottom() + 8.0f;

        // Example: control bottom 500, text height 60, overlay height 560: y 508 plus height 80 is
        // 588, past 556, so the bubble goes 8 above the control's top.
        if (y + height > overlay.getHeight() - 4.0f)
            y = control.getY() - 8.0f - height;

        float x = control.getCentreX() - width / 2.0f;
        // Left limit first: an x below 6 becomes 6, any other is pulled back so the right edge
        // stays 6 inside.
        x = x < 6.0f ? 6.0f : std::min (overlay.getWidth() - width - 6.0f, x);
        // A bubble flipped above a control near the top can get a negative y; it is held at 4 even
        // if it then covers the control.
        y = std::max (y, 4.0f);

        return { x, y, width, height };
    }

    //==============================================================================
    juce::TextLayout descriptionLayout (const DescriptionRow& row)
    {
        return layOut (titledText (row.title, olvar::getFont (1, 12.5f, 0.14f), row.text, olvar::getFont (4, 12.0f, 0.0f),
                                   juce::Justification::centred, 0.0f),
                       labelWidth);
    }

    float descriptionTop (const DescriptionRow& row, juce::Rectangle<float> control, float labelHeight,
                          float artScale, juce::Rectangle<float> panel)
    {
        // Example: control centre 300, offset −62, artScale 1, labelHeight 40 gives 300 − 62 − 20
        // = 218 for the label's top.
        const float wanted = control.getCentreY() + row.offset * artScale - labelHeight / 2.0f;

        // The top limit is tested first, so any position above the panel ends at the top limit
        // whatever the bottom limit is.
        if (wanted < panel.getY() + 2.0f)
            return panel.getY() + 2.0f;

        return std::min (panel.getBottom() - labelHeight - 2.0f, wanted);
    }
}
