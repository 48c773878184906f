#pragma once

// Tests that need two processes at the same moment (two hosts writing the user's files at once):
// the test program starts itself again, once per child, each child running one named role and
// printing what it holds. On Linux and on Windows alike (no fork), so the Windows build runs the
// same tests under Wine. The children pass start lines together, so that their work overlaps.
#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace tembra::test
{
    /** What a child process runs: its arguments in, its exit code out (0 when all went well). What
        it prints on stdout reaches the test that started it. */
    using ChildRole = std::function<int (const juce::StringArray& arguments)>;

    /** Registers a role under a name; made as a static object in the test file that uses it. */
    struct RegisteredChildRole
    {
        RegisteredChildRole (const char* name, ChildRole role);
    };

    /** When the program was started as a child (its first argument is --tembra-child=NAME), runs
        that role with the arguments after it, with the framework initialised, and gives its exit
        code; otherwise nothing. main calls it before anything else: a child keeps the home folder
        and the product folder of the test that started it. */
    std::optional<int> runChildRoleIfAsked (int argc, char** argv);

    /** How one child of runTogether ended. */
    struct ChildOutcome
    {
        juce::String output;       ///< what it printed (stdout and stderr)
        juce::uint32 exitCode = 0;
    };

    /** Starts the role in one child per name in names, each with the arguments: its name, a folder,
        then extra. The children then pass `lines` start lines together (each child waits at line
        1, 2, ... with waitAtStartLine): a line opens once every child has come to it. Returns how
        each ended, in the order of names; nothing when a child could not be started or did not come
        to a line within the wait limit (what the children printed is then in problem). */
    std::optional<std::vector<ChildOutcome>> runTogether (const juce::String& role, const juce::StringArray& names,
                                                          const juce::StringArray& extra, int lines, juce::String& problem);

    /** In a child of runTogether: waits at start line number line until it opens; false when it
        did not within the wait limit. */
    bool waitAtStartLine (const juce::StringArray& arguments, int line);

    /** The entries of expected that list lacks, joined with ", " (for a failure message). */
    juce::String missingFrom (const juce::StringArray& list, const juce::StringArray& expected);

    /** The lines of a child's output that start with prefix, without the prefix. */
    juce::StringArray linesStartingWith (const juce::String& output, const juce::String& prefix);
}
