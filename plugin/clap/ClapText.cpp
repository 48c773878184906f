#include "plugin/clap/ClapText.h"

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
}
