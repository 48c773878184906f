#pragma once

#include <juce_core/juce_core.h>

namespace olvar::online
{
    /** Masks or unmasks the bytes of an embedded key text (the mask is its own inverse), so the
        key does not stand in the binary as plain text. */
    juce::MemoryBlock applyKeyMask (const void* data, size_t size);
}
