/*
 * Builds the parameter set for JUCE's AudioProcessorValueTreeState. It adds two rows of eight
 * per-row controls, with IDs suffixed _a and _b, then sixteen global controls, each with ID
 * version 1. Threshold and make-up get piecewise-linear maps between the normalised 0..1 position
 * and their value, and the sidechain frequency a logarithmic one. Shared helpers turn values into
 * text and parse typed text. parameterIds lists the same IDs in the same order the layout adds
 * them, so the two lists must change together.
 */
#include "engine/ParameterLayout.h"

#include <cmath>

namespace tembra
{
    // Three linear segments that ignore start and end: 0..0.25 gives -38..-20 dB, 0.25..0.85 gives
    // -20..4 dB and 0.85..1 gives 4..10 dB. The middle 24 dB thus take 60 percent of the travel.
    float thresholdFrom0To1 (float, float, float x)
    {
        if (x < 0.25f) return 72.0f * x - 38.0f;
        if (x < 0.85f) return 40.0f * (x - 0.25f) - 20.0f;
        return 40.0f * (x - 0.85f) + 4.0f;
    }

    // The inverse of the map above; the default -10 dB maps to (-10 + 20) / 40 + 0.25 = 0.5, the
    // centre.
    float thresholdTo0To1 (float, float, float v)
    {
        if (v < -20.0f) return (v + 38.0f) / 72.0f;
        if (v < 4.0f) return (v + 20.0f) / 40.0f + 0.25f;
        return (v - 4.0f) / 40.0f + 0.85f;
    }

    // Half the travel covers 0..6 dB and the other half 6..22 dB, so the default 5 dB sits at 5 /
    // 12, about 0.417.
    float makeupFrom0To1 (float, float, float x)
    {
        if (x < 0.5f) return 12.0f * x;
        return 32.0f * (x - 0.5f) + 6.0f;
    }

    float makeupTo0To1 (float, float, float v)
    {
        if (v < 6.0f) return v / 12.0f;
        // The inverse of the upper segment; 0.03125 is 1 / 32, that segment's slope inverted.
        return (v - 6.0f) * 0.03125f + 0.5f;
    }

    // Equal steps give equal frequency ratios: over 30..250 Hz, x 0.5 gives 30 sqrt (250 / 30),
    // about 86.6 Hz.
    float scFreqFrom0To1 (float start, float end, float x)
    {
        return start * std::pow (end / start, x);
    }

    // The inverse of the map above; the default 90 Hz lands near 0.518.
    float scFreqTo0To1 (float start, float end, float v)
    {
        return std::log (v / start) / std::log (end / start);
    }

    // The maximum-length argument is ignored; values show with one decimal, such as -10.0.
    juce::String oneDecimalText (float value, int)
    {
        return juce::String (value, 1);
    }

    juce::String integerText (float value, int)
    {
        // std::nearbyint follows the default rounding mode: ties go to the even neighbour.
        return juce::String (static_cast<long long> (std::nearbyint (value)));
    }

    // Accepts only text that holds at least one digit and nothing but digits, signs, a point and
    // exponent letters, so text with a unit such as "3 dB" fails. The reader must consume the
    // whole trimmed text and give a finite value, and number is left untouched whenever it returns
    // false.
    bool parseValueText (const juce::String& text, double& number)
    {
        const auto trimmed = text.trim();

        if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789+-.eE"))
            return false;

        auto p = trimmed.getCharPointer();
        const double value = juce::CharacterFunctions::readDoubleValue (p);

        // Any text the reader leaves unread, or an overflow to infinity such as 1e999, rejects the
        // input.
        if (! p.isEmpty() || ! std::isfinite (value))
            return false;

        number = value;
        return true;
    }

    // Each range pairs its ends with the custom maps and has no snapping, so these values move
    // continuously.
    juce::NormalisableRange<float> thresholdRange()  { return { -38.0f, 10.0f, thresholdFrom0To1, thresholdTo0To1 }; }
    juce::NormalisableRange<float> makeupRange()     { return { 0.0f, 22.0f, makeupFrom0To1, makeupTo0To1 }; }
    juce::NormalisableRange<float> scFreqRange()     { return { 30.0f, 250.0f, scFreqFrom0To1, scFreqTo0To1 }; }

    namespace
    {
        using Attributes = juce::AudioParameterFloatAttributes;

        Attributes decibelAttributes()
        {
            return Attributes().withLabel ("dB").withStringFromValueFunction (oneDecimalText);
        }

        Attributes integerAttributes (const juce::String& label)
        {
            return Attributes().withLabel (label).withStringFromValueFunction (integerText);
        }

        std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                       juce::NormalisableRange<float> range, float defaultValue,
                                                                       const Attributes& attributes)
        {
            // Each ID carries version hint 1.
            return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes);
        }

        std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                         const juce::StringArray& choices, int defaultIndex)
        {
            return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
        }

        std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name, bool defaultValue)
        {
            return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
        }

        // Adds eight parameters whose IDs join a base and the suffix and whose names join a label
        // and the row letter. The defaults are threshold -10 dB, ratio 2:1, attack 3 ms, release
        // Auto, make-up 5 dB, key high-pass off at 90 Hz and the row switched in. The order of the
        // eight must match the base list in parameterIds.
        void addRow (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& suffix, const juce::String& row)
        {
            layout.add (makeFloatParameter ("threshold" + suffix, "Threshold " + row, thresholdRange(), -10.0f, decibelAttributes()));
            layout.add (makeChoiceParameter ("ratio" + suffix, "Ratio " + row,
                                             { "Soft 1-8:1", "2:1", "4:1", "8:1", "10:1", "Brick 40:1" }, 1));
            layout.add (makeChoiceParameter ("attack" + suffix, "Attack " + row,
                                             { "0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms", "30 ms" }, 3));
            layout.add (makeChoiceParameter ("release" + suffix, "Release " + row,
                                             { "0.1 s", "0.3 s", "0.6 s", "0.9 s", "1.2 s", "Auto" }, 5));
            layout.add (makeFloatParameter ("makeup" + suffix, "Make-Up " + row, makeupRange(), 5.0f, decibelAttributes()));
            layout.add (makeBoolParameter ("sc_hpf" + suffix, "SC HPF " + row, false));
            layout.add (makeFloatParameter ("sc_freq" + suffix, "SC HPF Freq " + row, scFreqRange(), 90.0f, integerAttributes ("Hz")));
            layout.add (makeBoolParameter ("system" + suffix, "System " + row + " In", true));
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        // The order here is row A, row B, then the globals, and it is mirrored in parameterIds.
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        addRow (layout, "_a", "A");
        addRow (layout, "_b", "B");

        layout.add (makeBoolParameter ("stereo_link_ui", "Stereo / Mono", true));
        // An interval of 1 snaps mix, link and breathe to whole percents.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f,
                                                                 integerAttributes ("%")));
        // Output moves in 0.1 dB steps between -12 and 12 dB.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                                 juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f), 0.0f,
                                                                 decibelAttributes()));
        layout.add (makeChoiceParameter ("character", "Character", { "Clean", "Gloss", "Iron", "Heat" }, 1));
        layout.add (makeBoolParameter ("power", "Power", true));
        layout.add (makeBoolParameter ("bypass_lm", "Bypass (Level Matched)", false));
        // The default index 1 selects 2x.
        layout.add (makeChoiceParameter ("oversampling", "Oversampling", { "1x", "2x", "4x", "8x", "16x" }, 1));
        layout.add (makeChoiceParameter ("stereo_mode", "Stereo Mode", { "L/R", "M/S" }, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "link", 1 }, "Stereo Link",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f,
                                                                 integerAttributes ("%")));
        layout.add (makeBoolParameter ("ext_sc", "External Sidechain", false));
        layout.add (makeChoiceParameter ("listen", "Listen", { "Off", "Sidechain", "Delta" }, 0));
        layout.add (makeBoolParameter ("auto_gain", "Auto Gain", false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "breathe", 1 }, "Breathe",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 0.0f,
                                                                 integerAttributes ("%")));
        layout.add (makeChoiceParameter ("unit", "Unit", { "#0412 Reference", "#0731 Fast", "#1187 Round", "#2203 Warm" }, 0));
        layout.add (makeChoiceParameter ("dual_unit", "Dual Unit", { "Off", "Series", "Parallel" }, 0));
        layout.add (makeBoolParameter ("unit_link", "Unit Link", true));

        return layout;
    }

    const juce::StringArray& parameterIds()
    {
        // Built once on the first call and then shared by every later caller.
        static const juce::StringArray ids = []
        {
            juce::StringArray result;

            // The suffix loop is outer, so all of row A precedes row B, as in
            // createParameterLayout.
            for (auto* suffix : { "_a", "_b" })
                for (auto* base : { "threshold", "ratio", "attack", "release", "makeup", "sc_hpf", "sc_freq", "system" })
                    result.add (juce::String (base) + suffix);

            // The sixteen global IDs in the order the layout adds them.
            result.addArray ({ "stereo_link_ui", "mix", "output", "character", "power", "bypass_lm", "oversampling",
                               "stereo_mode", "link", "ext_sc", "listen", "auto_gain", "breathe", "unit", "dual_unit", "unit_link" });
            return result;
        }();

        return ids;
    }
}
