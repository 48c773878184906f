#include "support/LoopbackServer.h"

#include <juce_cryptography/juce_cryptography.h>
#include <cstdlib>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace tembra::test
{
    namespace
    {
       #if JUCE_WINDOWS
        /*  The Windows tests run under Wine and use the build machine's Linux programs: the server
            script and the feed signer, given as paths of the build machine. Wine starts such a
            program but cannot pass its output back or tell when it ended, so each writes its answer
            into a file, which appears once complete. */
        const juce::String testKeyPath = juce::String (TEMBRA_TEST_DATA_DIR) + "/keys/feed-test-private.pem";

        juce::String unixPathOf (const juce::File& file)
        {
            using Convert = char* (CDECL*) (const WCHAR*);
            static const auto convert = reinterpret_cast<Convert> (reinterpret_cast<void (*)()> (
                                            GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "wine_get_unix_file_name")));
            char* path = convert != nullptr ? convert (file.getFullPathName().toWideCharPointer()) : nullptr;

            if (path == nullptr)
                return {};

            const juce::String result (juce::CharPointer_UTF8 (path), std::strlen (path));
            HeapFree (GetProcessHeap(), 0, path);
            return result;
        }

        bool startLinuxProgram (const juce::StringArray& command)
        {
            juce::ChildProcess process;   // the handle Wine gives for it cannot be waited on
            return process.start (command, 0);
        }

        bool waitForFile (const juce::File& file, int timeoutMs)
        {
            for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; ! file.existsAsFile();)
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                juce::Thread::sleep (20);
            }

            return true;
        }
       #else
        const juce::String testKeyPath = juce::File (juce::String (TEMBRA_TEST_DATA_DIR) + "/keys/feed-test-private.pem").getFullPathName();
        const juce::File signer { TEMBRA_FEED_SIGNER };
       #endif

        juce::String runSigner (const juce::StringArray& args)
        {
            int exitCode = -1;
            const auto output = runFeedSigner (args, &exitCode);
            return exitCode == 0 ? output : juce::String();
        }
    }

   #if JUCE_WINDOWS
    juce::String runFeedSigner (const juce::StringArray& arguments, int* exitCode)
    {
        // The signer's output goes to a file (output-to-file.sh). Its exit code cannot be had: no
        // output counts as a failure.
        const juce::TemporaryFile output (".txt");
        juce::StringArray command { "/bin/sh", juce::String (TEMBRA_SOURCE_DIR) + "/tests/support/output-to-file.sh",
                                    unixPathOf (output.getFile()), TEMBRA_FEED_SIGNER };
        command.addArray (arguments);

        const bool ran = startLinuxProgram (command) && waitForFile (output.getFile(), 30000);
        const auto text = ran ? output.getFile().loadFileAsString() : juce::String();

        if (exitCode != nullptr)
            *exitCode = text.isNotEmpty() ? 0 : 1;

        return text;
    }
   #else
    juce::String runFeedSigner (const juce::StringArray& arguments, int* exitCode)
    {
        juce::ChildProcess child;
        juce::StringArray command { signer.getFullPathName() };
        command.addArray (arguments);

        if (! child.start (command, juce::ChildProcess::wantStdOut))
            return {};

        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (-1);

        if (exitCode != nullptr)
            *exitCode = (int) child.getExitCode();

        return output;
    }
   #endif

    LoopbackServer::LoopbackServer()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-loopback", "", false);
        folder.createDirectory();
        accessLog = folder.getChildFile ("access.log");
        accessLog.create();

       #if JUCE_WINDOWS
        // The server ends by itself once its folder is gone (the destructor deletes it).
        const auto portFile = folder.getChildFile ("port");

        if (startLinuxProgram ({ "/usr/bin/python3", juce::String (TEMBRA_SOURCE_DIR) + "/tests/support/loopback_server.py",
                                 "--root", unixPathOf (folder), "--log", unixPathOf (accessLog), "--port-file", unixPathOf (portFile) })
             && waitForFile (portFile, 30000))
            port = portFile.loadFileAsString().getIntValue();
       #else
        // Keep curl from sending loopback requests through a proxy of the environment.
        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);

        const auto script = juce::File (TEMBRA_SOURCE_DIR).getChildFile ("tests/support/loopback_server.py");

        if (! process.start (juce::StringArray { "python3", script.getFullPathName(),
                                                 "--root", folder.getFullPathName(),
                                                 "--log", accessLog.getFullPathName() },
                             juce::ChildProcess::wantStdOut))
            return;

        // The first line of output is the port; reading byte by byte returns as soon as it is there.
        juce::String line;
        char c = 0;

        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;

        port = line.getIntValue();
       #endif
    }

    LoopbackServer::~LoopbackServer()
    {
        process.kill();
        process.waitForProcessToFinish (5000);
        folder.deleteRecursively();
    }

    juce::String LoopbackServer::url (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (port) + path;
    }

    juce::StringArray LoopbackServer::requests() const
    {
        juce::StringArray lines;
        lines.addLines (accessLog.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::String signFeed (const juce::String& json)
    {
        const juce::TemporaryFile input (".json");
        input.getFile().replaceWithText (json);
       #if JUCE_WINDOWS
        const auto inputPath = unixPathOf (input.getFile());
       #else
        const auto inputPath = input.getFile().getFullPathName();
       #endif
        return runSigner ({ testKeyPath, inputPath }).trimEnd();
    }

    juce::RSAKey testPublicKey()
    {
        return juce::RSAKey (runSigner ({ "--public-key", testKeyPath }).trim());
    }
}
