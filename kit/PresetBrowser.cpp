/*
 * A glass-styled preset browser: a search field, a sidebar of filters with counts, a scrolling
 * list of preset rows (star, name, category, optional chip, settings summary), and a footer of
 * buttons. Row data lives in the PresetListModel model. refresh() fills it from the owner's
 * Callbacks, and list() brings the search text and recent list up to date before any read. Clicks,
 * keys, the row menu and the dialogs act through the optional Callbacks fields, and each field is
 * checked before it is called. The dialogs and the menu window are tracked so that the destructor
 * can close them, and their late actions reach the browser only through SafePointers.
 */
#include "kit/PresetBrowser.h"

#include "kit/Palette.h"
#include "kit/TextCase.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"

#include <algorithm>
#include <cmath>

namespace olvar
{
    namespace
    {
        // Geometry of the browser, in its own pixels.
        constexpr float sidebarX = 28.0f, sidebarWidth = 210.0f, sidebarTop = 108.0f, sidebarPitch = 31.0f, sidebarCellHeight = 29.0f;
        // Rows repeat every 40 px but paint 38 px tall, so a 2 px gap between rows hits no row.
        // starWidth is the width of the favourite column at the left of each row.
        constexpr float listX = 262.0f, listTop = 140.0f, rowPitch = 40.0f, rowHeight = 38.0f, starWidth = 34.0f;
        // Sets how many rows fit. For example, a height of 612 gives (612 - 212) / 40 = 10 rows.
        constexpr int listChrome = 212; // the height around the rows: header, footer and buttons

        // The separator that joins the parts of the footer's count line.
        const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

        // A key counts as plain when Shift, Ctrl and Alt are all up. No other modifier is checked.
        bool isPlain (const juce::KeyPress& key)
        {
            const auto mods = key.getModifiers();
            return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
        }

        void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (area, corner);
        }

        void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, const juce::Font& font,
                   juce::Colour colour, juce::Justification justification, bool ellipsis)
        {
            g.setFont (font);
            g.setColour (colour);
            g.drawText (s, area, justification, ellipsis);
        }
    }

    //==============================================================================
    PresetBrowser::PresetBrowser (Callbacks callbacksToUse)
        : callbacks (std::move (callbacksToUse))
    {
        searchBox.setFont (getFont (1, 17.0f, 0.02f));
        searchBox.setTextToShowWhenEmpty ("Search presets, tags, descriptions...", tintedTextDim.withAlpha (0.75f));
        searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        searchBox.setColour (juce::TextEditor::textColourId, tintedTextLight);
        searchBox.setColour (juce::CaretComponent::caretColourId, tintedTextLight);
        searchBox.setColour (juce::TextEditor::highlightColourId, glassInk.withAlpha (0.2f));
        // The 32 px left indent keeps typed text clear of the magnifier that paint() draws inside
        // the box.
        searchBox.setIndents (32, 7);
        searchBox.addListener (this);
        // Up, Down and Return typed into the search field go to the browser's keyPressed, so the
        // list can be moved and loaded without leaving the field.
        searchBox.onListKey = [this] (const juce::KeyPress& key) { return keyPressed (key); };
        addAndMakeVisible (searchBox);

        // For FACTORY and USER, a click hides that source when both sources are shown, and shows
        // it otherwise. For example, with both on, a FACTORY click leaves only user presets, and a
        // second FACTORY click brings both back.
        const struct { GlassButton& button; const char* tip; std::function<void()> click; } buttons[] = {
            { factory, "FACTORY \xc2\xb7 Show the factory presets.", [this] { setShowFactory (! (isShowingFactory() && isShowingUser())); } },
            { user, "USER \xc2\xb7 Show your own presets.", [this] { setShowUser (! (isShowingFactory() && isShowingUser())); } },
            { deleteKey, "DELETE \xc2\xb7 Delete the selected user preset.",
              [this] { if (auto* row = selectedItem(); row != nullptr && row->isUser) remove (*row); } },
            { saveAsKey, "SAVE AS \xc2\xb7 Save the current settings as a new user preset.",
              [this] { if (callbacks.saveAs) callbacks.saveAs(); } },
            { loadKey, "LOAD \xc2\xb7 Load the selected preset and close the list.",
              [this] { loadSelected(); closeBrowser(); } },
            { keepOpen, "KEEP OPEN \xc2\xb7 On: a click loads the preset and the list stays open, the arrow keys load as you go. "
                        "Off: a click loads it and closes the list.",
              [this]
              {
                  // Without a setKeepOpen callback this button also stays hidden (see the loop
                  // below), so the click has nothing to change.
                  if (! callbacks.setKeepOpen)
                      return;

                  callbacks.setKeepOpen (! keepsOpen());
                  // The state is read back from the owner rather than assumed, so the button shows
                  // whatever the owner actually stored.
                  keepOpen.active = keepsOpen();
                  keepOpen.repaint();
              } },
        };

        for (const auto& b : buttons)
        {
            b.button.setTooltip (juce::String::fromUTF8 (b.tip));
            b.button.onClick = b.click;
            addChildComponent (b.button);
            // Every button is shown except KEEP OPEN, which appears only when the owner can store
            // the setting.
            b.button.setVisible (&b.button != &keepOpen || callbacks.setKeepOpen != nullptr);
        }

        loadKey.primary = true;
        keepOpen.active = keepsOpen();

        setWantsKeyboardFocus (true);

        // The owner's current preset becomes the selection before the first refresh, so the
        // buttons and the first scroll (in resized) start from it.
        if (callbacks.currentKey)
            model.setSelectedKey (callbacks.currentKey());

        refresh();
    }

    PresetBrowser::~PresetBrowser()
    {
        searchBox.removeListener (this);

        // Windows opened from here must not outlive the browser: their actions would reach a deleted
        // browser (and its owner), and a host that unloads the plug-in after closing the editor would
        // find them still open. They close now, without acting.
        for (auto& dialog : dialogs)
            delete dialog.getComponent();

        // Any open row menu is dismissed with result 0 and hidden, and its look-and-feel pointer,
        // which was set to this browser's look-and-feel, is cleared.
        if (auto* menu = menuWindow.getComponent())
        {
            menu->setLookAndFeel (nullptr);
            menu->exitModalState (0);
            menu->setVisible (false);
        }
    }

    //==============================================================================
    juce::String PresetBrowser::tagsText (const Item& row)
    {
        // Trims every tag, drops the empty ones and prefixes the rest with "#" after passing them
        // through toLowerCase. Tags are joined with one space, and then every " #" is widened to
        // two spaces. For example, {" bass", "", "warm "} gives "#bass  #warm".
        juce::StringArray shown;

        for (const auto& tag : row.tags)
            if (const auto trimmed = tag.trim(); trimmed.isNotEmpty())
                shown.add ("#" + toLowerCase (trimmed));

        return shown.joinIntoString (" ").replace (" #", "  #");
    }

    PresetBrowser::ChipLook PresetBrowser::defaultChipLook()
    {
        // Used for every chip when the owner gives no chipLook callback.
        return { glassInk.withAlpha (0.12f), tintedTextLight };
    }

    //==============================================================================
    void PresetBrowser::refresh()
    {
        // Missing callbacks give an empty row list and no favourites. The scroll is clamped
        // afterwards because the new list may be shorter, and the buttons follow because the
        // selected row may have gone.
        model.setRows (callbacks.items ? callbacks.items() : std::vector<Item>(), callbacks.categories, callbacks.showQuickStart);
        model.setFavourites (callbacks.getFavourites ? callbacks.getFavourites() : juce::StringArray());

        clampScroll (list().visibleCount());
        updateButtons();
    }

    const PresetListModel& PresetBrowser::list() const
    {
        // Every read of the list goes through here. The current search text and the owner's recent
        // list are pushed into the model first, so even paint, hit tests and tooltips see the live
        // filter. getRecent is called on each read.
        model.setSearchText (searchBox.getText());
        model.setRecent (callbacks.getRecent ? callbacks.getRecent() : juce::StringArray());
        return model;
    }

    std::vector<PresetBrowser::Item> PresetBrowser::visibleItems() const
    {
        return list().visibleItems();
    }

    int PresetBrowser::countFor (const juce::String& filterName) const
    {
        return list().countFor (filterName);
    }

    const PresetBrowser::Item* PresetBrowser::selectedItem() const
    {
        // Reads the model directly, without the updates that list() makes first.
        return model.selectedItem();
    }

    void PresetBrowser::selectItem (const Item& row)
    {
        setSelectedKey (row.key());
    }

    void PresetBrowser::setSelectedKey (const juce::String& key)
    {
        // The buttons are updated too, because Delete and Load depend on what is selected.
        model.setSelectedKey (key);
        updateButtons();
    }

    void PresetBrowser::loadSelected()
    {
        if (const auto* row = selectedItem(); row != nullptr && callbacks.load)
        {
            const auto copy = *row; // the owner may refresh the rows while loading
            // Remembered so that the second press of a double click on this row in mouseDown does
            // not load it again.
            lastLoadedKey = copy.key();
            callbacks.load (copy);
            repaint();
        }
    }

    void PresetBrowser::toggleFavourite (const Item& row)
    {
        model.toggleFavourite (row);

        // The whole favourites list goes to the owner, not just the changed key.
        if (callbacks.setFavourites)
            callbacks.setFavourites (model.getFavourites());

        repaint();
    }

    void PresetBrowser::setFilter (const juce::String& name)
    {
        // The list goes back to the top only when the model accepts the filter. A false result
        // leaves scroll and paint alone.
        if (! model.setFilter (name))
            return;

        scrollRow = 0;
        repaint();
    }

    void PresetBrowser::setShowFactory (bool show)
    {
        model.setShowFactory (show);
        // The set of rows changes, so the old scroll position no longer points anywhere useful.
        scrollRow = 0;
        updateButtons();
    }

    void PresetBrowser::setShowUser (bool show)
    {
        model.setShowUser (show);
        scrollRow = 0;
        updateButtons();
    }

    bool PresetBrowser::keepsOpen() const
    {
        // With no isKeepOpen callback the browser always behaves as if keep-open were off.
        return callbacks.isKeepOpen && callbacks.isKeepOpen();
    }

    void PresetBrowser::closeBrowser()
    {
        if (callbacks.close)
            callbacks.close();
    }

    void PresetBrowser::clampScroll (int visibleCount)
    {
        // Keeps scrollRow between 0 and count - visible rows, and at 0 when everything fits. For
        // example, 25 rows with 10 visible allow 0 to 15, and 5 rows allow only 0.
        scrollRow = juce::jlimit (0, std::max (0, visibleCount - visibleRowCount()), scrollRow);
    }

    void PresetBrowser::updateButtons()
    {
        const auto* selected = selectedItem();

        factory.active = isShowingFactory();
        user.active = isShowingUser();
        // Only user presets can be deleted, while any selected preset can be loaded.
        deleteKey.setEnabled (selected != nullptr && selected->isUser);
        loadKey.setEnabled (selected != nullptr);

        factory.repaint();
        user.repaint();
        repaint();
    }

    GlassButton& PresetBrowser::button (ButtonIndex index) noexcept
    {
        switch (index)
        {
            case factoryButton:  return factory;
            case userButton:     return user;
            case deleteButton:   return deleteKey;
            case saveAsButton:   return saveAsKey;
            case loadButton:     return loadKey;
            // keepOpenButton, numButtons and any other value all map to the KEEP OPEN button.
            case keepOpenButton:
            case numButtons:
            default:             return keepOpen;
        }
    }

    //==============================================================================
    int PresetBrowser::visibleRowCount() const noexcept
    {
        // At least one row, even when the component is shorter than its chrome. A height of 500
        // gives (500 - 212) / 40 = 7 rows.
        return std::max (1, (getHeight() - listChrome) / (int) rowPitch);
    }

    juce::Rectangle<float> PresetBrowser::rowBounds (int n) const noexcept
    {
        // n counts rows on screen from the top of the list, not positions in the list. The width
        // of w - 300 makes each row end at w - 38.
        return { listX, listTop + rowPitch * (float) n, (float) getWidth() - 300.0f, rowHeight };
    }

    juce::Rectangle<float> PresetBrowser::sidebarCell (int i) noexcept
    {
        return { sidebarX, sidebarTop + sidebarPitch * (float) i, sidebarWidth, sidebarCellHeight };
    }

    // Returns a position in the visible list (scrollRow + n), or -1 outside the rows, in the gaps
    // between them, and below the last row. The right edge w - 38 matches the painted row.
    int PresetBrowser::rowAt (juce::Point<float> p) const
    {
        const auto count = list().visibleCount();
        const auto right = (float) getWidth() - 38.0f;

        for (int n = 0; n < visibleRowCount() && scrollRow + n < count; ++n)
        {
            const auto top = listTop + rowPitch * (float) n;

            if (p.x >= listX && p.x < right && p.y >= top && p.y < top + rowHeight)
                return scrollRow + n;
        }

        return -1;
    }

    bool PresetBrowser::isOnStar (juce::Point<float> p) const noexcept
    {
        // Checks only x, so callers first make sure that rowAt found a row. The star column
        // narrows along with the list when the component is very narrow.
        return p.x >= listX && p.x < listX + std::min ((float) getWidth() - 300.0f, starWidth);
    }

    int PresetBrowser::filterAt (juce::Point<float> p) const noexcept
    {
        // Returns an index into getFilters(), or -1 outside the sidebar or between cells.
        if (p.x < sidebarX || p.x >= sidebarX + sidebarWidth)
            return -1;

        for (int i = 0; i < getFilters().size(); ++i)
        {
            const auto top = sidebarTop + sidebarPitch * (float) i;

            if (p.y >= top && p.y < top + sidebarCellHeight)
                return i;
        }

        return -1;
    }

    PresetBrowser::Columns PresetBrowser::columns() const noexcept
    {
        // g is the list width left after the star column. The fractions add up to 1, so the
        // columns fill it exactly. For example, at w = 800 with a chip, g = 466, and the columns
        // start at 296, 454.44, 538.32 and 603.56 and end at 762. Without a chip, the chip column
        // gets zero width and the others widen.
        const auto g = ((float) getWidth() - 300.0f) - starWidth;
        Columns c;
        c.hasChip = callbacks.chipLabel.isNotEmpty();

        const float withChip[] = { 0.34f, 0.18f, 0.14f, 0.34f }, withoutChip[] = { 0.40f, 0.20f, 0.0f, 0.40f };
        const auto* fractions = c.hasChip ? withChip : withoutChip;
        Column* targets[] = { &c.name, &c.category, &c.chip, &c.settings };

        float left = 0.0f;

        for (int i = 0; i < 4; ++i)
        {
            targets[i]->x = listX + starWidth + left * g;
            // With a very narrow component g goes negative, so widths are held at zero.
            targets[i]->width = std::max (0.0f, fractions[i] * g);
            left += fractions[i];
        }

        return c;
    }

    juce::Rectangle<float> PresetBrowser::thumbBounds() const
    {
        const auto n = list().visibleCount(), k = visibleRowCount();

        // There is no thumb when every row fits.
        if (n <= k)
            return {};

        const auto track = rowPitch * (float) k;
        // The thumb covers the visible share of a track k rows tall, and is never shorter than 24
        // px. For example, n = 40 and k = 10 give a 400 px track and a 100 px thumb. At scrollRow
        // 15 of 30 it sits at y = 140 + 300 * 15 / 30 = 290.
        const auto thumb = std::max (24.0f, (float) k * track / (float) n);
        const auto y = listTop + (track - thumb) * (float) scrollRow / (float) std::max (1, n - k);
        return { (float) getWidth() - 32.0f, y, 3.0f, thumb };
    }

    float PresetBrowser::footerTextWidth() const noexcept
    {
        // When KEEP OPEN is shown, the text stops 16 px short of it (the text starts at 28).
        // Otherwise it is capped at 520 px.
        return keepOpen.isVisible() ? std::min (520.0f, (float) keepOpen.getX() - 44.0f) : 520.0f;
    }

    //==============================================================================
    std::function<void()> PresetBrowser::guarded (std::function<void (PresetBrowser&)> action)
    {
        // Menu actions may run after the browser is deleted. The SafePointer makes them do nothing
        // then.
        return [safe = juce::Component::SafePointer<PresetBrowser> (this), action = std::move (action)]
        {
            if (auto* browser = safe.getComponent())
                action (*browser);
        };
    }

    juce::PopupMenu PresetBrowser::rowMenu (const Item& row)
    {
        juce::PopupMenu menu;
        // Each action captures its own copy of row, so a refresh of the list before the action
        // runs leaves it untouched.
        menu.addSectionHeader (row.name);

        // Unlike the LOAD button, this loads without closing the browser, and it still records
        // lastLoadedKey for the double-click rule.
        menu.addItem ("Load", guarded ([row] (PresetBrowser& b)
        {
            if (b.callbacks.load)
            {
                b.lastLoadedKey = row.key();
                b.callbacks.load (row);
            }

            b.repaint();
        }));

        // The label reflects the favourite state at the moment the menu is built.
        menu.addItem (getFavourites().contains (row.key()) ? "Remove from favourites" : "Add to favourites",
                      guarded ([row] (PresetBrowser& b) { b.toggleFavourite (row); }));

        if (row.isUser)
        {
            menu.addSeparator();

            if (callbacks.editTags)
                menu.addItem ("Edit category / tags...", guarded ([row] (PresetBrowser& b) { b.callbacks.editTags (row); }));

            menu.addItem ("Rename...", guarded ([row] (PresetBrowser& b) { b.rename (row); }));
            menu.addItem ("Delete...", guarded ([row] (PresetBrowser& b) { b.remove (row); }));

            if (callbacks.showInFolder)
                menu.addItem ("Show in folder", guarded ([row] (PresetBrowser& b) { b.callbacks.showInFolder (row); }));
        }
        else if (row.category != "Init" && callbacks.setHidden)
        {
            // Only non-user presets outside the "Init" category can be hidden, and only when the
            // owner supports it. The refresh afterwards shows the new hidden state.
            menu.addSeparator();
            menu.addItem (row.hidden ? "Unhide" : "Hide", guarded ([row] (PresetBrowser& b)
            {
                b.callbacks.setHidden (row, ! row.hidden);
                b.refresh();
            }));
        }

        return menu;
    }

    void PresetBrowser::showRowMenu (const Item& row, juce::Point<int> screenPosition)
    {
        auto menu = rowMenu (row);
        // The menu is drawn with the browser's look-and-feel. The destructor clears this pointer
        // again if the menu is still open.
        menu.setLookAndFeel (&getLookAndFeel());

        // Noting the modal component from before makes sure that only a window created by this
        // call is taken as the menu.
        const auto* before = juce::Component::getCurrentlyModalComponent();
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                      .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }));

        // The menu's window is the newest modal component: kept so the destructor can close it.
        if (auto* window = juce::Component::getCurrentlyModalComponent(); window != nullptr && window != before)
            menuWindow = window;
    }

    juce::Button* PresetBrowser::dialogButton (juce::AlertWindow& window, const juce::String& text)
    {
        // Searches only the window's direct children for a button with exactly this caption, and
        // returns null when none matches.
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    juce::AlertWindow& PresetBrowser::openDialog (const juce::String& title, const juce::String& message)
    {
        // The browser is passed as the window's associated component, and the look-and-feel is
        // shared only when it differs.
        auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);

        if (&window->getLookAndFeel() != &getLookAndFeel())
            window->setLookAndFeel (&getLookAndFeel());

        // The dialogs are entered with deletion on dismissal, so entries for closed windows read
        // as null and are pruned before the new one is added.
        dialogs.erase (std::remove_if (dialogs.begin(), dialogs.end(), [] (const auto& d) { return d == nullptr; }),
                       dialogs.end());
        dialogs.emplace_back (window);
        return *window;
    }

    void PresetBrowser::remove (const Item& row)
    {
        auto& window = openDialog ("Delete preset", "Delete \"" + row.name + "\"? This cannot be undone.");
        window.addButton ("Delete", 1);
        // Result 1 means delete and 0 means cancel. Cancel also answers Escape and Space.
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::spaceKey));

        // Nothing can bring a deleted preset back: the keyboard starts on Cancel (Return presses
        // the focused button, Space and Escape cancel anywhere in the dialog), and only a click on
        // Delete, or Tab to it and Return, deletes.
        auto* cancel = dialogButton (window, "Cancel");
        auto* confirm = dialogButton (window, "Delete");

        if (cancel != nullptr && confirm != nullptr)
        {
            // Cancel comes first in the focus order, so Tab moves from it to Delete.
            cancel->setExplicitFocusOrder (1);
            confirm->setExplicitFocusOrder (2);
        }

        window.enterModalState (true, juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<PresetBrowser> (this), row] (int result)
            {
                auto* browser = safe.getComponent();

                // Anything other than Delete, or a browser that has been deleted, does nothing.
                if (result != 1 || browser == nullptr)
                    return;

                if (browser->callbacks.remove)
                    browser->callbacks.remove (row);

                // The refresh takes out the deleted row, and updateButtons (inside refresh)
                // disables buttons whose selection is gone.
                browser->refresh();
            }), true);

        // This runs after enterModalState, which was asked to take focus for the window, so Cancel
        // ends up holding the focus.
        if (cancel != nullptr)
            cancel->grabKeyboardFocus();
    }

    void PresetBrowser::rename (const Item& row)
    {
        auto& window = openDialog ("Rename preset", "New name:");
        window.addTextEditor ("name", row.name, {});
        window.addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

        window.enterModalState (true, juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<PresetBrowser> (this),
             field = juce::Component::SafePointer<juce::AlertWindow> (&window), row] (int result)
            {
                auto* browser = safe.getComponent();

                // The text field is read only while its window still exists.
                if (result != 1 || browser == nullptr || field == nullptr)
                    return;

                const auto newName = field->getTextEditorContents ("name").trim();

                // An empty name (after trimming), an unchanged name or a missing rename callback
                // leaves the preset alone.
                if (newName.isEmpty() || newName == row.name || ! browser->callbacks.rename)
                    return;

                const auto stored = browser->callbacks.rename (row, newName);

                // An empty result means nothing was stored. If the renamed row was selected, the
                // selection follows it to the key "U:" plus the stored name.
                if (stored.isNotEmpty() && browser->getSelectedKey() == row.key())
                    browser->model.setSelectedKey ("U:" + stored);

                browser->refresh();
            }), true);
    }

    //==============================================================================
    void PresetBrowser::resized()
    {
        const auto w = getWidth(), h = getHeight();

        // The controls are laid out right to left from fixed offsets. For example, at w = 900,
        // USER sits at 780, FACTORY at 680, and the search field spans 28 to 664. Along the
        // bottom, LOAD sits at 762, SAVE AS at 628, DELETE at 518 and KEEP OPEN at 384.
        user.setBounds (w - 120, 58, 92, 34);
        factory.setBounds (user.getX() - 100, 58, 92, 34);
        searchBox.setBounds (28, 58, factory.getX() - 44, 34);
        loadKey.setBounds (w - 138, h - 50, 110, 36);
        saveAsKey.setBounds (loadKey.getX() - 134, h - 50, 124, 36);
        deleteKey.setBounds (saveAsKey.getX() - 110, h - 50, 100, 36);
        keepOpen.setBounds (deleteKey.getX() - 134, h - 50, 124, 36);

        const auto& shown = list();

        // This happens once, at the first layout with a real height. A selection outside the
        // visible list sets no scroll, and clampScroll lifts a negative result for the first two
        // rows to 0.
        if (! scrolledToSelection && h > 0)
        {
            scrolledToSelection = true;

            // The selection shows as the third row.
            if (const auto i = shown.selectedPosition(); i < shown.visibleCount())
                scrollRow = i - 2;
        }

        clampScroll (shown.visibleCount());
    }

    //==============================================================================
    void PresetBrowser::mouseMove (const juce::MouseEvent& e)
    {
        const auto filterIndex = filterAt (e.position);
        const auto row = rowAt (e.position);
        // The hovered row is stored relative to the top of the screen, matching n in paintRows.
        const auto rowIndex = row < 0 ? -1 : row - scrollRow;

        // Repaints only when the hover moves to another cell or row.
        if (filterIndex != hoveredFilter || rowIndex != hoveredRow)
        {
            hoveredFilter = filterIndex;
            hoveredRow = rowIndex;
            repaint();
        }
    }

    void PresetBrowser::mouseExit (const juce::MouseEvent&)
    {
        hoveredFilter = -1;
        hoveredRow = -1;
        repaint();
    }

    void PresetBrowser::mouseDown (const juce::MouseEvent& e)
    {
        // The sidebar is checked first because its area never overlaps the list.
        if (const auto entry = filterAt (e.position); entry >= 0)
        {
            setFilter (getFilters()[entry]);
            return;
        }

        const auto r = rowAt (e.position);

        if (r < 0)
            return;

        const auto row = list().visibleRow (r);

        // A right click selects the row and opens its menu without loading it.
        if (e.mods.isRightButtonDown())
        {
            selectItem (row);
            showRowMenu (row, e.getScreenPosition());
            return;
        }

        // A star click toggles the favourite and neither selects nor loads.
        if (isOnStar (e.position))
        {
            toggleFavourite (row);
            return;
        }

        selectItem (row);

        // The second press of a double click on the row that the first press loaded only selects:
        // the double click closes the list (with keep-open on), it does not load the preset again.
        if (e.getNumberOfClicks() < 2 || row.key() != lastLoadedKey)
            loadSelected();

        // With keep-open off, every load by click also closes the list.
        if (! keepsOpen())
            closeBrowser();
    }

    void PresetBrowser::mouseDoubleClick (const juce::MouseEvent& e)
    {
        // With keep-open off, the first press already closed the browser. Here only keep-open
        // needs the close.
        if (rowAt (e.position) < 0 || e.mods.isRightButtonDown() || isOnStar (e.position))
            return;

        // The first click has loaded the row already.
        if (keepsOpen())
            closeBrowser();
    }

    void PresetBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
    {
        // Each wheel event moves one row, whatever the size of its delta, and the clamp keeps it
        // in range.
        scrollRow += wheel.deltaY < 0.0f ? 1 : -1;
        clampScroll (list().visibleCount());
        repaint();
    }

    bool PresetBrowser::keyPressed (const juce::KeyPress& key)
    {
        // Escape is handled before the empty-list check, so it closes the browser even when no row
        // shows.
        if (key.isKeyCode (juce::KeyPress::escapeKey) && isPlain (key) && callbacks.close)
        {
            callbacks.close();
            return true;
        }

        const auto& shown = list();

        if (shown.visibleCount() == 0)
            return false;

        const auto n = shown.visibleCount();
        const auto i = shown.selectedPosition();
        const bool up = key.isKeyCode (juce::KeyPress::upKey), down = key.isKeyCode (juce::KeyPress::downKey);

        if ((up || down) && isPlain (key))
        {
            // When the selection is not in the visible list (i == n), either arrow jumps to the
            // first row. Otherwise the move stops at the ends. For example, with n = 5 and i = 4,
            // Down stays on 4.
            const auto t = i == n ? 0 : juce::jlimit (0, n - 1, up ? i - 1 : i + 1);
            selectItem (shown.visibleRow (t));

            if (keepsOpen())
                loadSelected();

            const auto k = visibleRowCount();
            // Scrolls just enough to keep t on screen. For example, with k = 10, scrollRow = 0 and
            // t = 12, scrollRow becomes 3. Moving above the top makes t the first row.
            scrollRow = t >= scrollRow + k ? t - k + 1 : std::min (t, scrollRow);
            repaint();
            return true;
        }

        // Return loads a row the user can see: the selection when the list shows it, else the first
        // row. A selection that the filter or the search hides (in the editor usually the current
        // preset, whose changes a load would throw away) is never loaded unseen.
        if (key.isKeyCode (juce::KeyPress::returnKey) && isPlain (key))
        {
            selectItem (shown.visibleRow (i < n ? i : 0));
            loadSelected();
            closeBrowser();
            return true;
        }

        // Other keys are not consumed, so in the search field they reach the TextEditor.
        return false;
    }

    bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
    {
        const bool listKey = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
                          || key.isKeyCode (juce::KeyPress::returnKey);

        // If the list does not take the key (for example, because no row shows), the text editor
        // handles it as usual.
        if (listKey && isPlain (key) && onListKey && onListKey (key))
            return true;

        return juce::TextEditor::keyPressed (key);
    }

    void PresetBrowser::textEditorTextChanged (juce::TextEditor&)
    {
        // The new text is applied at the next list() read, and the view goes back to the top of
        // the filtered rows.
        scrollRow = 0;
        repaint();
    }

    void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&)
    {
        closeBrowser();
    }

    juce::String PresetBrowser::getTooltip()
    {
        if (hoveredRow < 0)
            return {};

        const auto& shown = list();
        // The index is checked again because the list may have shrunk since the hover was
        // recorded.
        const auto index = scrollRow + hoveredRow;
        return index < shown.visibleCount() ? shown.visibleRow (index).description : juce::String();
    }

    //==============================================================================
    void PresetBrowser::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto& shown = list();

        // 1, 2: the panel behind sidebar and list, its edge and top highlight.
        const juce::Rectangle<float> panel (18.0f, 98.0f, w - 36.0f, h - 168.0f);
        // The panel runs from y 98 to h - 70, just above the footer rule at h - 68, and is brushed
        // with a faint highlight that fades out by y 218.
        fillRounded (g, panel, 8.0f, tintedBgMenu.withAlpha (0.76f));
        g.setGradientFill (juce::ColourGradient (glassInk.withAlpha (0.04f), 0.0f, 98.0f,
                                                 glassInk.withAlpha (0.0f), 0.0f, 218.0f, false));
        g.fillRoundedRectangle (panel, 8.0f);

        g.setColour (glassInk.withAlpha (0.08f));
        g.drawRoundedRectangle ({ 18.5f, 98.5f, std::max (0.0f, w - 37.0f), std::max (0.0f, h - 169.0f) }, 8.0f, 1.0f);
        g.setColour (glassInk.withAlpha (0.1f));
        g.fillRect (juce::Rectangle<float> (26.0f, 98.5f, w - 52.0f, 1.0f));

        // 3: the title.
        text (g, "PRESETS", { 28.0f, 22.0f, 300.0f, 22.0f }, getFont (2, 16.0f, 0.3f), tintedTextDim,
              juce::Justification::centredLeft, false);

        // 4: the search box's backdrop and magnifier.
        const auto box = searchBox.getBounds().toFloat();
        fillRounded (g, box, 6.0f, tintedBgMenu.withAlpha (0.55f));
        g.setColour (glassInk.withAlpha (0.1f));
        g.drawRoundedRectangle ({ box.getX() + 0.5f, box.getY() + 0.5f, std::max (0.0f, box.getWidth() - 1.0f),
                                  std::max (0.0f, box.getHeight() - 1.0f) }, 6.0f, 1.0f);

        // The magnifier is centred 17 px into the box and 1 px above its middle, inside the search
        // field's 32 px indent.
        const auto cx = box.getX() + 17.0f, cy = box.getY() + box.getHeight() / 2.0f - 1.0f;
        g.setColour (tintedTextFaint);
        g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.6f);
        g.drawLine (cx + 4.3f, cy + 4.3f, cx + 8.5f, cy + 8.5f, 1.8f);

        paintSidebar (g, shown);

        // 6: the divider between sidebar and list.
        g.setColour (glassInk.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (250.0f, 108.0f, 1.0f, h - 180.0f));

        // 7: the column headers and the rule under them.
        const auto c = columns();
        const auto headerFont = getFont (2, 14.0f, 0.2f);
        const auto headerColour = tintedTextDim.withAlpha (0.85f);
        const auto header = [&] (const juce::String& caption, float x, float width)
        {
            text (g, caption, { x, 108.0f, std::max (0.0f, width), 26.0f }, headerFont, headerColour,
                  juce::Justification::centredLeft, false);
        };

        header ("NAME", c.name.x + 4.0f, c.name.width - 4.0f);
        header ("CATEGORY", c.category.x, c.category.width);
        if (c.hasChip)
            header (callbacks.chipLabel, c.chip.x, c.chip.width);
        header ("SETTINGS", c.settings.x, c.settings.width);

        g.setColour (glassInk.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (listX, 136.0f, w - 300.0f, 1.0f));

        paintRows (g, shown);

        // 9: a word for an empty list.
        if (shown.visibleCount() == 0)
        {
            const auto& filter = getFilter();
            // The hint depends on which named filter is active. Any other filter falls back to "No
            // presets match".
            const auto message = filter == "Favourites" ? "Click a star to add favourites"
                               : filter == "User"       ? "Save a preset to see it here"
                               : filter == "Recent"     ? "Presets you load show up here"
                                                        : "No presets match";
            text (g, message, { listX, listTop, w - 300.0f, 80.0f }, getFont (1, 17.0f, 0.0f), tintedTextDim,
                  juce::Justification::centred, false);
        }

        // 10: the scroll thumb (no track; it is not dragged).
        if (const auto thumb = thumbBounds(); ! thumb.isEmpty())
            fillRounded (g, thumb, 1.5f, glassInk.withAlpha (0.18f));

        paintFooter (g);
    }

    void PresetBrowser::paintSidebar (juce::Graphics& g, const PresetListModel& shown)
    {
        // Each cell shows its label from x 40 and its count right-aligned within 28 to 226.
        const auto& filters = shown.getFilters();
        const auto labelFont = getFont (1, 18.0f, 0.03f), countFont = getFont (1, 16.0f, 0.0f);

        for (int i = 0; i < filters.size(); ++i)
        {
            const auto cell = sidebarCell (i);
            const bool current = filters[i] == shown.getFilter();

            // The active filter gets the stronger fill, and the hover fill shows only on other
            // cells.
            if (current)
                fillRounded (g, cell, 6.0f, glassInk.withAlpha (0.14f));
            else if (i == hoveredFilter)
                fillRounded (g, cell, 6.0f, glassInk.withAlpha (0.08f));

            text (g, filters[i], { 40.0f, cell.getY(), 198.0f, sidebarCellHeight }, labelFont,
                  current ? tintedTextLight.colour() : tintedTextLight.withAlpha (0.92f), juce::Justification::centredLeft, false);
            text (g, juce::String (shown.countFor (filters[i])), { sidebarX, cell.getY(), 198.0f, sidebarCellHeight }, countFont,
                  tintedTextDim.withAlpha (0.8f), juce::Justification::centredRight, false);
        }
    }

    void PresetBrowser::paintRows (juce::Graphics& g, const PresetListModel& shown)
    {
        const auto w = (float) getWidth();
        const auto c = columns();
        const auto starCell = std::min (w - 300.0f, starWidth);
        const auto nameFont = getFont (1, 19.0f, 0.02f), detailFont = getFont (1, 17.0f, 0.03f);
        const auto starFont = getFont (2, 19.0f, 0.0f), chipFont = getFont (2, 12.5f, 0.12f);
        const auto filledStar = juce::String::charToString ((juce::juce_wchar) 0x2605);
        const auto emptyStar = juce::String::charToString ((juce::juce_wchar) 0x2606);

        for (int n = 0; n < visibleRowCount() && scrollRow + n < shown.visibleCount(); ++n)
        {
            const auto& row = shown.visibleRow (scrollRow + n);
            const auto area = rowBounds (n);
            const auto y = area.getY();

            // Selection is matched by key, so the highlight follows the selected preset wherever
            // it scrolls.
            if (row.key() == shown.getSelectedKey())
            {
                fillRounded (g, area, 6.0f, accentBlueSoft);
                g.setColour (accentAmberSoft);
                // The amber outline sits half a pixel inside the row, 37 px tall within its 38.
                g.drawRoundedRectangle ({ listX + 0.5f, y + 0.5f, std::max (0.0f, w - 301.0f), 37.0f }, 6.0f, 1.0f);
            }
            else if (n == hoveredRow)
            {
                fillRounded (g, area, 6.0f, glassInk.withAlpha (0.09f));
            }

            const bool favourite = shown.getFavourites().contains (row.key());
            text (g, favourite ? filledStar : emptyStar, { listX, y, starCell, rowHeight }, starFont,
                  favourite ? accentAmber.colour() : tintedTextFaint.withAlpha (0.8f), juce::Justification::centred, false);

            // Hidden presets keep their place in the list but show their name at half strength.
            text (g, row.name, { c.name.x + 4.0f, y, std::max (0.0f, c.name.width - 4.0f), rowHeight }, nameFont,
                  row.hidden ? tintedTextLight.withAlpha (0.5f) : tintedTextLight.colour(), juce::Justification::centredLeft, true);

            text (g, row.category, { c.category.x, y, c.category.width, rowHeight }, detailFont, tintedTextSoft,
                  juce::Justification::centredLeft, true);

            if (c.hasChip && row.character.isNotEmpty())
            {
                // The chip look can differ per row when the owner supplies chipLook.
                const auto look = callbacks.chipLook ? callbacks.chipLook (row) : defaultChipLook();
                // The chip is as wide as its text plus 14 px, but no wider than the column minus
                // 4. For example, 40 px of text gives a 54 px chip in a 65.24 px column.
                const juce::Rectangle<float> chip (c.chip.x, y + 9.0f,
                                                   std::min (c.chip.width - 4.0f, textWidth (chipFont, row.character) + 14.0f), 20.0f);
                fillRounded (g, chip, 4.0f, look.fill);
                text (g, row.character, chip, chipFont, look.text, juce::Justification::centred, false);
            }

            // The summary stops 8 px short of the column's right end.
            text (g, row.summary, { c.settings.x, y, std::max (0.0f, c.settings.width - 8.0f), rowHeight }, detailFont,
                  tintedTextSoft.withAlpha (0.9f), juce::Justification::centredLeft, true);
        }
    }

    void PresetBrowser::paintFooter (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto width = footerTextWidth();

        g.setColour (glassInk.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (28.0f, h - 68.0f, w - 56.0f, 1.0f));

        const auto footerFont = getFont (1, 16.0f, 0.03f);
        const auto* selected = selectedItem();

        // A selection with a description or tags shows two lines. The first is the description, or
        // the name when there are only tags, and the second is the tags. Otherwise the footer
        // shows the counts of factory and user rows, read from the model, and a usage hint.
        if (selected != nullptr && (selected->description.isNotEmpty() || ! selected->tags.isEmpty()))
        {
            const auto& first = selected->description.isNotEmpty() ? selected->description : selected->name;
            text (g, first, { 28.0f, h - 66.0f, width, 34.0f }, footerFont, tintedTextLight.withAlpha (0.85f),
                  juce::Justification::bottomLeft, true);
            text (g, tagsText (*selected), { 28.0f, h - 34.0f, width, 34.0f }, getFont (1, 14.0f, 0.04f), tintedTextDim,
                  juce::Justification::topLeft, true);
            return;
        }

        text (g, juce::String (model.factoryRowCount()) + " factory" + dot + juce::String (model.userRowCount()) + " user" + dot + "Double-click to load",
              { 28.0f, h - 68.0f, width, 68.0f }, footerFont, tintedTextDim, juce::Justification::centredLeft, false);
    }
}
