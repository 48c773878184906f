// Prints the engine's speed at 48 kHz stereo for every oversampling factor, with one or two units and
// breathe off or on: the real-time factor on one core and nanoseconds per input sample frame.
#include "engine/TembraProcessor.h"

#include <chrono>
#include <cstdio>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    void set (tembra::TembraProcessor& p, const char* id, float realValue)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (realValue));
    }

    double measure (int factor, int dualUnit, float breathe, double seconds)
    {
        tembra::TembraProcessor processor;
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

        std::chrono::nanoseconds spent { 0 };

        for (int b = 0; b < blocks; ++b)
        {
            fill (b);
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            spent += std::chrono::steady_clock::now() - start;
        }

        return (double) spent.count() / ((double) blocks * blockSize);   // ns per input frame
    }
}

// Arguments: [seconds per case] [factor index 0-4] [units 0-2] [breathe 0/1]; the last three pick one case.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const double seconds = argc > 1 ? juce::String (argv[1]).getDoubleValue() : 4.0;
    const int onlyFactor = argc > 2 ? juce::String (argv[2]).getIntValue() : -1;
    const int onlyUnits = argc > 3 ? juce::String (argv[3]).getIntValue() : -1;
    const int onlyBreathe = argc > 4 ? juce::String (argv[4]).getIntValue() : -1;

    std::printf ("Tembra engine, 48 kHz stereo, blocks of %d, %.1f s of signal per case\n", blockSize, seconds);
    std::printf ("%-6s %-10s %-8s %14s %16s\n", "factor", "units", "breathe", "ns per frame", "real-time factor");

    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };
    const char* units[] = { "single", "series", "parallel" };

    for (int factor = 0; factor < 5; ++factor)
        for (int dual : { 0, 1, 2 })
            for (float breathe : { 0.0f, 100.0f })
            {
                if ((onlyFactor >= 0 && factor != onlyFactor) || (onlyUnits >= 0 && dual != onlyUnits)
                    || (onlyBreathe >= 0 && (breathe > 0) != (onlyBreathe > 0)))
                    continue;

                const double ns = measure (factor, dual, breathe, seconds);
                std::printf ("%-6s %-10s %-8s %14.1f %16.1f\n", factors[factor], units[dual], breathe > 0 ? "on" : "off",
                             ns, 1.0e9 / (ns * sampleRate));
            }

    return 0;
}
