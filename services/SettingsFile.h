#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace olvar::settings
{
    /** settings.xml as the store reads and writes it: a root PROPERTIES holding one VALUE element
        per key, whose attributes "name" and "val" carry the key and its text.

        The file is read only by the bounded reader of outside XML (services/OutsideXml.h), never
        by the framework's parser, and only in that flat form: a file that cannot be read within
        the limits, or holds anything else (nested elements, text, other attributes, more than
        maxValues values), is moved aside as settings.xml.<n>.bak (services/FileBackups.h) before
        any of it is used, and the settings start from their defaults. When it cannot be moved
        aside, the settings live in memory only and nothing is written. A file read with bytes
        that are no UTF-8 text (read as U+FFFD) is copied the same way before the first write,
        which could not give them back; while no copy can be made, nothing is written.

        Every change writes the whole set at once, inside the call that made it, every value as an
        attribute. (The framework's own writer stores a value that parses as XML as nested
        elements, which its reader can then trip over in every later session.) A failed write is
        not reported; the next change writes everything again. A set whose file would pass
        maxFileBytes is not written, and a file whose values would be written so is not read (it
        is moved aside as above): the store only writes what it reads back.

        Thread safety is the framework's: gets and sets take the set's lock, and the write runs
        inside it on the calling thread. */
    class SettingsFile : public juce::PropertiesFile
    {
    public:
        SettingsFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse);

        /** The file written to; invalid while the settings live in memory only. */
        const juce::File& getTarget() const noexcept { return target; }

        /** The largest settings file that is read: 1 MiB. */
        static constexpr juce::int64 maxFileBytes = 1 << 20;

        /** A file with more values than this is not read. */
        static constexpr int maxValues = 1000;

    private:
        void propertyChanged() override;

        juce::File target;
        bool copyBeforeWriting = false;
    };
}
