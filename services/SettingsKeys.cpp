/*
 * Typed readers for the keys of settings.xml, each reading through getSettings(), so every read
 * first takes in what other instances have written. A missing key gives its default, list keys are
 * stored as one text with a newline between lines, and the recent list is cut to recentLength
 * lines.
 */
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "plugin/ProductInfo.h"

namespace olvar::settings
{
    juce::String defaults::updateUrl()
    {
        return juce::String (tembra::product::makerWebSite) + "/updates/tembra.json";
    }

    bool readBool (const juce::String& key, bool defaultValue)
    {
        auto& store = getSettings();

        // Only a missing key gives the default: a key that is present with empty text reads as
        // false.
        if (! store.containsKey (key))
            return defaultValue;

        const auto text = store.getValue (key);
        // For example, "2" and " True " read true, while "0", "false" and "yes" read false.
        return text.getIntValue() != 0 || text.trim().equalsIgnoreCase ("true");
    }

    int uiScale()            { return getSettings().getIntValue (keys::uiScale, defaults::uiScale); }
    bool tooltips()          { return readBool (keys::tooltips, defaults::tooltips); }
    bool presetsKeepOpen()   { return readBool (keys::presetsKeepOpen, defaults::presetsKeepOpen); }
    juce::StringArray favourites() { return readList (keys::favourites); }
    juce::StringArray recent()     { return readList (keys::recent); }
    juce::String author()    { return getSettings().getValue (keys::author); }
    bool checkForUpdates()   { return readBool (keys::checkForUpdates, defaults::checkForUpdates); }
    juce::String updateUrl() { return getSettings().getValue (keys::updateUrl, defaults::updateUrl()); }

    juce::int64 lastUpdateCheck()
    {
        // A store that has never checked parses the default "0" to 0, and text that is not a
        // number also reads as 0.
        return getSettings().getValue (keys::lastUpdateCheck, defaults::lastUpdateCheck).getLargeIntValue();
    }

    juce::String criticalShownKey (const juce::String& version)
    {
        return keys::criticalShownPrefix + version;
    }

    juce::StringArray readList (const juce::String& key)
    {
        const auto text = getSettings().getValue (key);

        if (text.isEmpty())
            return {};

        // With no quote characters given, quotes inside a preset name never join lines, so the
        // text splits at every newline.
        return juce::StringArray::fromTokens (text, "\n", "");
    }

    void writeList (const juce::String& key, const juce::StringArray& lines)
    {
        getSettings().setValue (key, lines.joinIntoString ("\n"));
    }

    juce::StringArray withRecentFirst (juce::StringArray list, const juce::String& line)
    {
        // Every copy of the line is removed before it goes in front, so the list holds it once; a
        // full list of ten that lacked it grows to eleven, and the loop below drops the last.
        list.removeString (line);
        list.insert (0, line);

        while (list.size() > defaults::recentLength)
            list.remove (list.size() - 1);

        return list;
    }
}
