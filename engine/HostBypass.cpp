#include "engine/HostBypass.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    static_assert ((HostBypass::maximumDelay & (HostBypass::maximumDelay + 1)) == 0, "the ring's size must be a power of two");

    void HostBypass::prepare (double sampleRate) noexcept
    {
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

        for (int i = 0; i < numSamples; ++i)
        {
            const int in = writePosition;
            const int out = (in - delay) & ringMask;
            writePosition = (in + 1) & ringMask;

            // What plays bypassed is always a number: a NaN or infinity of the input plays as 0.
            for (int c = 0; c < 2; ++c)
                ring[(size_t) c][(size_t) in] = std::isfinite (input[c][i]) ? input[c][i] : 0.0f;

            if (amount != target)
                amount = target > amount ? std::min (target, amount + step) : std::max (target, amount - step);

            if (amount == 0.0f)
                continue;

            for (int c = 0; c < 2; ++c)
            {
                const float delayed = ring[(size_t) c][(size_t) out];
                processed[c][i] = amount == 1.0f ? delayed : processed[c][i] + amount * (delayed - processed[c][i]);
            }
        }
    }
}
