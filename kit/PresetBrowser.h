#pragma once

#include "kit/GlassVisuals.h"
#include "kit/PresetListModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace olvar
{
    /** The kit's preset list, shown inside a glass panel: a sidebar of filters with their counts, a
        search box, a scrolling list of preset rows with a favourite star, and a row of buttons. It
        knows nothing about where presets live: its owner hands it one Callbacks record, through which
        it asks for the rows, the favourites and the recently used presets, and reports every user
        action. An empty callback switches its feature off.

        Rows are named by keys: "U:" plus the name for a user preset, "F:" plus the name for a factory
        preset. Favourites, the recent list and the selection all speak in keys.

        The list itself (rows, filter, search, favourites, selection) is a PresetListModel: the
        visible list and the sidebar counts are worked out once per change of the rows, favourites,
        recent keys, search text, filter or switches, not per paint or mouse move, so that a library
        of thousands of presets scrolls and hovers smoothly. The search text and the recent list can
        change without the browser hearing of it (a search set without notification, a preset loaded
        elsewhere): both are handed to the model before each paint, hit test or key, and it keeps its
        lists only while they are unchanged.

        Message thread only. Dialogs and the row menu that are still open when the browser is deleted
        are dismissed with it, without running their actions. */
    class PresetBrowser : public juce::Component,
                          public juce::TooltipClient,
                          public juce::TextEditor::Listener
    {
    public:
        /** One row: a plain copyable record (see PresetListModel). */
        using Item = PresetListModel::Item;

        /** The colours of one row's chip. */
        struct ChipLook
        {
            juce::Colour fill;
            juce::Colour text;
        };

        /** Everything the browser asks its owner for and reports to it. */
        struct Callbacks
        {
            std::function<std::vector<Item>()> items;                          ///< every row, in order
            juce::StringArray categories;                                      ///< fixed sidebar categories
            bool showQuickStart = false;                                       ///< adds "Quick Start"
            juce::String chipLabel;                                            ///< chip column caption; none when empty
            std::function<ChipLook (const Item&)> chipLook;
            std::function<juce::StringArray()> getFavourites;
            std::function<void (const juce::StringArray&)> setFavourites;
            std::function<juce::String (const Item&, const juce::String&)> rename; ///< the stored name, empty when refused
            std::function<bool (const Item&)> remove;                          ///< after the user confirmed
            std::function<void (const Item&)> showInFolder;
            std::function<juce::String()> currentKey;                          ///< the initial selection
            std::function<void (const Item&)> load;
            std::function<void (const Item&)> editTags;
            std::function<void (const Item&, bool)> setHidden;
            std::function<juce::StringArray()> getRecent;                      ///< newest first
            std::function<void()> saveAs;
            std::function<void()> close;                                       ///< never delete the browser inside it
            std::function<bool()> isKeepOpen;
            std::function<void (bool)> setKeepOpen;                            ///< also shows KEEP OPEN
        };

        /** The search box: a text field that first offers the list's keys to the browser (Up and Down
            move the selection, Return loads it), so that a user who typed a search can pick a row
            without leaving the field. The field keeps every other key, and these three too when the
            list does not use them. */
        class SearchBox : public juce::TextEditor
        {
        public:
            std::function<bool (const juce::KeyPress&)> onListKey;

            bool keyPressed (const juce::KeyPress&) override;
        };

        /** The buttons, in the order of the children. */
        enum ButtonIndex { factoryButton, userButton, deleteButton, saveAsButton, loadButton, keepOpenButton, numButtons };

        /** A column right of the star: where it starts and how wide it is. */
        struct Column
        {
            float x = 0.0f;
            float width = 0.0f;
        };

        struct Columns
        {
            Column name, category, chip, settings;
            bool hasChip = false;
        };

        explicit PresetBrowser (Callbacks callbacks);
        ~PresetBrowser() override;

        //==============================================================================
        // The list logic (PresetListModel's, under the names the browser's owners know).

        static juce::StringArray buildSidebar (const std::vector<Item>& rows, const juce::StringArray& categories,
                                               bool showQuickStart)
        {
            return PresetListModel::buildSidebar (rows, categories, showQuickStart);
        }

        static std::vector<Item> buildList (const std::vector<Item>& rows, const juce::String& filter,
                                            const juce::String& searchText, const juce::StringArray& favourites,
                                            const juce::StringArray& recent)
        {
            return PresetListModel::buildList (rows, filter, searchText, favourites, recent);
        }

        static juce::StringArray searchWords (const juce::String& text) { return PresetListModel::searchWords (text); }

        /** A row's tags as shown in the footer: "#tag" in lower case, two spaces apart. */
        static juce::String tagsText (const Item& row);

        /** The chip colours used when the owner gives none. */
        static ChipLook defaultChipLook();

        /** Rebuilds the rows, favourites and sidebar from the callbacks and repairs the filter and
            the scroll position. The selection is kept, even when no row has its key any more. */
        void refresh();

        /** What the list shows: the current filter and search, without the kinds switched off. */
        std::vector<Item> visibleItems() const;

        /** The count beside a sidebar entry (no search, both kinds). */
        int countFor (const juce::String& filterName) const;

        /** The first of all rows whose key is the selected key, or null. */
        const Item* selectedItem() const;

        void selectItem (const Item& row);
        void setSelectedKey (const juce::String& key);

        /** Loads the selected row, when there is one. */
        void loadSelected();

        /** Adds the row's key to the favourites, or removes every occurrence of it. */
        void toggleFavourite (const Item& row);

        /** Shows the entry name (one of the sidebar's) from the top; any other name does nothing. */
        void setFilter (const juce::String& name);

        /** The FACTORY and USER switches: one can be turned off only while the other is on. */
        void setShowFactory (bool show);
        void setShowUser (bool show);

        const std::vector<Item>& getRows() const noexcept { return model.getRows(); }
        const juce::StringArray& getFilters() const noexcept { return model.getFilters(); }
        const juce::StringArray& getFavourites() const noexcept { return model.getFavourites(); }
        const juce::String& getFilter() const noexcept { return model.getFilter(); }
        const juce::String& getSelectedKey() const noexcept { return model.getSelectedKey(); }
        bool isShowingFactory() const noexcept { return model.isShowingFactory(); }
        bool isShowingUser() const noexcept { return model.isShowingUser(); }

        //==============================================================================
        // The view.

        /** Rows that fit the list, at least one. */
        int visibleRowCount() const noexcept;

        /** Window row n (from 0); it shows visible row getScrollRow() + n. */
        juce::Rectangle<float> rowBounds (int n) const noexcept;

        /** Sidebar entry i. */
        static juce::Rectangle<float> sidebarCell (int i) noexcept;

        /** The index in the visible list of the row at position, or -1. */
        int rowAt (juce::Point<float> position) const;

        /** True when position's x lies in the star column. */
        bool isOnStar (juce::Point<float> position) const noexcept;

        /** The sidebar entry at position, or -1. */
        int filterAt (juce::Point<float> position) const noexcept;

        /** The columns right of the star. */
        Columns columns() const noexcept;

        /** The scroll thumb; empty while every visible row fits. */
        juce::Rectangle<float> thumbBounds() const;

        /** Width of the footer text. */
        float footerTextWidth() const noexcept;

        /** The menu of a row (the right-click menu). Its actions do nothing once the browser is gone. */
        juce::PopupMenu rowMenu (const Item& row);

        int getScrollRow() const noexcept { return scrollRow; }
        int getHoveredFilter() const noexcept { return hoveredFilter; }
        int getHoveredRow() const noexcept { return hoveredRow; }

        juce::TextEditor& getSearchBox() noexcept { return searchBox; }
        GlassButton& button (ButtonIndex index) noexcept;

        //==============================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        juce::String getTooltip() override;

        void textEditorTextChanged (juce::TextEditor&) override;
        void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    private:
        Callbacks callbacks;

        mutable PresetListModel model;   ///< mutable: list() hands it the search text and recent keys first

        int scrollRow = 0;
        int hoveredFilter = -1;
        int hoveredRow = -1;
        bool scrolledToSelection = false;
        juce::String lastLoadedKey;      ///< the row loaded last: a double click's second press on it loads nothing

        SearchBox searchBox;
        GlassButton factory { "FACTORY" }, user { "USER" }, deleteKey { "DELETE" }, saveAsKey { "SAVE AS..." },
                    loadKey { "LOAD" }, keepOpen { "KEEP OPEN" };

        // The windows this browser opened that may still be on screen; closed with it.
        std::vector<juce::Component::SafePointer<juce::AlertWindow>> dialogs;
        juce::Component::SafePointer<juce::Component> menuWindow;

        /** The model, after handing it the search box's text and the owner's recent keys. */
        const PresetListModel& list() const;
        bool keepsOpen() const;
        void closeBrowser();
        void clampScroll (int visibleCount);
        void updateButtons();
        void showRowMenu (const Item& row, juce::Point<int> screenPosition);

        /** The rename and delete dialogs of a row. */
        void rename (const Item& row);
        void remove (const Item& row);
        juce::AlertWindow& openDialog (const juce::String& title, const juce::String& message);
        static juce::Button* dialogButton (juce::AlertWindow& window, const juce::String& text);

        /** action, run only while this browser exists. */
        std::function<void()> guarded (std::function<void (PresetBrowser&)> action);

        void paintSidebar (juce::Graphics&, const PresetListModel& shown);
        void paintRows (juce::Graphics&, const PresetListModel& shown);
        void paintFooter (juce::Graphics&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
    };
}
