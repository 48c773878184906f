#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    /** The main menu's commands that are neither the overlay's nor the panel controller's own: the
        window size and tooltip settings, the oversampling choice, the folders, the diagnostics text
        and the user manual. Each does its work at once; shell and clipboard failures are silent
        (a false result only tells the caller). Every shell action goes through the platform
        layer's launcher: existing local paths and https pages only, never through a shell.
        Message thread only. */
    namespace menuCommands
    {
        /** The window sizes the menu offers, in percent (the setting ui.scale). */
        inline constexpr std::array<int, 4> windowSizes { 100, 125, 150, 200 };

        /** The window-size choices as the menu shows them: "100", "125", "150", "200 %". */
        juce::StringArray windowSizeChoices();

        /** The index of the stored ui.scale among windowSizes, or -1 when it is none of them. */
        int selectedWindowSize();

        /** Stores the window size of a choice in ui.scale and returns its scale factor (0 for a choice
            out of range, which stores nothing). */
        float chooseWindowSize (int choice);

        /** Switches the setting tooltips to the opposite of its current value. */
        void toggleTooltips();

        /** The oversampling choices as the menu and the advanced strip show them: "1×" to "16×", in
            the order of the parameter's choices. */
        juce::StringArray oversamplingChoices();

        /** Sets the oversampling parameter to a choice index, in a gesture of its own; nothing when
            it is set to that already. No undo step. */
        void chooseOversampling (PanelController& controller, int choice);

        /** Creates the product's per-user folder if needed and opens it in the file manager. */
        bool openPresetsFolder();

        /** Creates the log folder if needed and opens it in the file manager. */
        bool openLogFolder();

        /** Puts the diagnostics text of processor (six lines joined by line feeds) on the clipboard
            and returns it. */
        juce::String copySystemInfo (const juce::AudioProcessor& processor);

        /** The installed user manual: Tembra-User-Manual.pdf in the machine-wide product folder
            (an invalid File when that folder is unknown). */
        juce::File userManualFile();

        /** The maker's web page of the manual (https). */
        juce::String manualPageAddress();

        /** Opens the installed manual when it exists as a file and can be opened, otherwise the
            manual's web page. */
        bool openUserManual();
    }
}
