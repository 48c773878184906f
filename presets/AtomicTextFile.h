#pragma once

#include <juce_core/juce_core.h>

namespace tembra
{
    /** Writes size bytes to a hidden temporary file beside the target, flushes it, checks that every
        byte arrived, and only then replaces the target with it. The parent folder is created when
        missing. On any failure the target is left as it was, the temporary file is removed and the
        result is false. */
    bool writeDataFileAtomically (const juce::File& target, const void* data, size_t size);

    /** writeDataFileAtomically of text as UTF-8, every lone line feed written as CR LF. */
    bool writeTextFileAtomically (const juce::File& target, const juce::String& text);
}
