#pragma once

#include <juce_core/juce_core.h>

namespace olvar::platform
{
    /** True when path names a regular file (following symbolic links): not a folder, and not a
        pipe, socket or device, whose opening or reading can block or never end. Any thread. */
    bool isRegularFile (const juce::File& path);
}
