/*
 * Mixes the engine's output toward the main input, delayed by the reported latency, while the host
 * bypass is on. prepare sets the fade step and resets. Each process call snaps the fade to its
 * target on the first chunk after a reset, ramps it by one step per sample, and mixes in the
 * delayed input. That input comes from this chunk or, for the first delay frames, from the ring.
 * The call then appends the chunk to the ring, so the next chunk finds its history there.
 */
#include "engine/HostBypass.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    // The wrap of every ring index by & ringMask is correct only for a power-of-two size.
    static_assert ((HostBypass::maximumDelay & (HostBypass::maximumDelay + 1)) == 0, "the ring's size must be a power of two");

    void HostBypass::prepare (double sampleRate) noexcept
    {
        // One fade lasts fadeSeconds times the rate: at 48000 Hz that is 480 samples, a step near
        // 0.00208; the floor of 1 keeps the step at most 1.
        step = (float) (1.0 / std::max (1.0, fadeSeconds * sampleRate));
        reset();
    }

    void HostBypass::reset() noexcept
    {
        for (auto& channel : ring)
            channel.fill (0.0f);

        writePosition = 0;
        snapToTarget = true;
    }

    void HostBypass::process (float* const* processed, const float* const* input, int numSamples, bool bypassed, int delay) noexcept
    {
        const float target = bypassed ? 1.0f : 0.0f;

        if (snapToTarget)
        {
            amount = target;
            snapToTarget = false;
        }

        delay = std::clamp (delay, 0, maximumDelay);

        // Processed audio playing and staying: only the input is remembered.
        if (amount != 0.0f || target != 0.0f)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // Each step is clamped at the target, so the fade lands exactly on 0 or 1 and the
                // tests below can match.
                if (amount != target)
                    amount = target > amount ? std::min (target, amount + step) : std::max (target, amount - step);

                if (amount == 0.0f)
                    continue;

                // The frame delay samples back, wrapped into the ring: writePosition 10, delay 64
                // and i 0 give index 4042.
                const int back = (writePosition + i - delay) & ringMask;

                for (int c = 0; c < 2; ++c)
                {
                    // What plays bypassed is always a number: a NaN or infinity of the input plays as 0.
                    float delayed = i >= delay ? input[c][i - delay] : ring[(size_t) c][(size_t) back];
                    delayed = std::isfinite (delayed) ? delayed : 0.0f;
                    processed[c][i] = amount == 1.0f ? delayed : processed[c][i] + amount * (delayed - processed[c][i]);
                }
            }
        }

        // Runs after the mix, so the ring still held the frames before this chunk while they were
        // read.
        remember (input, numSamples);
    }

    void HostBypass::remember (const float* const* input, int numSamples) noexcept
    {
        const int count = std::min (numSamples, ringSize);
        // Copies up to the ring's end, then wraps: writePosition 4000 and count 200 copy 96
        // frames, then 104 from index 0.
        const int first = std::min (count, ringSize - writePosition);

        for (int c = 0; c < 2; ++c)
        {
            const float* from = input[c] + (numSamples - count);
            std::copy (from, from + first, ring[(size_t) c].begin() + writePosition);
            std::copy (from + first, from + count, ring[(size_t) c].begin());
        }

        writePosition = (writePosition + count) & ringMask;
    }
}
