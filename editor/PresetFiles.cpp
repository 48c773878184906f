#include "editor/PresetFiles.h"

#include "editor/popups/GlassPopup.h"
#include "engine/TembraProcessor.h"
#include "platform/RegularFile.h"
#include "presets/AtomicTextFile.h"
#include "presets/LoadedStateAction.h"
#include "presets/PanelController.h"
#include "presets/PresetLibrary.h"
#include "presets/SnapshotAction.h"
#include "services/OutsideText.h"

#include <utility>

namespace tembra::ui::presetFiles
{
    namespace
    {
        FileDialog& dialogInPlace()
        {
            static FileDialog dialog;
            return dialog;
        }
    }

    const FileDialog& installedFileDialog()
    {
        return dialogInPlace();
    }

    ScopedFileDialog::ScopedFileDialog (FileDialog dialog)
        : previous (std::exchange (dialogInPlace(), std::move (dialog)))
    {
    }

    ScopedFileDialog::~ScopedFileDialog()
    {
        dialogInPlace() = std::move (previous);
    }

    juce::File presetsFolder()
    {
        const auto product = productDataFolder();

        if (product == juce::File())
            return {};

        const auto folder = product.getChildFile ("Presets");
        folder.createDirectory();
        return folder;
    }

    juce::File targetFor (const juce::File& chosen)
    {
        return chosen.withFileExtension (extension);
    }

    juce::String presetNameFor (const juce::File& file)
    {
        // A file's name may hold control characters (Linux allows all but the slash): the preset
        // is named as a typed name is stored.
        return cleanUserName (file.getFileNameWithoutExtension());
    }

    SaveResult save (TembraProcessor& processor, const juce::File& chosen)
    {
        SaveResult result;
        result.file = targetFor (chosen);
        const auto name = result.file.getFileName();

        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);

        if (chunk.isEmpty())
        {
            result.problem = "Nothing was written: the plug-in gave no settings to save.";
            return result;
        }

        // The dialog asked about overwriting the name it showed, not the one with the extension.
        if (result.file != chosen && result.file.exists())
        {
            result.problem = "A file named " + name + " already exists. Choose that file in the dialog to replace it, "
                             "or type another name.";
            return result;
        }

        if (result.file.isDirectory() || ! writeDataFileAtomically (result.file, chunk.getData(), chunk.getSize()))
        {
            result.problem = name + " could not be written. Check that the folder exists and that you may write to it.";
            return result;
        }

        result.saved = true;
        return result;
    }

    LoadResult load (PanelController& controller, const juce::File& file)
    {
        if (! olvar::platform::isRegularFile (file))
            return LoadResult::notAFile;

        const auto size = file.getSize();

        if (size < minBytes || size > maxBytes)
            return LoadResult::wrongSize;

        // Read as every file from outside is read (within its size limit); it counts only when it
        // gave exactly the bytes the file had when it was measured.
        juce::MemoryBlock data;

        if (olvar::outside::loadFileData (file, maxBytes, data) != olvar::outside::Outcome::read
            || (juce::int64) data.getSize() != size)
            return LoadResult::unreadable;

        auto& processor = controller.processor;

        // A restore before this load begins a new history first; the load is then its next step.
        auto& history = controller.history();
        auto before = LoadedState::capture (processor);

        // The processor raises its state version only for a chunk it took.
        const auto versionBefore = processor.stateVersion.load();
        processor.setStateInformation (data.getData(), (int) data.getSize());

        if (processor.stateVersion.load() == versionBefore)
            return LoadResult::notAccepted;

        loadUiState (processor);
        const auto name = presetNameFor (file);
        processor.uiRecord.presetName = name;
        processor.uiRecord.presetStatus = presetStatus::file;
        saveUiState (processor);

        // This state came from the panel's own command: the history goes on over it.
        processor.undoHistoryVersion = processor.stateVersion.load();
        history.beginNewTransaction();
        history.perform (new LoadedStateAction (processor, std::move (before), LoadedState::capture (processor)),
                         makeUndoLabel ("Preset file: " + name));
        controller.changed();

        return LoadResult::loaded;
    }
}
