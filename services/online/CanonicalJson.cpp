#include "services/online/CanonicalJson.h"
#include "services/OutsideJson.h"

namespace olvar::online
{
    juce::String canonicalJson (const juce::var& value)
    {
        // The store's strict writer follows exactly the rules that signatures cover.
        return outside::writeJson (value);
    }
}
