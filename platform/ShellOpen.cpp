#include "platform/ShellOpen.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace olvar::platform
{
    namespace
    {
        ProgramStarter& installedStarter()
        {
            static ProgramStarter starter;
            return starter;
        }

        bool startProgram (const juce::StringArray& command)
        {
            if (auto& starter = installedStarter())
                return starter (command);

           #if JUCE_WINDOWS
            // The shell opens the target itself (a web page in the default browser, a folder in
            // Explorer, a file in its application): it is passed as the one thing to open, with no
            // parameters and no command interpreter.
            const auto result = ShellExecuteW (nullptr, L"open", command[0].toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
            return reinterpret_cast<INT_PTR> (result) > 32;
           #else
            // Started programs are kept until they have ended, so that none stays behind as a zombie.
            static std::vector<std::unique_ptr<juce::ChildProcess>> running;
            running.erase (std::remove_if (running.begin(), running.end(),
                                           [] (const auto& process) { return ! process->isRunning(); }),
                           running.end());

            auto process = std::make_unique<juce::ChildProcess>();

            if (! process->start (command, 0))
                return false;

            running.push_back (std::move (process));
            return true;
           #endif
        }

        juce::StringArray openerFor (const juce::String& target)
        {
           #if JUCE_WINDOWS
            return { target };
           #else
            return { "xdg-open", target };
           #endif
        }
    }

    bool openWebPage (const juce::String& address)
    {
        const juce::URL url (address);

        // No white space, quotes or control characters: the address goes to the browser as it stands.
        bool plain = true;

        for (auto c = address.getCharPointer(); ! c.isEmpty(); ++c)
            plain = plain && *c > 0x20 && *c != 0x7f && *c != '"' && *c != '\'' && *c != '\\';

        if (! address.startsWith ("https://") || url.getDomain().isEmpty() || ! plain)
            return false;

        return startProgram (openerFor (address));
    }

    bool openLocalPath (const juce::File& path)
    {
        if (path == juce::File() || ! path.exists())
            return false;

        return startProgram (openerFor (path.getFullPathName()));
    }

    ScopedProgramStarter::ScopedProgramStarter (ProgramStarter starter)
        : previous (std::exchange (installedStarter(), std::move (starter)))
    {
    }

    ScopedProgramStarter::~ScopedProgramStarter()
    {
        installedStarter() = std::move (previous);
    }
}
