#pragma once

#include <juce_core/juce_core.h>

// The complete vocabulary of settings.xml: every key, its default and a typed reader. Writers
// call getSettings().setValue (key, value) directly.
namespace olvar::settings
{
    namespace keys
    {
        inline constexpr const char* uiScale = "ui.scale";
        inline constexpr const char* tooltips = "tooltips";
        inline constexpr const char* presetsKeepOpen = "ui.presetsKeepOpen";
        inline constexpr const char* favourites = "ui.favourites";
        inline constexpr const char* recent = "ui.recent";
        inline constexpr const char* author = "ui.author";
        inline constexpr const char* checkForUpdates = "checkForUpdates";
        inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";
        inline constexpr const char* updateUrl = "updateUrl";
        inline constexpr const char* criticalShownPrefix = "criticalShown_";
    }

    namespace defaults
    {
        inline constexpr int uiScale = 100;
        inline constexpr bool tooltips = true;
        inline constexpr bool presetsKeepOpen = false;
        inline constexpr bool checkForUpdates = true;
        inline constexpr const char* lastUpdateCheck = "0";
        inline constexpr int recentLength = 10;

        /** The maker's update feed. */
        juce::String updateUrl();
    }

    /** A boolean key: true for text whose integer value is not 0 or that reads "true" (JUCE 7's
        own getBoolValue looks at the integer value only). */
    bool readBool (const juce::String& key, bool defaultValue);

    int uiScale();
    bool tooltips();
    bool presetsKeepOpen();
    juce::StringArray favourites();
    juce::StringArray recent();
    juce::String author();
    bool checkForUpdates();
    /** Milliseconds since 1970 (UTC) of the last update request. */
    juce::int64 lastUpdateCheck();
    juce::String updateUrl();

    /** The key that records the critical-update notice of a version as shown. */
    juce::String criticalShownKey (const juce::String& version);

    /** A list key ("U:" or "F:" plus a preset name per line): empty text is an empty list. */
    juce::StringArray readList (const juce::String& key);
    void writeList (const juce::String& key, const juce::StringArray& lines);

    /** The recent list after loading the preset of line: the line moves (or is added) to the front
        and the list keeps its first ten lines. */
    juce::StringArray withRecentFirst (juce::StringArray list, const juce::String& line);
}
