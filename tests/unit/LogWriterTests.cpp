#include "platform/ProductFolder.h"
#include "services/LogWriter.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
    constexpr int stampBytes = 20; // "YYYY-MM-DD HH:MM:SS "

    juce::File logFile (const juce::String& name)
    {
        return olvar::logFolder().getChildFile (name);
    }

    void fillCurrentLog (juce::int64 bytes, char filling = 'x')
    {
        juce::MemoryBlock filler ((size_t) bytes);
        filler.fillWith ((juce::uint8) filling);
        ASSERT_TRUE (logFile ("tembra.log").replaceWithData (filler.getData(), filler.getSize()));
    }

    class LogWriter : public ::testing::Test
    {
    protected:
        void SetUp() override { tembra::test::resetProductFolder(); }
        void TearDown() override { tembra::test::resetProductFolder(); }
    };
}

TEST_F (LogWriter, WritesOneStampedLineAndCreatesTheFolder)
{
    EXPECT_EQ (olvar::logFolder(), olvar::platform::productFolder().getChildFile ("logs"));
    EXPECT_FALSE (olvar::logFolder().exists());

    olvar::logLine ("first\r\nsecond");

    const auto text = logFile ("tembra.log").loadFileAsString().toStdString();
    EXPECT_TRUE (std::regex_match (text, std::regex (R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} first  second\n)"))) << text;
}

TEST_F (LogWriter, RotatesWhenTheLineWouldPassOneMebibyteCountedInUtf8)
{
    // "·" is two bytes in UTF-8: the line is 20 + 4 + 1 bytes.
    const auto message = juce::String::fromUTF8 ("a\xc2\xb7" "b");
    const auto lineBytes = stampBytes + (juce::int64) message.getNumBytesAsUTF8() + 1;
    ASSERT_EQ (lineBytes, 25);
    olvar::logFolder().createDirectory();

    // Exactly at the limit: appended.
    fillCurrentLog (olvar::log::sizeLimit - lineBytes);
    olvar::logLine (message);
    EXPECT_EQ (logFile ("tembra.log").getSize(), olvar::log::sizeLimit);
    EXPECT_FALSE (logFile ("tembra.1.log").exists());

    // One byte more: the old file moves to generation 1 and the line starts a new file.
    fillCurrentLog (olvar::log::sizeLimit - lineBytes + 1);
    olvar::logLine (message);
    EXPECT_EQ (logFile ("tembra.log").getSize(), lineBytes);
    EXPECT_EQ (logFile ("tembra.1.log").getSize(), olvar::log::sizeLimit - lineBytes + 1);
    EXPECT_FALSE (logFile ("tembra.2.log").exists());
}

TEST_F (LogWriter, KeepsTwoOlderGenerations)
{
    olvar::logFolder().createDirectory();

    // Each round fills the current file with its own letter and then rotates it away.
    for (char round = 'a'; round <= 'd'; ++round)
    {
        fillCurrentLog (olvar::log::sizeLimit, round);
        olvar::logLine (juce::String ("round ") + round);
    }

    EXPECT_TRUE (logFile ("tembra.log").loadFileAsString().endsWith (" round d\n"));
    EXPECT_TRUE (logFile ("tembra.1.log").loadFileAsString().startsWith ("dddd"));
    EXPECT_TRUE (logFile ("tembra.2.log").loadFileAsString().startsWith ("cccc"));
    EXPECT_EQ (olvar::logFolder().getNumberOfChildFiles (juce::File::findFiles), 3);
    EXPECT_EQ (olvar::rotatedLogName (1), "tembra.1.log");
    EXPECT_EQ (olvar::rotatedLogName (2), "tembra.2.log");
}

TEST_F (LogWriter, RotatesOnlyWhatExists)
{
    olvar::logFolder().createDirectory();
    ASSERT_TRUE (logFile ("tembra.1.log").replaceWithText ("first generation"));
    ASSERT_TRUE (logFile ("tembra.2.log").replaceWithText ("second generation"));

    // No current file, and a line longer than the limit: nothing to rotate, nothing is lost.
    olvar::logLine (juce::String::repeatedString ("x", (int) olvar::log::sizeLimit));
    EXPECT_EQ (logFile ("tembra.1.log").loadFileAsString(), "first generation");
    EXPECT_EQ (logFile ("tembra.2.log").loadFileAsString(), "second generation");
    EXPECT_GT (logFile ("tembra.log").getSize(), olvar::log::sizeLimit);

    // No first generation: the current file becomes it, and the second stays.
    logFile ("tembra.1.log").deleteFile();
    olvar::logLine ("next");
    EXPECT_GT (logFile ("tembra.1.log").getSize(), olvar::log::sizeLimit);
    EXPECT_EQ (logFile ("tembra.2.log").loadFileAsString(), "second generation");
    EXPECT_TRUE (logFile ("tembra.log").loadFileAsString().endsWith (" next\n"));
}
