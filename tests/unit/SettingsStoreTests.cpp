#include "platform/FileLock.h"
#include "platform/ProductFolder.h"
#include "plugin/ProductInfo.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SettingsFile.h"
#include "services/FileBackups.h"
#include "services/OutsideXml.h"
#include "support/ChildProcesses.h"
#include "support/HostileInput.h"
#include "support/ServiceFixtures.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
    using namespace olvar::settings;

    juce::File settingsFile()
    {
        return olvar::platform::productFolder().getChildFile ("settings.xml");
    }

    // The "val" texts of settings.xml as they are on disk right now.
    juce::StringPairArray valuesOnDisk()
    {
        juce::StringPairArray values;

        if (auto xml = juce::parseXMLIfTagMatches (settingsFile(), "PROPERTIES"))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

        return values;
    }

    class SettingsStore : public ::testing::Test
    {
    protected:
        void SetUp() override { tembra::test::resetProductFolder(); }
        void TearDown() override { tembra::test::resetProductFolder(); }
    };
}

TEST_F (SettingsStore, FirstUseReadsDefaultsAndTheFirstWriteCreatesTheFile)
{
    EXPECT_EQ (uiScale(), 100);
    EXPECT_TRUE (tooltips());
    EXPECT_FALSE (presetsKeepOpen());
    EXPECT_TRUE (favourites().isEmpty());
    EXPECT_TRUE (recent().isEmpty());
    EXPECT_EQ (author(), "");
    EXPECT_TRUE (checkForUpdates());
    EXPECT_EQ (lastUpdateCheck(), 0);
    EXPECT_EQ (updateUrl(), juce::String (tembra::product::makerWebSite) + "/updates/tembra.json");
    EXPECT_FALSE (olvar::platform::productFolder().exists());

    getSettings().setValue (keys::tooltips, false);

    // Written inside the call, into the product folder of the user's application data.
    const auto expected = tembra::test::platformFacts::userApplicationData().getChildFile ("Olvar/Tembra/settings.xml");
    EXPECT_EQ (settingsFile(), expected);
    EXPECT_EQ (settingsFolder(), expected.getParentDirectory());
    const auto values = valuesOnDisk();
    EXPECT_EQ (values.size(), 1);
    EXPECT_EQ (values["tooltips"], "0");
}

TEST_F (SettingsStore, EveryChangeIsOnDiskWhenTheCallReturns)
{
    auto& store = getSettings();

    store.setValue (keys::uiScale, 150);
    EXPECT_EQ (valuesOnDisk()["ui.scale"], "150");

    writeList (keys::favourites, { "U:Mine", "F:Init" });
    EXPECT_EQ (valuesOnDisk()["ui.favourites"], "U:Mine\nF:Init");
    EXPECT_EQ (favourites(), juce::StringArray ({ "U:Mine", "F:Init" }));

    store.setValue (keys::lastUpdateCheck, juce::String ((juce::int64) 1767225600000));
    EXPECT_EQ (valuesOnDisk()["lastUpdateCheck"], "1767225600000");
    EXPECT_EQ (lastUpdateCheck(), 1767225600000);
    EXPECT_EQ (valuesOnDisk().size(), 3);
}

TEST_F (SettingsStore, StoredTextReadsAsTheFrameworkParsesIt)
{
    auto& store = getSettings();
    store.setValue (keys::uiScale, "abc");
    store.setValue (keys::tooltips, "true");
    store.setValue (keys::checkForUpdates, "0");
    store.setValue (keys::favourites, "");

    EXPECT_EQ (uiScale(), 0);
    EXPECT_TRUE (tooltips());
    EXPECT_FALSE (checkForUpdates());
    EXPECT_TRUE (favourites().isEmpty());
}

TEST_F (SettingsStore, RecentListMovesALoadedPresetToTheFrontAndKeepsTen)
{
    juce::StringArray list;

    for (int i = 0; i < 10; ++i)
        list.add ("F:Preset " + juce::String (i));

    const auto moved = withRecentFirst (list, "F:Preset 2");
    EXPECT_EQ (moved.size(), 10);
    EXPECT_EQ (moved[0], "F:Preset 2");
    EXPECT_EQ (moved[3], "F:Preset 3");

    const auto added = withRecentFirst (list, "U:New");
    EXPECT_EQ (added.size(), 10);
    EXPECT_EQ (added[0], "U:New");
    EXPECT_FALSE (added.contains ("F:Preset 9"));
}

TEST_F (SettingsStore, AfterTheReleaserAFreshObjectHoldsWhatIsOnDisk)
{
    getSettings().setValue (keys::author, "First");

    // Another process rewrites the file: the next look at the settings takes it in.
    juce::PropertiesFile other (settingsFile(), makeOptions());
    other.setValue (keys::author, "Second");
    EXPECT_EQ (author(), "Second");

    delete new Releaser();
    EXPECT_EQ (author(), "Second");
}

TEST_F (SettingsStore, TwoInstancesOnOneFileKeepWhatTheOtherWrote)
{
    // Two instances that share nothing but the file, as a VST3 and a CLAP instance do, or two
    // processes: each opened the file before the other wrote anything.
    olvar::platform::productFolder().createDirectory();
    SettingsFile first (settingsFile(), makeOptions());
    SettingsFile second (settingsFile(), makeOptions());

    first.setValue (keys::favourites, "U:Mine\nF:Init");
    first.setValue (keys::author, "Ann");
    second.setValue (keys::uiScale, 150);

    auto disk = valuesOnDisk();
    EXPECT_EQ (disk["ui.favourites"], "U:Mine\nF:Init");
    EXPECT_EQ (disk["ui.author"], "Ann");
    EXPECT_EQ (disk["ui.scale"], "150");
    EXPECT_EQ (second.getValue (keys::author), "Ann");   // taken in with its own write

    // A key both changed holds the later change; a key one removed is gone; the rest stays.
    first.setValue (keys::uiScale, 200);
    second.removeValue (keys::author);
    disk = valuesOnDisk();
    EXPECT_EQ (disk["ui.scale"], "200");
    EXPECT_FALSE (disk.containsKey ("ui.author"));
    EXPECT_EQ (disk["ui.favourites"], "U:Mine\nF:Init");
    EXPECT_EQ (disk.size(), 2);

    // Between changes, an instance takes in the other's values and keeps a change it could not
    // write yet.
    first.reloadIfChanged();
    EXPECT_FALSE (first.containsKey (keys::author));
    EXPECT_EQ (first.getValue (keys::uiScale), "200");

    // A file someone else spoilt is kept as a copy before the next write replaces it.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"ui.scale\"><nested/></VALUE>"));
    first.reloadIfChanged();
    EXPECT_EQ (first.getValue (keys::uiScale), "200");
    first.setValue (keys::tooltips, false);
    ASSERT_EQ (olvar::numberedBackups (settingsFile()).size(), 1);
    EXPECT_TRUE (olvar::numberedBackups (settingsFile())[0].loadFileAsString().contains ("<nested/>"));
    disk = valuesOnDisk();
    EXPECT_EQ (disk["tooltips"], "0");
    EXPECT_EQ (disk["ui.scale"], "200");
    EXPECT_EQ (disk["ui.favourites"], "U:Mine\nF:Init");
}

TEST_F (SettingsStore, TheStoreReadsWhatAnotherProcessWroteBeforeItChangesAValue)
{
    // This process's store, and another process writing the same file between its changes.
    writeList (keys::favourites, { "U:A" });
    getSettings().setValue (keys::uiScale, 100);

    SettingsFile other (settingsFile(), makeOptions());
    other.setValue (keys::favourites, "U:A\nU:B");
    other.setValue (keys::uiScale, 150);

    // A list read, changed and written back keeps the other's addition.
    auto list = favourites();
    list.add ("U:C");
    writeList (keys::favourites, list);
    EXPECT_EQ (valuesOnDisk()["ui.favourites"], "U:A\nU:B\nU:C");

    // Choosing the value this process had before is still a change of the file.
    getSettings().setValue (keys::uiScale, 100);
    EXPECT_EQ (valuesOnDisk()["ui.scale"], "100");
}

namespace
{
    // One of the processes that store settings at the same moment: NAME FOLDER COUNT (runTogether).
    // Through the process's store it sets COUNT keys "probe.NAME.0", ... one after another from
    // start line 1, then "probe.NAME.after" from start line 2 (when every process has stored its
    // COUNT), and prints the keys it holds then ("HOLDS key").
    const tembra::test::RegisteredChildRole settingsWriter ("settings-writer", [] (const juce::StringArray& arguments)
    {
        const auto prefix = "probe." + arguments[0] + ".";
        getSettings();

        if (! tembra::test::waitAtStartLine (arguments, 1))
            return 3;

        for (int i = 0; i < arguments[2].getIntValue(); ++i)
            getSettings().setValue (prefix + juce::String (i), i);

        if (! tembra::test::waitAtStartLine (arguments, 2))
            return 3;

        getSettings().setValue (prefix + "after", 1);

        for (const auto& key : getSettings().getAllProperties().getAllKeys())
            std::printf ("HOLDS %s\n", key.toRawUTF8());

        std::fflush (stdout);
        return 0;
    });
}

TEST_F (SettingsStore, TwoProcessesStoringAtTheSameMomentKeepEveryValue)
{
    // Two hosts store 100 settings each at the same moment (as favourites, the recent list, the
    // scale and the author are stored), then one more each in the ordinary way.
    juce::String problem;
    const auto ends = tembra::test::runTogether ("settings-writer", { "A", "B" }, { "100" }, 2, problem);
    ASSERT_TRUE (ends.has_value()) << problem;

    juce::StringArray stored;

    for (const auto* name : { "A", "B" })
        for (int i = 0; i < 100; ++i)
            stored.add (juce::String ("probe.") + name + "." + juce::String (i));

    // The file holds every value, and so does what a later reader finds.
    const auto onDisk = valuesOnDisk();
    EXPECT_EQ (tembra::test::missingFrom (onDisk.getAllKeys(), stored), juce::String());
    EXPECT_EQ (onDisk.size(), 202);
    EXPECT_EQ (tembra::test::missingFrom (getSettings().getAllProperties().getAllKeys(), stored), juce::String());

    for (int i = 0; i < 100; i += 33)
        EXPECT_EQ (onDisk["probe.B." + juce::String (i)], juce::String (i));

    // Each process holds all of them after its next change: none of its reads was stale.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& end = (*ends)[i];
        const auto name = juce::String (i == 0 ? "A" : "B");
        EXPECT_EQ (end.exitCode, 0u) << end.output;

        const auto held = tembra::test::linesStartingWith (end.output, "HOLDS ");
        EXPECT_EQ (tembra::test::missingFrom (held, stored), juce::String()) << name;
        EXPECT_TRUE (held.contains ("probe." + name + ".after")) << name;
    }
}

TEST_F (SettingsStore, AChangeThatCannotHaveTheLockStaysAChangeAndGoesWithTheNextOne)
{
    getSettings().setValue (keys::author, "Me");

    {
        // Another process holds the file's lock for longer than a writer waits, and writes.
        const olvar::platform::FileLock otherWriter (olvar::platform::FileLock::beside (settingsFile()), 0);
        ASSERT_TRUE (otherWriter.isHeld());
        ASSERT_TRUE (settingsFile().replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="ui.author" val="Me"/><VALUE name="ui.favourites" val="U:Theirs"/></PROPERTIES>)"));

        getSettings().setValue (keys::uiScale, 200);
        EXPECT_EQ (uiScale(), 200);
        EXPECT_FALSE (valuesOnDisk().containsKey ("ui.scale"));
        EXPECT_EQ (valuesOnDisk()["ui.favourites"], "U:Theirs");
    }

    // The next change writes both, and keeps what the other wrote.
    getSettings().setValue (keys::tooltips, false);
    const auto disk = valuesOnDisk();
    EXPECT_EQ (disk["ui.scale"], "200");
    EXPECT_EQ (disk["tooltips"], "0");
    EXPECT_EQ (disk["ui.author"], "Me");
    EXPECT_EQ (disk["ui.favourites"], "U:Theirs");
    EXPECT_EQ (favourites(), juce::StringArray ({ "U:Theirs" }));
}

TEST_F (SettingsStore, OptionsAreXmlWithoutSaveDelayOrProcessLock)
{
    const auto options = makeOptions();
    EXPECT_EQ (options.applicationName, "settings");
    EXPECT_EQ (options.filenameSuffix, ".xml");
    EXPECT_EQ (options.folderName, "Olvar/Tembra");
    EXPECT_EQ (options.millisecondsBeforeSaving, 0);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
}

TEST_F (SettingsStore, AFileThatIsNoFlatListOfValuesIsKeptAsideAndTheDefaultsApply)
{
    const auto quotes = juce::String::repeatedString ("&quot;", (4 << 20) / 6);

    struct Case { const char* name; juce::String text; };

    const Case cases[] = {
        { "a value holding nested XML", R"(<PROPERTIES><VALUE name="ui.author"><a>x<b><c/></b></a></VALUE><VALUE name="ui.scale" val="150"/></PROPERTIES>)" },
        { "100,000 nested elements", "<PROPERTIES>" + tembra::test::nestedElements (100000) + "</PROPERTIES>" },
        { "recursive entity", R"(<!DOCTYPE PROPERTIES [<!ENTITY x "x&x;">]><PROPERTIES><VALUE name="ui.scale" val="&x;"/></PROPERTIES>)" },
        { "spinning entity", R"(<!DOCTYPE PROPERTIES [<!ENTITY xa ";x;&">]><PROPERTIES><VALUE name="ui.scale" val="&xa;"/></PROPERTIES>)" },
        { "4 MB of &quot;", "<PROPERTIES><VALUE name=\"ui.author\" val=\"" + quotes + "\"/></PROPERTIES>" },
        { "another root", R"(<SETTINGS><VALUE name="ui.scale" val="150"/></SETTINGS>)" },
        { "text between the values", R"(<PROPERTIES>text<VALUE name="ui.scale" val="150"/></PROPERTIES>)" },
        { "an unknown attribute", R"(<PROPERTIES><VALUE name="ui.scale" val="150" extra="1"/></PROPERTIES>)" },
        { "truncated", R"(<PROPERTIES><VALUE name="ui.scale" val="150"/>)" },
        { "the framework's binary form", "PROP binary values" },
        { "a value that would be written back past the size limit", "<PROPERTIES><VALUE name=\"updateUrl\" val=\"" + juce::String::repeatedString ("<", 300000) + "\"/></PROPERTIES>" },
        { "more values than are read", "<PROPERTIES>" + juce::String::repeatedString ("<VALUE name=\"k\" val=\"v\"/>", SettingsFile::maxValues + 1) + "</PROPERTIES>" },
    };

    int copies = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        delete new Releaser();
        olvar::platform::productFolder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (c.text));
        const auto size = settingsFile().getSize();

        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([] { getSettings(); }));
        EXPECT_EQ (uiScale(), 100);
        EXPECT_EQ (author(), "");

        // Kept aside before anything was written; the next change writes a fresh file.
        ASSERT_EQ (olvar::numberedBackups (settingsFile()).size(), std::min (++copies, olvar::backupCopiesKept));
        EXPECT_EQ (olvar::numberedBackups (settingsFile()).getLast().getSize(), size);
        EXPECT_FALSE (settingsFile().exists());

        getSettings().setValue (keys::tooltips, false);
        EXPECT_EQ (valuesOnDisk().size(), 1);
    }

    // A file as the store writes it is read as it is, and no copy is made.
    delete new Releaser();
    getSettings().setValue (keys::uiScale, 125);
    delete new Releaser();
    EXPECT_EQ (uiScale(), 125);
    EXPECT_EQ (olvar::numberedBackups (settingsFile()).size(), olvar::backupCopiesKept);
}

TEST_F (SettingsStore, BrokenUtf8SpoilsOnlyItsOwnCharacterAndTheFileIsCopiedBeforeAWrite)
{
    // Half a character in one value: the favourites still name their presets as written (not as
    // Windows-1252 text), and the file is copied before the first write, which cannot give the
    // broken bytes back.
    const char bytes[] = "<PROPERTIES><VALUE name=\"ui.favourites\" val=\"U:Drum Bus \xc2\xb7 Glue&#10;F:Init\"/>"
                         "<VALUE name=\"ui.author\" val=\"Cut \xe2\x82\"/></PROPERTIES>";
    const juce::MemoryBlock original (bytes, sizeof (bytes) - 1);
    olvar::platform::productFolder().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (original.getData(), original.getSize()));

    EXPECT_EQ (favourites(), (juce::StringArray { juce::String::fromUTF8 ("U:Drum Bus \xc2\xb7 Glue"), "F:Init" }));
    EXPECT_EQ (author(), juce::String::fromUTF8 ("Cut \xef\xbf\xbd"));

    getSettings().setValue (keys::tooltips, false);
    EXPECT_EQ (valuesOnDisk()["ui.favourites"], juce::String::fromUTF8 ("U:Drum Bus \xc2\xb7 Glue\nF:Init"));

    const auto copies = olvar::numberedBackups (settingsFile());
    ASSERT_EQ (copies.size(), 1);
    juce::MemoryBlock kept;
    copies[0].loadFileAsData (kept);
    EXPECT_EQ (kept, original);
}

TEST_F (SettingsStore, ValuesThatLookLikeXmlAreStoredAsTextAndReadBack)
{
    const juce::String values[] = {
        "<a>x<b><c/></b></a>",
        tembra::test::nestedElements (10000),
        R"(<!DOCTYPE a [<!ENTITY x "x&x;">]><a>&x;</a>)",
        juce::String::fromUTF8 ("line\nbreak \x07 \xf0\x9f\x98\x80 \"quoted\" & <tag>"),
    };

    for (const auto& value : values)
    {
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { getSettings().setValue (keys::author, value); }));

        // On disk as a flat list with the value as an attribute, which the bounded reader reads.
        const auto xml = olvar::outside::readXmlFile (settingsFile());
        ASSERT_TRUE (xml.isRead());
        ASSERT_EQ (xml.root->getNumChildElements(), 1);
        EXPECT_EQ (xml.root->getChildElement (0)->getNumChildElements(), 0);
        EXPECT_EQ (xml.root->getChildElement (0)->getStringAttribute ("val"), value);

        delete new Releaser();
        EXPECT_EQ (author(), value);
        EXPECT_TRUE (olvar::numberedBackups (settingsFile()).isEmpty());
    }

    // A value whose file could not be read back is not written: the file keeps the last one.
    getSettings().setValue (keys::author, juce::String::repeatedString ("x", SettingsFile::maxFileBytes));
    EXPECT_EQ (valuesOnDisk()["ui.author"], values[3]);
}
