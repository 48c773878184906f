// The entry point, the factory, the descriptor and the life of instances, as a host sees them.
#include "ClapTestSupport.h"

#include <chrono>
#include <dirent.h>
#include <cstring>
#include <thread>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;

TEST (ClapEntry, OffersOnlyThePluginFactory)
{
    const auto& entry = module().entry();

    EXPECT_TRUE (clapVersionIsCompatible (entry.clap_version));
    EXPECT_NE (nullptr, entry.get_factory ("clap.plugin-factory"));

    for (const char* other : { "clap.preset-discovery-factory", "clap.plugin-factory-x", "", (const char*) nullptr })
        EXPECT_EQ (nullptr, entry.get_factory (other)) << (other != nullptr ? other : "null");
}

TEST (ClapEntry, DescribesTembra)
{
    const auto* factory = module().factory();
    ASSERT_EQ (1u, factory->get_plugin_count (factory));
    EXPECT_EQ (nullptr, factory->get_plugin_descriptor (factory, 1));

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (nullptr, d);
    EXPECT_STREQ ("example.olvar.tembra", d->id);   // the maker's web domain reversed, plus the product token
    EXPECT_STREQ ("Tembra", d->name);
    EXPECT_STREQ ("Olvar", d->vendor);
    EXPECT_STREQ ("1.1.1", d->version);
    EXPECT_TRUE (clapVersionIsCompatible (d->clap_version));

    std::vector<std::string> features;

    for (auto* f = d->features; *f != nullptr; ++f)
        features.push_back (*f);

    EXPECT_EQ ((std::vector<std::string> { "audio-effect", "compressor", "stereo" }), features);
}

TEST (ClapEntry, CreateRefusesWhatIsNotTembra)
{
    const auto* factory = module().factory();
    Host host;

    EXPECT_EQ (nullptr, factory->create_plugin (factory, host.get(), "example.olvar.tembra2"));
    EXPECT_EQ (nullptr, factory->create_plugin (factory, host.get(), "EXAMPLE.OLVAR.TEMBRA"));
    EXPECT_EQ (nullptr, factory->create_plugin (factory, host.get(), nullptr));
    EXPECT_EQ (nullptr, factory->create_plugin (factory, nullptr, pluginId()));

    clap_host oldHost = *host.get();
    oldHost.clap_version = { 0, 9, 0 };
    EXPECT_EQ (nullptr, factory->create_plugin (factory, &oldHost, pluginId()));

    // Created and destroyed without init: nothing else is required of the host.
    const auto* p = factory->create_plugin (factory, host.get(), pluginId());
    ASSERT_NE (nullptr, p);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 0), p->desc);
    EXPECT_FALSE (p->activate (p, sampleRate, 1, blockSize));   // not initialised yet
    p->destroy (p);
}

namespace
{
    int threadCount()
    {
        int count = 0;

        if (auto* dir = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (dir))
                count += entry->d_name[0] != '.';

            closedir (dir);
        }

        return count;
    }
}

TEST (ClapEntry, ManyInstancesComeAndGoCleanly)
{
    module();
    // A sanitizer's runtime starts a thread of its own with the first thread of the process: one
    // started and ended here keeps it out of the count.
    std::thread ([] {}).join();
    const int threadsBefore = threadCount();
    const auto in = testSignal (4 * blockSize, 3);

    for (int round = 0; round < 2; ++round)
    {
        Host host;
        std::vector<std::unique_ptr<tembra::clap_hosting::Instance>> instances;

        for (int i = 0; i < 3; ++i)
        {
            instances.push_back (makeInstance (host));
            ASSERT_NE (nullptr, instances.back());
            ASSERT_TRUE (instances.back()->activate (sampleRate, blockSize));
        }

        EXPECT_GT (threadCount(), threadsBefore);   // JUCE and our message watcher run meanwhile

        Signal outputs[3];

        for (int i = 0; i < 3; ++i)
            outputs[i] = processAll (*instances[(size_t) i], in, {});

        // Independent instances with the same settings give the same result.
        EXPECT_EQ (0.0f, maxDifference (outputs[0], outputs[2]));

        // The middle one goes first, then the others.
        instances.erase (instances.begin() + 1);
        instances[1]->pumpMainThread();
        instances.clear();

        // With the last instance, JUCE shuts down and every thread the plug-in started stops (a
        // stopped thread may take a moment to leave the process's list on a busy machine).
        for (int i = 0; i < 6000 && threadCount() != threadsBefore; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        EXPECT_EQ (threadsBefore, threadCount()) << "round " << round;
    }
}
