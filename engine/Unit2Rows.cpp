/*
 * Turns the second unit's JSON text into two rows of settings. parseUnit2Rows takes at most the
 * first two elements of a top-level array and hands each to readRow. readRow starts from default
 * RowSettings and overwrites a field only when its key yields a usable number. The readers share
 * readNumber, then each applies its own rule: clamp, truncated index or switch.
 */
#include "engine/Unit2Rows.h"
#include "services/OutsideJson.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    namespace
    {
        bool readNumber (const juce::var& object, const char* key, double& out)
        {
            auto* dynamicObject = object.getDynamicObject();

            if (dynamicObject == nullptr || ! dynamicObject->hasProperty (key))
                return false;

            const auto& value = dynamicObject->getProperty (key);

            // A method-valued property is refused, so the field keeps its default.
            if (value.isMethod())
                return false;

            out = static_cast<double> (value);
            return true;
        }

        // A finite number clamped to the range; anything else keeps the default.
        void readClamped (const juce::var& object, const char* key, float& field, float low, float high)
        {
            double v;

            // Infinities and NaN are skipped rather than clamped; e.g. thr 50 becomes 10.
            if (readNumber (object, key, v) && std::isfinite (v))
                field = (float) std::clamp (v, (double) low, (double) high);
        }

        void readIndex (const juce::var& object, const char* key, int& field)
        {
            double v;

            // Infinities pass this check and clamp to an end: e.g. 2.9 truncates to 2, -inf gives
            // 0 and +inf gives 5.
            if (readNumber (object, key, v) && ! std::isnan (v))
                field = (int) std::clamp (std::trunc (v), 0.0, 5.0);
        }

        void readSwitch (const juce::var& object, const char* key, bool& field)
        {
            double v;

            // Only a number above 0.5 turns the switch on, so 0.5 itself reads as off.
            if (readNumber (object, key, v))
                field = v > 0.5;
        }

        RowSettings readRow (const juce::var& object)
        {
            RowSettings row;

            if (! object.isObject())
                return row;

            readClamped (object, "thr", row.thr, -38.0f, 10.0f);
            readClamped (object, "mkp", row.mkp, 0.0f, 22.0f);
            readIndex (object, "ratio", row.ratio);
            readIndex (object, "attack", row.attack);
            readIndex (object, "release", row.release);
            readSwitch (object, "hpf", row.hpf);
            readClamped (object, "freq", row.freq, 30.0f, 250.0f);
            readSwitch (object, "sys", row.sys);
            return row;
        }
    }

    std::array<RowSettings, 2> parseUnit2Rows (const juce::String& json)
    {
        std::array<RowSettings, 2> rows {};
        // Text from a project or a preset file: read within the bounds of outside text.
        const auto parsed = olvar::outside::readJson (json).value;

        // Elements past the second are ignored, and a shorter array leaves the remaining row at
        // its defaults.
        if (auto* array = parsed.getArray())
            for (int i = 0; i < std::min (2, array->size()); ++i)
                rows[(size_t) i] = readRow (array->getReference (i));

        return rows;
    }
}
