/*
 * Loads the built plug-in once per test process and gives tests fresh instances on their own
 * hosts, inputs to feed them and ways to compare what comes out. Every instance is made from the
 * module's first descriptor. A failed load is reported once by the static initialiser and then
 * thrown on each later use. Signals are channel-major vectors of floats, and processing walks them
 * in blocks of blockSize. Parameter reads follow the plug-in's own index order, so the lists from
 * two instances compare element by element.
 */
#include "ClapTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tembra::clap_tests
{
    clap_hosting::Module& module()
    {
        // The lambda runs only on the first call; a failed open leaves a null pointer that stays
        // null, so the failure is added once.
        static std::unique_ptr<clap_hosting::Module> loaded = []
        {
            std::string error;
            auto m = clap_hosting::Module::open (TEMBRA_CLAP_PATH, error);

            if (m == nullptr)
                ADD_FAILURE() << "cannot load " << TEMBRA_CLAP_PATH << ": " << error;

            return m;
        }();

        // Each later call throws rather than dereferencing null, and GoogleTest reports the
        // exception as that test's failure.
        if (loaded == nullptr)
            throw std::runtime_error ("Tembra.clap did not load");

        return *loaded;
    }

    const char* pluginId()
    {
        const auto* factory = module().factory();
        // Takes the descriptor at index 0, the factory's first.
        return factory->get_plugin_descriptor (factory, 0)->id;
    }

    std::unique_ptr<clap_hosting::Instance> makeInstance (clap_hosting::Host& host)
    {
        // Whatever the plug-in does against the rules of a host's main loop fails the test.
        if (! host.onRuleBreak)
            host.onRuleBreak = [] (const std::string& what) { ADD_FAILURE() << "host loop rule broken: " << what; };

        std::string error;
        auto instance = clap_hosting::Instance::create (module(), host, pluginId(), error);

        if (instance == nullptr)
            ADD_FAILURE() << error;

        return instance;
    }

    Signal testSignal (size_t frames, unsigned seed)
    {
        std::minstd_rand random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        Signal s (2, std::vector<float> (frames));

        for (size_t i = 0; i < frames; ++i)
        {
            const double t = (double) i / sampleRate;
            // The level swings at 1.7 Hz between 0.15 (sine at -1) and 0.15 + 0.75 = 0.9 (sine at
            // +1).
            const float level = 0.15f + 0.75f * (float) (0.5 + 0.5 * std::sin (2.0 * M_PI * 1.7 * t));
            s[0][i] = level * (0.7f * (float) std::sin (2.0 * M_PI * 220.0 * t) + 0.3f * noise (random));
            s[1][i] = level * (0.6f * (float) std::sin (2.0 * M_PI * 331.0 * t + 0.5) + 0.2f * noise (random));
        }

        return s;
    }

    Signal processAll (clap_hosting::Instance& instance, const Signal& in, const Signal& sidechain)
    {
        const auto frames = (uint32_t) in[0].size();
        Signal out (2, std::vector<float> (frames));

        // With 1000 frames this makes two calls: 512 frames from offset 0, then min(512, 488) =
        // 488 frames from offset 512.
        for (uint32_t done = 0; done < frames; done += blockSize)
            EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance.process (in, sidechain, out, done, std::min (blockSize, frames - done)));

        return out;
    }

    std::vector<double> parameterValues (const clap_hosting::Instance& instance)
    {
        const auto* params = instance.extension<clap_plugin_params> (clapExtParams);
        std::vector<double> values;

        for (uint32_t i = 0; i < params->count (instance.plugin()); ++i)
        {
            clap_param_info info {};
            double v = 0.0;
            // get_info turns the index into an id, and get_value reads the value by that id.
            params->get_info (instance.plugin(), i, &info);
            params->get_value (instance.plugin(), info.id, &v);
            values.push_back (v);
        }

        return values;
    }

    float maxDifference (const Signal& a, const Signal& b, size_t start, size_t end)
    {
        float difference = 0.0f;

        // Only channels and frames present in both signals are compared, limited to the range
        // [start, end).
        for (size_t c = 0; c < std::min (a.size(), b.size()); ++c)
            for (size_t i = start; i < std::min ({ end, a[c].size(), b[c].size() }); ++i)
                difference = std::max (difference, std::abs (a[c][i] - b[c][i]));

        return difference;
    }
}
