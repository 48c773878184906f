// Capitals and small letters of user text: as the framework maps case (letters beyond ASCII as the
// C library's locale has them), with characters beyond U+FFFF kept as they are on every platform.
#include "kit/TextCase.h"

#include <gtest/gtest.h>

TEST (TextCase, MapsLettersAndKeepsWhatHasNoCase)
{
    const struct { const char* text; const char* upper; const char* lower; } cases[] = {
        { "Drum Bus 2", "DRUM BUS 2", "drum bus 2" },
        { u8"Vox \U0001F3A4\U0001F525 lead", u8"VOX \U0001F3A4\U0001F525 LEAD", u8"vox \U0001F3A4\U0001F525 lead" },
        { u8"\u9f13\u7ec4 \U00020000", u8"\u9f13\u7ec4 \U00020000", u8"\u9f13\u7ec4 \U00020000" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (olvar::toUpperCase (text), juce::String::fromUTF8 (c.upper)) << c.text;
        EXPECT_EQ (olvar::toLowerCase (text), juce::String::fromUTF8 (c.lower)) << c.text;
    }
}
