/*
 * XORs a copy of the bytes with a key stream that restarts with each call, so masking twice gives
 * the input back.
 */
#include "services/online/KeyMask.h"

namespace olvar::online
{
    juce::MemoryBlock applyKeyMask (const void* data, size_t size)
    {
        juce::MemoryBlock result (data, size);
        auto* bytes = static_cast<juce::uint8*> (result.getData());
        juce::uint32 state = 0x7e3b91c5u;

        for (size_t i = 0; i < size; ++i)
        {
            // xorshift32 key stream, mixed with the position
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The cast keeps only the low eight bits of the shifted state mixed with the index.
            bytes[i] ^= (juce::uint8) ((state >> 11) ^ (juce::uint32) (i * 167u));
        }

        return result;
    }
}
