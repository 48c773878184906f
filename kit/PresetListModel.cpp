/*
 * Works out the browser's sidebar entries and filtered lists, and keeps them cached in a model.
 * One rule, listIndices, decides every list: the static buildList computes keys and matches per
 * call, while the model reuses the keys and capitalised fields that setRows prepares once. Setters
 * return early on an unchanged value and otherwise drop only the caches the change affects:
 * listsChanged drops the visible list and its selection position, rowsChanged also empties the
 * sidebar counts, and filterInputChanged drops one entry's count. The const readers rebuild a
 * dropped cache on first use, writing to mutable members, and they index keys and searchable by
 * row, so these must match rows as setRows leaves them.
 */
#include "kit/PresetListModel.h"

#include "kit/TextCase.h"

#include <algorithm>
#include <unordered_set>

namespace olvar
{
    namespace
    {
        using Item = PresetListModel::Item;

        // A row matches when every word is found, ignoring case, in its name, category,
        // description or joined tags; with no words all_of gives true.
        bool fieldsMatch (const Item& row, const juce::String& joinedTags, const juce::StringArray& words)
        {
            return std::all_of (words.begin(), words.end(), [&] (const juce::String& word)
            {
                return row.name.containsIgnoreCase (word) || row.category.containsIgnoreCase (word)
                    || row.description.containsIgnoreCase (word) || joinedTags.containsIgnoreCase (word);
            });
        }

        /** The list of one filter as indices into rows: the one rule behind buildList and the
            model's own lists. keyOf (i) is row i's key, matches (i) tells whether it matches the
            search words (only asked when there are words). */
        template <typename KeyOf, typename Matches>
        std::vector<int> listIndices (const std::vector<Item>& rows, const juce::String& filterName, bool searching,
                                      const juce::StringArray& favouriteKeys, const juce::StringArray& recent,
                                      KeyOf&& keyOf, Matches&& matches)
        {
            const auto count = (int) rows.size();
            std::vector<int> list;

            // Recent follows the order of the recent keys, newest first: a key held by two rows
            // adds both, and a key listed twice adds its rows twice.
            if (filterName == "Recent")
            {
                for (const auto& key : recent)
                    for (int i = 0; i < count; ++i)
                        if (keyOf (i) == key && (! searching || matches (i)))
                            list.push_back (i);

                return list;
            }

            // Filled only for Favourites, so each row's test is a set lookup rather than a scan of
            // the favourite keys.
            std::unordered_set<juce::String> favourite;

            if (filterName == "Favourites")
                favourite.insert (favouriteKeys.begin(), favouriteKeys.end());

            const auto passes = [&] (int i)
            {
                const auto& row = rows[(size_t) i];
                if (filterName == "All")          return true;
                if (filterName == "Favourites")   return favourite.count (keyOf (i)) > 0;
                if (filterName == "Quick Start")  return row.quickStartOrder >= 0;
                if (filterName == "User")         return row.isUser;
                // Any other name is compared exactly with the category, so a name that is neither
                // a fixed entry nor a category gives an empty list.
                return row.category == filterName;
            };

            for (int i = 0; i < count; ++i)
                if (passes (i) && (! searching || matches (i)))
                    list.push_back (i);

            // stable_sort keeps rows with the same quickStartOrder in their order in rows.
            if (filterName == "Quick Start")
                std::stable_sort (list.begin(), list.end(), [&] (int a, int b)
                {
                    return rows[(size_t) a].quickStartOrder < rows[(size_t) b].quickStartOrder;
                });

            return list;
        }
    }

    //==============================================================================
    juce::String PresetListModel::Item::key() const
    {
        // For example, a user preset named "Pad" has the key "U:Pad" and a factory one "F:Pad".
        return (isUser ? "U:" : "F:") + name;
    }

    bool PresetListModel::Item::matches (const juce::StringArray& words) const
    {
        // Tags are joined with a space; search words never contain one, so a word can match only
        // within a single tag.
        return fieldsMatch (*this, tags.joinIntoString (" "), words);
    }

    //==============================================================================
    juce::StringArray PresetListModel::buildSidebar (const std::vector<Item>& rowsToShow, const juce::StringArray& categories,
                                                     bool showQuickStart)
    {
        // Order of the result: the three fixed entries, Quick Start when asked for, the given
        // categories, then factory rows' categories in order of first appearance, and User always
        // last.
        juce::StringArray entries { "All", "Favourites", "Recent" };

        if (showQuickStart)
            entries.add ("Quick Start");

        // "Init" is the category of the neutral preset: it is never a filter of its own.
        const auto addOnce = [&] (const juce::String& name)
        {
            if (name != "Init" && ! entries.contains (name))
                entries.add (name);
        };

        for (const auto& category : categories)
            addOnce (category);

        // Categories of user rows never become entries; they can only be reached through User or
        // the search.
        for (const auto& row : rowsToShow)
            if (! row.isUser && row.category.isNotEmpty())
                addOnce (row.category);

        // Removing then adding moves a "User" category to the end and leaves a single User entry.
        entries.removeString ("User");
        entries.add ("User");
        return entries;
    }

    std::vector<Item> PresetListModel::buildList (const std::vector<Item>& rowsToList, const juce::String& filterName,
                                                  const juce::String& text, const juce::StringArray& favouriteKeys,
                                                  const juce::StringArray& recentKeys)
    {
        // Text of only spaces or '#' gives no words, so nothing is filtered by the search.
        const auto words = searchWords (text);
        const auto indices = listIndices (rowsToList, filterName, ! words.isEmpty(), favouriteKeys, recentKeys,
                                          [&] (int i) { return rowsToList[(size_t) i].key(); },
                                          [&] (int i) { return rowsToList[(size_t) i].matches (words); });

        std::vector<Item> list;
        list.reserve (indices.size());

        for (auto i : indices)
            list.push_back (rowsToList[(size_t) i]);

        return list;
    }

    juce::StringArray PresetListModel::searchWords (const juce::String& text)
    {
        juce::StringArray tokens;
        // Split on spaces only; runs of spaces give empty tokens, which the check below drops. For
        // example "#Bass  dark " gives "Bass" and "dark".
        tokens.addTokens (text.trim(), " ", {});

        juce::StringArray words;

        for (const auto& token : tokens)
            if (const auto word = token.trimCharactersAtStart ("#").trim(); word.isNotEmpty())
                words.add (word);

        return words;
    }

    //==============================================================================
    void PresetListModel::setRows (std::vector<Item> newRows, const juce::StringArray& categories, bool showQuickStart)
    {
        // keys and searchable are parallel to rows: entry i belongs to row i.
        rows = std::move (newRows);
        keys.clear();
        searchable.clear();
        keys.reserve (rows.size());
        searchable.reserve (rows.size());

        for (const auto& row : rows)
        {
            keys.push_back (row.key());
            // Capitals are computed once here so that listOf does not convert every field again on
            // each search.
            searchable.push_back ({ toUpperCase (row.name), toUpperCase (row.category), toUpperCase (row.description),
                                    toUpperCase (row.tags.joinIntoString (" ")) });
        }

        users = (int) std::count_if (rows.begin(), rows.end(), [] (const Item& row) { return row.isUser; });
        filters = buildSidebar (rows, categories, showQuickStart);

        // A filter whose entry vanished with the new rows falls back to All.
        if (! filters.contains (filter))
            filter = "All";

        // Rows may have moved, so counts, the visible list and the selected row index are all
        // recomputed on next use.
        rowsChanged();
        selectionChanged();
    }

    void PresetListModel::setFavourites (const juce::StringArray& newKeys)
    {
        // An unchanged list returns early so the cached lists and counts survive repeated calls.
        if (newKeys == favourites)
            return;

        favourites = newKeys;
        filterInputChanged ("Favourites");
    }

    void PresetListModel::toggleFavourite (const Item& row)
    {
        const auto key = row.key();

        // removeString drops every occurrence of the key; add appends it at the end.
        if (favourites.contains (key))
            favourites.removeString (key);
        else
            favourites.add (key);

        filterInputChanged ("Favourites");
    }

    void PresetListModel::setRecent (const juce::StringArray& newKeys)
    {
        if (newKeys == recent)
            return;

        recent = newKeys;
        filterInputChanged ("Recent");
    }

    void PresetListModel::setSearchText (const juce::String& text)
    {
        if (text == searchText)
            return;

        searchText = text;
        listsChanged();
    }

    bool PresetListModel::setFilter (const juce::String& name)
    {
        if (! filters.contains (name))
            return false;

        if (name != filter)
        {
            filter = name;
            listsChanged();
        }

        return true;
    }

    void PresetListModel::setShowFactory (bool show)
    {
        // Factory can be turned off only while User is on: with User off, setShowFactory (false)
        // leaves Factory on.
        showFactory = show || ! showUser;
        listsChanged();
    }

    void PresetListModel::setShowUser (bool show)
    {
        showUser = show || ! showFactory;
        listsChanged();
    }

    void PresetListModel::setSelectedKey (const juce::String& key)
    {
        if (key == selectedKey)
            return;

        selectedKey = key;
        selectionChanged();
    }

    void PresetListModel::listsChanged()
    {
        // shownSelection is a position in shown, so it goes stale with it.
        shownValid = false;
        shownSelection = -1;
    }

    void PresetListModel::rowsChanged()
    {
        // Counts ignore the search text and the kind switches, so only a change of rows clears all
        // of them.
        counts.clear();
        listsChanged();
    }

    void PresetListModel::filterInputChanged (const juce::String& filterName)
    {
        // The favourites and the recent keys decide only the list of their own entry.
        counts.erase (filterName);

        // The visible list is dropped only when the changed input is the one the current filter
        // uses.
        if (filter == filterName)
            listsChanged();
    }

    void PresetListModel::selectionChanged()
    {
        // -2 means not looked up yet, -1 means no row has the key.
        selectedRow = -2;
        shownSelection = -1;
    }

    //==============================================================================
    std::vector<int> PresetListModel::listOf (const juce::String& filterName, const juce::StringArray& words) const
    {
        // The same test as Item::matches: ignoring case compares characters by their capitals, so
        // capitals of the words within the capitals of the fields give the same answer, without
        // converting every character of every row again on each search.
        juce::StringArray capitals;

        // Words are capitalised the same way as the fields, so the plain contains below gives a
        // case-insensitive match.
        for (const auto& word : words)
            capitals.add (toUpperCase (word));

        const auto matches = [&] (int i)
        {
            const auto& fields = searchable[(size_t) i];

            return std::all_of (capitals.begin(), capitals.end(), [&] (const juce::String& word)
            {
                return std::any_of (fields.begin(), fields.end(), [&] (const juce::String& field) { return field.contains (word); });
            });
        };

        return listIndices (rows, filterName, ! words.isEmpty(), favourites, recent,
                            [this] (int i) -> const juce::String& { return keys[(size_t) i]; }, matches);
    }

    int PresetListModel::visibleCount() const
    {
        if (! shownValid)
        {
            // Built from the current filter and search words, then rows of a switched-off kind are
            // removed.
            shown = listOf (filter, searchWords (searchText));
            shown.erase (std::remove_if (shown.begin(), shown.end(), [this] (int i)
                         {
                             return rows[(size_t) i].isUser ? ! showUser : ! showFactory;
                         }),
                         shown.end());
            shownValid = true;
        }

        return (int) shown.size();
    }

    const Item& PresetListModel::visibleRow (int i) const
    {
        visibleCount();
        // i must lie in 0 to visibleCount() - 1.
        jassert (juce::isPositiveAndBelow (i, (int) shown.size()));
        return rows[(size_t) shown[(size_t) i]];
    }

    std::vector<Item> PresetListModel::visibleItems() const
    {
        std::vector<Item> list;
        list.reserve ((size_t) visibleCount());

        // visibleCount above has made shown valid before it is read.
        for (auto i : shown)
            list.push_back (rows[(size_t) i]);

        return list;
    }

    int PresetListModel::selectedPosition() const
    {
        const auto n = visibleCount();

        if (shownSelection < 0)
        {
            // When the selected key is not in the visible list the result is n, one past the last
            // row.
            shownSelection = n;

            for (int i = 0; i < n; ++i)
            {
                if (keys[(size_t) shown[(size_t) i]] == selectedKey)
                {
                    shownSelection = i;
                    break;
                }
            }
        }

        return shownSelection;
    }

    int PresetListModel::countFor (const juce::String& filterName) const
    {
        if (const auto known = counts.find (filterName); known != counts.end())
            return known->second;

        // Counted with no search words and both kinds, then cached for this name until its input
        // or the rows change.
        const auto count = (int) listOf (filterName, {}).size();
        counts.emplace (filterName, count);
        return count;
    }

    const Item* PresetListModel::selectedItem() const
    {
        if (selectedRow == -2)
        {
            // The first row carrying the key wins when several share it.
            const auto found = std::find (keys.begin(), keys.end(), selectedKey);
            selectedRow = found == keys.end() ? -1 : (int) (found - keys.begin());
        }

        return selectedRow < 0 ? nullptr : &rows[(size_t) selectedRow];
    }

    int PresetListModel::userRowCount() const
    {
        return users;
    }

    int PresetListModel::factoryRowCount() const
    {
        // Every row that is not a user row counts as factory.
        return (int) rows.size() - users;
    }
}
