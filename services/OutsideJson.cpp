/*
 * Reads and writes JSON for the rest of the plug-in. readJson checks the text's length and then
 * gives the text to a new JsonReader. The reader walks the characters once with a single pointer
 * and builds juce::var arrays and DynamicObjects by recursion. Any refusal is thrown as a Refusal,
 * which read() catches and turns into an outcome with a void value. Besides the pointer, a reader
 * keeps only its depth limit and the name budget for its one text. writeJson walks a var the other
 * way: writeValue dispatches on its kind, while writeString and numberText produce the escaped
 * string and number texts.
 */
#include "services/OutsideJson.h"

#include <cmath>

namespace olvar::outside
{
    namespace
    {
        bool isBlank (juce::juce_wchar c) noexcept
        {
            // Only these six ASCII blanks are skipped, so any other Unicode space between tokens
            // makes the text malformed.
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }

        bool isDigit (juce::juce_wchar c) noexcept
        {
            return c >= '0' && c <= '9';
        }

        /*  A recursive-descent reader whose recursion is bounded by the depth limit: every level
            of nesting is counted before the reader descends into it. */
        class JsonReader
        {
        public:
            JsonReader (juce::String::CharPointerType text, int depthLimit)
                : p (text), maxDepth (depthLimit)
            {
            }

            JsonText read()
            {
                JsonText result;

                try
                {
                    skipBlank();

                    // Empty or blank text keeps the default outcome, empty, with a void value.
                    if (*p == 0)
                        return result;

                    // Only an object or array may open the text; a bare number, string or literal
                    // at the top is refused even though readValue could read it.
                    if (*p != '{' && *p != '[')
                        throw Refusal { Outcome::malformed };

                    result.value = readValue (0);
                    skipBlank();
                    // Trailing text is reported, not refused: "{} x" reads as an empty object with
                    // trailingText set.
                    result.trailingText = *p != 0;
                    result.outcome = Outcome::read;
                }
                catch (const Refusal& refused)
                {
                    // Anything built before the refusal is dropped, so the value is void for every
                    // outcome except read.
                    result.value = juce::var();
                    result.outcome = refused.outcome;
                }

                return result;
            }

        private:
            // Throwing unwinds every level of the recursion at once; [[noreturn]] lets readValue
            // end on this call without a return.
            [[noreturn]] static void malformed()
            {
                throw Refusal { Outcome::malformed };
            }

            void skipBlank() noexcept
            {
                while (isBlank (*p))
                    ++p;
            }

            void expect (const char* word)
            {
                // Each character is consumed as it is compared, so "tru" or "nul" fails at the
                // first mismatch, and the terminating 0 fails at the end of the text.
                for (; *word != 0; ++word)
                    if (p.getAndAdvance() != (juce::juce_wchar) *word)
                        malformed();
            }

            juce::var readValue (int depth)
            {
                skipBlank();
                const auto c = *p;

                switch (c)
                {
                    // The depth passed on is one more than the caller's, so the top-level object
                    // is depth 1 and a limit of 64 accepts 64 nested levels and refuses the 65th.
                    case '{':   ++p; return readObject (depth + 1);
                    case '[':   ++p; return readArray (depth + 1);
                    case '"':
                    // A string closes on the same quote that opened it, so 'a"b' is the three
                    // characters a, " and b.
                    case '\'':  ++p; return readString (c);
                    // Blanks may follow the minus, so "- 5" reads as -5; the minus is consumed
                    // here, and readNumber only learns the sign.
                    case '-':   ++p; skipBlank(); return readNumber (true);
                    case 't':   expect ("true");  return true;
                    case 'f':   expect ("false"); return false;
                    case 'n':   expect ("null");  return {};
                    default:    break;
                }

                // A number must start with a digit or a minus, so "+1" and ".5" are malformed.
                if (isDigit (c))
                    return readNumber (false);

                malformed();
            }

            // Past the bracket that closes a list when it comes next: true when the list ends here.
            bool closes (juce::juce_wchar bracket)
            {
                skipBlank();

                if (*p != bracket)
                    return false;

                ++p;
                return true;
            }

            // After a member or element: past the comma before the next one (true), or past the
            // bracket that closes the list (false).
            bool continues (juce::juce_wchar bracket)
            {
                skipBlank();
                const auto c = p.getAndAdvance();

                if (c == ',')
                    return true;

                if (c != bracket)
                    malformed();

                return false;
            }

            // Called first in readObject and readArray, before any member is read, so the level
            // one past the limit is refused before the recursion goes deeper.
            void enter (int depth) const
            {
                if (depth > maxDepth)
                    throw Refusal { Outcome::tooDeep };
            }

            juce::var readObject (int depth)
            {
                enter (depth);
                juce::DynamicObject::Ptr object (new juce::DynamicObject());
                auto& properties = object->getProperties();

                // A comma may stand before the closing brace, as the framework's parser allows.
                while (! closes ('}'))
                {
                    // Member names must use double quotes, even though values may use single
                    // quotes.
                    if (*p != '"')
                        malformed();

                    ++p;
                    const auto name = readString ('"');

                    if (name.isEmpty())
                        malformed();

                    // Each name goes to the budget before a juce::Identifier is built from it
                    // below.
                    names.note (name);
                    skipBlank();

                    if (p.getAndAdvance() != ':')
                        malformed();

                    // A value is read at the object's own depth; readValue adds one only when the
                    // value is itself an object or array.
                    auto value = readValue (depth);

                    // This check runs after the value is read but before it is stored: once 256
                    // members are stored, any further member is refused, even one that repeats an
                    // existing name.
                    if (properties.size() >= maxJsonMembers)
                        throw Refusal { Outcome::tooComplex };

                    properties.set (juce::Identifier (name), std::move (value));

                    if (! continues ('}'))
                        break;
                }

                return juce::var (object.get());
            }

            juce::var readArray (int depth)
            {
                enter (depth);
                juce::var result { juce::Array<juce::var>() };
                auto* elements = result.getArray();

                while (! closes (']'))
                {
                    elements->add (readValue (depth));

                    if (! continues (']'))
                        break;
                }

                return result;
            }

            juce::juce_wchar readHexQuad()
            {
                juce::juce_wchar c = 0;

                for (int i = 0; i < 4; ++i)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

                    if (digit < 0)
                        malformed();

                    c = (c << 4) | (juce::juce_wchar) digit;
                }

                return c;
            }

            juce::String readString (juce::juce_wchar quote)
            {
                juce::MemoryOutputStream out (64);
                juce::juce_wchar high = 0;   // a high surrogate waiting for its low half

                const auto finishHigh = [&]
                {
                    // A high surrogate that gets no low half is written as U+FFFD.
                    if (high != 0)
                        out.appendUTF8Char (0xfffd);

                    high = 0;
                };

                for (;;)
                {
                    // A 0 here means the text ended inside the string.
                    auto c = p.getAndAdvance();

                    if (c == 0)
                        malformed();

                    if (c == quote)
                        break;

                    if (c == '\\')
                    {
                        // When the backslash was the last character, c is 0 here and is refused
                        // below.
                        c = p.getAndAdvance();

                        switch (c)
                        {
                            case 'a':  c = '\a'; break;
                            case 'b':  c = '\b'; break;
                            case 'f':  c = '\f'; break;
                            case 'n':  c = '\n'; break;
                            case 'r':  c = '\r'; break;
                            case 't':  c = '\t'; break;
                            case 'u':  c = readHexQuad(); break;
                            default:   break;   // \" \' \\ \/ and any other character stand for themselves
                        }

                        if (c == 0)
                            malformed();
                    }

                    // A high surrogate is held back until the next character shows whether it
                    // completes a pair; an unpaired one held from before is written first as
                    // U+FFFD.
                    if (c >= 0xd800 && c <= 0xdbff)
                    {
                        finishHigh();
                        high = c;
                        continue;
                    }

                    if (c >= 0xdc00 && c <= 0xdfff)
                    {
                        c = high != 0 ? 0x10000 + ((high - 0xd800) << 10) + (c - 0xdc00) : 0xfffd;
                        high = 0;
                    }
                    else
                    {
                        finishHigh();
                    }

                    // As unsigned, a negative character (juce_wchar is signed on Linux) is out of range too.
                    out.appendUTF8Char ((juce::uint32) c > 0x10ffff ? (juce::juce_wchar) 0xfffd : c);
                }

                // A high surrogate just before the closing quote still comes out as U+FFFD.
                finishHigh();
                return out.toUTF8();
            }

            juce::var readNumber (bool negative)
            {
                // The start is kept so that a number which turns out to be a double can be read
                // again from its first digit.
                const auto start = p;

                if (! isDigit (*p))
                    malformed();

                juce::int64 value = 0;
                int digits = 0;

                // Only the first 18 digits are added up, and 18 digits always fit in an int64; a
                // longer run goes to the double reader below.
                for (; isDigit (*p); ++p, ++digits)
                    if (digits < 18)
                        value = value * 10 + (juce::int64) (*p - '0');

                if (*p == '.' || *p == 'e' || *p == 'E' || digits > 18)
                {
                    auto q = start;
                    // readDoubleValue moves q past what it consumed, so "12.5" gives 12.5 and
                    // "1e3" gives 1000.0, and p resumes just after the number.
                    const auto d = juce::CharacterFunctions::readDoubleValue (q);
                    p = q;
                    return negative ? -d : d;
                }

                // An integer must be followed by a blank, a comma, a bracket or the end, so "12x"
                // is malformed rather than read as 12.
                if (! (isBlank (*p) || *p == ',' || *p == '}' || *p == ']' || *p == 0))
                    malformed();

                const auto signedValue = negative ? -value : value;

                // Magnitudes of 2^31 and above stay int64, smaller ones become int; -2147483648
                // has the magnitude 2^31 and so stays int64.
                if ((value >> 31) != 0)
                    return signedValue;

                return (int) signedValue;
            }

            // The one reading position shared by every method; each method leaves it just past
            // what it consumed.
            juce::String::CharPointerType p;
            const int maxDepth;
            // Counts distinct member names across the whole text, not per object.
            NameBudget names { maxJsonNames };
        };

        //==============================================================================
        constexpr int maxDecimalPlaces = 15;

        void writeString (juce::MemoryOutputStream& out, const juce::String& text)
        {
            out << '"';

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                switch (c)
                {
                    case '"':  out << "\\\""; break;
                    case '\\': out << "\\\\"; break;
                    case '\b': out << "\\b"; break;
                    case '\f': out << "\\f"; break;
                    case '\t': out << "\\t"; break;
                    case '\r': out << "\\r"; break;
                    case '\n': out << "\\n"; break;

                    default:
                        if (c < 0x20)
                            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                        else if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                            out.appendUTF8Char (0xfffd);   // no character: UTF-8 cannot carry it
                        else
                            out.appendUTF8Char (c);
                        break;
                }
            }

            out << '"';
        }

        // Drops trailing zeros of the fraction, keeping at least one digit after the point.
        juce::String trimFraction (const juce::String& digits)
        {
            // Text without a point comes back unchanged. Otherwise trailing zeros go, but the loop
            // stops two characters past the point, so "2.500" gives "2.5" and "3.000" gives "3.0".
            const auto point = digits.indexOfChar ('.');

            if (point < 0)
                return digits;

            auto end = digits.length();

            while (end > point + 2 && digits[end - 1] == '0')
                --end;

            return digits.substring (0, end);
        }

        juce::String numberText (double value)
        {
            const auto magnitude = std::abs (value);

            // Beyond these bounds the exponent form is used: 1.5e-7 formats as
            // 1.500000000000000e-07, the mantissa trims to 1.5 and the exponent reads as -7,
            // giving "1.5e-7". Zero also falls here and comes out as "0.0", since its exponent is
            // 0.
            if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
            {
                const juce::String scientific (value, maxDecimalPlaces, true);
                const auto mantissa = trimFraction (scientific.upToFirstOccurrenceOf ("e", false, true));
                auto exponent = scientific.fromFirstOccurrenceOf ("e", false, true).getIntValue();
                return exponent == 0 ? mantissa : mantissa + "e" + juce::String (exponent);
            }

            // A whole number in this range prints with one place, "364.0"; the int cast cannot
            // overflow, since the magnitude is below 1e6.
            if (value == (double) (int) value)
                return juce::String (value, 1);

            // Every other number gets the full number of places, then loses its trailing zeros.
            return trimFraction (juce::String (value, maxDecimalPlaces));
        }

        void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
        {
            if (value.isString())
            {
                writeString (out, value.toString());
            }
            else if (value.isBool())
            {
                out << (static_cast<bool> (value) ? "true" : "false");
            }
            else if (value.isInt() || value.isInt64())
            {
                out << juce::String (static_cast<juce::int64> (value));
            }
            else if (value.isDouble())
            {
                const auto d = static_cast<double> (value);
                // NaN and the infinities are written as null, which readJson later gives back as a
                // void value.
                out << (std::isfinite (d) ? numberText (d) : juce::String ("null"));
            }
            else if (auto* array = value.getArray())
            {
                out << '[';

                for (int i = 0; i < array->size(); ++i)
                {
                    if (i > 0)
                        out << ", ";

                    writeValue (out, array->getReference (i));
                }

                out << ']';
            }
            else if (auto* object = value.getDynamicObject())
            {
                out << '{';
                bool first = true;

                // Members are written in the order the object's property set holds them, and their
                // names get the same escaping as string values.
                for (const auto& property : object->getProperties())
                {
                    if (! first)
                        out << ", ";

                    first = false;
                    writeString (out, property.name.toString());
                    out << ": ";
                    writeValue (out, property.value);
                }

                out << '}';
            }
            else
            {
                // void, undefined, methods, binary data and objects of other kinds
                out << "null";
            }
        }
    }

    JsonText readJson (const juce::String& text, Limits limits)
    {
        // The length check comes before any reading, so an oversized text is never parsed.
        if (isTooLarge (text, limits))
            return refusedWith<JsonText> (Outcome::tooLarge);

        // Each call builds a new reader, so the name budget starts again for every text.
        return JsonReader (text.getCharPointer(), limits.maxDepth).read();
    }

    JsonText readJsonFile (const juce::File& file, Limits limits)
    {
        return readTextFile<JsonText> (file, limits, [] (const juce::String& text, Limits l) { return readJson (text, l); });
    }

    juce::String writeJson (const juce::var& value)
    {
        juce::MemoryOutputStream out;
        writeValue (out, value);
        return out.toUTF8();
    }
}
