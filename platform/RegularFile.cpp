/*
 * Checks for a regular file, rejecting an invalid File first.
 */
#include "platform/RegularFile.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace olvar::platform
{
    bool isRegularFile (const juce::File& path)
    {
        if (path == juce::File())
            return false;

       #if JUCE_WINDOWS
        return path.existsAsFile();
       #else
        struct stat info {};
        // stat follows symbolic links to their target.
        return ::stat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
       #endif
    }
}
