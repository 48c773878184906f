#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tembra
{
    class PanelController;
    class TembraProcessor;
}

namespace tembra::ui
{
    /** Preset files (".tembra"): the processor's whole state chunk, written to and read from a file
        the user picked, as a host stores it in a project. The main menu's commands run these with
        the file its dialog returned; tests call them directly. Message thread only. */
    namespace presetFiles
    {
        inline constexpr const char* extension = ".tembra";

        /** The smallest and largest file read: a chunk has an 8-byte header and at least one byte,
            and no chunk of ours comes anywhere near the upper limit. */
        inline constexpr juce::int64 minBytes = 9;
        inline constexpr juce::int64 maxBytes = 16 * 1024 * 1024;

        /** "Presets" in the product folder, made when missing (with its parents); an invalid File
            when the product folder is unknown. Where the dialogs start. */
        juce::File presetsFolder();

        /** The file written for the one chosen in the dialog: its extension replaced by ".tembra"
            (added when it has none). */
        juce::File targetFor (const juce::File& chosen);

        /** The preset name a loaded file gives: its name without the last extension, cleaned as a
            typed name is (cleanUserName). */
        juce::String presetNameFor (const juce::File& file);

        /** What a save did; problem is the text the user is shown when nothing was written. */
        struct SaveResult
        {
            bool saved = false;
            juce::File file;        ///< the file written (or that would have been)
            juce::String problem;   ///< empty when saved
        };

        /** Writes the processor's state chunk to targetFor (chosen) through a temporary file that
            replaces it only once every byte is written. Writes nothing, and deletes nothing, when the
            chunk is empty, when the write fails, or when the extension had to be changed and a file
            of the new name exists already (the dialog asked only about the name it showed). The UI
            state does not change. */
        SaveResult save (TembraProcessor& processor, const juce::File& chosen);

        enum class LoadResult
        {
            loaded,        ///< the chunk was accepted; the preset is named after the file, status "FILE"
            notAFile,      ///< missing, a folder, or no regular file (a pipe, a device)
            wrongSize,     ///< fewer than minBytes or more than maxBytes
            unreadable,    ///< could not be read whole
            notAccepted    ///< the processor refused the bytes (not a chunk of this product)
        };

        /** A file dialog: asks the user for a file to save to (save true) or to load, starting in
            folder, and later calls chosen with the answer (an empty File when cancelled). */
        using FileDialog = std::function<void (bool save, const juce::File& folder,
                                               std::function<void (const juce::File&)> chosen)>;

        /** The dialog put in place of the operating system's while a ScopedFileDialog lives (tests);
            empty otherwise. */
        const FileDialog& installedFileDialog();

        /** Puts dialog in place of the real file dialog while it lives. */
        class ScopedFileDialog
        {
        public:
            explicit ScopedFileDialog (FileDialog dialog);
            ~ScopedFileDialog();

        private:
            FileDialog previous;
            JUCE_DECLARE_NON_COPYABLE (ScopedFileDialog)
        };

        /** Reads a preset file whole and hands it to the processor; only when the processor took
            it, the UI state is read back from it, named after the file with the status "FILE", saved
            and announced through the controller's onChange, and the load becomes an undo step
            ("Preset file: " and the name) that puts the state before it back. Anything but a
            regular file of minBytes to maxBytes is refused before it is opened. */
        LoadResult load (PanelController& controller, const juce::File& file);
    }
}
