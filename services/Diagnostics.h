#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace olvar
{
    /** The six lines of the diagnostics text (build, host, OS, CPU and memory, audio set-up, bus
        layout). The caller joins them with "\n". Changes nothing. */
    juce::StringArray systemInfoLines (const juce::AudioProcessor& processor);

    /** The plug-in format: the framework's wrapper name, with "Undefined" (the CLAP glue) given
        as "CLAP". */
    juce::String wrapperTypeName (const juce::AudioProcessor& processor);

    namespace diagnostics
    {
        /** Build date as "Mon D YYYY", from the compiler's date of this build. */
        juce::String buildDate();

        /** Memory in GB with one decimal, from a byte count: ((bytes >> 20) + 1) / 1024. */
        juce::String memoryText (juce::uint64 totalBytes);

        /** A sample rate as the standard stream writes a double (44100, 48000, 88200). */
        juce::String sampleRateText (double sampleRate);
    }
}
