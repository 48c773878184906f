// Prints how long the preset browser takes with a big user library: a paint of the browser at the
// editor's size (the sidebar, the rows in view and the footer) at 100 and 200 %, a mouse move over
// the rows, and the changes that alter the list (a search keystroke, a sidebar filter, a favourite
// star, a refresh) each followed by the paint that shows them. The browser gets the product's 43 factory rows
// and 2,000 or 20,000 user rows, through callbacks shaped like the editor's (the recent list is a
// text split into lines on every call, as the settings hand it out). Figures are medians in
// milliseconds: the machine may be busy with other work.
#include "kit/PresetBrowser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
    using Item = olvar::PresetBrowser::Item;

    constexpr int factoryCount = 43;
    const char* const categories[] = { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master" };
    const char* const characters[] = { "CLEAN", "GLOSS", "IRON", "HEAT" };

    std::vector<Item> libraryRows (int userCount)
    {
        std::vector<Item> rows;
        rows.reserve ((size_t) (factoryCount + userCount));

        for (int i = 0; i < factoryCount + userCount; ++i)
        {
            const bool isUser = i >= factoryCount;
            Item row;
            row.isUser = isUser;
            row.index = i;
            row.name = (isUser ? "My preset " : "Factory ") + juce::String (i).paddedLeft ('0', 5);
            row.category = i == 0 ? juce::String ("Init") : juce::String (categories[i % 6]);
            row.description = "A " + juce::String (i % 3 == 0 ? "gentle" : "firm") + " bus setting number " + juce::String (i);
            row.tags = { i % 2 == 0 ? "glue" : "punch", "bus", "take " + juce::String (i % 7) };
            row.summary = "Thr -" + juce::String (10 + i % 20) + " dB  Ratio 4:1  Att 10 ms  Rel Auto";
            row.character = characters[i % 4];
            rows.push_back (std::move (row));
        }

        return rows;
    }

    /** The browser's owner: rows, favourites and a recent list that is parsed on every call. */
    struct Owner
    {
        std::vector<Item> rows;
        juce::StringArray favourites;
        juce::String recentText;

        olvar::PresetBrowser::Callbacks callbacks()
        {
            olvar::PresetBrowser::Callbacks c;
            c.items = [this] { return rows; };
            c.categories = { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master" };
            c.chipLabel = "CHARACTER";
            c.chipLook = [] (const Item&) { return olvar::PresetBrowser::defaultChipLook(); };
            c.getFavourites = [this] { return favourites; };
            c.setFavourites = [this] (const juce::StringArray& keys) { favourites = keys; };
            c.currentKey = [this] { return rows[(size_t) rows.size() / 2].key(); };
            c.load = [] (const Item&) {};
            c.getRecent = [this] { return juce::StringArray::fromLines (recentText); };
            c.close = [] {};
            c.isKeepOpen = [] { return true; };
            c.setKeepOpen = [] (bool) {};
            return c;
        }
    };

    template <typename Action>
    double medianMs (int runs, Action&& action)
    {
        std::vector<double> spent;

        for (int r = 0; r < runs; ++r)
        {
            const auto start = std::chrono::steady_clock::now();
            action (r);
            spent.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        std::nth_element (spent.begin(), spent.begin() + (std::ptrdiff_t) spent.size() / 2, spent.end());
        return spent[spent.size() / 2];
    }

    struct Figures { double paint100, paint200, move, search, filter, favourite, refresh; };

    Figures measure (int userCount, int runs)
    {
        Owner owner;
        owner.rows = libraryRows (userCount);

        for (int i = 0; i < 40; ++i)
            owner.favourites.add (owner.rows[(size_t) (i * 37 % (int) owner.rows.size())].key());

        juce::StringArray recent;
        for (int i = 0; i < 10; ++i)
            recent.add (owner.rows[(size_t) (i * 101 % (int) owner.rows.size())].key());
        owner.recentText = recent.joinIntoString ("\n");

        olvar::PresetBrowser browser (owner.callbacks());
        browser.setSize (1020, 560);

        juce::Image image100 (juce::Image::ARGB, 1020, 560, true, juce::SoftwareImageType());
        juce::Image image200 (juce::Image::ARGB, 2040, 1120, true, juce::SoftwareImageType());
        const auto paintAt = [&] (juce::Image& image, float scale)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            browser.paint (g);
        };

        paintAt (image100, 1.0f);   // warm-up: glyph caches and the first list
        paintAt (image200, 2.0f);

        Figures f;
        f.paint100 = medianMs (runs, [&] (int) { paintAt (image100, 1.0f); });
        f.paint200 = medianMs (runs, [&] (int) { paintAt (image200, 2.0f); });

        // Between two rows, so that every move changes the hovered row.
        const auto& source = juce::Desktop::getInstance().getMainMouseSource();
        const auto moveTo = [&] (juce::Point<float> p)
        {
            const auto now = juce::Time::getCurrentTime();
            browser.mouseMove (juce::MouseEvent (source, p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &browser, &browser,
                                                 now, p, now, 0, false));
        };
        const juce::Point<float> rowA (600.0f, browser.rowBounds (2).getCentreY()), rowB (600.0f, browser.rowBounds (3).getCentreY());
        f.move = medianMs (runs * 10, [&] (int r) { moveTo (r % 2 == 0 ? rowA : rowB); });

        // A keystroke in the search box, then the paint that shows the shorter list.
        const char* const searches[] = { "b", "bu", "bus", "bus g", "bus gl" };
        f.search = medianMs (runs, [&] (int r)
        {
            browser.getSearchBox().setText (searches[r % 5], true);
            paintAt (image100, 1.0f);
        });
        browser.getSearchBox().setText ({}, true);

        // A sidebar entry, then the paint.
        const auto filters = browser.getFilters();
        f.filter = medianMs (runs, [&] (int r)
        {
            browser.setFilter (filters[r % 2 == 0 ? filters.indexOf ("Drums") : 0]);
            paintAt (image100, 1.0f);
        });

        // The star of the selected row (in view since the first layout), then the paint.
        const auto starred = *browser.selectedItem();
        f.favourite = medianMs (runs, [&] (int)
        {
            browser.toggleFavourite (starred);
            paintAt (image100, 1.0f);
        });

        // A refresh (after a rename or a delete): the owner's rows taken again, then the paint.
        f.refresh = medianMs (std::max (3, runs / 5), [&] (int)
        {
            browser.refresh();
            paintAt (image100, 1.0f);
        });

        return f;
    }
}

// Arguments: [runs per figure].
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int runs = argc > 1 ? std::max (3, juce::String (argv[1]).getIntValue()) : 25;

    std::printf ("Tembra preset browser, 1020 x 560, %d factory rows; median ms of %d runs (moves: %d)\n",
                 factoryCount, runs, runs * 10);
    std::printf ("%-10s %11s %11s %11s %15s %15s %18s %16s\n", "user rows", "paint 100%", "paint 200%", "mouse move",
                 "search + paint", "filter + paint", "favourite + paint", "refresh + paint");

    for (int users : { 2000, 20000 })
    {
        const auto f = measure (users, runs);
        std::printf ("%-10d %11.2f %11.2f %11.3f %15.2f %15.2f %18.2f %16.2f\n", users, f.paint100, f.paint200, f.move,
                     f.search, f.filter, f.favourite, f.refresh);
    }

    return 0;
}
