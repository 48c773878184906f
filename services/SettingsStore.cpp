#include "services/SettingsStore.h"
#include "platform/ProductFolder.h"
#include "plugin/ProductInfo.h"
#include "services/SettingsFile.h"

#include <memory>

namespace olvar::settings
{
    namespace
    {
        juce::CriticalSection& settingsLock()
        {
            static juce::CriticalSection lock;
            return lock;
        }

        // Deleted by its static destructor at library unload if the framework's shutdown has not
        // released it before.
        std::unique_ptr<SettingsFile> fileSlot;
        bool releaserArmed = false;

        constexpr const char* fileName = "settings.xml";
    }

    juce::PropertiesFile::Options makeOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.folderName = juce::String (tembra::product::maker) + "/" + tembra::product::name;
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 0;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }

    juce::File defaultFolder()
    {
        // The framework's own placement of folderName differs per platform (on Linux it lands
        // directly in the home folder), so the file is placed in the product folder explicitly.
        return olvar::platform::productFolder();
    }

    juce::PropertiesFile& getSettings()
    {
        const juce::ScopedLock guard (settingsLock());

        if (fileSlot == nullptr)
        {
            const auto folder = defaultFolder();
            const auto file = folder == juce::File() ? juce::File() : folder.getChildFile (fileName);

            // An invalid file gives an empty set that is never saved.
            fileSlot = std::make_unique<SettingsFile> (file, makeOptions());
        }

        // What other instances wrote since this one last looked (a look at the file's size and
        // time when nothing changed): every reader sees the file's values, and a list that is
        // read, changed and written back keeps what the others added to it.
        fileSlot->reloadIfChanged();

        if (! releaserArmed && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            releaserArmed = true;
            new Releaser(); // owned by the framework's shutdown list
        }

        return *fileSlot;
    }

    juce::File settingsFolder()
    {
        getSettings();
        const juce::ScopedLock guard (settingsLock());
        return fileSlot != nullptr ? fileSlot->getTarget().getParentDirectory() : juce::File();
    }

    Releaser::~Releaser()
    {
        const juce::ScopedLock guard (settingsLock());
        auto file = std::move (fileSlot);
        file.reset(); // every change was written when it was made
        releaserArmed = false;
    }
}
