#pragma once

namespace tembra
{
    /** The largest sample magnitude the engine takes as signal, about +100 dBFS. Anything beyond it
        (and NaN or an infinity) is no signal a host means to send: it comes from a fault upstream,
        and inside the engine it would overflow into a state that never recovers. */
    constexpr float largestSignalSample = 1.0e5f;

    /** True when every one of the n samples is a number no larger in magnitude than
        largestSignalSample. A branch-free pass over the block, cheap enough for every chunk on the
        audio thread. */
    bool isSignal (const float* samples, int n) noexcept;

    /** Replaces every sample that isSignal refuses (NaN, infinite or beyond largestSignalSample) by
        0 and leaves the others as they are. */
    void silenceNonSignal (float* samples, int n) noexcept;

    /** The largest magnitude of the n samples (0 for none); a NaN among them is passed over. */
    float largestMagnitude (const float* samples, int n) noexcept;
}
