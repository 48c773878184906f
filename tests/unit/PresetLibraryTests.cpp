/*
 * Checks the preset library from the outside: the factory table, reading and cleaning the user
 * presets file, the save, rename and delete rules, mapping values onto a snapshot, and the backups
 * and merges around each write. Every `PresetLibrary` reads the file when it is built and rewrites
 * the whole file on each change, so most tests change one library and then read the file back
 * through a fresh instance. Failure is forced in several ways: a per-process file size limit, a
 * held file lock, a plain file standing where a folder should be, and hostile or oversized files.
 * Concurrency is tested with two libraries in one process and with two child processes that meet
 * at shared start lines.
 */
#include "PresetsTestSupport.h"
#include "platform/FileLock.h"
#include "presets/AtomicTextFile.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetSummary.h"
#include "services/FileBackups.h"
#include "services/OutsideJson.h"
#include "support/ChildProcesses.h"
#include "support/HostileInput.h"

#include <csignal>
#include <cstdio>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

using namespace tembra;
using tembra::testing::ProductFolderTest;

namespace
{
    // The factory presets as published: name, category, the nine values in key order (threshold,
    // ratio, attack, release, makeup, mix, scfreq, output, c; "-" = not stored), tags, description.
    struct ExpectedFactoryRow
    {
        const char* name;
        const char* category;
        // Nine space-separated tokens, one per key in the fixed order given above; a "-" token
        // means the key is absent from the preset's values, not that it holds a default.
        const char* values;
        const char* tags;
        const char* description;
    };

    // Row i must match factory preset i exactly, so any reordering, insertion or removal in the
    // library's factory table fails the test. The count of 43 is also asserted on its own.
    const ExpectedFactoryRow expectedFactoryRows[] = {
        { "Init", "General", "- - - - - - - - -", "neutral",
          "Neutral starting point: every control at its default." },
        { u8"Drum Bus · Glue", "Drums", "0.42 2 3 1 0.36 1 - 0.5 1", "glue,drums,soft",
          "Glues the drum group together; 2:1, medium attack, transients kept." },
        { u8"Drum Bus · Punch", "Drums", "0.36 3 4 0 0.42 1 - 0.5 2", "punch,drums,fast",
          "Fast release adds punch and pump to drums." },
        { u8"Drum Room · Crush", "Drums", "0.12 5 0 1 0.7 0.55 - 0.44 3", "aggressive,parallel,room",
          "Crushes the room mics; blended in parallel it makes the room bigger." },
        { u8"Mix Bus · Gentle 2:1", "Mix Bus", "0.5 1 4 5 0.22 1 - 0.5 0", "mix bus,transparent,soft",
          u8"1–2 dB on the mix bus, auto release; almost inaudible." },
        { u8"Mix Bus · Glue 4:1", "Mix Bus", "0.46 2 3 5 0.3 1 0.52 0.5 1", "mix bus,glue,sc hpf",
          "Classic bus glue; SC HPF on, so the bass does not pump." },
        { u8"Parallel · Smash", "Parallel", "0.2 5 0 0 0.62 0.38 - 0.46 3", "parallel,aggressive",
          "Parallel smash; set the amount with MIX." },
        { u8"Parallel · NY Drums", "Parallel", "0.26 4 1 1 0.55 0.45 - 0.48 2", "parallel,drums,punch",
          "New York style parallel drums." },
        { u8"Vocal Bus · Iron", "Vocals", "0.38 2 2 2 0.4 0.9 - 0.5 2", "vocals,coloured,warm",
          "Warmth and density for the vocal group with the IRON character." },
        { u8"Vocal · Smooth Level", "Vocals", "0.4 1 3 5 0.34 1 - 0.5 1", "vocals,soft,transparent",
          "Gently evens out the level of a single vocal." },
        { u8"Bass · Tight", "Instruments", "0.4 3 2 1 0.36 1 - 0.5 2", "bass,fast",
          "Holds the bass steady so every note comes through evenly." },
        { u8"Keys · Pump", "Instruments", "0.3 4 2 0 0.48 0.8 - 0.5 1", "keys,pump,fast",
          "Rhythmic pump for keys." },
        { u8"Master · Heat", "Master", "0.55 0 4 5 0.18 1 - 0.52 3", "master,coloured,warm",
          "Light saturation and glue for mastering with HEAT." },
        { u8"Master · Transparent", "Master", "0.6 0 4 5 0.12 1 0.62 0.5 0", "master,transparent",
          "The cleanest setting for mastering; CLEAN, low ratio." },
        { u8"Drum Bus · Tight Room", "Drums", "0.34 2 2 1 0.44 0.85 0.35 0.5 1", "drums,room,glue",
          "Shortens the room tail; the kit sounds tighter and drier." },
        { u8"Kick & Snare · Snap", "Drums", "0.38 3 4 0 0.4 1 - 0.5 0", "drums,punch,transparent",
          "The slowest attack brings out the front of the kick and snare." },
        { u8"Overheads · Smooth", "Drums", "0.46 1 3 2 0.3 1 0.55 0.5 1", "drums,soft,sc hpf",
          "Softens the cymbals and evens out the overheads without harshness." },
        { u8"Drum Bus · Vintage Iron", "Drums", "0.36 2 3 5 0.46 1 - 0.48 2", "drums,coloured,warm",
          "IRON and auto release: dense drums with a vintage console flavour." },
        { u8"Breakbeat · Squash", "Drums", "0.18 4 1 0 0.64 0.7 - 0.46 3", "drums,aggressive,pump",
          "Squashes loops and breakbeats and makes them pump." },
        { u8"Mix Bus · Rock Glue", "Mix Bus", "0.42 2 3 2 0.32 1 0.4 0.5 2", "mix bus,glue,rock",
          "Medium glue for guitar-heavy mixes." },
        { u8"Mix Bus · Pop Polish", "Mix Bus", "0.48 1 4 5 0.26 1 0.5 0.5 1", "mix bus,transparent,pop",
          "A bright, controlled finishing touch for pop mixes." },
        { u8"Mix Bus · Hip-Hop Weight", "Mix Bus", "0.4 2 4 1 0.36 1 0.62 0.5 2", "mix bus,sc hpf,hip-hop",
          "High SC HPF so the kick and 808 do not pump; the weight is kept." },
        { u8"Mix Bus · Acoustic Air", "Mix Bus", "0.54 0 4 5 0.18 1 - 0.5 0", "mix bus,transparent,acoustic",
          "Nearly invisible compression for acoustic mixes." },
        { u8"Mix Bus · EDM Pump", "Mix Bus", "0.3 3 2 0 0.44 1 - 0.5 3", "mix bus,pump,edm",
          "Fast release for a rhythmic breathing locked to the kick." },
        { u8"Parallel · Vocal Lift", "Parallel", "0.24 3 1 1 0.56 0.3 - 0.5 1", "parallel,vocals",
          "Parallel density for the vocal group; MIX 30 %." },
        { u8"Parallel · Bass Density", "Parallel", "0.26 4 2 1 0.58 0.4 0.2 0.48 2", "parallel,bass,warm",
          "Parallel thickness for bass, low SC HPF." },
        { u8"Parallel · Room Bloom", "Parallel", "0.14 5 0 2 0.68 0.35 - 0.46 2", "parallel,room,aggressive",
          "Opens up the room mics and lengthens the tail." },
        { u8"Parallel · Subtle Thicken", "Parallel", "0.32 3 2 2 0.48 0.2 - 0.5 1", "parallel,soft",
          "Thickens without being noticed; MIX 20 %." },
        { u8"Parallel · Heat Crush", "Parallel", "0.1 5 0 0 0.74 0.32 - 0.44 3", "parallel,aggressive,coloured",
          "Saturated smash with HEAT; blend in a little." },
        { u8"Vocal · Rap Upfront", "Vocals", "0.32 3 2 1 0.46 1 - 0.5 2", "vocals,hip-hop,fast",
          "Pulls the rap vocal forward; every word comes through evenly." },
        { u8"Vocal · Ballad Gentle", "Vocals", "0.46 0 3 5 0.26 1 - 0.5 0", "vocals,soft,transparent",
          "Gentle control for ballad vocals that keeps the dynamics." },
        { u8"Backing Vox · Glue", "Vocals", "0.36 2 3 2 0.38 1 0.5 0.5 1", "vocals,glue",
          "Blends vocal harmonies into one block." },
        { u8"Vocal · Rock Grit", "Vocals", "0.28 3 1 1 0.52 0.85 - 0.48 3", "vocals,aggressive,rock",
          "Dirt and aggression for vocals with HEAT." },
        { u8"Podcast · Even", "Vocals", "0.34 2 3 5 0.42 1 0.45 0.5 0", "vocals,podcast,transparent",
          "Evens out speech levels; CLEAN and auto release." },
        { u8"Guitar Bus · Glue", "Instruments", "0.4 2 3 2 0.34 1 - 0.5 2", "guitar,glue,rock",
          "Holds scattered guitar layers together." },
        { u8"Acoustic Gtr · Even", "Instruments", "0.42 1 3 5 0.32 1 0.4 0.5 0", "guitar,acoustic,soft",
          "Evens out acoustic guitar strumming and keeps the body." },
        { u8"Piano · Natural", "Instruments", "0.5 0 4 5 0.2 1 - 0.5 0", "piano,transparent",
          "Peak control that keeps the piano natural." },
        { u8"Synth Pad · Smooth", "Instruments", "0.38 2 4 5 0.36 1 - 0.5 1", "synth,soft",
          "Keeps pads steady at the back of the mix." },
        { u8"Strings Bus · Gentle", "Instruments", "0.48 1 4 5 0.24 1 - 0.5 1", "strings,soft,transparent",
          "Light glue for the string section; crescendos are kept." },
        { u8"Master · Loud Glue", "Master", "0.44 2 3 5 0.34 1 0.6 0.5 1", "master,glue",
          u8"2–3 dB of glue for more level." },
        { u8"Master · Vintage Iron", "Master", "0.52 1 4 5 0.22 1 0.55 0.5 2", "master,coloured,warm",
          "Analogue tape/console feel with IRON." },
        { u8"Master · Gentle 1 dB", "Master", "0.62 0 4 5 0.1 1 0.62 0.5 0", "master,transparent,soft",
          "1 dB at most; it only glues." },
        { u8"Stem · Bus Prep", "Master", "0.5 1 3 5 0.2 1 - 0.5 1", "master,stem",
          "Measured control while preparing stems for mastering." },
    };

    // Source literals here are UTF-8 byte strings, so they are decoded explicitly; building a
    // juce::String straight from the char pointer would not read them as UTF-8.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Builds a preset the way a save form would. With no values given it stores only mix = 0.5, so
    // the "values" test cases can tell versions apart by mix or c.
    Preset userPreset (const juce::String& name, std::initializer_list<std::pair<const char*, double>> values = { { "mix", 0.5 } })
    {
        Preset p;
        p.name = name;
        p.category = "Drums";
        p.description = "desc";
        p.author = "me";
        p.tags = { "a", "b" };

        for (const auto& [key, value] : values)
            p.values.set (key, value);

        return p;
    }

    // User presets always follow the factory block, from index `factoryCount` to the end; this
    // returns their names in list order.
    juce::StringArray userNames (const PresetLibrary& library)
    {
        juce::StringArray names;

        for (int i = library.factoryCount; i < library.presets.size(); ++i)
            names.add (library.presets.getReference (i).name);

        return names;
    }

    juce::File presetsFile() { return PresetLibrary::getUserPresetsFile(); }

    // Deletes the file before writing so no old tail remains. The explicit stream writes the text
    // with no BOM and no line-ending conversion, leaving the bytes exactly as given.
    void writePresetsFile (const juce::String& text)
    {
        presetsFile().getParentDirectory().createDirectory();
        presetsFile().deleteFile();
        juce::FileOutputStream out (presetsFile());
        ASSERT_TRUE (out.openedOk());
        out.writeText (text, false, false, nullptr);
    }

   #if ! JUCE_WINDOWS
    // Makes every file write of this process fail past the given size, like a full disk, and
    // works for root too. The signal such a write raises is ignored meanwhile.
    struct ScopedFileSizeLimit
    {
        // The handler is set to SIG_IGN before the limit is lowered. Otherwise the first write
        // past the limit would raise SIGXFSZ and end the test process; with the signal ignored,
        // the write fails with an error the code under test has to handle.
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            // The old limit is saved whole, so the destructor can put the hard limit and the soft
            // limit back together.
            getrlimit (RLIMIT_FSIZE, &previous);
            auto limit = previous;
            limit.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        ~ScopedFileSizeLimit()
        {
            // The limit is restored before the old handler, so the handler is never active while
            // the low limit still applies.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    int hiddenTemporaryFiles()
    {
        // Counts leftover temporary siblings of the presets file. A failed atomic write must not
        // leave one behind in the folder.
        return presetsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".user_presets_temp*");
    }
   #endif
}

class PresetLibraryTest : public ProductFolderTest {};

TEST_F (PresetLibraryTest, FactoryTableIsExactlyThePublishedOne)
{
    // A library with no user file holds only the factory table, so the two counts match.
    PresetLibrary library;
    ASSERT_EQ (library.factoryCount, 43);
    ASSERT_EQ (library.presets.size(), 43);

    const juce::StringArray keys { "threshold", "ratio", "attack", "release", "makeup", "mix", "scfreq", "output", "c" };

    for (int i = 0; i < 43; ++i)
    {
        const auto& expected = expectedFactoryRows[i];
        const auto& p = library.presets.getReference (i);
        SCOPED_TRACE (i);

        EXPECT_EQ (p.name, utf8 (expected.name));
        EXPECT_EQ (p.category, utf8 (expected.category));
        EXPECT_EQ (p.description, utf8 (expected.description));
        // Comparing the joined tags alone would pass if one stored tag contained a comma, such as
        // "glue,drums" as a single entry. The size check below catches that case.
        EXPECT_EQ (p.tags.joinIntoString (","), utf8 (expected.tags));
        EXPECT_EQ (p.tags.size(), juce::StringArray::fromTokens (expected.tags, ",", {}).size());
        EXPECT_EQ (p.author, "Olvar");
        EXPECT_FALSE (p.isUser);

        // Index v of this token list lines up with index v of `keys`, so values[v] is the expected
        // value for keys[v].
        const auto values = juce::StringArray::fromTokens (expected.values, " ", {});
        juce::StringArray storedKeys;

        for (int v = 0; v < 9; ++v)
        {
            if (values[v] == "-")
            {
                EXPECT_FALSE (p.values.contains (keys[v].toRawUTF8())) << keys[v];
                continue;
            }

            storedKeys.add (keys[v]);
            ASSERT_TRUE (p.values.contains (keys[v].toRawUTF8())) << keys[v];
            // Factory values are compared as floats. The table's decimal text and the stored
            // number only have to agree to single precision.
            EXPECT_EQ ((float) (double) p.values[keys[v].toRawUTF8()], values[v].getFloatValue()) << keys[v];
        }

        juce::StringArray order;

        // Iterating the NamedValueSet gives insertion order. This checks that the stored keys
        // appear in the canonical key order with the absent ones skipped, not just that the same
        // set is present.
        for (const auto& property : p.values)
            order.add (property.name.toString());

        EXPECT_EQ (order, storedKeys);
    }

    // These repeat two table rows with escaped code points (en dash, middle dot). The check then
    // does not depend on how the source file's own encoding turned the literal characters into
    // bytes.
    EXPECT_EQ (library.presets[4].description, utf8 (u8"1\u20132 dB on the mix bus, auto release; almost inaudible."));
    EXPECT_EQ (library.presets[1].name, utf8 (u8"Drum Bus \u00b7 Glue"));
}

TEST_F (PresetLibraryTest, FreshInstallationHasOnlyFactoryPresetsAndWritesNothing)
{
    PresetLibrary library;
    EXPECT_EQ (library.presets.size(), 43);
    // Building a library only reads; the file appears only after the first write.
    EXPECT_FALSE (presetsFile().exists());
    EXPECT_EQ (presetsFile(), olvar::platform::productFolder().getChildFile ("user_presets.json"));
}

TEST_F (PresetLibraryTest, ReadingSkipsBadElementsAndMapsCategories)
{
    // Element by element, a preset is kept only if it has a non-empty "n" and a "v" that is an
    // object. The elements with no values, with an empty name, with an array for values, and the
    // bare string are all dropped.
    writePresetsFile (utf8 (u8R"([
        {"n": " Spaced ", "cat": "dAVUL", "v": {"mix": 0.25, "zzz": 3, "ratio": 2}, "d": "x", "tags": ["t1", "", 5], "a": "me"},
        {"n": "No values"},
        {"n": "", "v": {"mix": 1}},
        {"n": "Values not an object", "v": [1, 2]},
        "just a string",
        {"n": "No category", "v": {}},
        {"n": "Init", "cat": "Kullanıcı", "v": {"c": 2}},
        {"n": "Init", "cat": "Vocals", "v": {"c": 1}}
    ])"));

    PresetLibrary library;
    // Names are not trimmed on read, and two user presets may share a name when both come from the
    // file.
    EXPECT_EQ (userNames (library), (juce::StringArray { " Spaced ", "No category", "Init", "Init" }));

    const auto& first = library.presets.getReference (43);
    EXPECT_TRUE (first.isUser);
    // "dAVUL" maps to "Drums", so the legacy category lookup ignores case.
    EXPECT_EQ (first.category, "Drums");
    EXPECT_EQ (first.description, "x");
    EXPECT_EQ (first.author, "me");
    // Of the three tags, the empty string is kept as an empty tag, while the number 5 is dropped.
    EXPECT_EQ (first.tags, (juce::StringArray { "t1", "" }));   // a tag that is no text counts as missing
    EXPECT_EQ (first.values.size(), 3);
    // An unknown value key such as "zzz" is kept, in the file's order (mix, zzz, ratio).
    EXPECT_EQ (first.values.getName (1).toString(), "zzz");

    const auto& second = library.presets.getReference (44);
    // With no "cat" member the category defaults to "User".
    EXPECT_EQ (second.category, "User");
    EXPECT_TRUE (second.tags.isEmpty());
    EXPECT_TRUE (second.description.isEmpty());

    // The legacy category (the first "Init" element) is read as "User".
    EXPECT_EQ (library.presets.getReference (45).category, "User");
    // indexOf with true searches only the user block and returns the first match (45, not 46).
    // With false it finds the factory "Init" at 0. Matching is case-sensitive, so "init" is not
    // found.
    EXPECT_EQ (library.indexOf ("Init", true), 45);
    EXPECT_EQ (library.indexOf ("Init", false), 0);
    EXPECT_EQ (library.indexOf ("init", false), -1);

    // A top-level object, text that is not JSON, and an empty file each leave only the factory
    // presets. Reloading also drops the user presets read earlier.
    for (const auto* text : { "{\"n\": \"x\", \"v\": {}}", "not json", "" })
    {
        writePresetsFile (text);
        library.loadUserPresets();
        EXPECT_EQ (library.presets.size(), 43) << text;
    }
}

TEST (PresetCategories, LegacyNamesAndSaveFormList)
{
    // Legacy names map whatever their case. Unknown names and the empty string come back
    // unchanged, not turned into "User".
    for (const auto& [stored, read] : std::vector<std::pair<juce::String, juce::String>> {
             { "Genel", "General" }, { "davul", "Drums" }, { "PARALEL", "Parallel" }, { "Vokal", "Vocals" },
             { utf8 (u8"Enstrüman"), "Instruments" }, { utf8 (u8"Kullanıcı"), "User" }, { "Drums", "Drums" },
             { "Something", "Something" }, { "", "" } })
        EXPECT_EQ (canonicalCategory (stored), read) << stored;

    // The save form's list leaves out "General", so a user cannot file a preset under the
    // factory's neutral category.
    EXPECT_EQ (presetCategoryNames(), (juce::StringArray { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master", "User" }));
}

TEST_F (PresetLibraryTest, SaveNameRules)
{
    PresetLibrary library;
    juce::String error = "untouched";

    // The name is checked after trimming, so whitespace only counts as no name. A refused save
    // writes no file.
    EXPECT_FALSE (library.saveUserPreset (userPreset ("   "), -1, error));
    EXPECT_EQ (error, "Type a name.");
    // Factory names are compared after trimming and case-sensitively: " Init " is refused, while "
    // init  " is accepted below and stored trimmed as "init".
    EXPECT_FALSE (library.saveUserPreset (userPreset (" Init "), -1, error));
    EXPECT_EQ (error, "A factory preset already has this name.");
    EXPECT_FALSE (presetsFile().exists());

    error = "untouched";
    EXPECT_TRUE (library.saveUserPreset (userPreset ("  init  "), -1, error));
    // A successful save leaves `error` as it was; callers must rely on the return value, not on
    // the error text being cleared.
    EXPECT_EQ (error, "untouched");
    // Only an index inside the user block means "replace". A factory index or one past the end is
    // treated like -1 and the preset is appended.
    EXPECT_TRUE (library.saveUserPreset (userPreset ("Two"), 0, error));     // a factory index appends
    EXPECT_TRUE (library.saveUserPreset (userPreset ("Three"), 99, error));  // so does one past the end
    EXPECT_EQ (userNames (library), (juce::StringArray { "init", "Two", "Three" }));
    EXPECT_TRUE (library.presets.getReference (43).isUser);

    // Overwriting in place keeps the index.
    EXPECT_TRUE (library.saveUserPreset (userPreset ("Two", { { "mix", 0.75 } }), 44, error));
    EXPECT_EQ (userNames (library), (juce::StringArray { "init", "Two", "Three" }));
    EXPECT_DOUBLE_EQ ((double) library.presets.getReference (44).values["mix"], 0.75);

    // Saving preset 43 under the name of another user preset removes 43 and overwrites the other.
    EXPECT_TRUE (library.saveUserPreset (userPreset ("Three", { { "c", 2 } }), 43, error));
    EXPECT_EQ (userNames (library), (juce::StringArray { "Two", "Three" }));
    EXPECT_EQ ((int) library.presets.getReference (44).values["c"], 2);

    // Saving a new preset under an existing user name without replaceIndex overwrites that one.
    EXPECT_TRUE (library.saveUserPreset (userPreset ("Two", { { "c", 3 } }), -1, error));
    EXPECT_EQ (userNames (library), (juce::StringArray { "Two", "Three" }));
    EXPECT_EQ ((int) library.presets.getReference (43).values["c"], 3);

    // A fresh library reads the file, so this shows that every change above reached disk.
    PresetLibrary reread;
    EXPECT_EQ (userNames (reread), (juce::StringArray { "Two", "Three" }));
}

TEST_F (PresetLibraryTest, TypedNamesAreStoredWithoutControlCharacters)
{
    // Names end up in one-line places: the browser's rows, the settings' lists, the undo labels
    // (whose tab separates the time).
    const struct { const char* typed; const char* stored; } cases[] = {
        { "Drum\tBus", "DrumBus" },
        { "Line\r\nbreak", "Linebreak" },
        { "\x1b[31mRed", "[31mRed" },
        { "Caf\xc3\xa9\xc2\x85 Bus", "Caf\xc3\xa9 Bus" },      // C1 next line (U+0085) goes, the accent stays
        { " \t Pad \x7f\n", "Pad" },
        { "Tight \xe2\x86\x92 Open", "Tight \xe2\x86\x92 Open" },   // printable non-ASCII text stays
    };

    // `cleanUserName` removes C0 controls, DEL and C1 controls anywhere in the text and then trims
    // the ends. Removed characters are not replaced by spaces, so "Drum\tBus" becomes "DrumBus".
    // Printable non-ASCII text is left whole.
    for (const auto& c : cases)
        EXPECT_EQ (cleanUserName (juce::String::fromUTF8 (c.typed)), juce::String::fromUTF8 (c.stored)) << c.typed;

    PresetLibrary library;
    juce::String error;
    auto typed = userPreset (juce::String::fromUTF8 ("Night\tDrive\n"));
    // The author is cleaned on save the same way as the name.
    typed.author = "Ana\r\nK";
    ASSERT_TRUE (library.saveUserPreset (typed, -1, error));
    EXPECT_EQ (library.presets.getReference (43).name, "NightDrive");
    EXPECT_EQ (library.presets.getReference (43).author, "AnaK");

    // Control characters alone make no name; around a factory name they do not hide it.
    EXPECT_FALSE (library.saveUserPreset (userPreset ("\t\r\n"), -1, error));
    EXPECT_EQ (error, "Type a name.");
    EXPECT_FALSE (library.saveUserPreset (userPreset ("\tInit\n"), -1, error));
    EXPECT_EQ (error, "A factory preset already has this name.");

    // `renameUserPreset` returns the name as stored after cleaning; an empty return means the
    // rename was refused.
    EXPECT_EQ (library.renameUserPreset (43, "Day\tDrive"), "DayDrive");
    EXPECT_EQ (library.renameUserPreset (43, "\x01\x02"), "");

    PresetLibrary reread;
    EXPECT_EQ (userNames (reread), (juce::StringArray { "DayDrive" }));
}

TEST_F (PresetLibraryTest, RenameAndDeleteRules)
{
    PresetLibrary library;
    juce::String error;
    library.saveUserPreset (userPreset ("One"), -1, error);
    library.saveUserPreset (userPreset ("Two"), -1, error);

    // A rename is refused onto another user preset's name, onto a factory name, and onto a name
    // that is blank after trimming.
    for (const auto* refused : { "Two", "Init", "   ", "" })
        EXPECT_EQ (library.renameUserPreset (43, refused), "") << refused;

    // Index 0 is a factory preset and 45 is past the two user presets, so both are refused and the
    // list is unchanged.
    EXPECT_EQ (library.renameUserPreset (0, "Fresh"), "");
    EXPECT_EQ (library.renameUserPreset (45, "Fresh"), "");
    EXPECT_EQ (userNames (library), (juce::StringArray { "One", "Two" }));

    // Renaming a preset to its own name, after trimming, is accepted and does not count as a clash
    // with itself.
    EXPECT_EQ (library.renameUserPreset (43, "  One  "), "One");
    EXPECT_EQ (library.renameUserPreset (43, " Uno "), "Uno");
    // A rename changes only the name; the category and the other fields stay.
    EXPECT_EQ (library.presets.getReference (43).category, "Drums");

    // Delete accepts only indices inside the user block; a factory index, one past the end, and -1
    // all return false.
    EXPECT_FALSE (library.deleteUserPreset (0));
    EXPECT_FALSE (library.deleteUserPreset (45));
    EXPECT_FALSE (library.deleteUserPreset (-1));
    EXPECT_TRUE (library.deleteUserPreset (43));
    EXPECT_EQ (userNames (library), (juce::StringArray { "Two" }));

    PresetLibrary reread;
    EXPECT_EQ (userNames (reread), (juce::StringArray { "Two" }));
}

TEST_F (PresetLibraryTest, FileRoundTripOnOneLine)
{
    PresetLibrary library;
    juce::String error;

    // Values are given out of canonical order (output, threshold, c), and the round trip below
    // checks that this order survives.
    auto first = userPreset (utf8 (u8"Käse \u00b7 Glue"), { { "output", 0.5 }, { "threshold", 0.42 }, { "c", 1 } });
    first.description = "two\nlines";
    first.tags = { "x", "", utf8 (u8"–") };
    ASSERT_TRUE (library.saveUserPreset (first, -1, error));
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Second"), -1, error));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetsFile().loadFileAsData (bytes));
    // The whole JSON text must sit on one line. The atomic writer turns each "\n" into "\r\n", so
    // any newline in the JSON text would show up in the file as CR LF.
    EXPECT_FALSE (bytes.toString().containsAnyOf ("\r\n"));

    const auto parsed = juce::JSON::parse (bytes.toString());
    ASSERT_TRUE (parsed.isArray());
    juce::StringArray keys;

    for (const auto& property : parsed[0].getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    // Members are written in a fixed order: name, category, values, description, tags, author.
    EXPECT_EQ (keys, (juce::StringArray { "n", "cat", "v", "d", "tags", "a" }));

    PresetLibrary reread;
    // 43 factory presets plus the two saved ones.
    ASSERT_EQ (reread.presets.size(), 45);

    for (int i = 43; i < 45; ++i)
    {
        const auto& a = library.presets.getReference (i);
        const auto& b = reread.presets.getReference (i);
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.category, b.category);
        EXPECT_EQ (a.description, b.description);
        EXPECT_EQ (a.author, b.author);
        EXPECT_EQ (a.tags, b.tags);
        EXPECT_TRUE (b.isUser);
        ASSERT_EQ (a.values.size(), b.values.size());

        for (int v = 0; v < a.values.size(); ++v)
        {
            EXPECT_EQ (a.values.getName (v), b.values.getName (v));
            // Values are compared as floats, so the text written to the file only has to carry
            // single precision.
            EXPECT_EQ ((float) (double) *a.values.getVarPointerAt (v), (float) (double) *b.values.getVarPointerAt (v));
        }
    }
}

TEST_F (PresetLibraryTest, ResolveSnapshot)
{
    // The values are chosen to probe each mapping rule: a lone mix value, values outside their
    // ranges plus an unknown key, halves that must round, magnitudes past float range, and a
    // string in place of a number.
    writePresetsFile (R"([{"n": "Mix only", "v": {"mix": 0.3}},
                          {"n": "Out of range", "v": {"ratio": 7.6, "threshold": 1.4, "c": -1, "attack": -2, "makeup": -0.5, "junk": 1}},
                          {"n": "Rounding", "v": {"release": 2.5, "c": 2.4, "scfreq": 0.2}},
                          {"n": "Beyond float", "v": {"threshold": 1e39, "ratio": -1e39, "attack": 1e39, "c": 1e39, "mix": "nan"}}])");
    PresetLibrary library;
    const auto defaults = Snapshot::makeDefault();

    // Preset 0 stores no values, and an index outside the list resolves to the same defaults
    // instead of failing.
    EXPECT_TRUE (library.resolveSnapshot (0) == defaults);
    EXPECT_TRUE (library.resolveSnapshot (-1) == defaults);
    EXPECT_TRUE (library.resolveSnapshot (999) == defaults);

    auto mixOnly = defaults;
    // Of the knob array, mix lands only in knobs[10]; every other knob keeps its default.
    mixOnly.knobs[10] = 0.3f;
    EXPECT_TRUE (library.resolveSnapshot (43) == mixOnly);

    const auto outOfRange = library.resolveSnapshot (44);
    // Ratio 7.6 clamps to 5 and lands in both knobs[1] and knobs[6]. Threshold 1.4 clamps to 1 in
    // knobs[0] and knobs[5]. Attack -2 and makeup -0.5 clamp to 0, and c = -1 clamps to character
    // 0.
    EXPECT_FLOAT_EQ (outOfRange.knobs[1], 5.0f);
    EXPECT_FLOAT_EQ (outOfRange.knobs[6], 5.0f);
    EXPECT_FLOAT_EQ (outOfRange.knobs[0], 1.0f);
    EXPECT_FLOAT_EQ (outOfRange.knobs[5], 1.0f);
    EXPECT_FLOAT_EQ (outOfRange.knobs[2], 0.0f);
    EXPECT_FLOAT_EQ (outOfRange.knobs[4], 0.0f);
    EXPECT_EQ (outOfRange.character, 0);
    // No preset key reaches the toggles, so they always stay at their defaults.
    EXPECT_EQ (outOfRange.toggles, defaults.toggles);

    const auto rounding = library.resolveSnapshot (45);
    // Release 2.5 rounds up to 3 in both knobs[3] and knobs[8], and c = 2.4 rounds down to
    // character 2. Stepped values are rounded to the nearest whole number, with halves going up.
    EXPECT_FLOAT_EQ (rounding.knobs[3], 3.0f);
    EXPECT_FLOAT_EQ (rounding.knobs[8], 3.0f);
    // scfreq fills both knobs[11] and knobs[12], but it is not rounded.
    EXPECT_FLOAT_EQ (rounding.knobs[11], 0.2f);
    EXPECT_FLOAT_EQ (rounding.knobs[12], 0.2f);
    EXPECT_EQ (rounding.character, 2);

    // Numbers past the single-precision range still clamp to the ends; a value that is not a
    // number leaves the default.
    const auto beyond = library.resolveSnapshot (46);
    // 1e39 is past float range but still clamps to the top: threshold becomes 1, attack becomes 5,
    // and c becomes character 3. Ratio -1e39 clamps to 0.
    EXPECT_FLOAT_EQ (beyond.knobs[0], 1.0f);
    EXPECT_FLOAT_EQ (beyond.knobs[5], 1.0f);
    EXPECT_FLOAT_EQ (beyond.knobs[1], 0.0f);
    EXPECT_FLOAT_EQ (beyond.knobs[2], 5.0f);
    EXPECT_EQ (beyond.character, 3);
    // The mix entry is the string "nan", which is no number, so knobs[10] keeps its default.
    EXPECT_FLOAT_EQ (beyond.knobs[10], defaults.knobs[10]);

    // A factory preset sets both rows from its single values.
    const auto crush = library.resolveSnapshot (3);
    // Drum Room · Crush stores threshold 0.12, mix 0.55, output 0.44 and c = 3. Its threshold
    // appears in both rows (knobs[0] and knobs[5]).
    EXPECT_FLOAT_EQ (crush.knobs[0], 0.12f);
    EXPECT_FLOAT_EQ (crush.knobs[5], 0.12f);
    EXPECT_FLOAT_EQ (crush.knobs[10], 0.55f);
    EXPECT_FLOAT_EQ (crush.knobs[13], 0.44f);
    EXPECT_EQ (crush.character, 3);
}

TEST (PresetValues, CaptureTakesRowAMixScFreqOutputAndCharacter)
{
    auto s = Snapshot::makeDefault();
    // Each captured slot gets a distinct value, so the check shows which slot each key reads from.
    s.knobs = { 0.1f, 2, 3, 4, 0.5f, 0.6f, 5, 5, 5, 0.7f, 0.8f, 0.3f, 0.9f, 0.4f };
    s.character = 2;

    // Capture reads the first row (knobs[0..4]), mix from knobs[10], scfreq from knobs[11] and
    // output from knobs[13]. The second row and knobs[12] are not captured.
    const auto values = capturePresetValues (s);
    juce::StringArray keys;

    for (const auto& property : values)
        keys.add (property.name.toString());

    EXPECT_EQ (keys, (juce::StringArray { "threshold", "ratio", "attack", "release", "makeup", "mix", "scfreq", "output", "c" }));
    EXPECT_FLOAT_EQ ((float) (double) values["threshold"], 0.1f);
    EXPECT_FLOAT_EQ ((float) (double) values["mix"], 0.8f);
    EXPECT_FLOAT_EQ ((float) (double) values["scfreq"], 0.3f);
    EXPECT_FLOAT_EQ ((float) (double) values["output"], 0.4f);
    // c is stored as an integer, so the file holds 2 rather than 2.0.
    EXPECT_TRUE (values["c"].isInt());
    EXPECT_EQ ((int) values["c"], 2);
}

TEST_F (PresetLibraryTest, FailedWritesKeepTheFileAndTheListAndReportFailure)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "a full disk is made with a per-process file size limit, which Windows does not have";
   #else
    PresetLibrary library;
    juce::String error;
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Kept"), -1, error));
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Also kept"), -1, error));
    // This is the file as it was before the failing writes; each failure below must leave it
    // byte-identical.
    const auto goodFile = presetsFile().loadFileAsString();

    {
        // Each of the four writes below would produce a file far longer than 40 bytes, so each
        // write runs into the size limit partway through.
        const ScopedFileSizeLimit diskFull (40);   // the new file is longer: it is cut short
        // Save, replace, rename and delete all go through the same write, and each must fail. On
        // failure the in-memory list must stay as it was before the call.
        EXPECT_FALSE (library.saveUserPreset (userPreset ("New"), -1, error));
        EXPECT_FALSE (library.saveUserPreset (userPreset ("Kept", { { "c", 3 } }), 43, error));
        EXPECT_EQ (library.renameUserPreset (43, "Renamed"), "");
        EXPECT_FALSE (library.deleteUserPreset (44));
    }

    // Only the last error is checked, after all four calls have set it.
    EXPECT_EQ (error, "The preset file could not be written.");
    EXPECT_EQ (presetsFile().loadFileAsString(), goodFile);
    // A write that fails partway must remove its temporary file, not only leave the target alone.
    EXPECT_EQ (hiddenTemporaryFiles(), 0);
    EXPECT_EQ (userNames (library), (juce::StringArray { "Kept", "Also kept" }));
    EXPECT_DOUBLE_EQ ((double) library.presets.getReference (43).values["mix"], 0.5);
    // The refused replace of 43 with c = 3 must not have touched the library's copy of "Kept".
    EXPECT_FALSE (library.presets.getReference (43).values.contains ("c"));

    // Writing works again once there is room.
    EXPECT_TRUE (library.saveUserPreset (userPreset ("New"), -1, error));
    // Once the limit is lifted, a save works again, and a fresh read shows it was appended after
    // the kept presets.
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "Kept", "Also kept", "New" }));
   #endif
}

TEST_F (PresetLibraryTest, SaveFailsWhenTheFolderCannotBeMade)
{
    // A plain file where the maker's folder should be.
    const auto makerFolder = olvar::platform::productFolder().getParentDirectory();
    // The product folder's parent is replaced by a plain file, so creating the folder that holds
    // the presets file fails.
    makerFolder.deleteRecursively();
    makerFolder.getParentDirectory().createDirectory();
    ASSERT_TRUE (makerFolder.replaceWithText ("in the way"));

    PresetLibrary library;
    juce::String error;
    EXPECT_FALSE (library.saveUserPreset (userPreset ("Lost"), -1, error));
    EXPECT_EQ (error, "The preset file could not be written.");
    // A save that cannot write must not add the preset to the list.
    EXPECT_EQ (library.presets.size(), 43);

    // Removes the blocking file so later tests can create the folder again.
    makerFolder.deleteFile();
}

TEST_F (PresetLibraryTest, AnUnreadableFileIsKeptAsBackupBeforeTheFirstOverwrite)
{
    // The file starts valid but is cut off, so the read fails as a whole and no user preset is
    // kept.
    writePresetsFile ("[{\"n\": \"Precious\", \"v\": {\"mix\": 0.5}}, TRUNCATED");

    PresetLibrary library;
    EXPECT_EQ (library.presets.size(), 43);

    juce::String error;
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Fresh"), -1, error));

    const auto backup = presetsFile().getSiblingFile ("user_presets.json.1.bak");
    // The copy holds the unreadable bytes exactly. The overwrite then replaces the main file with
    // the single preset this library holds.
    EXPECT_EQ (backup.loadFileAsString(), "[{\"n\": \"Precious\", \"v\": {\"mix\": 0.5}}, TRUNCATED");
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "Fresh" }));

    // Later writes find a readable file and leave the backup alone.
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Later"), -1, error));
    // The second save finds a readable file it can carry over completely, so it makes no new copy
    // and leaves copy 1 unchanged.
    EXPECT_TRUE (backup.loadFileAsString().contains ("TRUNCATED"));
}

TEST_F (PresetLibraryTest, TwoLibrariesOnOneFileKeepEachOthersPresets)
{
    // Both libraries read the empty file before either saves, so neither knows the other's preset
    // at first.
    PresetLibrary first, second;
    juce::String error;

    ASSERT_TRUE (first.saveUserPreset (userPreset ("From first"), -1, error));
    // Before writing, the second save reads the file again and keeps what the first instance
    // wrote, instead of overwriting it with its own shorter list.
    ASSERT_TRUE (second.saveUserPreset (userPreset ("From second"), -1, error));

    // The second instance carried the first one's preset over, behind its own.
    EXPECT_EQ (userNames (second), (juce::StringArray { "From second", "From first" }));
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "From second", "From first" }));

    // What an instance deleted or renamed itself does not come back.
    ASSERT_TRUE (second.deleteUserPreset (second.indexOf ("From first", true)));
    ASSERT_TRUE (first.renameUserPreset (43, "First renamed").isNotEmpty());
    EXPECT_EQ (userNames (first), (juce::StringArray { "First renamed", "From second" }));
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "First renamed", "From second" }));

    ASSERT_TRUE (second.saveUserPreset (userPreset ("Third"), -1, error));
    // The writing instance keeps its own presets first, in its own order, and appends presets from
    // the file that it did not yet hold.
    EXPECT_EQ (userNames (second), (juce::StringArray { "From second", "Third", "First renamed" }));
    EXPECT_EQ (userNames (PresetLibrary()), userNames (second));
}

namespace
{
    // One of the processes that save presets at the same moment: NAME FOLDER COUNT (runTogether).
    // It saves COUNT presets "NAME 0", "NAME 1", ... one after another from start line 1, then one
    // more, "After NAME", from start line 2 (when every process has saved its COUNT), and prints
    // the presets it holds then ("HOLDS name") and every save that failed ("FAILED error").
    const tembra::test::RegisteredChildRole presetSaver ("preset-saver", [] (const juce::StringArray& arguments)
    {
        // arguments[0] is the name prefix and arguments[2] the count. `waitAtStartLine` takes the
        // whole list, so it can use the other arguments too.
        const auto name = arguments[0];
        PresetLibrary library;
        juce::String error;
        int failed = 0;

        const auto save = [&] (const juce::String& presetName)
        {
            // Each save passes -1. Every name is new, so each save has to append and carry over
            // whatever the other process wrote meanwhile.
            if (! library.saveUserPreset (userPreset (presetName), -1, error))
            {
                ++failed;
                std::printf ("FAILED %s\n", error.toRawUTF8());
            }
        };

        if (! tembra::test::waitAtStartLine (arguments, 1))
            return 3;

        for (int i = 0; i < arguments[2].getIntValue(); ++i)
            save (name + " " + juce::String (i));

        if (! tembra::test::waitAtStartLine (arguments, 2))
            return 3;

        save ("After " + name);

        // Printed after the final save, this is the list the process holds once its last write has
        // merged the file.
        for (const auto& held : userNames (library))
            std::printf ("HOLDS %s\n", held.toRawUTF8());

        // stdout is flushed so the parent sees every line even if the output is buffered at exit.
        std::fflush (stdout);
        return failed == 0 ? 0 : 4;
    });
}

TEST_F (PresetLibraryTest, TwoProcessesSavingAtTheSameMomentKeepEveryPreset)
{
    // Two hosts (or a host that runs each plug-in in a process of its own) save 40 presets each at
    // the same moment, then one more each in the ordinary way.
    juce::String problem;
    // Starts one "preset-saver" per name ("A" and "B"), each given "40" as its count. The 2 here
    // matches the two start lines each child waits at.
    const auto ends = tembra::test::runTogether ("preset-saver", { "A", "B" }, { "40" }, 2, problem);
    ASSERT_TRUE (ends.has_value()) << problem;

    juce::StringArray saved;

    for (const auto* name : { "A", "B" })
        for (int i = 0; i < 40; ++i)
            saved.add (juce::String (name) + " " + juce::String (i));

    // The file holds every preset once, under the name it was saved with.
    const auto onDisk = userNames (PresetLibrary());
    EXPECT_EQ (tembra::test::missingFrom (onDisk, saved), juce::String());
    EXPECT_TRUE (onDisk.contains ("After A") && onDisk.contains ("After B"));
    // 82 = 2 processes × 40 numbered presets + one "After" preset each. A larger count would mean
    // duplicates; a smaller one would mean lost writes.
    EXPECT_EQ (onDisk.size(), 82) << onDisk.joinIntoString (", ");

    // Each process still holds all of them after its next save: none was taken for deleted.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& end = (*ends)[i];
        const auto name = juce::String (i == 0 ? "A" : "B");
        EXPECT_EQ (end.exitCode, 0u) << end.output;

        // Each process's "HOLDS" lines must include both processes' numbered presets. If a save
        // had read a preset missing from its last view as deleted elsewhere, that preset would be
        // gone here.
        const auto held = tembra::test::linesStartingWith (end.output, "HOLDS ");
        EXPECT_EQ (tembra::test::missingFrom (held, saved), juce::String()) << name;
        EXPECT_TRUE (held.contains ("After " + name)) << name;
    }
}

TEST_F (PresetLibraryTest, ASaveThatCannotHaveTheLockFailsAndIsNotTakenForDeletedLater)
{
    PresetLibrary first, second;
    juce::String error;
    ASSERT_TRUE (first.saveUserPreset (userPreset ("Kept"), -1, error));
    const auto goodFile = presetsFile().loadFileAsString();

    {
        // Another instance holds the file's lock for longer than a writer waits.
        const olvar::platform::FileLock otherWriter (olvar::platform::FileLock::beside (presetsFile()), 0);
        ASSERT_TRUE (otherWriter.isHeld());

        EXPECT_FALSE (first.saveUserPreset (userPreset ("New"), -1, error));
        EXPECT_EQ (error, "The preset file could not be written.");
        EXPECT_EQ (presetsFile().loadFileAsString(), goodFile);
        // The failed "New" is not in the file and not in the list.
        EXPECT_EQ (userNames (first), (juce::StringArray { "Kept" }));
    }

    // The other instance writes; then the user saves again: nothing of either is lost, and the
    // preset the other wrote is not taken for one deleted elsewhere.
    ASSERT_TRUE (second.saveUserPreset (userPreset ("Elsewhere"), -1, error));
    // The retry must add "New" and carry over "Elsewhere". Because the failed save never reached
    // the file, "New" is not taken for a preset that another instance deleted.
    ASSERT_TRUE (first.saveUserPreset (userPreset ("New"), -1, error));
    EXPECT_EQ (userNames (first), (juce::StringArray { "Kept", "New", "Elsewhere" }));
    EXPECT_EQ (userNames (PresetLibrary()), userNames (first));

    ASSERT_TRUE (second.saveUserPreset (userPreset ("Later"), -1, error));
    // The second instance's list is "Elsewhere" then "Kept" (merged in at its first save), then
    // its own "Later", then "New" carried over from the file.
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "Elsewhere", "Kept", "Later", "New" }));
}

TEST (AtomicTextFile, WritesCrLfAndNeverLeavesAHalfFile)
{
    // A folder of its own under the home directory, removed first so earlier runs leave no traces.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("atomic-text-file-test");
    folder.deleteRecursively();

    const auto target = folder.getChildFile ("sub").getChildFile ("out.json");
    // The "sub" folder does not exist yet, so the write must create the parent folder. A lone "\n"
    // becomes "\r\n", while an existing "\r\n" is not doubled.
    ASSERT_TRUE (writeTextFileAtomically (target, "a\nb\r\nc"));
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), "a\r\nb\r\nc");

    // A folder in the target's place cannot be replaced: failure, and no temporary file is left.
    const auto blocked = folder.getChildFile ("blocked.json");
    // Creating "inside" makes "blocked.json" a non-empty folder, which a file cannot replace.
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    EXPECT_FALSE (writeTextFileAtomically (blocked, "text"));
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".blocked_temp*"), 0);

    // A default-constructed File has no path, so the write fails.
    EXPECT_FALSE (writeTextFileAtomically (juce::File(), "text"));
    folder.deleteRecursively();
}

TEST_F (PresetLibraryTest, Summaries)
{
    writePresetsFile (R"([{"n": "Mix 99", "v": {"mix": 0.99, "threshold": 0.42}},
                          {"n": "Mix 99.5", "v": {"mix": 0.995, "threshold": 0.36}},
                          {"n": "Hot", "v": {"threshold": 0.85}}])");
    PresetLibrary library;
    const auto dot = utf8 (u8" \u00b7 ");
    const auto minus = utf8 (u8"\u2212");

    // The summary depends only on the stored values, with defaults for missing keys. An index
    // outside the list shows the summary of preset 0.
    EXPECT_EQ (presetSummary (library, 0), "2:1" + dot + "3 ms" + dot + "AUTO" + dot + minus + "10 dB");
    EXPECT_EQ (presetSummary (library, 3), "BRICK" + dot + "0.1 ms" + dot + "0.3 s" + dot + minus + "29 dB" + dot + "MIX 55 %");
    EXPECT_EQ (presetSummary (library, 12), "SOFT" + dot + "10 ms" + dot + "AUTO" + dot + minus + "8 dB");
    // A mix of 0.99 shows as "MIX 99 %". A mix of 0.995 at index 44 rounds to 100 % and is left
    // out, as is a mix not stored at all.
    EXPECT_EQ (presetSummary (library, 43), "2:1" + dot + "3 ms" + dot + "AUTO" + dot + minus + "13 dB" + dot + "MIX 99 %");
    EXPECT_EQ (presetSummary (library, 44), "2:1" + dot + "3 ms" + dot + "AUTO" + dot + minus + "16 dB");
    EXPECT_EQ (presetSummary (library, 45), "2:1" + dot + "3 ms" + dot + "AUTO" + dot + "4 dB");
    EXPECT_EQ (presetSummary (library, 500), presetSummary (library, 0));
}

//==============================================================================
namespace
{
    // The user presets in the file as "name(author)", in file order.
    juce::String fileContent()
    {
        // Reads the file as raw JSON, not through PresetLibrary, so the test sees what was
        // written, including the author, before any merge or cleaning.
        juce::StringArray entries;
        const auto content = olvar::outside::readJsonFile (presetsFile(), { 64 << 20, 64 });

        if (const auto* elements = content.value.getArray())
            for (const auto& element : *elements)
                entries.add (element["n"].toString() + "(" + element["a"].toString() + ")");

        return entries.joinIntoString (" ");
    }

    juce::String presetFileText (int count)
    {
        juce::StringArray elements;

        // Each element is a full preset with every member and a description. The file size then
        // grows about linearly with `count`, which the size-limit test relies on.
        for (int i = 0; i < count; ++i)
            elements.add ("{\"n\": \"Preset number " + juce::String (i) + "\", \"cat\": \"Drums\", \"v\": {\"threshold\": 0.419999986886978, "
                          "\"ratio\": 2.0, \"attack\": 3.0, \"release\": 1.0, \"makeup\": 0.360000014305115, \"mix\": 1.0, \"scfreq\": 0.5, "
                          "\"output\": 0.5, \"c\": 1}, \"d\": \"A preset of the size users make, with a line of description.\", "
                          "\"tags\": [\"glue\", \"drums\"], \"a\": \"Someone\"}");

        return "[" + elements.joinIntoString (", ") + "]";
    }
}

TEST_F (PresetLibraryTest, TwoInstancesOnOneFileDropOnlyWhatEachDeletedOrRenamed)
{
    // Each step: who ('A' or 'B'), what, the preset's name, and for a rename the new name (a
    // leading '!' expects the rename to be refused; for a delete "!" expects it refused). A save overwrites a preset of that name in
    // that instance's list; a resave saves it again as that instance has it. The author of what an
    // instance saves is its letter.
    struct Step { char who; const char* op; const char* name; const char* other; };
    // `initial` lists names that start in the file with author "file" and mix 0.5. `expected` is
    // `fileContent()` after the steps: "name(author)" in file order.
    struct Case { const char* name; const char* initial; std::vector<Step> steps; const char* expected; };

    const Case cases[] = {
        { "a name deleted here and saved again elsewhere survives", "",
          { { 'A', "save", "N", "" }, { 'A', "delete", "N", "" }, { 'B', "save", "N", "" }, { 'A', "save", "Other", "" } },
          "Other(A) N(B)" },
        { "a rename elsewhere is not undone", "X",
          { { 'B', "rename", "X", "Y" }, { 'A', "save", "Z", "" } },
          "Z(A) Y(file)" },
        { "new presets of both are kept", "",
          { { 'A', "save", "P", "" }, { 'B', "save", "Q", "" } },
          "Q(B) P(A)" },
        { "both save one new name: the later save keeps the other's under a number", "",
          { { 'A', "save", "N", "" }, { 'B', "save", "N", "" } },
          "N(B) N (2)(A)" },
        { "the number is the first one free", "",
          { { 'A', "save", "N (2)", "" }, { 'A', "save", "N", "" }, { 'B', "save", "N", "" } },
          "N(B) N (2)(A) N (3)(A)" },
        { "a save over a preset changed elsewhere keeps that version", "X",
          { { 'B', "save", "X", "" }, { 'A', "save", "X", "" } },
          "X(A) X (2)(B)" },
        { "a save over the version this instance read replaces it", "X Y",
          { { 'A', "save", "X", "" } },
          "X(A) Y(file)" },
        { "a save over its own saved version replaces it", "",
          { { 'A', "save", "N", "" }, { 'A', "save", "N", "" } },
          "N(A)" },
        { "a delete of a preset changed elsewhere is refused and leaves it", "X",
          { { 'B', "save", "X", "" }, { 'A', "delete", "X", "!" } },
          "X(B)" },
        { "a change elsewhere stays when this instance writes another", "X Y",
          { { 'B', "save", "X", "" }, { 'A', "save", "Z", "" } },
          "X(B) Y(file) Z(A)" },
        { "a rename onto a name saved elsewhere is refused", "X",
          { { 'B', "save", "Y", "" }, { 'A', "rename", "X", "!Y" } },
          "X(file) Y(B)" },
        { "a preset changed here after a delete elsewhere is kept", "X",
          { { 'B', "delete", "X", "" }, { 'A', "save", "X", "" } },
          "X(A)" },
        { "deleted by both", "X Y",
          { { 'A', "delete", "X", "" }, { 'B', "delete", "X", "" } },
          "Y(file)" },
        { "renamed here, changed elsewhere: both versions stay", "X",
          { { 'B', "save", "X", "" }, { 'A', "rename", "X", "Z" } },
          "Z(file) X(B)" },
        { "renamed by both: both names stay", "X",
          { { 'A', "rename", "X", "Y" }, { 'B', "rename", "X", "Z" } },
          "Z(file) Y(file)" },
        { "deleted elsewhere, untouched here: stays deleted", "X Y",
          { { 'B', "delete", "X", "" }, { 'A', "save", "Z", "" } },
          "Y(file) Z(A)" },
        { "deleted elsewhere, saved again unchanged here: kept", "X Y",
          { { 'B', "delete", "X", "" }, { 'A', "resave", "X", "" } },
          "X(file) Y(file)" },
        { "renamed elsewhere, saved again unchanged here: both names stay", "X",
          { { 'B', "rename", "X", "Y" }, { 'A', "resave", "X", "" } },
          "X(file) Y(file)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removing the whole folder clears the file and any numbered copies, so each case starts
        // with nothing written.
        presetsFile().getParentDirectory().deleteRecursively();

        if (*c.initial != 0)
        {
            juce::StringArray elements;

            for (const auto& name : juce::StringArray::fromTokens (c.initial, " ", ""))
                elements.add ("{\"n\": \"" + name + "\", \"cat\": \"Drums\", \"v\": {\"mix\": 0.5}, \"d\": \"\", \"tags\": [], \"a\": \"file\"}");

            writePresetsFile ("[" + elements.joinIntoString (", ") + "]");
        }

        // Both instances read the initial file before any step. Each step then acts on a view that
        // may already be out of date.
        PresetLibrary a, b;

        for (const auto& step : c.steps)
        {
            auto& library = step.who == 'A' ? a : b;
            // This looks the name up only in that instance's user presets. A name the instance
            // does not hold gives -1, which makes a save append.
            const int index = library.indexOf (step.name, true);
            const juce::String op (step.op);

            if (op == "save")
            {
                // A and B store different mix values and different authors, so a version saved by
                // one is never equal to the other's or to the file's.
                auto preset = userPreset (step.name, { { "mix", step.who == 'A' ? 0.25 : 0.75 } });
                preset.author = juce::String::charToString ((juce::juce_wchar) step.who);
                juce::String error;
                ASSERT_TRUE (library.saveUserPreset (preset, index, error)) << step.name;
            }
            else if (op == "resave")
            {
                juce::String error;
                // Saves the instance's own copy unchanged at its own index. This tests that saving
                // an unchanged preset counts as a change when another instance deleted or renamed
                // it.
                ASSERT_TRUE (library.saveUserPreset (library.presets[index], index, error)) << step.name;
            }
            else if (op == "delete")
            {
                const bool refused = juce::String (step.other) == "!";
                EXPECT_EQ (library.deleteUserPreset (index), ! refused) << step.name;
                // A refused delete must also leave the preset in the instance's list.
                EXPECT_EQ (library.indexOf (step.name, true) >= 0, refused) << step.name;
            }
            else
            {
                const juce::String target (step.other);
                const bool refused = target.startsWithChar ('!');
                // The leading '!' only marks the expected refusal and is stripped from the name
                // before the rename.
                EXPECT_EQ (library.renameUserPreset (index, target.trimCharactersAtStart ("!")).isEmpty(), refused) << step.name;
            }
        }

        EXPECT_EQ (fileContent(), c.expected);
    }
}

TEST_F (PresetLibraryTest, HostileFilesLeaveOnlyTheFactoryPresetsAndAreKeptAside)
{
    // The first text is 300,000 open brackets. The second repeats an object that never closes,
    // 100,000 times. The third is a valid list padded with `maxFileBytes` spaces, so it is over
    // the size limit even though it parses.
    const juce::String texts[] = {
        tembra::test::openBrackets (300000),
        juce::String::repeatedString ("{\"n\": \"x\", \"v\": ", 100000),
        "[" + juce::String::repeatedString ("{\"n\": \"x\", \"v\": {\"mix\": 1}}, ", 40000) + "]" + juce::String::repeatedString (" ", PresetLibrary::maxFileBytes),
    };

    for (const auto& text : texts)
    {
        writePresetsFile (text);
        std::unique_ptr<PresetLibrary> library;
        // Each load must finish on a small stack, so deep nesting cannot exhaust it, and must fall
        // back to the factory presets.
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { library = std::make_unique<PresetLibrary>(); }));
        EXPECT_EQ (library->presets.size(), 43);

        juce::String error;
        ASSERT_TRUE (library->saveUserPreset (userPreset ("Fresh"), -1, error));
        const auto copies = olvar::numberedBackups (presetsFile());
        ASSERT_FALSE (copies.isEmpty());
        // The newest copy must hold every byte of the hostile text. Comparing sizes avoids loading
        // a multi-megabyte file a second time.
        EXPECT_EQ (copies.getLast().getSize(), (juce::int64) text.getNumBytesAsUTF8());
        EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { "Fresh" }));
    }
}

TEST_F (PresetLibraryTest, AFileOverTheSizeLimitIsNotReadAndALargeOneLoadsInTime)
{
    // 50,000 presets, some 17 MB: past the limit, refused before it is read.
    const auto huge = presetFileText (50000);
    // The file must be over the limit so that it is refused by size, not after parsing.
    ASSERT_GT ((juce::int64) huge.getNumBytesAsUTF8(), PresetLibrary::maxFileBytes);
    writePresetsFile (huge);

    std::unique_ptr<PresetLibrary> library;
    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { library = std::make_unique<PresetLibrary>(); }));
    EXPECT_EQ (library->presets.size(), 43);

    juce::String error;
    ASSERT_TRUE (library->saveUserPreset (userPreset ("After"), -1, error));
    // A file refused by size is still copied whole before it is overwritten.
    EXPECT_EQ (olvar::numberedBackups (presetsFile()).getLast().getSize(), (juce::int64) huge.getNumBytesAsUTF8());

    // 20,000 presets, within the limit: read, and written back with one more, within a time limit
    // (a hang detector, not a speed measurement: generous, as Wine's heap makes this some ten times
    // slower than on Linux).
    const auto large = presetFileText (20000);
    // 20,000 of the same elements stay under the limit, so this file is read in full.
    ASSERT_LT ((juce::int64) large.getNumBytesAsUTF8(), PresetLibrary::maxFileBytes);
    writePresetsFile (large);

    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&]
    {
        PresetLibrary big;
        ASSERT_EQ (big.presets.size(), 43 + 20000);
        ASSERT_TRUE (big.saveUserPreset (userPreset ("One more"), -1, error));
        ASSERT_EQ (big.presets.size(), 43 + 20001);
    }));
}

TEST_F (PresetLibraryTest, AHugeTextFieldIsReadKeptAndWrittenBackWhole)
{
    // A description of 8 MB, as large as the file's limit allows: read, cleaned, merged and
    // written back within the hang limit (a hang detector, not a speed measurement: the time goes
    // with the field's length, tools/bench/ReaderBenchmark.cpp prints it).
    const auto huge = juce::String::repeatedString (utf8 (u8"\u00abA\u00bb"), 1600000);
    writePresetsFile ("[{\"n\": \"Long story\", \"cat\": \"User\", \"v\": {\"mix\": 0.5}, \"d\": \"" + huge
                      + "\", \"tags\": [\"" + huge.substring (0, 1000) + "\"], \"a\": \"\"}]");
    ASSERT_LT (presetsFile().getSize(), PresetLibrary::maxFileBytes);

    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&]
    {
        PresetLibrary library;
        ASSERT_EQ (userNames (library), juce::StringArray ({ "Long story" }));
        // The description is read without being cut or changed.
        EXPECT_TRUE (library.presets.getReference (43).description == huge);

        juce::String error;
        ASSERT_TRUE (library.saveUserPreset (userPreset ("Short"), -1, error));

        const PresetLibrary reread;
        ASSERT_EQ (userNames (reread), juce::StringArray ({ "Long story", "Short" }));
        EXPECT_TRUE (reread.presets.getReference (43).description == huge);
        // The tag is the first 1,000 characters of the same text and also survives the merge and
        // rewrite.
        EXPECT_EQ (reread.presets.getReference (43).tags, juce::StringArray (huge.substring (0, 1000)));
    }));
}

TEST_F (PresetLibraryTest, ValuesThatAreNoFiniteNumbersAndMembersOfTheWrongTypeCountAsMissing)
{
    // cat is an array, d is an object, tags is a string and a is a number, so each has the wrong
    // type. Of the values, only ratio is a finite number: "nan" is a string, 1e999 and -1e999 are
    // past double range, and attack and c are a bool and null.
    writePresetsFile (R"([{"n": "Odd", "cat": ["Drums"], "v": {"mix": "nan", "threshold": 1e999, "ratio": 2, "attack": true, "c": null, "output": -1e999},
                           "d": {"object": 1}, "tags": "glue", "a": 5}])");
    PresetLibrary library;
    ASSERT_EQ (library.presets.size(), 44);

    const auto& odd = library.presets.getReference (43);
    // A wrong-typed member counts as missing, so each falls back as if absent: category "User",
    // and empty description, author and tags.
    EXPECT_EQ (odd.category, "User");
    EXPECT_EQ (odd.description, "");
    EXPECT_EQ (odd.author, "");
    EXPECT_TRUE (odd.tags.isEmpty());
    ASSERT_EQ (odd.values.size(), 1);
    EXPECT_EQ ((double) odd.values["ratio"], 2.0);

    // A save writes strict JSON: no null, no word of the framework's, nothing but numbers for values.
    juce::String error;
    // Non-finite numbers given by a caller are dropped on write, not written as tokens that strict
    // JSON does not allow.
    auto wet = userPreset ("Wet", { { "mix", 1.0 }, { "threshold", std::nan ("") }, { "output", INFINITY } });
    ASSERT_TRUE (library.saveUserPreset (wet, -1, error));

    const auto written = presetsFile().loadFileAsString();
    EXPECT_FALSE (written.contains ("null"));
    EXPECT_FALSE (written.contains ("Object"));
    EXPECT_FALSE (written.containsIgnoreCase ("nan"));
    EXPECT_FALSE (written.containsIgnoreCase ("inf"));

    PresetLibrary reread;
    ASSERT_EQ (reread.presets.size(), 45);
    EXPECT_EQ (reread.presets.getReference (44).values.size(), 1);
    // Index 44 holds only mix; the NaN threshold and infinite output did not survive.
    EXPECT_EQ ((double) reread.presets.getReference (44).values["mix"], 1.0);   // still wet

    // The members it could not carry over were kept in a copy before the first write.
    ASSERT_EQ (olvar::numberedBackups (presetsFile()).size(), 1);
    EXPECT_TRUE (olvar::numberedBackups (presetsFile())[0].loadFileAsString().contains ("\"nan\""));
}

TEST_F (PresetLibraryTest, NamesWithEmojiAndControlCharactersSurviveAWriteAndARead)
{
    // Typed texts are stored without their control characters (the rest of them whole): the name,
    // the description, each tag (one that was nothing else goes).
    const auto typed = utf8 ("Bus \x07 \xf0\x9f\x98\x80 \x1f tab\t \xc2\xb7 \"quoted\" back\\slash");
    // Each removed control character leaves its neighbours in place. The spaces around \x07 and
    // \x1f therefore become double spaces, and "tab\t" becomes "tab".
    const auto name = utf8 ("Bus  \xf0\x9f\x98\x80  tab \xc2\xb7 \"quoted\" back\\slash");
    auto preset = userPreset (typed);
    preset.description = utf8 ("line\nbreak \xf0\x9f\x8e\xb8 \x01 \x07");
    preset.tags = { utf8 ("\xf0\x9f\x94\xa5"), utf8 ("\x02") };

    PresetLibrary library;
    juce::String error;
    ASSERT_TRUE (library.saveUserPreset (preset, -1, error));

    const auto written = presetsFile().loadFileAsString();
    // Control characters are removed, not escaped. The emoji is written as raw UTF-8, not as an
    // escaped surrogate pair.
    EXPECT_FALSE (written.contains ("\\u0007"));
    EXPECT_FALSE (written.contains ("\\a"));
    EXPECT_FALSE (written.containsIgnoreCase ("\\ud83d"));
    EXPECT_TRUE (written.contains (utf8 ("\xf0\x9f\x98\x80")));

    PresetLibrary reread;
    ASSERT_EQ (reread.presets.size(), 44);
    EXPECT_EQ (reread.presets.getReference (43).name, name);
    EXPECT_EQ (reread.presets.getReference (43).description, utf8 ("linebreak \xf0\x9f\x8e\xb8"));
    // The tag "\x02" is dropped because nothing was left after cleaning. Contrast the read below,
    // where such a tag stays as an empty string.
    EXPECT_EQ (reread.presets.getReference (43).tags, juce::StringArray (utf8 ("\xf0\x9f\x94\xa5")));

    // The next save finds the same name: no second preset under a garbled one.
    ASSERT_TRUE (reread.saveUserPreset (userPreset ("Other"), -1, error));
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { name, "Other" }));
    // Everything in the file came back on reading, so the rewrite drops nothing and makes no copy.
    EXPECT_TRUE (olvar::numberedBackups (presetsFile()).isEmpty());

    // Texts with control characters read from a file (written by hand or an earlier version) are
    // shown without them, but otherwise as they stand (not trimmed); the first write keeps a
    // numbered copy of the file as it was.
    presetsFile().replaceWithText (R"([{"n": " Old\u0007\tname", "cat": "Us\u001ber", "v": {"mix": 0.5}, "d": "two\nlines", )"
                                   R"("tags": ["a\u0085b", "\u0001"], "a": "\u001b[1mme"}])");
    PresetLibrary old;
    ASSERT_EQ (old.presets.size(), 44);
    const auto& read = old.presets.getReference (43);
    EXPECT_EQ (read.name, " Oldname");
    EXPECT_EQ (read.category, "User");
    EXPECT_EQ (read.description, "twolines");
    EXPECT_EQ (read.tags, (juce::StringArray { "ab", "" }));
    EXPECT_EQ (read.author, "[1mme");
    ASSERT_TRUE (old.saveUserPreset (userPreset ("Newer"), -1, error));
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { " Oldname", "Newer" }));
    // The cleaned texts differ from the file, so the first write makes one copy.
    EXPECT_EQ (olvar::numberedBackups (presetsFile()).size(), 1);
}

TEST_F (PresetLibraryTest, BrokenUtf8SpoilsOnlyItsOwnCharacterAndTheFileIsCopiedBeforeAWrite)
{
    // A file in UTF-8 with half a character at the end of one name: only that character reads as
    // U+FFFD, every other name reads as written (not as Windows-1252 text), and since a write
    // cannot give the broken bytes back, it keeps a copy of the file first.
    const char bytes[] = "[{\"n\": \"Drum Bus \xc2\xb7 Glue \xf0\x9f\x98\x80\", \"v\": {\"mix\": 0.5}}, "
                         "{\"n\": \"Cut \xe2\x82\", \"v\": {\"mix\": 1}}]";
    // `sizeof` counts the terminating zero, which is not part of the file; `- 1` leaves it out.
    const juce::MemoryBlock original (bytes, sizeof (bytes) - 1);
    presetsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (presetsFile().replaceWithData (original.getData(), original.getSize()));

    // The cut-off sequence before the closing quote becomes U+FFFD. The middle dot and the emoji
    // in the first name decode as UTF-8.
    const juce::StringArray names { utf8 ("Drum Bus \xc2\xb7 Glue \xf0\x9f\x98\x80"), utf8 ("Cut \xef\xbf\xbd") };
    PresetLibrary library;
    EXPECT_EQ (userNames (library), names);

    juce::String error;
    ASSERT_TRUE (library.saveUserPreset (userPreset ("Next"), -1, error));
    EXPECT_EQ (userNames (PresetLibrary()), (juce::StringArray { names[0], names[1], "Next" }));

    const auto copies = olvar::numberedBackups (presetsFile());
    ASSERT_EQ (copies.size(), 1);
    juce::MemoryBlock kept;
    copies[0].loadFileAsData (kept);
    // The copy must equal the original bytes, broken sequence included, because the rewritten file
    // holds U+FFFD in its place.
    EXPECT_EQ (kept, original);
}

TEST_F (PresetLibraryTest, EveryWriteThatWouldDropSomethingKeepsANumberedCopyFirst)
{
    struct Case { const char* name; const char* text; bool copied; };

    // Only the first case is a file the library can carry over completely. Each other case drops
    // something on rewrite: the file as a whole, an element that is no preset, trailing text, or
    // an unknown member.
    const Case cases[] = {
        { "clean file", R"([{"n": "A", "cat": "Drums", "v": {"mix": 0.5}, "d": "", "tags": [], "a": ""}])", false },
        { "unreadable", R"([{"n": "A", "v": {"mix": 0.5}}, TRUNCATED)", true },
        { "an element that is no preset", R"([{"n": "A", "v": {"mix": 0.5}}, {"n": "B"}])", true },
        { "text after the list", R"([{"n": "A", "v": {"mix": 0.5}}] and more)", true },
        { "a member this version does not know", R"([{"n": "A", "v": {"mix": 0.5}, "future": 1}])", true },
        { "a second unreadable file", R"(not json)", true },
    };

    int expectedCopies = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writePresetsFile (c.text);
        PresetLibrary library;
        juce::String error;
        ASSERT_TRUE (library.saveUserPreset (userPreset ("Saved"), -1, error));

        // The folder is not cleared between cases, so copies build up and each new copy takes the
        // next number.
        expectedCopies += c.copied ? 1 : 0;
        const auto copies = olvar::numberedBackups (presetsFile());
        ASSERT_EQ (copies.size(), expectedCopies);

        if (c.copied)
        {
            EXPECT_EQ (copies.getLast().getFileName(), "user_presets.json." + juce::String (expectedCopies) + ".bak");
            // The copy holds the file exactly as this case wrote it.
            EXPECT_EQ (copies.getLast().loadFileAsString(), c.text);
        }
    }

    // Earlier copies are never overwritten; only the newest few stay.
    for (int i = 0; i < 4; ++i)
    {
        writePresetsFile ("broken " + juce::String (i));
        PresetLibrary library;
        juce::String error;
        ASSERT_TRUE (library.saveUserPreset (userPreset ("Saved"), -1, error));
    }

    const auto copies = olvar::numberedBackups (presetsFile());
    ASSERT_EQ (copies.size(), olvar::backupCopiesKept);
    // The oldest copy still kept is number 5 and the newest holds "broken 3". So pruning removes
    // the oldest copies and never renumbers or overwrites the ones it keeps.
    EXPECT_EQ (copies.getFirst().getFileName(), "user_presets.json.5.bak");
    EXPECT_EQ (copies.getLast().loadFileAsString(), "broken 3");
}
