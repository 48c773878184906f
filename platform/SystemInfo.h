#pragma once

#include <juce_core/juce_core.h>

namespace olvar::platform
{
    /** The processor's brand string from CPUID leaves 0x80000002 to 0x80000004, trimmed; empty
        when the processor does not report them. */
    juce::String processorBrand();

    /** Total physical memory in bytes, 0 when unknown. */
    juce::uint64 totalMemoryBytes();
}
