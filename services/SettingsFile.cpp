#include "services/SettingsFile.h"
#include "platform/FileLock.h"
#include "presets/AtomicTextFile.h"
#include "services/FileBackups.h"
#include "services/OutsideXml.h"

namespace olvar::settings
{
    namespace
    {
        constexpr const char* fileTag = "PROPERTIES";
        constexpr const char* valueTag = "VALUE";
        constexpr const char* nameAttribute = "name";
        constexpr const char* valueAttribute = "val";

        // The only form that is read: PROPERTIES holding VALUE elements, each with a name and at
        // most a value attribute, and nothing inside them.
        bool isFlatListOfValues (const juce::XmlElement& root)
        {
            if (root.getTagName() != fileTag || root.getNumChildElements() > SettingsFile::maxValues)
                return false;

            for (const auto* value : root.getChildIterator())
            {
                if (value->getTagName() != valueTag || value->getNumChildElements() > 0 || ! value->hasAttribute (nameAttribute))
                    return false;

                for (int i = 0; i < value->getNumAttributes(); ++i)
                    if (value->getAttributeName (i) != nameAttribute && value->getAttributeName (i) != valueAttribute)
                        return false;
            }

            return true;
        }

        // The file's text for a set of values.
        juce::String documentText (const juce::StringPairArray& values)
        {
            juce::XmlElement document (fileTag);

            for (int i = 0; i < values.size(); ++i)
            {
                auto* value = document.createNewChildElement (valueTag);
                value->setAttribute (nameAttribute, values.getAllKeys()[i]);
                value->setAttribute (valueAttribute, values.getAllValues()[i]);
            }

            return document.toString();
        }

        // Escaping makes the written text longer than what was read (a "<" becomes "&lt;"): a
        // set of values whose file could not be read back is not kept.
        bool fitsTheFile (const juce::String& text)
        {
            return (juce::int64) text.getNumBytesAsUTF8() <= SettingsFile::maxFileBytes;
        }

        /** What the file holds now. */
        struct FileValues
        {
            enum class State { nothing, read, unreadable };

            State state = State::nothing;             ///< nothing: missing or empty
            juce::StringPairArray values { false };   ///< when read
            bool repaired = false;                    ///< read with U+FFFD for bytes that were no text
        };

        FileValues readValues (const juce::File& file)
        {
            FileValues content;

            if (! file.existsAsFile())
                return content;

            const auto xml = outside::readXmlFile (file, { SettingsFile::maxFileBytes, outside::xmlLimits.maxDepth });

            if (xml.outcome == outside::Outcome::empty || xml.outcome == outside::Outcome::missing)
                return content;

            if (xml.isRead() && isFlatListOfValues (*xml.root))
            {
                for (const auto* value : xml.root->getChildIterator())
                    if (const auto name = value->getStringAttribute (nameAttribute); name.isNotEmpty())
                        content.values.set (name, value->getStringAttribute (valueAttribute));

                if (fitsTheFile (documentText (content.values)))
                {
                    content.state = FileValues::State::read;
                    content.repaired = xml.repaired;
                    return content;
                }
            }

            content.values.clear();
            content.state = FileValues::State::unreadable;
            return content;
        }

        /*  The file's values with this object's own changes: every key that own sets to another
            text than base (the values this object last read or wrote) takes own's text, every
            key of base that own no longer has is removed, every other key keeps the file's. */
        juce::StringPairArray mergedValues (const juce::StringPairArray& disk, const juce::StringPairArray& own,
                                            const juce::StringPairArray& base)
        {
            auto merged = disk;

            for (int i = 0; i < own.size(); ++i)
            {
                const auto& key = own.getAllKeys()[i];

                if (! base.containsKey (key) || base[key] != own.getAllValues()[i])
                    merged.set (key, own.getAllValues()[i]);
            }

            for (const auto& key : base.getAllKeys())
                if (! own.containsKey (key))
                    merged.remove (juce::StringRef (key));

            return merged;
        }
    }

    // The framework's part gets no file: it neither reads nor writes one.
    SettingsFile::SettingsFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse)
        : juce::PropertiesFile (juce::File(), optionsToUse),
          target (fileToUse)
    {
        if (target == juce::File())
            return;

        auto content = readValues (target);

        // Moved aside under the lock, so that a good file another instance has just written is
        // never taken for the bad one. Without the lock the file stays: the first write keeps a
        // copy of it before replacing it.
        if (content.state == FileValues::State::unreadable)
        {
            const platform::FileLock fileLock (platform::FileLock::beside (target), platform::FileLock::writersWaitMs);

            if (! fileLock.timedOut())
            {
                content = readValues (target);

                if (content.state == FileValues::State::unreadable && keepNumberedBackup (target, true) == juce::File())
                {
                    target = juce::File();
                    return;
                }
            }
        }

        if (content.state == FileValues::State::read)
        {
            getAllProperties() = content.values;
            synced = content.values;
        }

        seen = stampNow();
    }

    SettingsFile::Stamp SettingsFile::stampNow() const
    {
        if (! target.existsAsFile())
            return {};

        // Every write replaces the file by another (a new file identity), so a rewrite within the
        // same second and of the same size is seen as well.
        return { target.getFileIdentifier(), target.getSize(), target.getLastModificationTime().toMilliseconds() };
    }

    void SettingsFile::reloadIfChanged()
    {
        const juce::ScopedLock guard (getLock());

        if (target == juce::File())
            return;

        const auto now = stampNow();

        if (now == seen)
            return;

        seen = now;

        const auto onDisk = readValues (target);

        if (onDisk.state != FileValues::State::read)
            return;

        getAllProperties() = mergedValues (onDisk.values, getAllProperties(), synced);
        synced = onDisk.values;
    }

    void SettingsFile::propertyChanged()
    {
        const juce::ScopedLock guard (getLock());

        if (target == juce::File())
            return;

        // Held from the read to the stamp of what was written: no other writer can come between
        // them, so nothing another instance wrote is written over, and the stamp is that of this
        // write. Without the lock in time the change stays a change, written with the next one.
        const platform::FileLock fileLock (platform::FileLock::beside (target), platform::FileLock::writersWaitMs);

        if (fileLock.timedOut())
            return;

        const auto onDisk = readValues (target);
        const bool merge = onDisk.state == FileValues::State::read;
        const auto next = merge ? mergedValues (onDisk.values, getAllProperties(), synced) : getAllProperties();
        const auto text = documentText (next);

        if (! fitsTheFile (text))
            return;

        // A file that would not come back as it is gets a copy first.
        if ((onDisk.state == FileValues::State::unreadable || onDisk.repaired) && keepNumberedBackup (target, false) == juce::File())
            return;

        // Through a temporary file that replaces the target only once every byte arrived (the
        // framework's replaceWithText puts a short write in place all the same).
        if (! tembra::writeDataFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        {
            // The change stays a change: it is written with the next one.
            if (merge)
            {
                getAllProperties() = next;
                synced = onDisk.values;
            }

            return;
        }

        getAllProperties() = next;
        synced = next;
        seen = stampNow();
    }
}
