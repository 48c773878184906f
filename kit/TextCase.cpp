/*
 * Maps the case of a string one code point at a time through JUCE's character functions, and lets
 * code points above U+FFFF pass unchanged wherever wint_t is narrower than 32 bits.
 */
#include "kit/TextCase.h"

#include <cwctype>

namespace olvar
{
    namespace
    {
        template <typename Map>
        juce::String mapped (const juce::String& text, Map&& map)
        {
            juce::String result;
            // Only a size hint: case mapping can change the UTF-8 length.
            result.preallocateBytes (text.getNumBytesAsUTF8());

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = *p;
                const bool mappable = sizeof (wint_t) >= 4 || (juce::uint32) c <= 0xffff;
                result << juce::String::charToString (mappable ? map (c) : c);
            }

            return result;
        }
    }

    juce::String toUpperCase (const juce::String& text)
    {
        return mapped (text, [] (juce::juce_wchar c) { return juce::CharacterFunctions::toUpperCase (c); });
    }

    juce::String toLowerCase (const juce::String& text)
    {
        return mapped (text, [] (juce::juce_wchar c) { return juce::CharacterFunctions::toLowerCase (c); });
    }
}
