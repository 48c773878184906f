/*
 * Turns the preset library into browser rows and the browser's actions into library and record
 * changes. Rows carry their library index, which each action checks again because the list may
 * have moved since the rows were built. Renames and deletions keep the UI record's index, name and
 * status on the same preset and then call recordChanged. Keys of the form "U:" or "F:" plus a name
 * tie the favourites, the recent list and the current row together.
 */
#include "editor/PresetBrowserHookup.h"

#include "editor/PanelLayout.h"
#include "engine/TembraProcessor.h"
#include "kit/Palette.h"
#include "platform/ShellOpen.h"
#include "presets/CurrentPreset.h"
#include "presets/PanelController.h"
#include "presets/PresetSummary.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

namespace tembra::ui::browserHookup
{
    namespace
    {
        using Item = olvar::PresetBrowser::Item;

        // A user and a factory preset of the same name get different keys: "Warm" gives "U:Warm"
        // or "F:Warm".
        juce::String keyOf (bool isUser, const juce::String& name)
        {
            return (isUser ? "U:" : "F:") + name;
        }

        void recordChanged (PanelController& controller)
        {
            controller.recordChanged();
        }
    }

    // Any text other than the three named ones, empty text included, gets the last look.
    olvar::PresetBrowser::ChipLook chipLookFor (const juce::String& character)
    {
        if (character == "CLEAN")
            return { juce::Colour (0xffd2d9e6), olvar::bgWindow };

        if (character == "GLOSS")
            return { juce::Colour (0xff1a5ba8), juce::Colour (0xffeaf1fa) };

        if (character == "IRON")
            return { juce::Colour (0xffc7ae80), juce::Colour (0xff2b2116) };

        return { juce::Colour (0xff7c1e1a), juce::Colour (0xfff3e8d4) };
    }

    std::vector<Item> presetRows (const PresetLibrary& library)
    {
        std::vector<Item> rows;
        rows.reserve ((size_t) library.presets.size());

        for (int i = 0; i < library.presets.size(); ++i)
        {
            const auto& preset = library.presets.getReference (i);
            Item row;
            row.isUser = preset.isUser;
            row.index = i;
            row.name = preset.name;
            // The first library entry is always listed under "Init", whatever category it stores.
            row.category = i == 0 ? juce::String ("Init") : preset.category;
            row.description = preset.description;
            row.tags = preset.tags;
            // Summary and character are worked out per row from the library, the character from
            // the resolved snapshot at that index.
            row.summary = presetSummary (library, i);
            row.character = panelLayout::characterName (library.resolveSnapshot (i).character);
            rows.push_back (std::move (row));
        }

        return rows;
    }

    juce::String currentPresetKey (const UiState& record, const PresetLibrary& library)
    {
        // A preset file's record names no preset of the list, even one that carries its name.
        if (! juce::isPositiveAndBelow (record.presetIndex, library.presets.size()) || record.presetStatus == presetStatus::file)
            return {};

        // The user flag comes from the library entry at the record's index, the name from the
        // record itself.
        return keyOf (library.presets.getReference (record.presetIndex).isUser, record.presetName);
    }

    void reloadUserPresets (PanelController& controller)
    {
        auto& processor = controller.processor;
        processor.presetLibrary.loadUserPresets();

        // The record is saved and announced only when findCurrentPresetAgain returns true.
        if (findCurrentPresetAgain (processor.uiRecord, processor.presetLibrary))
            recordChanged (controller);
    }

    void loadPreset (PanelController& controller, const Item& row)
    {
        // Rows may be older than the library (a reload in between), so a stale index does nothing
        // and leaves the recent list alone.
        if (! juce::isPositiveAndBelow (row.index, controller.processor.presetLibrary.presets.size()))
            return;

        controller.selectPreset (row.index);

        namespace settings = olvar::settings;
        // The recent list is updated after the preset is applied, keyed by the row's own flag and
        // name.
        settings::writeList (settings::keys::recent, settings::withRecentFirst (settings::recent(), keyOf (row.isUser, row.name)));
    }

    juce::String renamePreset (PanelController& controller, const Item& row, const juce::String& newName)
    {
        auto& processor = controller.processor;
        auto& record = controller.uiRecord();

        // Only a record that really stands for this preset follows it: a preset file's index may
        // name a preset the record does not show.
        const bool isCurrent = row.index == record.presetIndex && currentPresetMatches (record, processor.presetLibrary);
        // Read before renameUserPreset runs, so it holds the old name under which the other slots
        // still know this preset.
        const PresetShown renamed { row.index, processor.presetLibrary.presets[row.index].name, presetStatus::user };
        // Empty when the library refuses the name; then neither the slots nor the record change.
        const auto stored = processor.presetLibrary.renameUserPreset (row.index, newName);

        // The other A/B slots that name this preset follow it as well (a file's or a deleted
        // preset's name is none of the list's).
        if (stored.isNotEmpty())
            for (auto& shown : record.slotPresets)
                if (shown.has_value() && shown->samePreset (renamed)
                    && shown->status != presetStatus::file && shown->status != presetStatus::deleted)
                    shown->name = stored;

        if (stored.isNotEmpty() && isCurrent)
        {
            record.presetName = stored;
            recordChanged (controller);
        }

        return stored;
    }

    bool removePreset (PanelController& controller, const Item& row)
    {
        auto& processor = controller.processor;
        auto& library = processor.presetLibrary;
        auto& record = controller.uiRecord();
        const int i = row.index;

        // Factory rows sit below factoryCount and cannot be deleted: with a factoryCount of 20,
        // row 5 returns false at once.
        if (i < library.factoryCount || i >= library.presets.size())
            return false;

        if (! library.deleteUserPreset (i))
        {
            // Changed by another instance meanwhile, the preset stays, and the merge may have
            // moved the list under the record.
            if (findCurrentPresetAgain (record, library))
                recordChanged (controller);

            return false;
        }

        // A preset file's record loses nothing: its index never meant a preset of the list.
        if (i == record.presetIndex && record.presetStatus != presetStatus::file)
        {
            // The record now points at index 0, the entry presetRows lists under "Init", with the
            // deleted status.
            record.presetIndex = 0;
            record.presetStatus = presetStatus::deleted;
        }
        else if (i < record.presetIndex)
        {
            // Later entries move down one after a deletion: a record at 12 with row 7 deleted goes
            // to 11 and still names the same preset.
            --record.presetIndex;
        }

        // Called on every successful deletion, even when the record's index lay before the deleted
        // row and kept its value.
        recordChanged (controller);
        return true;
    }

    olvar::PresetBrowser::Callbacks makeCallbacks (PanelController& controller, EditorActions actions)
    {
        namespace settings = olvar::settings;
        auto& processor = controller.processor;

        olvar::PresetBrowser::Callbacks c;
        // Rows are rebuilt from the library on every call, so the browser sees reloads and
        // renames; the lambdas hold processor and controller by reference, so both must outlive
        // the browser.
        c.items = [&processor] { return presetRows (processor.presetLibrary); };
        c.categories = presetCategoryNames();   // the browser puts its own "User" last
        c.showQuickStart = false;
        c.chipLabel = "CHARACTER";
        c.chipLook = [] (const Item& row) { return chipLookFor (row.character); };
        c.getFavourites = [] { return settings::favourites(); };
        c.setFavourites = [] (const juce::StringArray& keys) { settings::writeList (settings::keys::favourites, keys); };
        c.rename = [&controller] (const Item& row, const juce::String& name) { return renamePreset (controller, row, name); };
        c.remove = [&controller] (const Item& row) { return removePreset (controller, row); };
        c.showInFolder = [] (const Item&)
        {
            // The user presets all live in one file: every row reveals it, in its folder.
            const auto file = PresetLibrary::getUserPresetsFile();
            olvar::platform::openLocalPath (file.getParentDirectory());
        };
        // Recomputed on each call from the processor's live record.
        c.currentKey = [&processor] { return currentPresetKey (processor.uiRecord, processor.presetLibrary); };
        c.load = [&controller] (const Item& row) { loadPreset (controller, row); };

        // Without an editPreset action editTags stays empty.
        if (actions.editPreset)
            c.editTags = [edit = actions.editPreset] (const Item& row) { edit (row.index); };

        c.getRecent = [] { return settings::recent(); };
        // actions is taken by value, so moving saveAs and close out of it touches only this copy.
        c.saveAs = std::move (actions.saveAs);
        c.close = std::move (actions.close);
        c.isKeepOpen = [] { return settings::presetsKeepOpen(); };
        c.setKeepOpen = [] (bool on) { settings::getSettings().setValue (settings::keys::presetsKeepOpen, on); };
        return c;
    }
}
