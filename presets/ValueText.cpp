#include "presets/ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tembra::valueText
{
    namespace
    {
        bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
        bool isPoint (juce::juce_wchar c) noexcept { return c == '.' || c == ','; }
        bool isBlank (juce::juce_wchar c) noexcept { return juce::CharacterFunctions::isWhitespace (c); }

        constexpr int maxSignificantDigits = 18;   // a double holds 17, one more rounds

        std::vector<juce::juce_wchar> characters (const juce::String& text)
        {
            std::vector<juce::juce_wchar> result;
            result.reserve ((size_t) text.length());

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                result.push_back (*p);

            return result;
        }

        juce::String withoutBlanks (const juce::String& text)
        {
            juce::String kept;

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (! isBlank (*p))
                    kept << juce::String::charToString (*p);

            return kept;
        }

        bool sameNumber (double a, double b) noexcept
        {
            return std::abs (a - b) <= 1.0e-9 * std::max (1.0, std::abs (a));
        }
    }

    juce::String prepare (const juce::String& typed)
    {
        return typed.trim().replaceCharacter ((juce::juce_wchar) 0x2212, '-').toLowerCase();
    }

    std::optional<double> firstNumber (const juce::String& prepared)
    {
        const auto t = characters (prepared);
        const auto n = t.size();

        // The number starts at the first digit, or at a point just before one.
        size_t start = 0;

        while (start < n && ! (isDigit (t[start]) || (isPoint (t[start]) && start + 1 < n && isDigit (t[start + 1]))))
            ++start;

        if (start == n)
            return std::nullopt;

        auto signAt = start;

        while (signAt > 0 && isBlank (t[signAt - 1]))
            --signAt;

        // Written out plainly and read by the framework, which reads it the same in every locale:
        // at most the significant digits a double holds, as the framework reads longer runs of
        // digits differently per platform (to a wrong finite number on Linux, to infinity under
        // MinGW). Each integer digit past those multiplies by ten, up to the largest finite
        // number: digits alone name a finite number, which a range then clamps.
        std::string number = signAt > 0 && t[signAt - 1] == '-' ? "-" : "";
        auto i = start;
        bool point = false;
        int significant = 0, leadingZeros = 0, droppedIntegerDigits = 0;

        for (; i < n && (isDigit (t[i]) || (isPoint (t[i]) && ! point)); ++i)
        {
            if (isPoint (t[i]))
            {
                point = true;
                number += '.';
            }
            else if (significant == 0 && t[i] == '0')
            {
                // Zeros before the first significant digit: none needed before the point, and
                // after it a few hundred make any number zero.
                if (point && ++leadingZeros <= 400)
                    number += '0';
            }
            else if (significant < maxSignificantDigits && leadingZeros <= 400)
            {
                number += (char) t[i];
                ++significant;
            }
            else if (! point)
            {
                ++droppedIntegerDigits;
            }
        }

        double value = juce::String (number).getDoubleValue();

        if (droppedIntegerDigits > 0)
            value = juce::jlimit (-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                                  value * std::pow (10.0, std::min (droppedIntegerDigits, 9999)));

        if (i < n && (t[i] == 'e' || t[i] == 'E'))
        {
            auto j = i + 1;
            const bool negative = j < n && t[j] == '-';

            if (j < n && (t[j] == '-' || t[j] == '+'))
                ++j;

            // Past 9999 the result is infinite or zero anyway; counting on would overflow.
            int exponent = 0;

            for (; j < n && isDigit (t[j]); ++j)
                exponent = std::min (9999, exponent * 10 + (int) (t[j] - '0'));

            if (j > i + 1 && isDigit (t[j - 1]) && value != 0.0)
                value *= std::pow (10.0, negative ? -exponent : exponent);
        }

        return value;
    }

    int matchChoice (const juce::StringArray& choices, const juce::String& prepared)
    {
        const auto squeezed = withoutBlanks (prepared);

        for (int i = 0; i < choices.size(); ++i)
            if (withoutBlanks (choices[i].toLowerCase()) == squeezed)
                return i;

        if (const auto typed = firstNumber (prepared))
            for (int i = 0; i < choices.size(); ++i)
                if (const auto own = firstNumber (choices[i].toLowerCase()); own && sameNumber (*own, *typed))
                    return i;

        for (int i = 0; i < choices.size(); ++i)
        {
            const auto name = choices[i].toLowerCase();

            if (name.startsWith (prepared) || (prepared.isNotEmpty() && name.contains (prepared)))
                return i;
        }

        const auto digits = prepared.retainCharacters ("0123456789.");

        if (digits.isNotEmpty())
            for (int i = 0; i < choices.size(); ++i)
                if (choices[i].retainCharacters ("0123456789.") == digits)
                    return i;

        return -1;
    }
}
