/*
 * Builds the preset rows and the callback set that stand in for the browser's owner in tests.
 * sampleRows gives seven rows with index, character and summary filled in. BrowserHost::callbacks
 * wires every callback to the host's own fields, so what a test puts in items, favourites, recent
 * or current is what the browser reads, and each action the browser takes is appended to log. A
 * test then reads and clears that log with take.
 */
#include "support/PresetBrowserFixture.h"

namespace tembra::test
{
    // Sets only the listed fields; index, character, summary and hidden keep whatever defaults
    // Item gives them.
    Item presetRow (bool isUser, const juce::String& name, const juce::String& category,
                    const juce::String& description, const juce::StringArray& tags, int quickStartOrder)
    {
        Item row;
        row.isUser = isUser;
        row.name = name;
        row.category = category;
        row.description = description;
        row.tags = tags;
        row.quickStartOrder = quickStartOrder;
        return row;
    }

    std::vector<Item> sampleRows()
    {
        std::vector<Item> rows {
            presetRow (false, "Init", "Init", "Neutral start"),
            presetRow (false, "Warm Glue", "Mix Bus", "Gentle glue for the mix", { "Glue", "Warm" }),
            presetRow (false, "Punch", "Drums", "Snappy drum bus", { "punch" }),
            presetRow (false, "Smash", "Drums", {}, { "parallel", " ", "Loud" }),
            presetRow (false, "Air", "Vocals"),
            presetRow (true, "Mine", "Drums", "My drum bus", { "own" }),
            presetRow (true, "Vox", "Vocals"),
        };

        // One entry per row of rows, matched by position, so adding a row needs a character here
        // too. The empty entry falls through to the last chip look in callbacks.
        const char* characters[] = { "CLEAN", "GLOSS", "IRON", "HEAT", "", "GLOSS", "IRON" };

        for (size_t i = 0; i < rows.size(); ++i)
        {
            rows[i].index = (int) i;
            rows[i].character = characters[i];
            // Each row gets a distinct threshold: row 0 reads "Thr -10 dB" and row 6 reads "Thr
            // -16 dB".
            rows[i].summary = "Thr -" + juce::String (10 + (int) i) + " dB  Ratio 4:1  Att 10 ms";
        }

        return rows;
    }

    olvar::PresetBrowser::Callbacks BrowserHost::callbacks()
    {
        olvar::PresetBrowser::Callbacks c;
        // Every lambda captures this, so the host must outlive any browser built from these
        // callbacks.
        c.items = [this] { return items; };
        c.categories = { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master" };
        c.showQuickStart = false;
        c.chipLabel = "CHARACTER";
        // GLOSS, IRON and CLEAN have their own colours; every other character, HEAT and the empty
        // one included, gets the last pair.
        c.chipLook = [] (const Item& row)
        {
            return row.character == "GLOSS" ? olvar::PresetBrowser::ChipLook { juce::Colour (0xff1a5ba8), juce::Colour (0xffeaf1fa) }
                 : row.character == "IRON"  ? olvar::PresetBrowser::ChipLook { juce::Colour (0xffc7ae80), juce::Colour (0xff2b2116) }
                 : row.character == "CLEAN" ? olvar::PresetBrowser::ChipLook { juce::Colour (0xffd2d9e6), juce::Colour (0xff172036) }
                                            : olvar::PresetBrowser::ChipLook { juce::Colour (0xff7c1e1a), juce::Colour (0xfff3e8d4) };
        };
        c.getFavourites = [this] { return favourites; };
        c.setFavourites = [this] (const juce::StringArray& keys)
        {
            favourites = keys;
            log.push_back ("favourites " + keys.joinIntoString (","));
        };
        c.rename = [this] (const Item& row, const juce::String& name)
        {
            log.push_back ("rename " + row.key() + " -> " + name);
            // With the default "<trimmed>" the stored name is the one passed in. Any other
            // renameResult replaces it, and an empty one renames nothing and returns empty.
            const auto stored = renameResult == "<trimmed>" ? name : renameResult;

            if (stored.isNotEmpty())
                for (auto& item : items)
                    if (item.key() == row.key())
                        item.name = stored;

            return stored;
        };
        c.remove = [this] (const Item& row)
        {
            log.push_back ("remove " + row.key());
            // Erases every item with the row's key and reports success whatever was found.
            items.erase (std::remove_if (items.begin(), items.end(), [&] (const Item& i) { return i.key() == row.key(); }),
                         items.end());
            return true;
        };
        c.showInFolder = [this] (const Item& row) { log.push_back ("show " + row.key()); };
        c.currentKey = [this] { return current; };
        c.load = [this] (const Item& row)
        {
            log.push_back ("load " + row.key());
            // Removing before inserting keeps each key once and puts the latest first: with recent
            // {A, B}, loading B gives {B, A}.
            recent.removeString (row.key());
            recent.insert (0, row.key());
        };
        c.editTags = [this] (const Item& row) { log.push_back ("tags " + row.key()); };
        c.setHidden = [this] (const Item& row, bool hide)
        {
            log.push_back ((hide ? "hide " : "unhide ") + row.key());
            for (auto& item : items)
                if (item.key() == row.key())
                    item.hidden = hide;
        };
        c.getRecent = [this] { return recent; };
        c.saveAs = [this] { log.push_back ("saveAs"); };
        c.close = [this] { log.push_back ("close"); };
        c.isKeepOpen = [this] { return keepOpen; };
        c.setKeepOpen = [this] (bool on)
        {
            keepOpen = on;
            log.push_back (on ? "keepOpen on" : "keepOpen off");
        };
        return c;
    }

    std::unique_ptr<olvar::PresetBrowser> BrowserHost::makeBrowser (int width, int height)
    {
        auto browser = std::make_unique<olvar::PresetBrowser> (callbacks());
        browser->setSize (width, height);
        return browser;
    }

    std::vector<juce::String> BrowserHost::take()
    {
        return std::exchange (log, {});
    }
}
