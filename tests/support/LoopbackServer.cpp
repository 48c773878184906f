#include "support/LoopbackServer.h"

#include <juce_cryptography/juce_cryptography.h>
#include <cstdlib>

namespace tembra::test
{
    namespace
    {
        const juce::File testKey { juce::String (TEMBRA_TEST_DATA_DIR) + "/keys/feed-test-private.pem" };
        const juce::File signer { TEMBRA_FEED_SIGNER };

        juce::String runSigner (const juce::StringArray& args)
        {
            int exitCode = -1;
            const auto output = runFeedSigner (args, &exitCode);
            return exitCode == 0 ? output : juce::String();
        }
    }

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

    LoopbackServer::LoopbackServer()
    {
        // Keep curl from sending loopback requests through a proxy of the environment.
        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-loopback", "", false);
        folder.createDirectory();
        accessLog = folder.getChildFile ("access.log");
        accessLog.create();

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
        return runSigner ({ testKey.getFullPathName(), input.getFile().getFullPathName() }).trimEnd();
    }

    juce::RSAKey testPublicKey()
    {
        return juce::RSAKey (runSigner ({ "--public-key", testKey.getFullPathName() }).trim());
    }
}
