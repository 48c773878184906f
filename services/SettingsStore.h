#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace olvar::settings
{
    /** The process-wide per-user settings file (settings.xml in the product folder), created on
        first use from any thread. Every change is written to disk inside the call that made it,
        under a lock shared with the other instances and processes, merged with what they wrote;
        each call first takes in what they wrote since.
        How it is read and written, and what becomes of a file it cannot read: SettingsFile.
        Never null. */
    juce::PropertiesFile& getSettings();

    /** The options the settings file is opened with (XML, no save delay, none of the framework's
        process locks: SettingsFile locks the file itself, for other processes and this one). */
    juce::PropertiesFile::Options makeOptions();

    /** The folder that holds the settings file, without opening it: the product folder. Invalid
        when the platform cannot name a per-user folder. */
    juce::File defaultFolder();

    /** The folder of the open settings file. */
    juce::File settingsFolder();

    /** Releases the settings file when the framework deletes its shutdown objects; a later
        getSettings() opens it again from disk. Armed by getSettings() once a message manager
        exists. */
    class Releaser : public juce::DeletedAtShutdown
    {
    public:
        Releaser() = default;
        ~Releaser() override;
    };
}
