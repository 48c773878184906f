#pragma once

// Pieces shared by the tests that open the built plug-ins' editors in a host window on an X
// display: settings that keep the editor offline, and the X server's own pointer and keyboard
// driven through xdotool.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tembra::test
{
    /** Writes the product's settings file under HOME (the test's own) with the update check off, so
        an editor that opens starts no request. */
    inline void writeOfflineSettings()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Olvar/Tembra");
        folder.createDirectory();
        folder.getChildFile ("settings.xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n</PROPERTIES>\n");
    }

    /** One xdotool command line (its arguments after "xdotool"), run on a thread of its own while
        the caller keeps its event loop going. */
    class Xdotool
    {
    public:
        explicit Xdotool (const juce::String& arguments)
        {
            const auto command = "xdotool " + arguments;

            worker = std::thread ([this, command]
            {
                exitCode = std::system (command.toRawUTF8());
                done = true;
            });
        }

        ~Xdotool()
        {
            if (worker.joinable())
                worker.join();
        }

        bool finished() const noexcept { return done.load(); }
        int result() const noexcept { return exitCode.load(); }

        /** Whether xdotool can be started: a Linux program, which a Windows program cannot start
            (under Wine either), so the tests that drive the pointer with it run on Linux only. */
        static bool available()
        {
           #if JUCE_WINDOWS
            return false;
           #else
            return std::system ("command -v xdotool >/dev/null 2>&1") == 0;
           #endif
        }

        /** Arguments that put the pointer on (x, y) of the screen. "mousemove --sync" waits for a
            movement, and for a long time when the pointer is there already: the first move goes
            beside the point, so that the synchronised one moves. */
        static juce::String moveTo (int x, int y)
        {
            juce::String arguments;
            arguments << "mousemove " << (x + 1) << " " << y << " mousemove --sync " << x << " " << y;
            return arguments;
        }

    private:
        std::atomic<bool> done { false };
        std::atomic<int> exitCode { -1 };
        std::thread worker;
    };

    /** A drag by the X server's own pointer (xdotool): a press at (x, y) of the screen, a move up by
        dy pixels in steps (none for a dy of 0: a click), and a release, run on a thread of its own
        while the caller keeps its event loop going. */
    class PointerDrag
    {
    public:
        PointerDrag (int x, int y, int dy, int steps = 6) : run (arguments (x, y, dy, steps)) {}

        bool finished() const noexcept { return run.finished(); }
        int result() const noexcept { return run.result(); }

        static bool available() { return Xdotool::available(); }

    private:
        Xdotool run;

        static juce::String arguments (int x, int y, int dy, int steps)
        {
            juce::String command = Xdotool::moveTo (x, y) + " sleep 0.2 mousedown 1 sleep 0.2";

            for (int i = 1; dy != 0 && i <= steps; ++i)
                command << " mousemove --sync " << x << " " << (y - dy * i / steps) << " sleep 0.05";

            return command + " sleep 0.2 mouseup 1";
        }
    };
}
