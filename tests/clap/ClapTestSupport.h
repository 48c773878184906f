#pragma once

// Shared pieces of the tests that load the built Tembra.clap with dlopen, as a host does.

#include "ClapHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tembra::clap_tests
{
    using Signal = std::vector<std::vector<float>>;

    inline constexpr double sampleRate = 48000.0;
    inline constexpr uint32_t blockSize = 512;

    /** The built Tembra.clap, loaded once per test process. */
    clap_hosting::Module& module();

    /** The descriptor's plug-in id. */
    const char* pluginId();

    /** A new instance on a host, created and initialised (a test failure when that fails, or
        when the plug-in breaks a rule of the host's main loop while it lives). */
    std::unique_ptr<clap_hosting::Instance> makeInstance (clap_hosting::Host&);

    /** A stereo test signal with changing level (a compressor has work to do), seeded. */
    Signal testSignal (size_t frames, unsigned seed);

    /** Processes a whole signal in blocks of blockSize; the output has the input's length. */
    Signal processAll (clap_hosting::Instance&, const Signal& in, const Signal& sidechain);

    /** Every parameter's value as the host reads it, in the plug-in's order. */
    std::vector<double> parameterValues (const clap_hosting::Instance&);

    /** The largest absolute sample difference of two signals of equal shape. */
    float maxDifference (const Signal& a, const Signal& b, size_t start = 0, size_t end = SIZE_MAX);
}
