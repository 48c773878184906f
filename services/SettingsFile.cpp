#include "services/SettingsFile.h"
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
    }

    // The framework's part gets no file: it neither reads nor writes one.
    SettingsFile::SettingsFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse)
        : juce::PropertiesFile (juce::File(), optionsToUse),
          target (fileToUse)
    {
        if (target == juce::File() || ! target.existsAsFile())
            return;

        const auto xml = outside::readXmlFile (target, { maxFileBytes, outside::xmlLimits.maxDepth });

        if (xml.isRead() && isFlatListOfValues (*xml.root))
        {
            for (const auto* value : xml.root->getChildIterator())
                if (const auto name = value->getStringAttribute (nameAttribute); name.isNotEmpty())
                    getAllProperties().set (name, value->getStringAttribute (valueAttribute));

            if (fitsTheFile (documentText (getAllProperties())))
            {
                copyBeforeWriting = xml.repaired;
                return;
            }

            getAllProperties().clear();
        }

        if (xml.outcome == outside::Outcome::empty)
            return;

        if (keepNumberedBackup (target, true) == juce::File())
            target = juce::File();
    }

    void SettingsFile::propertyChanged()
    {
        const juce::ScopedLock guard (getLock());

        const auto text = documentText (getAllProperties());

        if (target == juce::File() || ! fitsTheFile (text) || ! target.getParentDirectory().createDirectory())
            return;

        if (copyBeforeWriting)
        {
            if (keepNumberedBackup (target, false) == juce::File())
                return;

            copyBeforeWriting = false;
        }

        // Through a temporary file that replaces the target only once every byte arrived (the
        // framework's replaceWithText puts a short write in place all the same).
        tembra::writeDataFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}
