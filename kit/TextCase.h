#pragma once

#include <juce_core/juce_core.h>

namespace olvar
{
    /** text in capitals, or in small letters: as juce::String::toUpperCase and toLowerCase, except
        that a character beyond U+FFFF (an emoji, a rare ideograph) stays as it is where the C
        library's wide-character case mapping takes only 16 bits (Windows), which would turn it
        into another character. Any thread. */
    juce::String toUpperCase (const juce::String& text);
    juce::String toLowerCase (const juce::String& text);
}
