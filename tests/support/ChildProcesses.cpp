#include "support/ChildProcesses.h"
#include "support/WaitLimit.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace tembra::test
{
    namespace
    {
        constexpr const char* roleFlag = "--tembra-child=";

        std::map<juce::String, ChildRole>& roles()
        {
            static std::map<juce::String, ChildRole> registered;
            return registered;
        }

        // Polls until done or the wait limit; the children and the test meet through files, which
        // every platform (and Wine) has.
        bool pollUntil (const std::function<bool()>& done)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitLimitMs);

            while (! done())
            {
                if (std::chrono::steady_clock::now() > end)
                    return false;

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            return true;
        }

        // Start line number line in the folder: a child that comes to it leaves "there.NAME"; it
        // opens with "open".
        juce::File startLine (const juce::File& folder, int line)
        {
            return folder.getChildFile ("line" + juce::String (line));
        }
    }

    RegisteredChildRole::RegisteredChildRole (const char* name, ChildRole role)
    {
        roles()[name] = std::move (role);
    }

    std::optional<int> runChildRoleIfAsked (int argc, char** argv)
    {
        if (argc < 2 || ! juce::String (argv[1]).startsWith (roleFlag))
            return std::nullopt;

        const auto name = juce::String (argv[1]).fromFirstOccurrenceOf (roleFlag, false, false);
        const auto found = roles().find (name);

        if (found == roles().end())
            return 2;

        juce::StringArray arguments;

        for (int i = 2; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        const juce::ScopedJuceInitialiser_GUI framework;
        return found->second (arguments);
    }

    std::optional<std::vector<ChildOutcome>> runTogether (const juce::String& role, const juce::StringArray& names,
                                                          const juce::StringArray& extra, int lines, juce::String& problem)
    {
        // The lines' folders are made first: two children that make one at once would see each
        // other's folder as a failure (the framework's createDirectory does).
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-children", {});

        for (int line = 1; line <= lines; ++line)
            startLine (folder, line).createDirectory();

        std::vector<std::unique_ptr<juce::ChildProcess>> children;
        bool allStarted = true;

        for (const auto& name : names)
        {
            juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                        roleFlag + role, name, folder.getFullPathName() };
            command.addArray (extra);

            children.push_back (std::make_unique<juce::ChildProcess>());
            allStarted = allStarted && children.back()->start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        }

        // Every line opens, even when a child is missing: the others then end instead of waiting.
        bool allCame = allStarted;

        for (int line = 1; line <= lines; ++line)
        {
            const auto at = startLine (folder, line);
            allCame = allCame && pollUntil ([&] { return at.getNumberOfChildFiles (juce::File::findFiles, "there.*") >= names.size(); });
            at.getChildFile ("open").create();
        }

        std::vector<ChildOutcome> ends;

        for (auto& child : children)
        {
            // A child that does not end is ended here, so that the test fails with what it printed
            // instead of waiting for ever on its output. What they print fits a pipe's buffer.
            const bool ended = ! child->isRunning() || child->waitForProcessToFinish (waitLimitMs);

            if (! ended)
                child->kill();

            const auto output = child->readAllProcessOutput();
            problem << output;

            if (! ended)
            {
                problem << "\n(a child had not ended " << waitLimitMs / 1000 << " s after its last start line)\n";
                allCame = false;
            }

            ends.push_back ({ output, child->getExitCode() });
        }

        folder.deleteRecursively();

        if (! allCame)
            return std::nullopt;

        problem.clear();
        return ends;
    }

    bool waitAtStartLine (const juce::StringArray& arguments, int line)
    {
        const auto at = startLine (juce::File (arguments[1]), line);
        at.getChildFile ("there." + arguments[0]).create();
        return pollUntil ([&] { return at.getChildFile ("open").exists(); });
    }

    juce::String missingFrom (const juce::StringArray& list, const juce::StringArray& expected)
    {
        juce::StringArray lacking;

        for (const auto& entry : expected)
            if (! list.contains (entry))
                lacking.add (entry);

        return lacking.joinIntoString (", ");
    }

    juce::StringArray linesStartingWith (const juce::String& output, const juce::String& prefix)
    {
        juce::StringArray found;

        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (prefix))
                found.add (line.substring (prefix.length()).trimEnd());

        return found;
    }
}
