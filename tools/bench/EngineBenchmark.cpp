// Prints the engine's speed at 48 kHz stereo for every oversampling factor, with one or two units and
// breathe off or on: the real-time factor on one core and nanoseconds per input sample frame. The
// machine may be busy with other work, so besides the mean over all blocks it prints the median
// block, which such interruptions hardly move; the real-time factor is the median's.
#include "engine/TembraProcessor.h"
#include "engine/UnitKernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    void set (tembra::TembraProcessor& p, const char* id, float realValue)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (realValue));
    }

    struct Timing { double median, mean; };   // ns per input frame

    Timing measure (int factor, int dualUnit, float breathe, double seconds, bool reference)
    {
        tembra::TembraProcessor processor;
        processor.engine.setReferenceProcessing (reference);
        set (processor, "oversampling", (float) factor);
        set (processor, "dual_unit", (float) dualUnit);
        set (processor, "breathe", breathe);
        set (processor, "unit_link", 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1234);
        const int blocks = (int) (seconds * sampleRate / blockSize);

        const auto fill = [&] (int blockIndex)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = (double) (blockIndex * blockSize + i) / sampleRate;
                const auto s = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
                buffer.setSample (0, i, s + 0.05f * (random.nextFloat() - 0.5f));
                buffer.setSample (1, i, 0.8f * s + 0.05f * (random.nextFloat() - 0.5f));
            }
        };

        for (int b = 0; b < 20; ++b)   // warm-up
        {
            fill (b);
            processor.processBlock (buffer, midi);
        }

        std::vector<double> spent;
        spent.reserve ((size_t) blocks);

        for (int b = 0; b < blocks; ++b)
        {
            fill (b);
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            spent.push_back ((double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count());
        }

        double total = 0.0;

        for (auto ns : spent)
            total += ns;

        std::nth_element (spent.begin(), spent.begin() + (std::ptrdiff_t) spent.size() / 2, spent.end());
        return { spent[spent.size() / 2] / blockSize, total / ((double) spent.size() * blockSize) };
    }
}

// Arguments: [seconds per case] [factor index 0-4] [units 0-2] [breathe 0/1]; the last three pick one
// case. --reference anywhere times the engine's per-sample reference loop instead of its block form;
// --sse2 times the block form with its SSE2 kernels also where the processor has AVX2.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::vector<const char*> args;
    bool reference = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--reference") == 0)
            reference = true;
        else if (std::strcmp (argv[i], "--sse2") == 0)
            tembra::unitkernel::useKernels (&tembra::unitkernel::sse2Kernels());
        else
            args.push_back (argv[i]);
    }

    const auto arg = [&args] (size_t index, double fallback) { return index < args.size() ? juce::String (args[index]).getDoubleValue() : fallback; };
    const double seconds = arg (0, 4.0);
    const int onlyFactor = (int) arg (1, -1);
    const int onlyUnits = (int) arg (2, -1);
    const int onlyBreathe = (int) arg (3, -1);

    std::printf ("Tembra engine (%s%s), 48 kHz stereo, blocks of %d, %.1f s of signal per case\n",
                 reference ? "per-sample reference loop" : "block form, kernels for ",
                 reference ? "" : tembra::unitkernel::kernels().name, blockSize, seconds);
    std::printf ("%-6s %-10s %-8s %20s %18s %16s\n", "factor", "units", "breathe", "ns per frame median", "ns per frame mean",
                 "real-time factor");

    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };
    const char* units[] = { "single", "series", "parallel" };

    for (int factor = 0; factor < 5; ++factor)
        for (int dual : { 0, 1, 2 })
            for (float breathe : { 0.0f, 100.0f })
            {
                if ((onlyFactor >= 0 && factor != onlyFactor) || (onlyUnits >= 0 && dual != onlyUnits)
                    || (onlyBreathe >= 0 && (breathe > 0) != (onlyBreathe > 0)))
                    continue;

                const auto t = measure (factor, dual, breathe, seconds, reference);
                std::printf ("%-6s %-10s %-8s %20.1f %18.1f %16.1f\n", factors[factor], units[dual], breathe > 0 ? "on" : "off",
                             t.median, t.mean, 1.0e9 / (t.median * sampleRate));
            }

    return 0;
}
