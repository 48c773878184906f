#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace olvar::platform
{
    /** Opens a web page in the user's default browser. Only https:// addresses with a host name are
        passed on; anything else is refused. Returns false when refused or when the browser could not
        be started. */
    bool openWebPage (const juce::String& address);

    /** Opens an existing local file or folder with the desktop's default application (a folder in the
        file manager). Returns false for a path that does not exist or when nothing could be started. */
    bool openLocalPath (const juce::File& path);

    /** Starts a program with its arguments, the program first, with no shell between (on Linux the
        two functions above run "xdg-open" and the target this way; on Windows the command is the
        target alone, which the Windows shell opens). Returns false when it could not be started. */
    using ProgramStarter = std::function<bool (const juce::StringArray& command)>;

    /** Puts starter in place of the real program start while it lives (tests). */
    class ScopedProgramStarter
    {
    public:
        explicit ScopedProgramStarter (ProgramStarter starter);
        ~ScopedProgramStarter();

    private:
        ProgramStarter previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedProgramStarter)
    };
}
