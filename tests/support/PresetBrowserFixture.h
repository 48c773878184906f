#pragma once

#include "kit/PresetBrowser.h"

#include <memory>
#include <vector>

namespace tembra::test
{
    using Item = olvar::PresetBrowser::Item;

    /** A factory row (isUser false) or a user row, with the fields the list logic reads. */
    Item presetRow (bool isUser, const juce::String& name, const juce::String& category,
                    const juce::String& description = {}, const juce::StringArray& tags = {}, int quickStartOrder = -1);

    /** The owner of a preset browser as a test sees it: rows, favourites, recent keys and the
        keep-open setting it hands out, and a log of every call the browser made ("load F:Warm",
        "close", "rename U:Mine -> New", ...). */
    struct BrowserHost
    {
        std::vector<Item> items;
        juce::StringArray favourites;
        juce::StringArray recent;
        juce::String current;
        bool keepOpen = false;
        juce::String renameResult = "<trimmed>"; ///< what rename stores: the name asked for, or this text
        std::vector<juce::String> log;

        /** Every member set (chip label "CHARACTER", no Quick Start, the product's categories). */
        olvar::PresetBrowser::Callbacks callbacks();

        /** A browser with these callbacks at the size the editor gives it. */
        std::unique_ptr<olvar::PresetBrowser> makeBrowser (int width = 1020, int height = 560);

        /** The log since the last call, then cleared. */
        std::vector<juce::String> take();
    };

    /** A small library: factory rows in three categories (one "Init"), and two user rows. */
    std::vector<Item> sampleRows();
}
