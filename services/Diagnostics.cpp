/*
 * Builds the plain-text system report. systemInfoLines reads the processor without changing it and
 * puts together one string per line: product and build facts, the host, the operating system, CPU
 * and memory, the current audio settings and the bus layout. The diagnostics helpers format the
 * pieces that need care: the compiler date, a byte count as gigabytes, and a sample rate written
 * the same way whatever the user's locale. The two local helpers count a missing bus as 0
 * channels, so a processor without a sidechain or output bus still gets a full layout line.
 */
#include "services/Diagnostics.h"
#include "platform/SystemInfo.h"
#include "plugin/ProductInfo.h"

#include <sstream>

namespace olvar
{
    namespace
    {
        constexpr const char* buildNumber = "0";
        constexpr const char* wordSize = "64-bit";

        // Channels of input bus busIndex, or 0 when that bus does not exist; systemInfoLines reads
        // index 0 as the main input and index 1 as the sidechain.
        int busChannels (const juce::AudioProcessor& processor, int busIndex)
        {
            if (auto* bus = processor.getBus (true, busIndex))
                return bus->getCurrentLayout().size();

            return 0;
        }

        int outputChannels (const juce::AudioProcessor& processor)
        {
            if (auto* bus = processor.getBus (false, 0))
                return bus->getCurrentLayout().size();

            return 0;
        }
    }

    juce::String diagnostics::buildDate()
    {
        // __DATE__ pads a one-digit day with a space ("Nov  6 2026"); the text uses single spaces.
        return juce::StringArray::fromTokens (__DATE__, " ", "").joinIntoString (" ");
    }

    juce::String diagnostics::memoryText (juce::uint64 totalBytes)
    {
        // Whole mebibytes plus one, given in GB: 17179869184 bytes give 16384 + 1 = 16385 MB,
        // which is 16.000976 GB and prints as "16.0".
        const auto megabytes = (totalBytes >> 20) + 1;
        return juce::String ((double) megabytes / 1024.0, 1);
    }

    juce::String diagnostics::sampleRateText (double sampleRate)
    {
        std::ostringstream out;
        // The classic locale keeps the decimal point a point and adds no digit grouping, whatever
        // global locale the host has set, so 44100 stays "44100".
        out.imbue (std::locale::classic());
        out << sampleRate;
        return out.str();
    }

    juce::String wrapperTypeName (const juce::AudioProcessor& processor)
    {
        const juce::String name (juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType));
        return name == "Undefined" ? juce::String ("CLAP") : name;
    }

    juce::StringArray systemInfoLines (const juce::AudioProcessor& processor)
    {
        juce::StringArray lines;

        // First line: product name and version, then in brackets the build number, the plug-in
        // format, the word size and the compiler date.
        lines.add (juce::String (tembra::product::name) + " " + tembra::product::version + " (build " + buildNumber
                   + ", " + wrapperTypeName (processor) + ", " + wordSize + ", built " + diagnostics::buildDate() + ")");

        lines.add ("Host: " + juce::String (juce::PluginHostType().getHostDescription()));

        lines.add ("OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");

        lines.add ("CPU: " + olvar::platform::processorBrand() + ", "
                   + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores / "
                   + juce::String (juce::SystemStats::getNumCpus()) + " threads"
                   + (juce::SystemStats::hasAVX2() ? ", AVX2" : "")
                   + "; RAM " + diagnostics::memoryText (olvar::platform::totalMemoryBytes()) + " GB");

        const auto sampleRate = processor.getSampleRate();
        const auto latency = processor.getLatencySamples();
        juce::String audio = "Audio: ";
        // A rate of 0 or less prints as "not playing", and the same test below keeps out the
        // millisecond figure, which would divide by the rate.
        audio << (sampleRate > 0 ? diagnostics::sampleRateText (sampleRate) + " Hz" : juce::String ("not playing"))
              << ", buffer " << processor.getBlockSize() << ", latency " << latency << " samples";

        if (sampleRate > 0)
            audio << " (" << juce::String (latency * 1000.0 / sampleRate, 2) << " ms)";

        if (processor.isNonRealtime())
            audio << ", offline render";

        lines.add (audio);

        // The sidechain shows as "on" only when input bus 1 exists and its current layout has at
        // least one channel.
        lines.add ("Layout: " + juce::String (busChannels (processor, 0)) + " in / "
                   + juce::String (outputChannels (processor)) + " out, sidechain "
                   + (busChannels (processor, 1) > 0 ? "on" : "off"));

        return lines;
    }
}
