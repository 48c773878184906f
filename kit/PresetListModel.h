#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <vector>

namespace olvar
{
    /** The preset browser's list: the rows of its last refresh, the sidebar entries, the favourites,
        the recent keys, the search text, the current filter, the FACTORY and USER switches and the
        selection, and what follows from them: the rows the list shows and the count beside each
        sidebar entry. It knows nothing of painting or of where presets live; the browser pushes
        every input in.

        Rows are named by keys: "U:" plus the name for a user preset, "F:" plus the name for a factory
        preset. Favourites, the recent list and the selection all speak in keys.

        The shown rows, the counts and the selected row are worked out on the first question after
        an input changed, and kept until the next change: a paint or a mouse move over a library of
        thousands of presets only reads them. Every setter compares and drops what the change
        affects, so a setter called with what the model already holds keeps the lists.

        Message thread only: it belongs to one browser. */
    class PresetListModel
    {
    public:
        /** One row: a plain copyable record. */
        struct Item
        {
            bool isUser = false;        ///< a user preset (else a factory preset)
            int index = 0;              ///< the owner's position of the preset; handed back, never read
            juce::String name;
            juce::String category;      ///< matched exactly by category filters; "Init" never gets one
            juce::String description;   ///< searched; the row's tooltip and the footer text
            juce::StringArray tags;     ///< searched; shown in the footer
            bool hidden = false;        ///< drawn dimmed, never filtered out
            int quickStartOrder = -1;   ///< 0 or more: in "Quick Start", sorted by this
            juce::String summary;       ///< the SETTINGS column
            juce::String character;     ///< the chip's text; no chip when empty

            /** "U:" or "F:" followed by the name. */
            juce::String key() const;

            /** True when every word occurs, ignoring case, in the name, the category, the
                description or the tags joined with single spaces (true for no words). */
            bool matches (const juce::StringArray& words) const;
        };

        //==============================================================================
        /** The sidebar entries: "All", "Favourites", "Recent", "Quick Start" when asked for, the fixed
            categories, the factory rows' categories in row order, and "User" last; never "Init", no
            entry twice. */
        static juce::StringArray buildSidebar (const std::vector<Item>& rows, const juce::StringArray& categories,
                                               bool showQuickStart);

        /** The rows of one filter that match the search text. "Recent" lists the rows in the order of
            the recent keys, once per occurrence; "Quick Start" sorts by its order, stably. */
        static std::vector<Item> buildList (const std::vector<Item>& rows, const juce::String& filter,
                                            const juce::String& searchText, const juce::StringArray& favourites,
                                            const juce::StringArray& recent);

        /** The words of a search text: split at spaces, leading "#" characters removed from each. */
        static juce::StringArray searchWords (const juce::String& text);

        //==============================================================================
        /** Takes the rows of a refresh and builds the sidebar from them, the fixed categories and the
            Quick Start flag; a filter that is no longer an entry falls back to "All". The selection
            is kept, even when no row has its key any more. */
        void setRows (std::vector<Item> rows, const juce::StringArray& categories, bool showQuickStart);

        void setFavourites (const juce::StringArray& keys);

        /** Adds the row's key to the favourites, or removes every occurrence of it. */
        void toggleFavourite (const Item& row);

        /** The recent keys, newest first. */
        void setRecent (const juce::StringArray& keys);

        void setSearchText (const juce::String& text);

        /** Makes the entry name (one of the sidebar's) the current filter; false for any other name,
            which changes nothing. */
        bool setFilter (const juce::String& name);

        /** The FACTORY and USER switches: one can be turned off only while the other is on. */
        void setShowFactory (bool show);
        void setShowUser (bool show);

        void setSelectedKey (const juce::String& key);

        //==============================================================================
        /** The number of rows the list shows: the current filter and search, without the kinds
            switched off. */
        int visibleCount() const;

        /** Shown row i, 0 <= i < visibleCount(). */
        const Item& visibleRow (int i) const;

        /** A copy of the shown rows, in order. */
        std::vector<Item> visibleItems() const;

        /** Where the selected row first shows in the list; visibleCount() when it does not show. */
        int selectedPosition() const;

        /** The count beside a sidebar entry: the rows of that filter with no search, both kinds. */
        int countFor (const juce::String& filterName) const;

        /** The first of all rows whose key is the selected key, or null. */
        const Item* selectedItem() const;

        /** Rows of each kind, over all rows. */
        int userRowCount() const;
        int factoryRowCount() const;

        const std::vector<Item>& getRows() const noexcept { return rows; }
        const juce::StringArray& getFilters() const noexcept { return filters; }
        const juce::StringArray& getFavourites() const noexcept { return favourites; }
        const juce::String& getFilter() const noexcept { return filter; }
        const juce::String& getSelectedKey() const noexcept { return selectedKey; }
        bool isShowingFactory() const noexcept { return showFactory; }
        bool isShowingUser() const noexcept { return showUser; }

    private:
        std::vector<Item> rows;
        std::vector<juce::String> keys;          ///< the key of each row
        std::vector<std::array<juce::String, 4>> searchable;   ///< each row's searched fields in capitals: name,
                                                               ///< category, description, tags joined with spaces
        juce::StringArray filters;
        juce::StringArray favourites;
        juce::StringArray recent;
        juce::String searchText;
        juce::String filter { "All" };
        juce::String selectedKey;
        bool showFactory = true;
        bool showUser = true;

        // Worked out from the inputs above on first use; each setter drops what its change affects.
        mutable bool shownValid = false;
        mutable std::vector<int> shown;                 ///< the shown rows, as indices into rows
        mutable int shownSelection = -1;                ///< selectedPosition(); -1 until worked out
        mutable std::map<juce::String, int> counts;     ///< countFor, by entry
        mutable int selectedRow = -2;                   ///< index of selectedItem(), -1 none; -2 until worked out
        int users = 0;

        /** The indices of the rows of one filter that match the words, in list order. */
        std::vector<int> listOf (const juce::String& filterName, const juce::StringArray& words) const;

        void listsChanged();
        void rowsChanged();
        void filterInputChanged (const juce::String& filterName);
        void selectionChanged();
    };
}
