// The overlay's menus: placing a menu, and the main menu, the control menus and the undo history.
#include "editor/Overlay.h"

#include "editor/MenuCommands.h"
#include "editor/PanelView.h"
#include "editor/UndoHistory.h"
#include "editor/popups/MenuPopup.h"
#include "editor/popups/UnitPopup.h"
#include "engine/TembraProcessor.h"
#include "kit/TopBar.h"
#include "plugin/ProductInfo.h"
#include "presets/PanelController.h"
#include "presets/Snapshot.h"
#include "services/SettingsKeys.h"

namespace tembra::ui
{
    namespace
    {
        // These are passed as showMenu's minWidth for the main menu, the character menu, the knob
        // menus and the undo history.
        constexpr float mainMenuWidth = 290.0f, characterMenuWidth = 180.0f, knobMenuWidth = 230.0f, historyWidth = 300.0f;

        // Builds the string from UTF-8 bytes, so that the arrows and ellipses in the u8 labels
        // below appear as those characters.
        juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

        /** A row of inline choices: choose runs with the clicked choice's index. */
        MenuItem choiceRow (const juce::String& label, juce::StringArray choices, int selected, std::function<void (int)> choose)
        {
            // Setting choices and selectedChoice turns the row into a row of inline choices; the
            // action receives the clicked choice's index rather than running without arguments.
            MenuItem row;
            row.label = label;
            row.choices = std::move (choices);
            row.selectedChoice = selected;
            row.action = std::move (choose);
            return row;
        }

        /** A choice parameter's index, rounded. */
        int choiceIndex (const PanelController& controller, const char* id)
        {
            // The parameter is read as a float and rounded, so a stored 1.0 or 0.97 both give
            // index 1.
            return juce::roundToInt (controller.getParameterValue (id));
        }
    }

    //==============================================================================
    void Overlay::showMenu (juce::Array<MenuItem>&& rows, juce::Rectangle<float> anchor, bool alignRight, float minWidth)
    {
        // The popup is built before it is placed, so its real size is known; its height is capped
        // at the overlay's height minus 60.
        const auto w = (float) getWidth(), h = (float) getHeight();
        auto menu = std::make_unique<MenuPopup> (*this, std::move (rows), minWidth, h - 60.0f);
        const auto menuWidth = (float) menu->getWidth(), menuHeight = (float) menu->getHeight();

        // With alignRight the menu's right edge meets the anchor's right edge: an anchor right of
        // 800 and a menu 290 wide give x = 510.
        float x = alignRight ? anchor.getRight() - menuWidth : anchor.getX();
        // Keeps a 6-pixel margin on both sides: in an overlay 1000 wide, a 290-wide menu asked for
        // at x = 800 moves to 704.
        x = x < 6.0f ? 6.0f : std::min (x, w - 6.0f - menuWidth);

        // The menu opens 2 pixels below the anchor when there is room.
        float y = anchor.getBottom() + 2.0f;

        // If it would come within 4 pixels of the bottom, it opens 2 pixels above the anchor
        // instead, but never higher than y = 4. With h = 600, an anchor from y = 560 to 580 and a
        // menu 200 high, 582 + 200 exceeds 596, so y becomes 358.
        if (y + menuHeight > h - 4.0f)
            y = std::max (anchor.getY() - menuHeight - 2.0f, 4.0f);

        // The position is cut to whole pixels, and openPopup then takes ownership of the menu.
        menu->setTopLeftPosition ((int) x, (int) y);
        openPopup (std::move (menu));
    }

    juce::Rectangle<float> Overlay::topBarKeyBounds (int index) const
    {
        // With no top bar the rectangle is empty at the origin, so a menu anchored on it opens
        // near the top-left margin (x clamped to 6, y = 2).
        if (topBar == nullptr)
            return {};

        auto& key = topBar->key (index);
        // The key's bounds are relative to the top bar; adding the bar's position puts them in the
        // coordinates of the bar's parent.
        return (key.getBounds() + topBar->getPosition()).toFloat();
    }

    //==============================================================================
    juce::Array<MenuItem> Overlay::mainMenuRows()
    {
        // The direction of the copy label is fixed when the menu is built: slot 0 shows A → B.
        const bool onSlotA = controller.processor.uiRecord.activeSlot == 0;
        juce::Array<MenuItem> rows;

        // Init preset is preset index 0.
        rows.add (MenuItem::makeCommand ("Init preset", {}, [this] { controller.selectPreset (0); }));
        rows.add (MenuItem::makeCommand (utf8 (onSlotA ? u8"Copy A → B" : u8"Copy B → A"), {}, [this]
        {
            controller.copyToOtherSlot();

            // The "copied" feedback appears only when a top bar exists.
            if (topBar != nullptr)
                topBar->showCopied();
        }));
        rows.add (MenuItem::makeSeparator());

        // presetFile (false) loads and presetFile (true) saves; the second argument of makeCommand
        // is the row's hint text.
        rows.add (MenuItem::makeCommand (utf8 (u8"Load preset file…"), ".tembra", [this] { presetFile (false); }));
        rows.add (MenuItem::makeCommand (utf8 (u8"Save preset file…"), ".tembra", [this] { presetFile (true); }));
        rows.add (MenuItem::makeCommand ("Open presets folder", {}, [] { menuCommands::openPresetsFolder(); }));
        rows.add (MenuItem::makeSeparator());

        rows.add (choiceRow ("Window size", menuCommands::windowSizeChoices(), menuCommands::selectedWindowSize(), [this] (int choice)
        {
            // chooseWindowSize gives a scale factor; zero or less means nothing is applied, and
            // the callback runs only if one is set.
            if (const float factor = menuCommands::chooseWindowSize (choice); factor > 0.0f && onWindowScale)
                onWindowScale (factor);
        }));

        auto tooltips = MenuItem::makeCommand ("Tooltips", {}, [] { menuCommands::toggleTooltips(); });
        // The tick is read from settings when the menu is built, so a row that is already open
        // does not follow later changes.
        tooltips.ticked = olvar::settings::tooltips();
        rows.add (tooltips);

        rows.add (choiceRow ("Oversampling", menuCommands::oversamplingChoices(), choiceIndex (controller, "oversampling"),
                             [this] (int choice) { menuCommands::chooseOversampling (controller, choice); }));
        // The hint shows the name of the current unit, taken from the rounded "unit" parameter.
        rows.add (MenuItem::makeCommand (utf8 (u8"Unit…"), UnitPopup::unitName (choiceIndex (controller, "unit")), [this] { showUnitPopup(); }));
        rows.add (MenuItem::makeSeparator());

        rows.add (MenuItem::makeCommand (utf8 (u8"Undo history…"), utf8 (u8"right-click ↶"), [this] { showUndoHistory(); }));
        rows.add (MenuItem::makeCommand ("Control descriptions", "F1", [this] { toggleControlDescriptions(); }));
        rows.add (MenuItem::makeCommand ("User manual", "PDF", [this] { openUserManual(); }));
        rows.add (MenuItem::makeCommand ("Check for updates", {}, [this] { if (onCheckForUpdates) onCheckForUpdates(); }));
        // Selected index -1 is passed to this row. Choice 0 copies system info from the processor,
        // choice 1 opens the log folder, and any other index does nothing.
        rows.add (choiceRow ("Support", { "Copy system info", "Log folder" }, -1, [this] (int choice)
        {
            if (choice == 0)
                menuCommands::copySystemInfo (controller.processor);
            else if (choice == 1)
                menuCommands::openLogFolder();
        }));
        rows.add (MenuItem::makeCommand ("About " + juce::String (product::name), "v" + juce::String (product::version), [this]
        {
            // All popups are closed before the about callback runs, and that callback is optional.
            closeAll();

            if (onAbout)
                onAbout();
        }));

        return rows;
    }

    void Overlay::showMainMenu()
    {
        // The main menu opens right-aligned under the top bar's menu key.
        showMenu (mainMenuRows(), topBarKeyBounds (olvar::TopBar::menuKey), true, mainMenuWidth);
    }

    //==============================================================================
    void Overlay::showControlMenu (const juce::String& key, juce::Point<float> position)
    {
        // The position is relative to the panel; adding the panel's y moves it into overlay
        // coordinates, or it is used as it is when no panel exists.
        const float panelTop = panel != nullptr ? (float) panel->getY() : 0.0f;
        // A 1 × 1 anchor at the click, so the menu opens just below it and flips above when it
        // would overrun the bottom.
        const juce::Rectangle<float> anchor (position.x, panelTop + position.y, 1.0f, 1.0f);
        juce::Array<MenuItem> rows;

        // Both the selector and its labels ("chr_0" to "chr_3") open the character menu.
        if (key == "character" || key.startsWith ("chr_"))
        {
            rows.add (MenuItem::makeHeader ("CHARACTER"));

            for (int i = 0; i < 4; ++i)
            {
                auto row = MenuItem::makeCommand (panelLayout::characterName (i), {}, [this, i]
                {
                    // The change is bracketed by captureBaseline and commitUndoStep (true), in
                    // that order, around setCharacter, so the controller can record it as one undo
                    // step.
                    controller.captureBaseline();
                    controller.setCharacter (i);
                    controller.commitUndoStep (true);
                });
                // The tick marks the character that is active when the menu is built.
                row.ticked = controller.getCharacter() == i;
                rows.add (row);
            }

            showMenu (std::move (rows), anchor, false, characterMenuWidth);
            return;
        }

        const int knob = knobIndexForKey (key);
        // knobIndexForKey gives a negative index for keys that are not knobs, and kKnobIds is only
        // indexed when it is 0 or more.
        auto* parameter = knob >= 0 ? controller.parameters.getParameter (kKnobIds[knob]) : nullptr;

        if (parameter == nullptr)
            return;   // toggles, the strip's controls and keys of no knob have no menu

        // The header is the parameter's name, cut to 40 characters and upper-cased.
        rows.add (MenuItem::makeHeader (parameter->getName (40).toUpperCase()));
        // key and knob are captured by value, so the actions still work after this function
        // returns.
        rows.add (MenuItem::makeCommand (utf8 (u8"Enter value…"), "Double-click", [this, key] { showValueEntry (key); }));
        rows.add (MenuItem::makeCommand ("Reset to default", "Ctrl-click", [this, knob] { controller.resetKnob (knob); }));
        showMenu (std::move (rows), anchor, false, knobMenuWidth);
    }

    //==============================================================================
    void Overlay::showUndoHistory()
    {
        // The rows come from the controller's history, with a callback that calls
        // controller.changed().
        auto rows = undoHistory::rows (controller.history(), [this] { controller.changed(); });

        // While the panel edits unit 2 the steps are shown but cannot be taken (as the undo keys).
        if (controller.isEditingUnit2())
            for (auto& row : rows)
                if (! row.header)
                    row.enabled = false;

        // The menu stays open while the host works: by the click it may have restored a project
        // (whose history starts empty) or turned the second unit on under a panel left on unit 2.
        for (auto& row : rows)
        {
            // Rows without an action are left as they are.
            if (row.action == nullptr)
                continue;

            // The original action is moved into the wrapper, and the canUndo / canRedo test runs
            // at the moment of the click, not when the menu is built.
            row.action = [this, take = std::move (row.action)] (int choice)
            {
                if (controller.canUndo() || controller.canRedo())
                    take (choice);
            };
        }

        // The history opens left-aligned under the top bar's undo key.
        showMenu (std::move (rows), topBarKeyBounds (olvar::TopBar::undoKey), false, historyWidth);
        // The flag is true only if a popup exists after showMenu returns.
        undoHistoryShown = popup != nullptr;
    }

    void Overlay::refreshUndoHistory()
    {
        // Rebuilds and reopens the history from the current steps; when the history is not open it
        // does nothing.
        if (isUndoHistoryOpen())
            showUndoHistory();
    }

    void Overlay::openUserManual()
    {
        // Hands the request to menuCommands.
        menuCommands::openUserManual();
    }
}
