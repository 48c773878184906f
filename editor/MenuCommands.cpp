/*
 * Carries out the menu's settings, folder, diagnostics and manual commands, each in one call with
 * no state of its own. Window size and tooltips are written to the settings store, oversampling
 * goes to the panel controller as a parameter value, folders go through createAndOpen, and the
 * manual is opened locally when installed or else as a web page.
 */
#include "editor/MenuCommands.h"

#include "editor/popups/GlassPopup.h"
#include "platform/ProductFolder.h"
#include "platform/ShellOpen.h"
#include "plugin/ProductInfo.h"
#include "presets/PanelController.h"
#include "services/Diagnostics.h"
#include "services/LogWriter.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

namespace tembra::ui::menuCommands
{
    namespace
    {
        /** Creates folder (with its parents) when missing and opens it; false when it cannot be. */
        bool createAndOpen (const juce::File& folder)
        {
            // A default File stands for a folder location that could not be found, so there is
            // nothing to create or open.
            if (folder == juce::File())
                return false;

            // The result of createDirectory is not checked here; the isDirectory test below
            // catches a failed creation and returns false.
            if (! folder.isDirectory())
                folder.createDirectory();

            return folder.isDirectory() && olvar::platform::openLocalPath (folder);
        }
    }

    juce::StringArray windowSizeChoices()
    {
        // Each label matches windowSizes at the same index; only the last carries the percent
        // sign.
        return { "100", "125", "150", "200 %" };
    }

    int selectedWindowSize()
    {
        // The stored value must match a size exactly: a stored 175 gives -1, so no choice is
        // marked.
        const int stored = olvar::settings::uiScale();

        for (size_t i = 0; i < windowSizes.size(); ++i)
            if (windowSizes[i] == stored)
                return (int) i;

        return -1;
    }

    float chooseWindowSize (int choice)
    {
        // Rejects negative indices and any index from 4 up. Example: choice 2 stores 150 and
        // returns 1.5.
        if (! juce::isPositiveAndBelow (choice, (int) windowSizes.size()))
            return 0.0f;

        const int percent = windowSizes[(size_t) choice];
        olvar::settings::getSettings().setValue (olvar::settings::keys::uiScale, percent);
        return (float) percent / 100.0f;
    }

    void toggleTooltips()
    {
        // Reads the current value and writes its negation.
        olvar::settings::getSettings().setValue (olvar::settings::keys::tooltips, ! olvar::settings::tooltips());
    }

    juce::StringArray oversamplingChoices()
    {
        return { juce::String::fromUTF8 (u8"1×"), juce::String::fromUTF8 (u8"2×"), juce::String::fromUTF8 (u8"4×"),
                 juce::String::fromUTF8 (u8"8×"), juce::String::fromUTF8 (u8"16×") };
    }

    void chooseOversampling (PanelController& controller, int choice)
    {
        // The choice index itself is the parameter value; no range check is made here.
        controller.setParameterValue ("oversampling", (double) choice, true);
    }

    bool openPresetsFolder()
    {
        return createAndOpen (productDataFolder());
    }

    bool openLogFolder()
    {
        return createAndOpen (olvar::logFolder());
    }

    juce::String copySystemInfo (const juce::AudioProcessor& processor)
    {
        const auto text = olvar::systemInfoLines (processor).joinIntoString ("\n");
        juce::SystemClipboard::copyTextToClipboard (text);
        return text;
    }

    juce::File userManualFile()
    {
        const auto folder = olvar::platform::sharedProductFolder();
        return folder == juce::File() ? juce::File() : folder.getChildFile ("Tembra-User-Manual.pdf");
    }

    juce::String manualPageAddress()
    {
        return juce::String (product::makerWebSite) + "/tembra/manual";
    }

    bool openUserManual()
    {
        const auto manual = userManualFile();

        // The installed file is preferred; a missing file or a failed open falls back to the web
        // page.
        if (manual.existsAsFile() && olvar::platform::openLocalPath (manual))
            return true;

        return olvar::platform::openWebPage (manualPageAddress());
    }
}
