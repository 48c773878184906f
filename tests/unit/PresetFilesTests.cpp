// Preset files through the functions that take a File (no dialog): a save and a load in another
// instance give the same state, the names files get and give, and every bad file (empty, too
// short, too long, a folder, a pipe, garbage, another product's chunk) leaves the instance as it
// was. Saves never overwrite a file the dialog did not ask about and never delete one.
#include "editor/PresetFiles.h"
#include "support/HostileInput.h"
#include "support/ServiceFixtures.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace tembra;
namespace presetFiles = tembra::ui::presetFiles;

namespace
{
    /** A clean product folder before the instances are made (they read the user presets from it). */
    struct CleanFolder
    {
        CleanFolder() { test::resetProductFolder(); }
        ~CleanFolder() { test::resetProductFolder(); }
    };

    struct PresetFiles : ::testing::Test
    {
        PresetFiles()
        {
            folder.createDirectory();
            rig.controller.onChange = [this] { ++changes; };
        }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        /** The values of every parameter, by ID. */
        static juce::StringPairArray values (TembraProcessor& processor)
        {
            juce::StringPairArray result;

            for (auto* p : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                    result.set (withId->paramID, juce::String (p->getValue(), 6));

            return result;
        }

        CleanFolder clean;
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tembra-preset-files-test");
        test::ViewRig rig;
        int changes = 0;

        ~PresetFiles() override { folder.deleteRecursively(); }
    };

    /** A processor that has nothing to say about its state. */
    struct SilentProcessor : TembraProcessor
    {
        void getStateInformation (juce::MemoryBlock& data) override { data.reset(); }
    };
}

TEST_F (PresetFiles, ASavedFileLoadsTheSameStateIntoAnotherInstance)
{
    rig.set ("threshold_a", -21.0f);
    rig.set ("mix", 55.0f);
    rig.set ("oversampling", 2.0f);
    rig.controller.copyToOtherSlot();   // slot B filled
    rig.editUnit2();
    rig.controller.setKnob (0, 0.8f);   // the second unit's threshold A
    rig.controller.publishUnit2();
    const auto record = rig.processor.uiRecord.toJson();
    changes = 0;

    const auto result = presetFiles::save (rig.processor, file ("My Bus"));
    ASSERT_TRUE (result.saved) << result.problem;
    EXPECT_EQ (result.file, file ("My Bus.tembra"));
    EXPECT_TRUE (file ("My Bus.tembra").existsAsFile());
    EXPECT_EQ (rig.processor.uiRecord.toJson(), record);   // a save changes nothing of the instance
    EXPECT_EQ (changes, 0);

    test::ViewRig other;
    int otherChanges = 0;
    other.controller.onChange = [&] { ++otherChanges; };

    EXPECT_EQ (presetFiles::load (other.controller, file ("My Bus.tembra")), presetFiles::LoadResult::loaded);
    EXPECT_EQ (values (other.processor).getDescription(), values (rig.processor).getDescription());
    EXPECT_EQ (other.processor.getUnit2State(), rig.processor.getUnit2State());
    EXPECT_EQ (other.processor.uiRecord.presetName, "My Bus");
    EXPECT_EQ (other.processor.uiRecord.presetStatus, "FILE");
    EXPECT_TRUE (other.processor.uiRecord.slots[1].filled);
    EXPECT_EQ (other.processor.uiRecord.slots[1].snapshot, rig.processor.uiRecord.slots[1].snapshot);
    EXPECT_TRUE (other.processor.uiRecord.unitSlots[1].filled);
    EXPECT_EQ (other.processor.uiRecord.unitSlots[1].snapshot, rig.processor.uiRecord.unitSlots[1].snapshot);
    EXPECT_EQ (other.processor.uiRecord.panelUnit, 1);
    EXPECT_EQ (other.processor.undoManager.getUndoDescriptions().size(), 1);   // the load is a step
    EXPECT_TRUE (other.processor.undoManager.getUndoDescription().startsWith ("Preset file: My Bus\t"));
    EXPECT_EQ (otherChanges, 1);

    // The name and the status are in the instance's own UI state text, which the editor reloads.
    UiState reread;
    reread.fromJson (other.processor.getUiState());
    EXPECT_EQ (reread.presetName, "My Bus");
    EXPECT_EQ (reread.presetStatus, "FILE");
}

TEST_F (PresetFiles, NamesOfFilesWrittenAndRead)
{
    const struct { const char* chosen; const char* written; } saves[] = {
        { "My Bus", "My Bus.tembra" },
        { "x.txt", "x.tembra" },
        { "Drum.Bus.tembra", "Drum.Bus.tembra" },
    };

    for (const auto& s : saves)
    {
        const auto result = presetFiles::save (rig.processor, file (s.chosen));
        EXPECT_TRUE (result.saved) << s.chosen;
        EXPECT_EQ (result.file.getFileName(), s.written) << s.chosen;
        EXPECT_TRUE (file (s.written).existsAsFile()) << s.chosen;
    }

    EXPECT_FALSE (file ("x.txt").exists());

    EXPECT_EQ (presetFiles::presetNameFor (file ("Drum.Bus.tembra")), "Drum.Bus");
    EXPECT_EQ (presetFiles::presetNameFor (folder.getChildFile ("a.b").getChildFile ("notes")), "notes");

    // A file without extension in a folder with a dot loads under its own name.
    folder.getChildFile ("a.b").createDirectory();
    ASSERT_TRUE (file ("My Bus.tembra").copyFileTo (folder.getChildFile ("a.b").getChildFile ("notes")));
    EXPECT_EQ (presetFiles::load (rig.controller, folder.getChildFile ("a.b").getChildFile ("notes")), presetFiles::LoadResult::loaded);
    EXPECT_EQ (rig.processor.uiRecord.presetName, "notes");

   #if ! JUCE_WINDOWS
    // A file's name may hold control characters (not on Windows); the preset is named without them.
    const auto odd = file (juce::String ("Drum\tBus\x1b[0m\n.tembra"));
    ASSERT_TRUE (file ("My Bus.tembra").copyFileTo (odd));
    EXPECT_EQ (presetFiles::load (rig.controller, odd), presetFiles::LoadResult::loaded);
    EXPECT_EQ (rig.processor.uiRecord.presetName, "DrumBus[0m");
   #endif

    // The dialogs start in the product folder's Presets, made when missing.
    const auto presets = presetFiles::presetsFolder();
    EXPECT_EQ (presets, ui::productDataFolder().getChildFile ("Presets"));
    EXPECT_TRUE (presets.isDirectory());
}

TEST_F (PresetFiles, ASaveNeverOverwritesAFileTheDialogDidNotAskAbout)
{
    file ("x.tembra").replaceWithText ("the user's other preset");

    // The dialog asked about x.txt; x.tembra is another file, which stays.
    const auto refused = presetFiles::save (rig.processor, file ("x.txt"));
    EXPECT_FALSE (refused.saved);
    EXPECT_EQ (refused.problem, "A file named x.tembra already exists. Choose that file in the dialog to replace it, or type another name.");
    EXPECT_EQ (file ("x.tembra").loadFileAsString(), "the user's other preset");
    EXPECT_FALSE (file ("x.txt").exists());

    // Chosen by its own name, the dialog asked: it is replaced.
    EXPECT_TRUE (presetFiles::save (rig.processor, file ("x.tembra")).saved);
    EXPECT_EQ (presetFiles::load (rig.controller, file ("x.tembra")), presetFiles::LoadResult::loaded);
}

TEST_F (PresetFiles, AFailedSaveSaysSoAndLeavesEveryFileAsItWas)
{
    // A folder where the file would go, and a folder that cannot be made (a file is in its way).
    file ("taken.tembra").createDirectory();
    file ("plain").replaceWithText ("a file");

    for (const auto& chosen : { file ("taken.tembra"), file ("plain").getChildFile ("sub").getChildFile ("x.tembra") })
    {
        const auto result = presetFiles::save (rig.processor, chosen);
        EXPECT_FALSE (result.saved) << chosen.getFullPathName();
        EXPECT_TRUE (result.problem.endsWith ("could not be written. Check that the folder exists and that you may write to it."))
            << result.problem;
    }

    EXPECT_TRUE (file ("taken.tembra").isDirectory());
    EXPECT_EQ (file ("plain").loadFileAsString(), "a file");

    // An empty chunk writes nothing and deletes nothing.
    file ("kept.tembra").replaceWithText ("kept");
    SilentProcessor silent;
    const auto empty = presetFiles::save (silent, file ("kept.tembra"));
    EXPECT_FALSE (empty.saved);
    EXPECT_EQ (empty.problem, "Nothing was written: the plug-in gave no settings to save.");
    EXPECT_EQ (file ("kept.tembra").loadFileAsString(), "kept");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 3);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);   // no temporary file left
}

TEST_F (PresetFiles, BadFilesChangeNothing)
{
    using Load = presetFiles::LoadResult;

    // Another product's chunk, in the same wrapper.
    juce::MemoryBlock otherProduct;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHERPLUG"), otherProduct);

    // A valid chunk of ours, cut short.
    juce::MemoryBlock chunk;
    rig.processor.getStateInformation (chunk);

    file ("empty.tembra").create();
    file ("eight.tembra").replaceWithData (chunk.getData(), 8);
    file ("garbage.tembra").replaceWithText ("this is not a preset of any kind, just words in a file");
    file ("other.tembra").replaceWithData (otherProduct.getData(), otherProduct.getSize());
    file ("cut.tembra").replaceWithData (chunk.getData(), chunk.getSize() / 2);
    file ("folder.tembra").createDirectory();
   #if ! JUCE_WINDOWS
    ASSERT_EQ (::mkfifo (file ("pipe.tembra").getFullPathName().toRawUTF8(), 0600), 0);
   #endif
    {
        juce::FileOutputStream big (file ("big.tembra"));
        const juce::MemoryBlock mebibyte (1024 * 1024, true);

        for (int i = 0; i < 17; ++i)
            big.write (mebibyte.getData(), mebibyte.getSize());
    }

    struct Case { const char* name; Load result; };
    std::vector<Case> cases {
        { "missing.tembra", Load::notAFile },
        { "folder.tembra", Load::notAFile },
        { "empty.tembra", Load::wrongSize },
        { "eight.tembra", Load::wrongSize },
        { "big.tembra", Load::wrongSize },     // 17 MiB
        { "garbage.tembra", Load::notAccepted },
        { "other.tembra", Load::notAccepted },
        { "cut.tembra", Load::notAccepted },
    };

   #if ! JUCE_WINDOWS
    cases.push_back ({ "pipe.tembra", Load::notAFile });   // would block for ever when opened (Windows has no pipes among files)
   #endif

    rig.set ("threshold_a", -12.0f);
    rig.processor.uiRecord.presetName = "Mine";
    rig.processor.uiRecord.presetStatus = "USER";
    saveUiState (rig.processor);

    const auto before = values (rig.processor).getDescription();
    const auto version = rig.processor.stateVersion.load();
    const auto text = rig.processor.getUiState();

    for (const auto& c : cases)
    {
        EXPECT_EQ (presetFiles::load (rig.controller, file (c.name)), c.result) << c.name;
        EXPECT_EQ (values (rig.processor).getDescription(), before) << c.name;
        EXPECT_EQ (rig.processor.stateVersion.load(), version) << c.name;
        EXPECT_EQ (rig.processor.getUiState(), text) << c.name;
        EXPECT_EQ (rig.processor.uiRecord.presetName, "Mine") << c.name;
        EXPECT_EQ (rig.processor.uiRecord.presetStatus, "USER") << c.name;
        EXPECT_EQ (changes, 0) << c.name;
    }

    // The smallest and largest files that are read at all.
    file ("nine.tembra").replaceWithData (chunk.getData(), 9);
    EXPECT_EQ (presetFiles::load (rig.controller, file ("nine.tembra")), Load::notAccepted);
}

TEST_F (PresetFiles, DeeplyNestedFilesAreReadOnASmallStack)
{
    using Load = presetFiles::LoadResult;

    // An XML chunk nested 100,000 deep is refused; a sound chunk whose UI text is 300,000 opening
    // brackets is taken, and its unreadable UI text gives the defaults.
    const auto deepXml = test::chunkOfText ("<TEMBRA>" + test::nestedElements (100000) + "</TEMBRA>");
    const auto deepUi = test::chunkOfText (R"(<TEMBRA><PARAM id="mix" value="40"/><NONPARAM unit2="" ui=")"
                                           + test::openBrackets (300000) + "\"/></TEMBRA>");
    file ("deep.tembra").replaceWithData (deepXml.getData(), deepXml.getSize());
    file ("deep ui.tembra").replaceWithData (deepUi.getData(), deepUi.getSize());

    Load deep = Load::loaded, ui = Load::notAFile;
    ASSERT_TRUE (test::finishesOnSmallStack ([&]
    {
        deep = presetFiles::load (rig.controller, file ("deep.tembra"));
        ui = presetFiles::load (rig.controller, file ("deep ui.tembra"));
    }));

    EXPECT_EQ (deep, Load::notAccepted);
    EXPECT_EQ (ui, Load::loaded);
    EXPECT_EQ (rig.get ("mix"), 40.0f);
    EXPECT_EQ (rig.processor.uiRecord.presetName, "deep ui");
    EXPECT_EQ (rig.processor.uiRecord.presetStatus, "FILE");
    EXPECT_EQ (rig.processor.uiRecord.presetIndex, 0);
}
