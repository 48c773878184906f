#pragma once

#include <juce_core/juce_core.h>

namespace olvar::platform
{
    /** The per-user folder of the product: Olvar/Tembra inside the user's roaming application-data
        folder (%APPDATA%\Olvar\Tembra on Windows, ~/.config/Olvar/Tembra on Linux). Settings, user
        presets, logs and preset files all live here. Returns an invalid File when the folder cannot
        be resolved; callers then skip their file I/O. The folder is not created. */
    juce::File productFolder();

    /** The machine-wide folder of the product: Olvar/Tembra inside the common application-data
        folder (C:\ProgramData\Olvar\Tembra on Windows, /opt/Olvar/Tembra on Linux), where the
        installer puts the user manual. Invalid when that folder cannot be resolved. */
    juce::File sharedProductFolder();
}
