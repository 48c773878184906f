#include "services/online/CanonicalJson.h"

#include <cmath>

namespace olvar::online
{
    namespace
    {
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
                        else
                            out.appendUTF8Char (c);
                        break;
                }
            }

            out << '"';
        }

        // Drops trailing zeros of the fraction, keeping at least one digit after the point.
        juce::String trimFraction (juce::String digits)
        {
            if (! digits.containsChar ('.'))
                return digits;

            while (digits.endsWithChar ('0') && ! digits.endsWith (".0"))
                digits = digits.dropLastCharacters (1);

            return digits;
        }

        juce::String numberText (double value)
        {
            if (! std::isfinite (value))
                return "null";

            const auto magnitude = std::abs (value);

            if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
            {
                const juce::String scientific (value, maxDecimalPlaces, true);
                const auto mantissa = trimFraction (scientific.upToFirstOccurrenceOf ("e", false, true));
                auto exponent = scientific.fromFirstOccurrenceOf ("e", false, true).getIntValue();
                return exponent == 0 ? mantissa : mantissa + "e" + juce::String (exponent);
            }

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
            else if (value.isVoid())
            {
                out << "null";
            }
            else if (value.isBool())
            {
                out << (static_cast<bool> (value) ? "true" : "false");
            }
            else if (value.isDouble())
            {
                out << numberText (static_cast<double> (value));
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
                // Integers, and the undefined value as the framework names it.
                out << value.toString();
            }
        }
    }

    juce::String canonicalJson (const juce::var& value)
    {
        juce::MemoryOutputStream out;
        writeValue (out, value);
        return out.toUTF8();
    }
}
