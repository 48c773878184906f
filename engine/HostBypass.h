#pragma once

#include <array>

namespace tembra
{
    /** The host's own bypass (the VST3 wrapper's "Bypass" parameter, the CLAP glue's bypass
        parameter): while it is on, the main input plays delayed by the latency the processor
        reports, so bypassed audio stays in time with processed audio and with the rest of the
        host's mix (a sample of it that is not a finite number plays as 0). Switching fades
        linearly between the processed and the delayed input over fadeSeconds, so it neither
        clicks nor jumps in time.

        Owned by the processor. prepare runs outside processing; reset and process run on the
        audio thread and neither allocate nor lock. The engine keeps running while bypassed, so a
        switch back in finds its detectors and filters where the music is. */
    class HostBypass
    {
    public:
        static constexpr double fadeSeconds = 0.01;

        /** The longest delay it keeps; a longer latency is played with this delay. */
        static constexpr int maximumDelay = 4095;

        void prepare (double sampleRate) noexcept;

        /** Forgets the delayed input; the next block starts fully in its own state, unfaded. */
        void reset() noexcept;

        /** One chunk of numSamples frames on two channels: processed holds the engine's output and
            receives the result; input is the main input of the same frames. */
        void process (float* const* processed, const float* const* input, int numSamples, bool bypassed, int delay) noexcept;

    private:
        /** Keeps the last ringSize samples of the input, those that precede the next chunk. */
        void remember (const float* const* input, int numSamples) noexcept;

        static constexpr int ringSize = maximumDelay + 1;   // a power of two
        static constexpr int ringMask = ringSize - 1;

        std::array<std::array<float, ringSize>, 2> ring {};
        int writePosition = 0;
        float amount = 0.0f;
        float step = 1.0f;
        bool snapToTarget = true;
    };
}
