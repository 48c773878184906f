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
        aside, the settings live in memory only and nothing is written.

        Several objects (plug-in instances of either format, in one process or several) share the
        file. Every change writes the whole set at once, inside the call that made it, holding the
        file's lock (settings.xml.lock beside it, platform/FileLock.h) from reading the file to
        taking the stamp of what it wrote, merged with
        what the file holds at that moment against the values this object last read or wrote:
        the keys this object changed (set or removed) since then are written as it has them, every
        other key as the file has it now, so one instance never wipes what another wrote. The
        merged set is what this object holds afterwards. reloadIfChanged() takes in the other
        writers' values between changes in the same way. A file that is missing, empty or
        unreadable at that moment holds nothing to merge: the set is written as this object has
        it. Before a write replaces a file that would not come back as it is (unreadable, or read
        with bytes that are no UTF-8 text, as U+FFFD), the file is copied as a numbered backup;
        while no copy can be made, nothing is written.

        Every value is written as an attribute. (The framework's own writer stores a value that
        parses as XML as nested elements, which its reader can then trip over in every later
        session.) A failed write, or one that cannot have the lock within
        FileLock::writersWaitMs, is not reported; the change stays in memory and is written with
        the next one. A set whose file would pass maxFileBytes is not written, and a file whose
        values would be written so is not read (it is moved aside as above): the store only
        writes what it reads back.

        Thread safety is the framework's: gets and sets take the set's lock, and the merge and the
        write run inside it on the calling thread (which may wait there for the file's lock). */
    class SettingsFile : public juce::PropertiesFile
    {
    public:
        SettingsFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse);

        /** The file written to; invalid while the settings live in memory only. */
        const juce::File& getTarget() const noexcept { return target; }

        /** When the file changed on disk since this object last read or wrote it (its size or
            time), takes in its values, keeping the keys this object changed and has not written.
            Any thread. */
        void reloadIfChanged();

        /** The largest settings file that is read: 1 MiB. */
        static constexpr juce::int64 maxFileBytes = 1 << 20;

        /** A file with more values than this is not read. */
        static constexpr int maxValues = 1000;

    private:
        void propertyChanged() override;

        /** The target's identity, size and modification time (all default while it is missing). */
        struct Stamp
        {
            juce::uint64 identity = 0;
            juce::int64 size = -1;
            juce::int64 modified = 0;

            bool operator== (const Stamp& other) const
            {
                return identity == other.identity && size == other.size && modified == other.modified;
            }
        };

        Stamp stampNow() const;

        juce::File target;
        juce::StringPairArray synced { false };   ///< the file's values as last read or written here
        Stamp seen;
    };
}
