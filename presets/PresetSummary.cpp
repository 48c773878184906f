/*
 * Builds the one-line browser summary of a preset. It resolves the preset to a snapshot through
 * the library, then turns row A's ratio, attack and release choice indices into words and its
 * threshold into whole decibels. The mix is added only when it is below full.
 */
#include "presets/PresetSummary.h"
#include "presets/PresetLibrary.h"

#include <cmath>

namespace tembra
{
    namespace
    {
        juce::String word (const juce::StringArray& words, float index)
        {
            // The index is rounded to the nearest choice, so a stored 2.4 reads as "4:1". A
            // non-finite index, or one past the table (StringArray returns an empty string there),
            // gives an empty word.
            return std::isfinite (index) ? words[(int) std::lround (index)] : juce::String();
        }
    }

    juce::String presetSummary (const PresetLibrary& library, int index)
    {
        static const juce::StringArray ratios { "SOFT", "2:1", "4:1", "8:1", "10:1", "BRICK" };
        static const juce::StringArray attacks { "0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms", "30 ms" };
        static const juce::StringArray releases { "0.1 s", "0.3 s", "0.6 s", "0.9 s", "1.2 s", "AUTO" };

        const auto separator = juce::String::fromUTF8 (u8" \u00b7 ");
        const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
        const auto s = library.resolveSnapshot (index);

        // The typographic minus replaces the ASCII hyphen, so a threshold of -17.6 dB reads as
        // "−18 dB".
        const auto threshold = juce::String ((int) std::lround (thresholdDb (s.knobs[0]))).replace ("-", minus);

        auto line = word (ratios, s.knobs[1]) + separator + word (attacks, s.knobs[2]) + separator
                    + word (releases, s.knobs[3]) + separator + threshold + " dB";

        const float mix = s.knobs[10];

        // A mix of 0.996 would round to 100, so it counts as full and is left out. A mix of 0.6
        // adds "MIX 60 %".
        if (mix < 0.995f)
            line << separator << "MIX " << (int) std::lround (mix * 100.0f) << " %";

        return line;
    }
}
