/*
 * Finds the per-user and machine-wide product folders by adding Olvar/Tembra to a platform base
 * folder: the Windows shell's special folders, or the framework's special locations elsewhere. An
 * unresolved base gives an invalid File, never a relative or root-level path.
 */
#include "platform/ProductFolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

namespace olvar::platform
{
    namespace
    {
        juce::File productFolderIn (const juce::File& base)
        {
            // An invalid base stays invalid rather than becoming a relative Olvar/Tembra path.
            return base == juce::File() ? juce::File() : base.getChildFile ("Olvar").getChildFile ("Tembra");
        }

       #if JUCE_WINDOWS
        // One of the shell's special folders, without creating it; invalid when the shell cannot say.
        juce::File shellFolder (int folder)
        {
            WCHAR path[MAX_PATH + 1] {};

            // FALSE asks the shell not to create the folder.
            if (! SHGetSpecialFolderPathW (nullptr, path, folder, FALSE))
                return {};

            const juce::String text (path);
            return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
        }
       #else
        juce::File specialLocation (juce::File::SpecialLocationType location)
        {
            const auto base = juce::File::getSpecialLocation (location);

            // An unresolved location comes back as an empty or root path; never fall back to /Olvar.
            if (base.getFullPathName().isEmpty() || base == juce::File ("/") || ! juce::File::isAbsolutePath (base.getFullPathName()))
                return {};

            return base;
        }
       #endif
    }

    juce::File productFolder()
    {
       #if JUCE_WINDOWS
        // CSIDL_APPDATA is the roaming per-user folder; CSIDL_COMMON_APPDATA below is shared by
        // all users.
        return productFolderIn (shellFolder (CSIDL_APPDATA));
       #else
        return productFolderIn (specialLocation (juce::File::userApplicationDataDirectory));
       #endif
    }

    juce::File sharedProductFolder()
    {
       #if JUCE_WINDOWS
        return productFolderIn (shellFolder (CSIDL_COMMON_APPDATA));
       #else
        return productFolderIn (specialLocation (juce::File::commonApplicationDataDirectory));
       #endif
    }
}
