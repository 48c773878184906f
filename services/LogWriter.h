#pragma once

#include <juce_core/juce_core.h>

// A small rotating text log in the "logs" folder beside the settings file: tembra.log and two
// older generations, rotated at 1 MiB. Safe to call from any thread but the audio thread.
namespace olvar
{
    /** The log folder (not created). Invalid when the product folder cannot be resolved. */
    juce::File logFolder();

    /** File name of log generation n: tembra.1.log, tembra.2.log. */
    juce::String rotatedLogName (int n);

    /** Appends "YYYY-MM-DD HH:MM:SS message\n" in local time, with carriage returns and line
        feeds of the message turned into spaces. Failures lose the line silently. */
    void logLine (const juce::String& message);

    namespace log
    {
        inline constexpr const char* baseName = "tembra.log";
        inline constexpr juce::int64 sizeLimit = 1048576;
    }
}
