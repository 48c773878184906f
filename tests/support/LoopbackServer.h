#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

namespace tembra::test
{
    /** The loopback HTTP server of tests/support/loopback_server.py, in a child process for the
        life of this object. Files to serve go into root(); every request is logged. */
    class LoopbackServer
    {
    public:
        LoopbackServer();
        ~LoopbackServer();

        bool isRunning() const { return port > 0; }

        /** "http://127.0.0.1:<port>" followed by the path. */
        juce::String url (const juce::String& path) const;

        const juce::File& root() const { return folder; }

        /** "METHOD PATH" of every request received so far. */
        juce::StringArray requests() const;

    private:
        juce::File folder;
        juce::File accessLog;
        juce::ChildProcess process;
        int port = 0;
    };

    /** Runs the feed signer with the arguments: what it wrote to standard output (standard error
        is not captured), and its exit code. */
    juce::String runFeedSigner (const juce::StringArray& arguments, int* exitCode = nullptr);

    /** Runs the feed signer: the signed feed for the JSON text, signed with the test key. */
    juce::String signFeed (const juce::String& json);

    /** The test key's public half. */
    juce::RSAKey testPublicKey();
}
