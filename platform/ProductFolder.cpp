#include "platform/ProductFolder.h"

namespace olvar::platform
{
    namespace
    {
        juce::File productFolderIn (juce::File::SpecialLocationType location)
        {
            const auto base = juce::File::getSpecialLocation (location);

            // An unresolved location comes back as an empty or root path; never fall back to /Olvar.
            if (base.getFullPathName().isEmpty() || base == juce::File ("/") || ! juce::File::isAbsolutePath (base.getFullPathName()))
                return {};

            return base.getChildFile ("Olvar").getChildFile ("Tembra");
        }
    }

    juce::File productFolder()
    {
        return productFolderIn (juce::File::userApplicationDataDirectory);
    }

    juce::File sharedProductFolder()
    {
        return productFolderIn (juce::File::commonApplicationDataDirectory);
    }
}
