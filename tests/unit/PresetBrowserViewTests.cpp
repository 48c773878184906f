// The preset browser as a component: geometry at the editor's size, buttons, a whole keyboard and
// mouse session driven through the handlers, the row menu, and snapshots to look at.
#include "kit/Looks.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/TopBar.h"
#include "kit/Typefaces.h"
#include "support/KitTestSupport.h"
#include "support/PresetBrowserFixture.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using olvar::PresetBrowser;
using tembra::test::BrowserHost;
using tembra::test::Item;
using tembra::test::presetRow;
using Log = std::vector<juce::String>;

namespace
{
    constexpr float eps = 0.01f;

    std::vector<Item> manyRows (int count)
    {
        std::vector<Item> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back (presetRow (i % 5 == 4, "Preset " + juce::String (i).paddedLeft ('0', 2), "Drums",
                                       "Description " + juce::String (i)));
        return rows;
    }

    struct MenuEntry
    {
        juce::String text;
        bool separator = false, header = false;
        std::function<void()> action;
    };

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.text, item.isSeparator, item.isSectionHeader, item.action });
        }
        return entries;
    }

    juce::StringArray textsOf (const std::vector<MenuEntry>& entries)
    {
        juce::StringArray texts;
        for (const auto& e : entries)
            texts.add (e.separator ? "---" : e.text);
        return texts;
    }

    void run (const std::vector<MenuEntry>& entries, const juce::String& text)
    {
        for (const auto& e : entries)
            if (e.text == text && e.action)
                return e.action();
        ADD_FAILURE() << "no menu item " << text;
    }
}

TEST (PresetBrowserView, GeometryAtTheEditorsSize)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    auto browser = host.makeBrowser (1020, 560);

    EXPECT_EQ (browser->visibleRowCount(), 8);
    EXPECT_EQ (browser->rowBounds (0), juce::Rectangle<float> (262.0f, 140.0f, 720.0f, 38.0f));
    EXPECT_EQ (browser->rowBounds (7), juce::Rectangle<float> (262.0f, 420.0f, 720.0f, 38.0f));
    EXPECT_EQ (PresetBrowser::sidebarCell (2), juce::Rectangle<float> (28.0f, 170.0f, 210.0f, 29.0f));

    // Right of the star: NAME text from 300, CATEGORY, the chip and SETTINGS.
    const auto c = browser->columns();
    ASSERT_TRUE (c.hasChip);
    EXPECT_NEAR (c.name.x + 4.0f, 300.0f, eps);
    EXPECT_NEAR (c.name.width - 4.0f, 229.24f, eps);
    EXPECT_NEAR (c.category.x, 529.24f, eps);
    EXPECT_NEAR (c.category.width, 123.48f, eps);
    EXPECT_NEAR (c.chip.x, 652.72f, eps);
    EXPECT_NEAR (c.chip.width, 96.04f, eps);
    EXPECT_NEAR (c.settings.x, 748.76f, eps);
    EXPECT_NEAR (c.settings.width - 8.0f, 225.24f, eps);

    // The children's places.
    const struct { PresetBrowser::ButtonIndex index; juce::Rectangle<int> bounds; } buttons[] = {
        { PresetBrowser::userButton, { 900, 58, 92, 34 } },    { PresetBrowser::factoryButton, { 800, 58, 92, 34 } },
        { PresetBrowser::loadButton, { 882, 510, 110, 36 } },  { PresetBrowser::saveAsButton, { 748, 510, 124, 36 } },
        { PresetBrowser::deleteButton, { 638, 510, 100, 36 } }, { PresetBrowser::keepOpenButton, { 504, 510, 124, 36 } },
    };
    for (const auto& b : buttons)
        EXPECT_EQ (browser->button (b.index).getBounds(), b.bounds) << b.index;
    EXPECT_EQ (browser->getSearchBox().getBounds(), juce::Rectangle<int> (28, 58, 756, 34));

    // The footer leaves room for KEEP OPEN, when there is one.
    EXPECT_FLOAT_EQ (browser->footerTextWidth(), 460.0f);
    auto callbacks = host.callbacks();
    callbacks.setKeepOpen = nullptr;
    callbacks.chipLabel = {};
    PresetBrowser plain (std::move (callbacks));
    plain.setSize (1020, 560);
    EXPECT_FALSE (plain.button (PresetBrowser::keepOpenButton).isVisible());
    EXPECT_FLOAT_EQ (plain.footerTextWidth(), 520.0f);

    // Without the chip column: 40, 20 and 40 % of what is right of the star.
    const auto p = plain.columns();
    EXPECT_FALSE (p.hasChip);
    EXPECT_NEAR (p.name.width, 274.4f, eps);
    EXPECT_NEAR (p.category.x, 570.4f, eps);
    EXPECT_NEAR (p.category.width, 137.2f, eps);
    EXPECT_NEAR (p.settings.x, 707.6f, eps);
    EXPECT_NEAR (p.settings.width, 274.4f, eps);

    // Other heights: rows that fit, never fewer than one.
    for (const auto& [height, rows] : { std::pair { 400, 4 }, std::pair { 252, 1 }, std::pair { 100, 1 }, std::pair { 700, 12 } })
    {
        browser->setSize (1020, height);
        EXPECT_EQ (browser->visibleRowCount(), rows) << height;
    }
}

TEST (PresetBrowserView, HitTestsAtTheEdges)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    auto browser = host.makeBrowser();

    const struct { float x, y; int row; int filter; bool star; } points[] = {
        { 262.0f, 140.0f, 0, -1, true },   { 261.9f, 150.0f, -1, -1, false }, { 295.9f, 150.0f, 0, -1, true },
        { 296.0f, 150.0f, 0, -1, false },  { 981.9f, 150.0f, 0, -1, false },  { 982.0f, 150.0f, -1, -1, false },
        { 500.0f, 177.9f, 0, -1, false },  { 500.0f, 178.0f, -1, -1, false }, { 500.0f, 180.0f, 1, -1, false },
        { 500.0f, 400.0f, 6, -1, false },  { 500.0f, 430.0f, -1, -1, false }, // below the seventh row, the last one
        { 28.0f, 108.0f, -1, 0, false },   { 237.9f, 136.9f, -1, 0, false },  { 238.0f, 120.0f, -1, -1, false },
        { 100.0f, 137.5f, -1, -1, false }, { 100.0f, 139.0f, -1, 1, false },  { 100.0f, 415.9f, -1, 9, false },
        { 100.0f, 416.0f, -1, -1, false },
    };

    for (const auto& p : points)
    {
        EXPECT_EQ (browser->rowAt ({ p.x, p.y }), p.row) << p.x << ", " << p.y;
        EXPECT_EQ (browser->filterAt ({ p.x, p.y }), p.filter) << p.x << ", " << p.y;
        if (p.row >= 0)
        {
            EXPECT_EQ (browser->isOnStar ({ p.x, p.y }), p.star) << p.x;
        }
    }
}

TEST (PresetBrowserView, ScrollThumbAndFirstLayout)
{
    BrowserHost host;
    host.items = manyRows (43);

    const struct { int selected; int scrollRow; } cases[] = { { 20, 18 }, { 1, 0 }, { 42, 35 }, { -1, 0 } };

    for (const auto& c : cases)
    {
        host.current = c.selected >= 0 ? host.items[(size_t) c.selected].key() : juce::String ("F:Gone");
        auto browser = host.makeBrowser();
        EXPECT_EQ (browser->getScrollRow(), c.scrollRow) << c.selected;

        // Later layouts keep the scroll position.
        browser->setSize (1020, 540);
        browser->setSize (1020, 560);
        EXPECT_EQ (browser->getScrollRow(), c.scrollRow) << c.selected;
    }

    auto browser = host.makeBrowser();
    const auto wheel = [&] (float dx, float dy)
    {
        browser->mouseWheelMove (tembra::test::mouseEventAt (*browser, { 500.0f, 200.0f }, {}), { dx, dy, false, false, false });
    };

    while (browser->getScrollRow() > 0)
        wheel (0.0f, 1.0f);

    auto thumb = browser->thumbBounds();
    EXPECT_NEAR (thumb.getHeight(), 59.53f, eps);
    EXPECT_NEAR (thumb.getY(), 140.0f, eps);
    EXPECT_EQ (thumb.getX(), 988.0f);
    EXPECT_EQ (thumb.getWidth(), 3.0f);

    for (int i = 0; i < 50; ++i)
        wheel (0.0f, -0.5f);
    EXPECT_EQ (browser->getScrollRow(), 35);
    EXPECT_NEAR (browser->thumbBounds().getY(), 400.47f, eps);

    // A horizontal-only wheel, and a zero delta, scroll up by one row.
    wheel (1.0f, 0.0f);
    EXPECT_EQ (browser->getScrollRow(), 34);
    wheel (0.0f, 0.0f);
    EXPECT_EQ (browser->getScrollRow(), 33);

    // Every row fits: no thumb.
    host.items.resize (8);
    browser->refresh();
    EXPECT_EQ (browser->getScrollRow(), 0);
    EXPECT_TRUE (browser->thumbBounds().isEmpty());
}

TEST (PresetBrowserView, ButtonsCarryTheirTextsAndTooltips)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    host.keepOpen = true;
    auto browser = host.makeBrowser();

    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const struct { PresetBrowser::ButtonIndex index; const char* text; juce::String tip; } buttons[] = {
        { PresetBrowser::factoryButton, "FACTORY", "FACTORY" + dot + "Show the factory presets." },
        { PresetBrowser::userButton, "USER", "USER" + dot + "Show your own presets." },
        { PresetBrowser::deleteButton, "DELETE", "DELETE" + dot + "Delete the selected user preset." },
        { PresetBrowser::saveAsButton, "SAVE AS...", "SAVE AS" + dot + "Save the current settings as a new user preset." },
        { PresetBrowser::loadButton, "LOAD", "LOAD" + dot + "Load the selected preset and close the list." },
        { PresetBrowser::keepOpenButton, "KEEP OPEN", "KEEP OPEN" + dot + "On: a click loads the preset and the list stays "
                                                      "open, the arrow keys load as you go. Off: a click loads it and closes the list." },
    };

    for (const auto& b : buttons)
    {
        auto& button = browser->button (b.index);
        EXPECT_EQ (button.getButtonText(), b.text);
        EXPECT_EQ (button.getTooltip(), b.tip);
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.primary, b.index == PresetBrowser::loadButton);
    }

    EXPECT_EQ (browser->getSearchBox().getTextToShowWhenEmpty(), "Search presets, tags, descriptions...");
    EXPECT_TRUE (browser->getWantsKeyboardFocus());
    EXPECT_TRUE (browser->button (PresetBrowser::keepOpenButton).active);
    EXPECT_TRUE (browser->button (PresetBrowser::factoryButton).active);
    EXPECT_TRUE (browser->button (PresetBrowser::userButton).active);

    // KEEP OPEN flips the setting and shows it; without isKeepOpen it can only ask for "on".
    browser->button (PresetBrowser::keepOpenButton).onClick();
    EXPECT_EQ (host.take(), Log { "keepOpen off" });
    EXPECT_FALSE (browser->button (PresetBrowser::keepOpenButton).active);

    auto callbacks = host.callbacks();
    callbacks.isKeepOpen = nullptr;
    PresetBrowser blind (std::move (callbacks));
    blind.button (PresetBrowser::keepOpenButton).onClick();
    blind.button (PresetBrowser::keepOpenButton).onClick();
    EXPECT_EQ (host.take(), (Log { "keepOpen on", "keepOpen on" }));
    EXPECT_FALSE (blind.button (PresetBrowser::keepOpenButton).active);

    EXPECT_EQ (PresetBrowser::tagsText (host.items[3]), "#parallel  #loud");
    EXPECT_EQ (PresetBrowser::tagsText (presetRow (false, "x", "y", {}, { " A b ", "#C" })), "#a b  ##c");
    EXPECT_EQ (PresetBrowser::tagsText (host.items[4]), "");
    EXPECT_EQ (PresetBrowser::tagsText (presetRow (false, "x", "y", {}, { juce::String::fromUTF8 (u8"\U0001F525 Hot") })),
               juce::String::fromUTF8 (u8"#\U0001F525 hot"));
}

TEST (PresetBrowserView, KeyboardAndMouseSession)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    for (int i = 0; i < 6; ++i)
        host.items.push_back (presetRow (false, "Bus " + juce::String (i), "Mix Bus", "Bus preset " + juce::String (i)));
    auto browser = host.makeBrowser();
    auto& b = *browser;

    const auto at = [&] (int n, float x = 500.0f) { return juce::Point<float> (x, b.rowBounds (n).getCentreY()); };
    const auto click = [&] (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        b.mouseDown (tembra::test::mouseEventAt (b, p, mods));
        return host.take();
    };
    const auto doubleClick = [&] (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        b.mouseDoubleClick (tembra::test::mouseEventAt (b, p, mods));
        return host.take();
    };
    const auto press = [&] (int code, juce::ModifierKeys mods = {})
    {
        const bool used = b.keyPressed (juce::KeyPress (code, mods, 0));
        return std::pair { used, host.take() };
    };
    using Result = std::pair<bool, Log>;

    // Keep-open off: a click loads the row and closes the list.
    EXPECT_EQ (click (at (1)), (Log { "load F:Warm Glue", "close" }));
    EXPECT_EQ (b.getSelectedKey(), "F:Warm Glue");

    // A click on the star of an unselected row only toggles the favourite.
    EXPECT_EQ (click (at (2, 270.0f)), Log { "favourites F:Punch" });
    EXPECT_EQ (b.getSelectedKey(), "F:Warm Glue");
    EXPECT_EQ (click (at (2, 270.0f)), Log { "favourites " });
    EXPECT_EQ (doubleClick (at (2, 270.0f)), Log {});

    // Keep-open on: a click loads and the list stays; a double click then closes it.
    host.keepOpen = true;
    EXPECT_EQ (click (at (3)), Log { "load F:Smash" });
    EXPECT_EQ (doubleClick (at (3)), Log { "close" });
    EXPECT_EQ (doubleClick (at (3), juce::ModifierKeys::rightButtonModifier), Log {});
    EXPECT_EQ (doubleClick ({ 100.0f, 300.0f }), Log {});

    // Clicks beside the rows do nothing.
    EXPECT_EQ (click ({ 990.0f, at (3).y }), Log {});
    EXPECT_EQ (click ({ 500.0f, 90.0f }), Log {});

    // Return and LOAD close after loading, whatever keep-open says.
    EXPECT_EQ (press (juce::KeyPress::returnKey), (Result { true, { "load F:Smash", "close" } }));
    b.button (PresetBrowser::loadButton).onClick();
    EXPECT_EQ (host.take(), (Log { "load F:Smash", "close" }));
    host.keepOpen = false;
    EXPECT_EQ (press (juce::KeyPress::returnKey), (Result { true, { "load F:Smash", "close" } }));
    EXPECT_EQ (press (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier), (Result { false, {} }));

    // The arrows: with keep-open they load as they go; a modifier leaves them unused.
    host.keepOpen = true;
    EXPECT_EQ (press (juce::KeyPress::downKey), (Result { true, { "load F:Air" } }));
    EXPECT_EQ (press (juce::KeyPress::upKey), (Result { true, { "load F:Smash" } }));
    host.keepOpen = false;
    EXPECT_EQ (press (juce::KeyPress::upKey), (Result { true, {} }));
    EXPECT_EQ (b.getSelectedKey(), "F:Punch");
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_EQ (press (juce::KeyPress::downKey, mods), (Result { false, {} }));
    EXPECT_EQ (press ('a'), (Result { false, {} }));

    // Up at the first row stays on it; Down with no selection takes the first visible row.
    b.setSelectedKey ("F:Init");
    EXPECT_EQ (press (juce::KeyPress::upKey), (Result { true, {} }));
    EXPECT_EQ (b.getSelectedKey(), "F:Init");
    b.setFilter ("Mix Bus");
    host.keepOpen = true;
    EXPECT_EQ (press (juce::KeyPress::downKey), (Result { true, { "load F:Warm Glue" } }));

    // Walking down scrolls the selection into view, walking up scrolls back.
    b.setFilter ("All");
    b.setSelectedKey ("F:Init");
    host.keepOpen = false;
    for (int i = 0; i < 12; ++i)
        press (juce::KeyPress::downKey);
    EXPECT_EQ (b.getSelectedKey(), "F:Bus 5");
    EXPECT_EQ (b.getScrollRow(), 5);
    for (int i = 0; i < 9; ++i)
        press (juce::KeyPress::upKey);
    EXPECT_EQ (b.getSelectedKey(), "F:Smash");
    EXPECT_EQ (b.getScrollRow(), 3);

    // Hover and the tooltip follow the pointer; leaving clears both.
    b.mouseMove (tembra::test::mouseEventAt (b, at (1), {}));
    EXPECT_EQ (b.getHoveredRow(), 1);
    EXPECT_EQ (b.getTooltip(), ""); // "Air" has no description
    b.mouseMove (tembra::test::mouseEventAt (b, at (2), {}));
    EXPECT_EQ (b.getTooltip(), "My drum bus");
    b.mouseMove (tembra::test::mouseEventAt (b, PresetBrowser::sidebarCell (3).getCentre(), {}));
    EXPECT_EQ (b.getHoveredFilter(), 3);
    EXPECT_EQ (b.getHoveredRow(), -1);
    EXPECT_EQ (b.getTooltip(), "");
    b.mouseExit (tembra::test::mouseEventAt (b, { 0.0f, 0.0f }, {}));
    EXPECT_EQ (b.getHoveredFilter(), -1);

    // A sidebar click switches the filter and returns to the top, and nothing else.
    EXPECT_EQ (click (PresetBrowser::sidebarCell (b.getFilters().indexOf ("Mix Bus")).getCentre()), Log {});
    EXPECT_EQ (b.getFilter(), "Mix Bus");
    EXPECT_EQ (b.getScrollRow(), 0);
    EXPECT_EQ (b.visibleItems().size(), 7u);

    // Typing in the search box always returns the list to its top.
    b.setFilter ("All");
    for (int i = 0; i < 3; ++i)
        b.mouseWheelMove (tembra::test::mouseEventAt (b, at (0), {}), { 0.0f, -1.0f, false, false, false });
    ASSERT_EQ (b.getScrollRow(), 3);
    b.getSearchBox().insertTextAtCaret ("bus");
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return b.getScrollRow() == 0; }));
    EXPECT_EQ (b.visibleItems().size(), 9u);

    // A search that leaves nothing: keys other than Escape are not used, clicks find no row.
    b.getSearchBox().setText ("zzz", false);
    EXPECT_EQ (press (juce::KeyPress::downKey), (Result { false, {} }));
    EXPECT_EQ (click (at (0)), Log {});

    // Escape closes, from the list and from the search box; with a modifier it is not used.
    EXPECT_EQ (press (juce::KeyPress::escapeKey), (Result { true, { "close" } }));
    EXPECT_EQ (press (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier), (Result { false, {} }));
    b.textEditorEscapeKeyPressed (b.getSearchBox());
    EXPECT_EQ (host.take(), Log { "close" });

    // SAVE AS asks the owner.
    b.button (PresetBrowser::saveAsButton).onClick();
    EXPECT_EQ (host.take(), Log { "saveAs" });
}

TEST (PresetBrowserView, SearchBoxHandsTheListKeysToTheList)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    host.items.push_back (presetRow (false, "Warm Bus", "Mix Bus", "warm"));
    auto browser = host.makeBrowser();
    auto& field = browser->getSearchBox();

    const auto type = [&] (int code, juce::ModifierKeys mods = {})
    {
        const bool used = field.keyPressed (juce::KeyPress (code, mods, 0));
        return std::pair { used, host.take() };
    };
    using Result = std::pair<bool, Log>;

    // Typing a search narrows the list; the arrows then move the list's selection from the field.
    field.setText ("warm", true);
    ASSERT_EQ (browser->visibleItems().size(), 2u);
    EXPECT_EQ (type (juce::KeyPress::downKey), (Result { true, {} }));
    EXPECT_EQ (browser->getSelectedKey(), browser->visibleItems()[0].key());
    EXPECT_EQ (type (juce::KeyPress::downKey), (Result { true, {} }));
    EXPECT_EQ (browser->getSelectedKey(), "F:Warm Bus");
    EXPECT_EQ (type (juce::KeyPress::upKey), (Result { true, {} }));
    EXPECT_EQ (browser->getSelectedKey(), browser->visibleItems()[0].key());

    // Return loads the selection and closes the list, as it does from the list itself.
    EXPECT_EQ (type (juce::KeyPress::returnKey), (Result { true, { "load " + browser->visibleItems()[0].key(), "close" } }));

    // With a modifier the keys stay the field's (Shift+Up selects text), and with nothing listed
    // the field keeps them too.
    EXPECT_EQ (type (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier).second, Log {});
    EXPECT_EQ (browser->getSelectedKey(), browser->visibleItems()[0].key());
    field.setText ("no such preset", true);
    ASSERT_TRUE (browser->visibleItems().empty());
    EXPECT_EQ (type (juce::KeyPress::returnKey).second, Log {});
    EXPECT_EQ (type (juce::KeyPress::downKey).second, Log {});

    // Other keys are typed into the field.
    field.setText ({}, true);
    field.keyPressed (juce::KeyPress ('g', {}, 'g'));
    EXPECT_EQ (field.getText(), "g");
}

TEST (PresetBrowserView, ADoubleClickLoadsOnce)
{
    // A double click reaches the browser as a press, a second press that counts two clicks, and the
    // double click itself. The first press loads the row; the second only selects it again.
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    auto browser = host.makeBrowser();
    auto& b = *browser;

    const auto at = [&] (int n, float x = 500.0f) { return juce::Point<float> (x, b.rowBounds (n).getCentreY()); };
    const auto press = [&] (juce::Point<float> p, int clicks)
    {
        b.mouseDown (tembra::test::mouseEventAt (b, p, juce::ModifierKeys::leftButtonModifier, false, clicks));
        return host.take();
    };
    const auto doubleClick = [&] (juce::Point<float> p)
    {
        b.mouseDoubleClick (tembra::test::mouseEventAt (b, p, juce::ModifierKeys::leftButtonModifier, false, 2));
        return host.take();
    };

    // Keep-open on: one load, and the double click closes the list; a third click loads nothing either.
    host.keepOpen = true;
    EXPECT_EQ (press (at (1), 1), Log { "load F:Warm Glue" });
    EXPECT_EQ (press (at (1), 2), Log {});
    EXPECT_EQ (doubleClick (at (1)), Log { "close" });
    EXPECT_EQ (press (at (1), 3), Log {});
    EXPECT_EQ (b.getSelectedKey(), "F:Warm Glue");

    // Keep-open off: the first press loads and closes; a second press that still arrives loads nothing.
    host.keepOpen = false;
    EXPECT_EQ (press (at (2), 1), (Log { "load F:Punch", "close" }));
    EXPECT_EQ (press (at (2), 2), Log { "close" });
    EXPECT_EQ (doubleClick (at (2)), Log {});

    // A double click that starts on the star loads the row once, with its second press.
    host.keepOpen = true;
    EXPECT_EQ (press (at (3, 270.0f), 1), Log { "favourites F:Smash" });
    EXPECT_EQ (press (at (3), 2), Log { "load F:Smash" });
    EXPECT_EQ (doubleClick (at (3)), Log { "close" });

    // A second press that lands on another row, or on a row that the keys loaded since, loads it.
    EXPECT_EQ (press (at (4), 1), Log { "load F:Air" });
    EXPECT_EQ (press (at (5), 2), Log { "load U:Mine" });
    EXPECT_EQ (b.keyPressed (juce::KeyPress (juce::KeyPress::downKey)), true);
    EXPECT_EQ (host.take(), Log { "load U:Vox" });
    EXPECT_EQ (press (at (5), 2), Log { "load U:Mine" });
}

TEST (PresetBrowserView, ReturnLoadsOnlyARowInView)
{
    // Return loads the selection when the list shows it, else the first row shown, and nothing when
    // the list shows no row: a selection hidden by the search, the filter or a switch (in the editor
    // the current preset) is never loaded unseen. From the search field as from the list.
    const struct
    {
        const char* what;
        const char* selected;
        const char* filter;
        const char* search;
        bool showUser;
        Log log;
    } cases[] = {
        { "the selection in view", "F:Smash", "All", "", true, { "load F:Smash", "close" } },
        { "the selection in view further down", "U:Vox", "All", "", true, { "load U:Vox", "close" } },
        { "hidden by the search", "U:Vox", "All", "drum", true, { "load F:Punch", "close" } },
        { "hidden by the filter", "F:Air", "Mix Bus", "", true, { "load F:Warm Glue", "close" } },
        { "hidden by the USER switch", "U:Mine", "Drums", "", false, { "load F:Punch", "close" } },
        { "no selection", "", "Vocals", "", true, { "load F:Air", "close" } },
        { "a selection that names no row", "F:Gone", "All", "glue", true, { "load F:Warm Glue", "close" } },
        { "no row in view", "F:Punch", "All", "zzz", true, {} },
    };

    for (const bool fromField : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (fromField ? " (search field)" : " (list)"));
            BrowserHost host;
            host.items = tembra::test::sampleRows();
            host.current = c.selected;
            auto browser = host.makeBrowser();
            browser->setFilter (c.filter);
            browser->setShowUser (c.showUser);
            browser->getSearchBox().setText (c.search, true);

            const juce::KeyPress returnKey (juce::KeyPress::returnKey);
            const bool used = fromField ? browser->getSearchBox().keyPressed (returnKey) : browser->keyPressed (returnKey);

            EXPECT_EQ (host.take(), c.log);
            EXPECT_EQ (used, fromField || ! c.log.empty());
            EXPECT_EQ (browser->getSelectedKey(), c.log.empty() ? c.selected : c.log[0].fromFirstOccurrenceOf (" ", false, false));
        }
    }
}

TEST (PresetBrowserView, RowMenus)
{
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    host.favourites = { "U:Mine" };
    auto browser = host.makeBrowser();

    const auto& init = host.items[0];
    const auto& punch = host.items[2];
    const auto& mine = host.items[5];

    EXPECT_EQ (textsOf (entriesOf (browser->rowMenu (mine))),
               juce::StringArray ({ "Mine", "Load", "Remove from favourites", "---", "Edit category / tags...", "Rename...",
                                    "Delete...", "Show in folder" }));
    EXPECT_TRUE (entriesOf (browser->rowMenu (mine)).front().header);
    EXPECT_EQ (textsOf (entriesOf (browser->rowMenu (punch))),
               juce::StringArray ({ "Punch", "Load", "Add to favourites", "---", "Hide" }));
    EXPECT_EQ (textsOf (entriesOf (browser->rowMenu (init))), juce::StringArray ({ "Init", "Load", "Add to favourites" }));

    // The actions.
    run (entriesOf (browser->rowMenu (punch)), "Load");
    run (entriesOf (browser->rowMenu (punch)), "Add to favourites");
    run (entriesOf (browser->rowMenu (punch)), "Hide");
    run (entriesOf (browser->rowMenu (mine)), "Edit category / tags...");
    run (entriesOf (browser->rowMenu (mine)), "Show in folder");
    EXPECT_EQ (host.take(), (Log { "load F:Punch", "favourites U:Mine,F:Punch", "hide F:Punch", "tags U:Mine", "show U:Mine" }));

    // Hiding refreshed the rows: the row is dimmed and its menu now offers "Unhide".
    ASSERT_TRUE (browser->getRows()[2].hidden);
    EXPECT_EQ (textsOf (entriesOf (browser->rowMenu (browser->getRows()[2]))).strings.getLast(), "Unhide");

    // Without the optional callbacks their entries go.
    auto callbacks = host.callbacks();
    callbacks.editTags = nullptr;
    callbacks.showInFolder = nullptr;
    callbacks.setHidden = nullptr;
    callbacks.load = nullptr;
    PresetBrowser sparse (std::move (callbacks));
    EXPECT_EQ (textsOf (entriesOf (sparse.rowMenu (mine))),
               juce::StringArray ({ "Mine", "Load", "Remove from favourites", "---", "Rename...", "Delete..." }));
    EXPECT_EQ (textsOf (entriesOf (sparse.rowMenu (punch))), juce::StringArray ({ "Punch", "Load", "Remove from favourites" }));
    run (entriesOf (sparse.rowMenu (punch)), "Load");
    EXPECT_TRUE (host.take().empty());

    // A chosen action that arrives after the browser is gone does nothing.
    const auto late = entriesOf (browser->rowMenu (mine));
    browser.reset();
    for (const auto& entry : late)
        if (entry.action)
            entry.action();
    EXPECT_TRUE (host.take().empty());
}

TEST (PresetBrowserView, FooterCountsAreCutWithoutAnEllipsis)
{
    // With no selection the footer counts the rows; when the line is too long for its width it is
    // cut off as it stands (only the description and tags lines end in an ellipsis).
    BrowserHost host;
    host.items = tembra::test::sampleRows();
    const auto font = olvar::getFont (1, 16.0f, 0.03f);
    const auto line = juce::String ("5 factory") + juce::String::fromUTF8 (" \xc2\xb7 ") + "2 user"
                    + juce::String::fromUTF8 (" \xc2\xb7 ") + "Double-click to load";
    const auto width = (float) std::floor (olvar::textWidth (font, line) * 0.6f);
    const int w = (int) width + 560, h = 560; // KEEP OPEN at w - 516, the text 44 left of it
    auto browser = host.makeBrowser (w, h);
    ASSERT_EQ (browser->selectedItem(), nullptr);
    ASSERT_FLOAT_EQ (browser->footerTextWidth(), width);

    // Below the footer rule only the text is painted there.
    const juce::Rectangle<int> area (28, h - 66, (int) width, 66);
    const auto drawn = browser->createComponentSnapshot (browser->getLocalBounds(), false, 1.0f).getClippedImage (area);

    const auto expected = [&] (bool ellipsis)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (olvar::tintedTextDim);
        g.drawText (line, juce::Rectangle<float> (28.0f, (float) h - 68.0f, width, 68.0f), juce::Justification::centredLeft, ellipsis);
        return image.getClippedImage (area);
    };

    const auto differing = [&] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    const auto cut = expected (false), shortened = expected (true);
    ASSERT_GT (differing (cut, shortened), 0); // the two ways of fitting the line do look different
    EXPECT_EQ (differing (drawn, cut), 0);
}

TEST (PresetBrowserView, SnapshotsToLookAt)
{
    // As the editor shows it: the top bar, and the panel under a glass overlay at 0.86.
    struct Editor : tembra::test::PanelBackdrop
    {
        olvar::TopBar bar { "Tembra" };

        Editor() : PanelBackdrop ("bg_on_1.jpg")
        {
            addAndMakeVisible (bar);
            bar.setPreset ("Mix Bus Glue", "FACTORY");
            bar.setBounds (0, 0, 960, 40);
        }
    };

    BrowserHost host;
    host.items = tembra::test::sampleRows();
    for (int i = 0; i < 14; ++i)
    {
        auto row = presetRow (false, "Bus Glue " + juce::String (i + 1), i % 2 ? "Mix Bus" : "Master",
                              "Slow attack, auto release: glue for a whole mix", { "glue", "bus" });
        row.character = i % 3 == 0 ? "GLOSS" : "IRON";
        row.summary = juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (14 + i) + " dB  4:1  30 ms  Auto";
        host.items.push_back (row);
    }
    host.items[3].hidden = true;
    host.favourites = { "F:Warm Glue", "U:Mine" };
    host.recent = { "F:Punch" };
    host.current = "F:Warm Glue";
    host.keepOpen = true;

    olvar::MenuLook look;
    Editor editor;
    editor.setLookAndFeel (&look);

    auto owned = host.makeBrowser();
    auto* browser = owned.get();
    const auto overlay = tembra::test::showInGlass (editor, std::move (owned), { 1020, 560 });

    browser->mouseMove (tembra::test::mouseEventAt (*browser, browser->rowBounds (4).getCentre(), {}));
    tembra::test::writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f), "presetbrowser_editor_scale2");
    tembra::test::writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "presetbrowser_editor_scale1");

    // The selected row is drawn in the selection colours, the star of a favourite in amber.
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
    const auto selectedRow = browser->rowBounds (browser->visibleItems()[0].key() == "F:Warm Glue" ? 0 : 1);
    const auto pixel = image.getPixelAt (700, (int) selectedRow.getCentreY() - 14);
    EXPECT_GT (pixel.getBlue(), pixel.getRed()) << pixel.toString();
    EXPECT_GT (pixel.getAlpha(), 100) << pixel.toString();

    const auto hasAmber = [&] (juce::Rectangle<float> row)
    {
        for (int y = (int) row.getY(); y < (int) row.getBottom(); ++y)
            for (int x = 262; x < 296; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 130 && c.getGreen() < 190 && c.getBlue() < 110)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasAmber (selectedRow));
    EXPECT_FALSE (hasAmber (browser->rowBounds (0)));

    // A search that finds nothing in a category.
    browser->setFilter ("Master");
    browser->getSearchBox().setText ("nothing here", false);
    tembra::test::writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "presetbrowser_editor_empty_scale1");
}
