#include "platform/ProductFolder.h"

namespace olvar::platform
{
    juce::File productFolder()
    {
        const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        // An unresolved location comes back as an empty or root path; never fall back to /Olvar.
        if (base.getFullPathName().isEmpty() || base == juce::File ("/") || ! juce::File::isAbsolutePath (base.getFullPathName()))
            return {};

        return base.getChildFile ("Olvar").getChildFile ("Tembra");
    }
}
