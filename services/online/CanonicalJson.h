#pragma once

#include <juce_core/juce_core.h>

namespace olvar::online
{
    /** The single-line JSON text that update signatures cover. Objects and arrays separate their
        members with ", ", a name from its value with ": "; strings escape only the double quote,
        the backslash and the characters below U+0020 (\b \f \t \r \n, else \u00xx with lower-case
        hex digits) and carry every other character as itself in UTF-8. Booleans are true and
        false, void is null, numbers are written with at most 15 decimal places. Written here
        because the framework's own writer escapes non-ASCII characters. */
    juce::String canonicalJson (const juce::var& value);
}
