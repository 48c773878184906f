/*
 * Checks the six system-info lines built from a processor and the helpers behind them. A processor
 * made with no wrapper type and never prepared gives fixed audio and layout lines. Preparing it,
 * setting latency, marking it offline and making the sidechain bus mono changes the last two
 * lines. The number formatters and the platform readers are checked on their own, the readers
 * against facts read separately from the running machine.
 */
#include "engine/TembraProcessor.h"
#include "platform/SystemInfo.h"
#include "services/Diagnostics.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
    // The wrapper type is a static setting for the next processor made, so it is put back to
    // undefined at once; otherwise processors made later would inherit this type.
    std::unique_ptr<tembra::TembraProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto processor = std::make_unique<tembra::TembraProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    // regex_match must match the whole string, so each pattern has to cover a line from start to
    // end.
    bool matches (const juce::String& text, const char* pattern)
    {
        return std::regex_match (text.toStdString(), std::regex (pattern));
    }
}

TEST (Diagnostics, SixLinesBeforeTheHostPrepares)
{
    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto lines = olvar::systemInfoLines (*processor);

    ASSERT_EQ (lines.size(), 6);
    // The build date must be a three-letter month, a day with no leading zero and a four-digit
    // year.
    EXPECT_TRUE (matches (lines[0], R"(Tembra 1\.1\.1 \(build 0, CLAP, 64-bit, built [A-Z][a-z]{2} [1-9]\d? \d{4}\))")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("Host: "));
    EXPECT_TRUE (lines[2].startsWith ("OS: ") && lines[2].endsWith (" 64-bit")) << lines[2];
    EXPECT_TRUE (tembra::test::platformFacts::isThisSystemsName (lines[2].fromFirstOccurrenceOf ("OS: ", false, false)
                                                                         .upToLastOccurrenceOf (" 64-bit", false, false))) << lines[2];
    EXPECT_TRUE (matches (lines[3], R"(CPU: .*, \d+ cores / \d+ threads(, AVX2)?; RAM \d+\.\d GB)")) << lines[3];
    // The AVX2 tag must appear exactly when JUCE reports AVX2, no more and no less often.
    EXPECT_EQ (lines[3].contains (", AVX2;"), juce::SystemStats::hasAVX2());
    EXPECT_EQ (lines[4], "Audio: not playing, buffer 0, latency 0 samples");
    EXPECT_EQ (lines[5], "Layout: 2 in / 2 out, sidechain off");
}

TEST (Diagnostics, AudioAndLayoutFollowThePreparedProcessor)
{
    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    processor->setLatencySamples (64);
    processor->setNonRealtime (true);

    auto layout = processor->getBusesLayout();
    // Bus 1 is the sidechain input; giving it a mono layout makes the layout line report it on.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor->setBusesLayout (layout));

    const auto lines = olvar::systemInfoLines (*processor);
    EXPECT_TRUE (lines[0].startsWith ("Tembra 1.1.1 (build 0, VST3, 64-bit, built "));
    // 64 samples at 48000 Hz is 1.333 ms, printed with two decimals.
    EXPECT_EQ (lines[4], "Audio: 48000 Hz, buffer 256, latency 64 samples (1.33 ms), offline render");
    EXPECT_EQ (lines[5], "Layout: 2 in / 2 out, sidechain on");
}

TEST (Diagnostics, NumberFormats)
{
    using namespace olvar::diagnostics;

    EXPECT_EQ (sampleRateText (44100.0), "44100");
    EXPECT_EQ (sampleRateText (88200.0), "88200");
    // Whole rates print with no decimals; a fractional part is kept.
    EXPECT_EQ (sampleRateText (44100.5), "44100.5");

    const juce::uint64 gib = 1ull << 30;
    EXPECT_EQ (memoryText (32 * gib), "32.0");
    // 16 GiB less 200 MiB is 16184 MiB, or 15.80 GiB, printed with one decimal.
    EXPECT_EQ (memoryText (16 * gib - (200ull << 20)), "15.8");
    EXPECT_EQ (memoryText (0), "0.0");

    EXPECT_TRUE (matches (buildDate(), R"([A-Z][a-z]{2} [1-9]\d? \d{4})")) << buildDate();
}

TEST (Diagnostics, PlatformStandInsReadTheMachine)
{
    // Every x86-64 processor reports a brand string (a virtual machine's may differ from the
    // model name the kernel shows).
    const auto brand = olvar::platform::processorBrand();
    EXPECT_TRUE (brand.isNotEmpty());
    EXPECT_EQ (brand, brand.trim());

    // The memory size is the one the system reports (on Windows in whole MiB).
    const auto memory = olvar::platform::totalMemoryBytes();
   #if JUCE_WINDOWS
    EXPECT_EQ (memory >> 20 << 20, tembra::test::platformFacts::totalMemoryBytes());
   #else
    EXPECT_EQ (memory, tembra::test::platformFacts::totalMemoryBytes());
   #endif
}
