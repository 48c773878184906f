#pragma once

#include "services/OutsideText.h"

// JSON from and for outside: the one reader of JSON text that the plug-in did not make itself
// (update replies, user_presets.json, the "ui" and "unit2" texts of a state chunk, preset files)
// and the one writer of the JSON it stores.
//
// The reader accepts what the framework's parser accepts (single-quoted strings, \a escapes,
// trailing commas, text after the value, which it reports) and differs where that parser fails
// the host: it refuses text longer than the limit before reading it, refuses nesting deeper than
// the limit before going deeper (its recursion never passes the limit, so a small stack
// suffices), bounds the members of an object and the distinct member names of a text (each new
// name costs the framework's global name pool time and memory for good), and decodes a
// surrogate pair (\ud83d\ude00) as the one character it stands for.
namespace olvar::outside
{
    /** The limits of JSON texts unless the caller names others: 1 MiB, 64 levels. Every JSON
        format of the plug-in nests 4 levels at most. */
    inline constexpr Limits jsonLimits { 1 << 20, 64 };

    /** An object with more members than this is refused (tooComplex). */
    inline constexpr int maxJsonMembers = 256;

    /** A text that uses more distinct member names than this is refused (tooComplex). */
    inline constexpr int maxJsonNames = 4096;

    /** The result of reading a JSON text. */
    struct JsonText
    {
        juce::var value;              ///< the array or object read; void unless the outcome is `read`
        Outcome outcome = Outcome::empty;
        bool trailingText = false;    ///< something other than white space followed the value (ignored)
        bool repaired = false;        ///< a file's bytes that were no text read as U+FFFD (loadTextFile)

        bool isRead() const noexcept  { return outcome == Outcome::read; }
    };

    /** Reads the array or object at the start of the text. Blank text is `empty`; a text that
        starts with anything else is `malformed`. Any thread; no shared state but the framework's
        name pool. */
    JsonText readJson (const juce::String& text, Limits limits = jsonLimits);

    /** readJson of a whole file (loadTextFile): the file's size is checked against the limit
        before it is read. */
    JsonText readJsonFile (const juce::File& file, Limits limits = jsonLimits);

    /** Strict JSON on one line, UTF-8: objects and arrays separate their members with ", ", a
        name from its value with ": "; strings escape the double quote, the backslash and every
        character below U+0020 (\b \f \t \r \n, the others as \u00xx) and carry every other
        character, emoji included, as itself (a surrogate, which UTF-8 cannot carry, as U+FFFD);
        true, false; a number with 15 decimal places less
        its trailing zeros (at least one: 364.0, 0.1), in exponent form from 1e6 up and 1e-5
        down (1.0e7, 1.5e-7); integers as they are. What strict JSON cannot hold, a number that
        is not finite, a void or undefined value, a method or an object of another kind, is
        written as null: callers keep them out of what they store. */
    juce::String writeJson (const juce::var& value);
}
