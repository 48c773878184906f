// The preset browser's list logic: search words, sidebar, the lists of each filter, the FACTORY and
// USER switches, refresh, favourites and the selection.
#include "kit/Palette.h"
#include "support/KitTestSupport.h"
#include "support/PresetBrowserFixture.h"

#include <gtest/gtest.h>

using olvar::PresetBrowser;
using tembra::test::BrowserHost;
using tembra::test::Item;
using tembra::test::presetRow;

namespace
{
    // Lists are compared as their keys so a mismatch prints readable strings.
    juce::StringArray keysOf (const std::vector<Item>& list)
    {
        juce::StringArray keys;
        for (const auto& row : list)
            keys.add (row.key());
        return keys;
    }

    // "a|b" gives two entries and "" gives an empty array, so an expected "" means nothing listed.
    juce::StringArray split (const char* text)
    {
        return juce::StringArray::fromTokens (juce::String::fromUTF8 (text), "|", {});
    }
}

TEST (PresetBrowserModel, SearchWords)
{
    // Leading number signs are stripped from each word, words made only of them are dropped, and
    // runs of spaces separate words: "  ##drum  # " keeps only "drum".
    const struct { const char* text; const char* words; } cases[] = {
        { "#Warm  glue", "Warm|glue" },
        { "a#b", "a#b" },           // a number sign inside a word stays
        { "drum#", "drum#" },       // and at its end
        { "###", "" },
        { "  ##drum  # ", "drum" }, // a lone "#" is no word
        { "## #Bus", "Bus" },
        { "", "" },
        { "   ", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowser::searchWords (c.text), split (c.words)) << c.text;
}

TEST (PresetBrowserModel, MatchingNeedsEveryWordInSomeField)
{
    // "both" has Warm in its name and glue, in other capitals, among its tags; each other row has
    // only one of the two words.
    const auto both = presetRow (false, "Warm Thing", "Mix Bus", "A description", { "Glue", "Soft" });
    const auto nameOnly = presetRow (false, "Warm Other", "Mix Bus");
    const auto tagOnly = presetRow (false, "Cold", "Mix Bus", {}, { "glue" });
    const auto words = PresetBrowser::searchWords ("#Warm  glue");

    // Every word must be found somewhere in the row, though different words may come from
    // different fields.
    EXPECT_TRUE (both.matches (words));
    EXPECT_FALSE (nameOnly.matches (words));
    EXPECT_FALSE (tagOnly.matches (words));

    // Matching ignores capitals and finds parts of fields: "descr" is in the description and "oft
    // #glu" in the tags Soft and Glue. An empty word list matches every row. "a#b" keeps its
    // number sign, so no field contains it.
    const struct { const char* text; bool matches; } cases[] = {
        { "", true }, { "###", true }, { "WARM", true }, { "mix bus", true }, { "descr", true },
        { "glue soft", true }, { "#soft", true }, { "oft #glu", true }, { "warm cold", false }, { "a#b", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (both.matches (PresetBrowser::searchWords (c.text)), c.matches) << c.text;
}

TEST (PresetBrowserModel, SidebarWithOddCategories)
{
    const juce::StringArray product { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master" };
    const std::vector<Item> odd {
        presetRow (false, "Init", "Init"),
        presetRow (false, "A", "Lo-Fi"),
        presetRow (false, "B", "User"),       // a factory category named "User"
        presetRow (false, "C", "drums"),      // other capitals: an entry of its own
        presetRow (false, "D", ""),
        presetRow (false, "E", "Lo-Fi"),
        presetRow (true, "F", "Secret"),      // user rows add no entries
        presetRow (false, "G", "Mix Bus"),
    };

    // The sidebar is All, Favourites, Recent, then Quick Start when asked for, then the given
    // categories in their order (used or not), then other factory categories in row order, with
    // User last. Rows in "Init", with an empty category or that are user rows add nothing. In the
    // fourth case the given list's repeat and its reserved names are dropped, leaving only Drums.
    const struct { std::vector<Item> rows; juce::StringArray categories; bool quickStart; const char* expected; } cases[] = {
        { tembra::test::sampleRows(), product, false, "All|Favourites|Recent|Drums|Mix Bus|Parallel|Vocals|Instruments|Master|User" },
        { odd, product, false, "All|Favourites|Recent|Drums|Mix Bus|Parallel|Vocals|Instruments|Master|Lo-Fi|drums|User" },
        { odd, {}, true, "All|Favourites|Recent|Quick Start|Lo-Fi|drums|Mix Bus|User" },
        { {}, { "User", "Drums", "Drums", "All", "Init" }, false, "All|Favourites|Recent|Drums|User" },
        { {}, {}, false, "All|Favourites|Recent|User" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowser::buildSidebar (c.rows, c.categories, c.quickStart), split (c.expected)) << c.expected;
}

TEST (PresetBrowserModel, ListsOfEachFilter)
{
    // Added rows: one name in both kinds, and a category that differs from Drums only in capitals.
    auto rows = tembra::test::sampleRows();
    rows.push_back (presetRow (false, "Dup", "Drums"));
    rows.push_back (presetRow (true, "Dup", "Vocals"));
    rows.push_back (presetRow (false, "Lower", "drums"));

    // "F:Gone" and "U:Gone" name no row, and recent repeats "U:Mine", so both lists test stale and
    // repeated keys.
    const juce::StringArray favourites { "F:Init", "U:Vox", "F:Gone", "U:Mine" };
    const juce::StringArray recent { "U:Mine", "F:Punch", "U:Gone", "U:Mine", "U:Dup", "F:Dup" };

    const struct { const char* filter; const char* search; const char* keys; } cases[] = {
        { "All", "", "F:Init|F:Warm Glue|F:Punch|F:Smash|F:Air|U:Mine|U:Vox|F:Dup|U:Dup|F:Lower" },
        { "Drums", "", "F:Punch|F:Smash|U:Mine|F:Dup" },             // user rows of the category too
        { "drums", "", "F:Lower" },                                    // compared with its capitals
        { "User", "", "U:Mine|U:Vox|U:Dup" },
        { "Favourites", "", "F:Init|U:Mine|U:Vox" },                   // row order; a stale key lists nothing
        { "Recent", "", "U:Mine|F:Punch|U:Mine|U:Dup|F:Dup" },         // recent order, once per occurrence
        { "Recent", "#punch", "F:Punch" },
        { "All", "#drum", "F:Punch|F:Smash|U:Mine|F:Dup|F:Lower" },
        { "All", "LOUD", "F:Smash" },
        { "Master", "", "" },                                          // a fixed category nobody uses
        { "Quick Start", "", "" },
        { "Nothing", "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keysOf (PresetBrowser::buildList (rows, c.filter, c.search, favourites, recent)), split (c.keys))
            << c.filter << " / " << c.search;

    // The "Init" row is in no category list: only All, Favourites and Recent show it.
    for (const auto& entry : PresetBrowser::buildSidebar (rows, {}, true))
    {
        // Each sidebar entry is listed with Init as both a favourite and a recent key.
        const bool listsInit = keysOf (PresetBrowser::buildList (rows, entry, {}, { "F:Init" }, { "F:Init" })).contains ("F:Init");
        EXPECT_EQ (listsInit, entry == "All" || entry == "Favourites" || entry == "Recent") << entry;
    }
}

TEST (PresetBrowserModel, QuickStartSortsStably)
{
    // The last argument of presetRow is the Quick Start order; "none" has none and never reaches
    // that list.
    const std::vector<Item> rows {
        presetRow (false, "c", "X", {}, {}, 2), presetRow (false, "a1", "X", {}, {}, 0), presetRow (false, "none", "X"),
        presetRow (true, "b", "X", {}, {}, 1),  presetRow (false, "a2", "X", {}, {}, 0), presetRow (false, "a3", "X", {}, {}, 0),
    };

    // Ascending order with ties in row order (a1, a2, a3 all at 0), user rows included; the search
    // filters this list too, in the second call.
    EXPECT_EQ (keysOf (PresetBrowser::buildList (rows, "Quick Start", {}, {}, {})), split ("F:a1|F:a2|F:a3|U:b|F:c"));
    EXPECT_EQ (keysOf (PresetBrowser::buildList (rows, "Quick Start", "a", {}, {})), split ("F:a1|F:a2|F:a3"));
}

TEST (PresetBrowserModel, SwitchRuleKeepsOneKindShown)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    // sampleRows has five factory and two user rows; ten more factory rows make 15 factory and 17
    // in all, enough to scroll.
    for (int i = 0; i < 10; ++i)
        host.items.push_back (presetRow (false, "Extra " + juce::String (i), "Master"));
    auto browser = host.makeBrowser();
    auto& factory = browser->button (PresetBrowser::factoryButton);
    auto& user = browser->button (PresetBrowser::userButton);

    const struct { PresetBrowser::ButtonIndex click; bool factory, user; int visible; } steps[] = {
        { PresetBrowser::userButton, true, false, 15 },
        { PresetBrowser::factoryButton, true, false, 15 }, // the only switch on stays on
        { PresetBrowser::userButton, true, true, 17 },
        { PresetBrowser::factoryButton, false, true, 2 },
        { PresetBrowser::userButton, false, true, 2 },     // clicking USER while FACTORY is off leaves it on
        { PresetBrowser::factoryButton, true, true, 17 },  // and FACTORY then turns on
    };

    for (const auto& step : steps)
    {
        // Scrolled down first (where the list is long enough): every click returns to the top.
        for (int i = 0; i < 5; ++i)
            browser->mouseWheelMove (tembra::test::mouseEventAt (*browser, { 500.0f, 200.0f }, {}), { 0.0f, -1.0f, false, false, false });
        // Five wheel steps down reach row 5 only when more than the 8 visible rows are listed; the
        // two user rows alone cannot scroll.
        EXPECT_EQ (browser->getScrollRow(), browser->visibleItems().size() > 8 ? 5 : 0);

        // onClick is called directly, so each step runs exactly the button's handler.
        browser->button (step.click).onClick();
        EXPECT_EQ (browser->isShowingFactory(), step.factory);
        EXPECT_EQ (browser->isShowingUser(), step.user);
        EXPECT_EQ (factory.active, step.factory);
        EXPECT_EQ (user.active, step.user);
        EXPECT_EQ ((int) browser->visibleItems().size(), step.visible);
        EXPECT_EQ (browser->getScrollRow(), 0);
    }

    // Called directly, the setters keep the same invariant.
    browser->setShowUser (false);
    browser->setShowFactory (false);
    EXPECT_TRUE (browser->isShowingFactory());
    EXPECT_FALSE (browser->isShowingUser());

    // The counts ignore the switches and the search.
    browser->getSearchBox().setText ("punch", false);
    EXPECT_EQ (browser->countFor ("All"), 17);
    EXPECT_EQ (browser->countFor ("User"), 2);
    EXPECT_EQ (browser->visibleItems().size(), 1u);
}

TEST (PresetBrowserModel, RefreshRepairsTheFilterAndKeepsTheSelection)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    host.items.push_back (presetRow (false, "Crunch", "Lo-Fi"));
    // The current preset and a favourite both point at the only Lo-Fi row, so removing it later
    // tests both.
    host.current = "F:Crunch";
    host.favourites = { "F:Crunch" };
    auto browser = host.makeBrowser();

    // The host's current key becomes the selection when the browser is built.
    EXPECT_EQ (browser->getSelectedKey(), "F:Crunch");
    ASSERT_NE (browser->selectedItem(), nullptr);
    EXPECT_EQ (browser->selectedItem()->name, "Crunch");

    browser->setFilter ("Lo-Fi");
    EXPECT_EQ (browser->getFilter(), "Lo-Fi");
    browser->setFilter ("Init"); // not an entry: nothing happens
    EXPECT_EQ (browser->getFilter(), "Lo-Fi");

    // The owner removed the category's last row and changed its favourites.
    host.items.pop_back();
    host.favourites = { "F:Punch" };
    // refresh reads the rows and favourites again. Lo-Fi loses its last row and leaves the
    // sidebar, so the filter falls back to All. The selected key stays although no row has it, so
    // selectedItem is null and Load and Delete are disabled.
    browser->refresh();

    EXPECT_EQ (browser->getFilter(), "All");
    EXPECT_FALSE (browser->getFilters().contains ("Lo-Fi"));
    EXPECT_EQ (browser->getFavourites(), juce::StringArray ("F:Punch"));
    EXPECT_EQ (browser->getSelectedKey(), "F:Crunch");
    EXPECT_EQ (browser->selectedItem(), nullptr);
    EXPECT_FALSE (browser->button (PresetBrowser::loadButton).isEnabled());
    EXPECT_FALSE (browser->button (PresetBrowser::deleteButton).isEnabled());

    // Stale favourite and recent keys are neither listed nor counted.
    host.recent = { "F:Crunch", "U:Vox", "F:Crunch" };
    host.favourites = { "F:Crunch", "F:Punch" };
    browser->refresh();
    // Of the recent keys only "U:Vox" names a row, so both copies of "F:Crunch" are skipped;
    // Favourites likewise counts only Punch.
    EXPECT_EQ (browser->countFor ("Recent"), 1);
    EXPECT_EQ (browser->countFor ("Favourites"), 1);
    EXPECT_EQ (browser->countFor ("Master"), 0);

    // The recent list is asked for on every use, never kept.
    host.recent = { "F:Air", "F:Punch" };
    // No refresh here: the new recent list is seen at once.
    EXPECT_EQ (browser->countFor ("Recent"), 2);
}

TEST (PresetBrowserModel, SelectionActsAcrossFiltersAndSearches)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    auto browser = host.makeBrowser();

    // With no current key nothing is selected and Load is disabled.
    EXPECT_EQ (browser->getSelectedKey(), "");
    EXPECT_FALSE (browser->button (PresetBrowser::loadButton).isEnabled());

    browser->setSelectedKey ("U:Mine");
    EXPECT_TRUE (browser->button (PresetBrowser::loadButton).isEnabled());
    EXPECT_TRUE (browser->button (PresetBrowser::deleteButton).isEnabled());

    browser->setFilter ("Vocals");
    browser->getSearchBox().setText ("nothing like it", false);
    EXPECT_TRUE (browser->visibleItems().empty());

    browser->loadSelected();
    EXPECT_EQ (host.take(), std::vector<juce::String> { "load U:Mine" });

    // items[1] is Warm Glue; a factory row keeps Load enabled but disables Delete.
    browser->selectItem (host.items[1]);
    EXPECT_EQ (browser->getSelectedKey(), "F:Warm Glue");
    EXPECT_TRUE (browser->button (PresetBrowser::loadButton).isEnabled());
    EXPECT_FALSE (browser->button (PresetBrowser::deleteButton).isEnabled()); // factory rows are never deleted
}

TEST (PresetBrowserModel, FavouriteToggleAppendsAndRemovesEveryCopy)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    // The starting favourites repeat "F:Air".
    host.favourites = { "F:Air", "U:Vox", "F:Air" };
    auto browser = host.makeBrowser();

    // Punch is not a favourite, so it is appended at the end, the repeat left as it was;
    // setFavourites gets the list joined by commas.
    browser->toggleFavourite (host.items[2]);
    EXPECT_EQ (host.take(), std::vector<juce::String> { "favourites F:Air,U:Vox,F:Air,F:Punch" });

    // Air is a favourite, so each of its copies is removed.
    browser->toggleFavourite (host.items[4]);
    EXPECT_EQ (host.take(), std::vector<juce::String> { "favourites U:Vox,F:Punch" });
    EXPECT_EQ (browser->getFavourites(), split ("U:Vox|F:Punch"));

    // Without setFavourites the change stays in the browser.
    auto callbacks = host.callbacks();
    callbacks.setFavourites = nullptr;
    PresetBrowser local (std::move (callbacks));
    local.toggleFavourite (host.items[0]);
    EXPECT_TRUE (local.getFavourites().contains ("F:Init"));
    EXPECT_TRUE (host.take().empty());
}

TEST (PresetBrowserModel, EmptyCallbacksSwitchFeaturesOff)
{
    // Default callbacks: no rows, and only the four entries that never depend on rows.
    PresetBrowser browser ({});
    browser.setSize (1020, 560);

    EXPECT_TRUE (browser.getRows().empty());
    EXPECT_EQ (browser.getFilters(), split ("All|Favourites|Recent|User"));
    EXPECT_EQ (browser.getSelectedKey(), "");
    // With no keep-open callbacks the KEEP OPEN button is hidden and off, and without a chip label
    // the columns have no chip.
    EXPECT_FALSE (browser.button (PresetBrowser::keepOpenButton).isVisible());
    EXPECT_FALSE (browser.button (PresetBrowser::keepOpenButton).active);
    EXPECT_FALSE (browser.columns().hasChip);

    // Nothing to call: keys are not used, clicks and buttons do nothing.
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Every button's handler and the search field's Escape run with no callbacks behind them.
    for (int i = 0; i < PresetBrowser::numButtons; ++i)
        browser.button ((PresetBrowser::ButtonIndex) i).onClick();
    browser.textEditorEscapeKeyPressed (browser.getSearchBox());
    browser.loadSelected();

    // Rows without their callbacks: loading and closing do nothing, the chip falls back to its look.
    PresetBrowser::Callbacks rowsOnly;
    // Only items and chipLabel are set, so rows exist but load, close and the chip look are
    // absent.
    rowsOnly.items = [] { return tembra::test::sampleRows(); };
    rowsOnly.chipLabel = "CHARACTER";
    PresetBrowser withRows (std::move (rowsOnly));
    withRows.setSize (1020, 560);
    withRows.mouseDown (tembra::test::mouseEventAt (withRows, withRows.rowBounds (1).getCentre()));
    EXPECT_EQ (withRows.getSelectedKey(), "F:Warm Glue");
    // Down moves from Warm Glue to the next row, Punch, and counts as used although nothing loads.
    EXPECT_TRUE (withRows.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (withRows.getSelectedKey(), "F:Punch");
    // Painting with a chip label but no chip look must still give an image.
    const auto image = withRows.createComponentSnapshot (withRows.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (image.isValid());

    const auto look = PresetBrowser::defaultChipLook();
    EXPECT_EQ (look.fill, olvar::glassInk.withAlpha (0.12f));
    EXPECT_EQ (look.text, olvar::tintedTextLight.colour());
}

TEST (PresetBrowserModel, ListsFollowEveryChangeOfWhatTheyShow)
{
    // The browser works out the shown rows, the sidebar counts and the selected row once per change
    // and keeps them for the paints, hit tests and keys in between. After every kind of change they
    // must be what the list rule gives for the new state.
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    host.favourites = { "F:Punch" };
    host.recent = { "F:Air" };
    host.current = "U:Vox";
    host.keepOpen = true;
    auto browser = host.makeBrowser();
    auto& b = *browser;
    // The same category list the browser got, so the sidebar can be rebuilt from it.
    const auto categories = host.callbacks().categories;

    // Recomputes the sidebar, the shown rows, the counts and the selected row from the host's
    // state with the static list functions and compares them with what the browser keeps.
    const auto expectRight = [&] (const juce::String& step)
    {
        SCOPED_TRACE (step.toStdString());
        EXPECT_EQ (b.getFavourites(), host.favourites);
        EXPECT_EQ (b.getFilters(), PresetBrowser::buildSidebar (host.items, categories, false));

        // buildList ignores the FACTORY and USER switches, so rows of a kind switched off are
        // removed here.
        auto expected = PresetBrowser::buildList (host.items, b.getFilter(), b.getSearchBox().getText(), host.favourites, host.recent);
        expected.erase (std::remove_if (expected.begin(), expected.end(), [&] (const Item& row)
                        {
                            return row.isUser ? ! b.isShowingUser() : ! b.isShowingFactory();
                        }),
                        expected.end());
        EXPECT_EQ (keysOf (b.visibleItems()), keysOf (expected));

        // Each count is the entry's list with no search, whatever the switches and the search box
        // say.
        for (const auto& entry : b.getFilters())
            EXPECT_EQ (b.countFor (entry), (int) PresetBrowser::buildList (host.items, entry, {}, host.favourites, host.recent).size())
                << entry;

        // The selection is compared by name, "-" when no row has the key, so a rename or a removal
        // of the selected row shows up.
        const auto selected = std::find_if (host.items.begin(), host.items.end(), [&] (const Item& row) { return row.key() == b.getSelectedKey(); });
        EXPECT_EQ (b.selectedItem() != nullptr ? b.selectedItem()->name : "-", selected != host.items.end() ? selected->name : "-");
    };

    // Returns a reference, so renaming through it changes the host's rows; the key must exist.
    const auto rowNamed = [&] (const juce::String& key) -> Item&
    {
        return *std::find_if (host.items.begin(), host.items.end(), [&] (const Item& row) { return row.key() == key; });
    };
    const auto clickEntry = [&] (const juce::String& entry)
    {
        // Clicks the centre of the entry's sidebar cell, found by its index in the browser's own
        // entries.
        b.mouseDown (tembra::test::mouseEventAt (b, PresetBrowser::sidebarCell (b.getFilters().indexOf (entry)).getCentre()));
    };
    // x 270 falls on the star, left of the name; the default 500 falls on the row's text.
    const auto clickRow = [&] (int n, float x = 500.0f)
    {
        b.mouseDown (tembra::test::mouseEventAt (b, { x, b.rowBounds (n).getCentreY() }));
    };

    const struct { const char* step; std::function<void()> change; } steps[] = {
        { "first layout", [] {} },
        { "a search typed", [&] { b.getSearchBox().setText ("bus", true); } },
        { "a search set without telling the browser", [&] { b.getSearchBox().setText ("drum", false); } },
        { "Down after the search hid the selection takes the first row",
          [&] { b.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); EXPECT_EQ (b.getSelectedKey(), "F:Punch"); } },
        { "a search in other capitals, with accents",
          [&]
          {
              host.items.push_back (presetRow (true, "Plage", "Vocals", juce::String::fromUTF8 ("Un \xc3\x89t\xc3\xa9 au bord de l'eau")));
              b.refresh();
              b.getSearchBox().setText (juce::String::fromUTF8 ("\xc3\x89T\xc3\xa9 EAU"), true);
              EXPECT_EQ (keysOf (b.visibleItems()), split ("U:Plage"));
          } },
        { "the search cleared", [&] { b.getSearchBox().setText ({}, true); } },
        { "the sidebar's Favourites", [&] { clickEntry ("Favourites"); } },
        { "a star clicked in the list", [&] { clickRow (0, 270.0f); } },
        { "a star from the row menu", [&] { b.toggleFavourite (rowNamed ("F:Air")); } },
        { "the owner's favourites, refreshed", [&] { host.favourites = { "U:Vox", "F:Init", "U:Vox" }; b.refresh(); } },
        { "the sidebar's Recent", [&] { b.setFilter ("Recent"); } },
        { "a row loaded from the list", [&] { clickEntry ("All"); clickRow (3); b.setFilter ("Recent"); } },
        { "the recent list changed elsewhere", [&] { host.recent = { "U:Mine", "F:Punch", "U:Mine" }; } },
        { "the sidebar's Drums", [&] { clickEntry ("Drums"); } },
        { "a preset added", [&] { host.items.push_back (presetRow (false, "Kick", "Drums")); b.refresh(); } },
        { "a preset removed", [&] { host.items.erase (host.items.begin() + 2); b.refresh(); } },
        { "a preset renamed", [&] { rowNamed ("U:Mine").name = "Ours"; b.refresh(); } },
        { "the selected preset removed", [&] { b.setSelectedKey ("F:Kick"); host.items.pop_back(); b.refresh(); } },
        { "a row selected", [&] { b.setFilter ("All"); clickRow (1); } },
        { "USER switched off", [&] { b.button (PresetBrowser::userButton).onClick(); } },
        { "USER back on", [&] { b.button (PresetBrowser::userButton).onClick(); } },
        { "FACTORY switched off", [&] { b.button (PresetBrowser::factoryButton).onClick(); } },
        { "a category that goes with its last row", [&]
          {
              // FACTORY is turned back on, since the previous step left it off.
              b.button (PresetBrowser::factoryButton).onClick();
              host.items.push_back (presetRow (false, "Crunch", "Lo-Fi"));
              b.refresh();
              b.setFilter ("Lo-Fi");
              // Checked while Lo-Fi still has its row, before that row goes.
              expectRight ("Lo-Fi listed");
              host.items.pop_back();
              b.refresh();
              // Removing the category's last row sends the filter back to All.
              EXPECT_EQ (b.getFilter(), "All");
          } },
    };

    for (const auto& s : steps)
    {
        s.change();
        expectRight (s.step);
    }

    // A list sorted by its Quick Start order is sorted again when the order changes.
    auto callbacks = host.callbacks();
    callbacks.showQuickStart = true;
    // The orders 2, 1 and 3 list b, a, then the user row c.
    host.items = { presetRow (false, "a", "X", {}, {}, 2), presetRow (false, "b", "X", {}, {}, 1), presetRow (true, "c", "X", {}, {}, 3) };
    PresetBrowser quick (std::move (callbacks));
    quick.setSize (1020, 560);
    quick.setFilter ("Quick Start");
    EXPECT_EQ (keysOf (quick.visibleItems()), split ("F:b|F:a|U:c"));
    // Setting c's order to 0 and refreshing must sort c first, not keep the earlier order.
    host.items[2].quickStartOrder = 0;
    quick.refresh();
    EXPECT_EQ (keysOf (quick.visibleItems()), split ("U:c|F:b|F:a"));
}
