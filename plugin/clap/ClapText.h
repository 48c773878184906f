#pragma once

#include <juce_core/juce_core.h>

namespace tembra::clap
{
    /** Copies text as UTF-8 into a fixed buffer of the host, cut at a character boundary so that
        it and its terminating zero fit. */
    void copyUtf8 (const juce::String& text, char* buffer, size_t capacity);
}
