#include "plugin/clap/ClapText.h"

#include <cmath>
#include <cstring>

namespace tembra::clap
{
    void copyUtf8 (const juce::String& text, char* buffer, size_t capacity)
    {
        if (buffer == nullptr || capacity == 0)
            return;

        const char* utf8 = text.toRawUTF8();
        size_t length = std::min (std::strlen (utf8), capacity - 1);

        // Step back over continuation bytes so no character is cut in half.
        if (length < std::strlen (utf8))
            while (length > 0 && (((unsigned char) utf8[length]) & 0xc0) == 0x80)
                --length;

        std::memcpy (buffer, utf8, length);
        buffer[length] = 0;
    }

    bool parseNumber (const juce::String& text, double& number)
    {
        const auto trimmed = text.trim();

        if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789+-.eE"))
            return false;

        auto p = trimmed.getCharPointer();
        const double value = juce::CharacterFunctions::readDoubleValue (p);

        if (! p.isEmpty() || ! std::isfinite (value))
            return false;

        number = value;
        return true;
    }
}
