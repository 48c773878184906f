#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tembra
{
    /** Reading the text a user types into the value editor. Plain functions, any thread. */
    namespace valueText
    {
        /** The typed text as it is matched: white space trimmed at both ends, each minus sign
            U+2212 (as the value editor shows it) a hyphen-minus, lower case. */
        juce::String prepare (const juce::String& typed);

        /** The first number in prepared text: digits with a decimal point or a decimal comma (a
            comma counts as a point, as typed in most of Europe), an optional exponent ("1e-3"),
            and a "+" or "-" before it (blanks between them allowed). Nothing when the text holds
            no digit ("-", "-inf", "nan"). May be infinite for a huge exponent. */
        std::optional<double> firstNumber (const juce::String& prepared);

        /** The index of the choice that prepared text names, or -1 for none. In this order: the
            choice whose text equals it (case-insensitive, blanks ignored: "8:1", "1ms"); the choice
            whose first number equals its first number ("8" gives "8:1", "3" gives "3 ms"); the
            first choice that starts with it or, when it is not empty, contains it ("soft"; an empty
            text gives the first choice); the choice whose digits and points equal its digits and
            points. */
        int matchChoice (const juce::StringArray& choices, const juce::String& prepared);
    }
}
