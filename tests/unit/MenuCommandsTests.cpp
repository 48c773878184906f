// The main menu's own commands: window size and tooltip settings, the folders and the manual opened
// through the platform launcher (recorded here, nothing starts), and the diagnostics on the clipboard.
#include "editor/MenuCommands.h"
#include "engine/TembraProcessor.h"
#include "platform/ProductFolder.h"
#include "platform/ShellOpen.h"
#include "services/LogWriter.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/ServiceFixtures.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using namespace tembra::ui;

namespace
{
    // Resets the product folder before and after each test, so stored settings and folders start
    // absent. The starter member swaps the platform launcher for a lambda that records each
    // command and reports success. Nothing is launched, and the swap lasts as long as the fixture.
    class MenuCommands : public ::testing::Test
    {
    protected:
        void SetUp() override    { tembra::test::resetProductFolder(); }
        void TearDown() override { tembra::test::resetProductFolder(); }

        std::vector<juce::StringArray> started;
        olvar::platform::ScopedProgramStarter starter { [this] (const juce::StringArray& command)
                                                        { started.push_back (command); return true; } };
    };

    void storeScale (const juce::String& text)
    {
        olvar::settings::getSettings().setValue (olvar::settings::keys::uiScale, text);
    }
}

TEST_F (MenuCommands, WindowSizeChoiceFollowsTheStoredScale)
{
    EXPECT_EQ (menuCommands::windowSizeChoices(), (juce::StringArray { "100", "125", "150", "200 %" }));
    // With no stored scale the choice is the first entry, 100 %.
    EXPECT_EQ (menuCommands::selectedWindowSize(), 0);   // missing: 100 %

    // The stored text is read as an integer, so "150abc" selects 150. Any value that is not one of
    // the four choices, including 0 and non-numbers, gives −1.
    const struct { const char* stored; int selected; } cases[] = {
        { "100", 0 }, { "125", 1 }, { "150", 2 }, { "200", 3 },
        { "175", -1 }, { "0", -1 }, { "300", -1 }, { "big", -1 }, { "150abc", 2 },   // read as an integer
    };

    for (const auto& c : cases)
    {
        storeScale (c.stored);
        EXPECT_EQ (menuCommands::selectedWindowSize(), c.selected) << c.stored;
    }

    // chooseWindowSize returns the scale as a factor (index 1 gives 1.25) and stores the
    // percentage as text, "125".
    EXPECT_FLOAT_EQ (menuCommands::chooseWindowSize (1), 1.25f);
    EXPECT_EQ (olvar::settings::getSettings().getValue (olvar::settings::keys::uiScale), "125");
    EXPECT_FLOAT_EQ (menuCommands::chooseWindowSize (3), 2.0f);
    EXPECT_EQ (olvar::settings::uiScale(), 200);

    // An index outside 0 to 3 returns 0 and leaves the stored 200 unchanged.
    EXPECT_EQ (menuCommands::chooseWindowSize (4), 0.0f);
    EXPECT_EQ (menuCommands::chooseWindowSize (-1), 0.0f);
    EXPECT_EQ (olvar::settings::uiScale(), 200);
}

TEST_F (MenuCommands, TooltipsSwitchToTheOppositeAndAreWrittenAtOnce)
{
    const auto file = olvar::platform::productFolder().getChildFile ("settings.xml");
    EXPECT_TRUE (olvar::settings::tooltips());

    menuCommands::toggleTooltips();
    EXPECT_FALSE (olvar::settings::tooltips());
    // Reading settings.xml straight after the toggle shows the new value is written to disk at
    // once.
    EXPECT_TRUE (file.loadFileAsString().contains ("name=\"tooltips\" val=\"0\"")) << file.loadFileAsString();

    menuCommands::toggleTooltips();
    EXPECT_TRUE (olvar::settings::tooltips());
}

TEST_F (MenuCommands, FoldersAreCreatedAndOpenedThroughTheLauncher)
{
    const auto folder = olvar::platform::productFolder();
    // After the reset the folder is absent, so opening it must create it first.
    ASSERT_FALSE (folder.exists());

    EXPECT_TRUE (menuCommands::openPresetsFolder());
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_EQ (started.size(), 1u);
    // The recorded command must equal the platform's own shell command for that path.
    EXPECT_EQ (started[0], tembra::test::platformFacts::shellCommand (folder.getFullPathName()));

    EXPECT_TRUE (menuCommands::openLogFolder());
    EXPECT_TRUE (olvar::logFolder().isDirectory());
    ASSERT_EQ (started.size(), 2u);
    EXPECT_EQ (started[1], tembra::test::platformFacts::shellCommand (olvar::logFolder().getFullPathName()));

    // A folder that cannot be made (a file stands in its way) opens nothing.
    olvar::logFolder().deleteRecursively();
    // A file standing at the log folder's path makes creation fail. The launcher is then never
    // called, which the unchanged count of 2 confirms.
    olvar::logFolder().replaceWithText ("not a folder");
    EXPECT_FALSE (menuCommands::openLogFolder());
    EXPECT_EQ (started.size(), 2u);
    olvar::logFolder().deleteFile();
}

TEST_F (MenuCommands, TheManualFallsBackToItsWebPage)
{
    const auto manual = menuCommands::userManualFile();
    EXPECT_EQ (manual.getFileName(), "Tembra-User-Manual.pdf");
    EXPECT_EQ (manual.getParentDirectory(), olvar::platform::sharedProductFolder());
    EXPECT_EQ (manual, tembra::test::platformFacts::commonApplicationData().getChildFile ("Olvar/Tembra/Tembra-User-Manual.pdf"));

    // An installed manual would be opened instead of the web page, so the fallback cannot be
    // tested here.
    if (manual.exists())
        GTEST_SKIP() << "a manual is installed on this machine";

    EXPECT_TRUE (menuCommands::openUserManual());
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], tembra::test::platformFacts::shellCommand ("https://www.olvar.example/tembra/manual"));
}

TEST_F (MenuCommands, SystemInfoGoesToTheClipboard)
{
    tembra::TembraProcessor processor;
    const auto text = menuCommands::copySystemInfo (processor);
    // The diagnostics text has six lines. A processor that has not played reports zero buffer and
    // latency.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 6);
    EXPECT_TRUE (text.startsWith ("Tembra 1.1.1 (build 0, ")) << text;
    EXPECT_TRUE (text.contains ("\nAudio: not playing, buffer 0, latency 0 samples\n")) << text;

    // The text checks above still run without a display; only the clipboard read needs an X
    // display.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard needs an X display";

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text);
}
