#pragma once

#include <juce_core/juce_core.h>

namespace olvar::online
{
    /** The single-line JSON text that update signatures cover. Objects and arrays separate their
        members with ", ", a name from its value with ": "; strings escape only the double quote,
        the backslash and the characters below U+0020 (\b \f \t \r \n, else \u00xx with lower-case
        hex digits) and carry every other character as itself in UTF-8. Booleans are true and
        false, void is null. A number is written with 15 decimal places, less its trailing zeros
        (at least one stays: 364.0, 0.1, 123.456000000000003), in exponent form from 1e6 up and
        from 1e-5 down (1.0e7, 1.5e-7). This is outside::writeJson, the writer of every JSON text
        the plug-in stores; the framework's own writer escapes non-ASCII characters and writes
        numbers with other digit counts. */
    juce::String canonicalJson (const juce::var& value);
}
