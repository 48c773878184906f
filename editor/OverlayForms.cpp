// The overlay's forms and notices: the preset form (SAVE AS, SAVE and the browser's save and edit
// commands), notices (update results, failed saves), and the preset-file commands with their dialog.
#include "editor/Overlay.h"

#include "editor/PresetFiles.h"
#include "editor/popups/NoticePopup.h"
#include "editor/popups/SaveAsPopup.h"
#include "engine/TembraProcessor.h"
#include "presets/CurrentPreset.h"
#include "presets/PanelController.h"
#include "services/online/EditorLink.h"

namespace tembra::ui
{
    namespace
    {
        bool isUserPresetIndex (const PresetLibrary& library, int index)
        {
            return juce::isPositiveAndBelow (index, library.presets.size()) && library.presets.getReference (index).isUser;
        }
    }

    void Overlay::showSaveAs (int presetIndex)
    {
        // A new preset takes the live panel's unit 1 settings, which the panel does not show now.
        if (controller.isEditingUnit2() && ! isUserPresetIndex (controller.processor.presetLibrary, presetIndex))
        {
            showNotice ("Save preset", SaveAsPopup::unitTwoProblem(), {});
            return;
        }

        auto form = std::make_unique<SaveAsPopup> (*this, presetIndex);
        auto* shown = form.get();
        form->setTopLeftPosition ((getWidth() - SaveAsPopup::popupWidth) / 2, (int) getPanelBounds().getY() + 12);
        openPopup (std::move (form));

        // The overlay took the keyboard for Escape; the name field takes it from there.
        shown->focusName();
    }

    void Overlay::savePreset()
    {
        auto& processor = controller.processor;
        auto& library = processor.presetLibrary;
        auto& record = controller.uiRecord();

        if (controller.isEditingUnit2())
        {
            showNotice ("Save preset", SaveAsPopup::unitTwoProblem(), {});
            return;
        }

        // Only the user preset the top bar shows is overwritten: a factory preset, a preset
        // file's or a deleted preset's record opens the form instead.
        const int index = overwritableUserPreset (record, library);

        if (index < 0)
        {
            showSaveAs (-1);
            return;
        }

        auto preset = library.presets[index];
        preset.values = capturePresetValues (Snapshot::capture (controller.parameters));

        juce::String error;

        if (! library.saveUserPreset (preset, index, error))
        {
            showNotice ("Save preset", error, {});
            return;
        }

        record.presetStatus = presetStatus::saved;
        findCurrentPresetAgain (record, library);   // the save may have taken in other instances' presets
        controller.recordChanged();
    }

    void Overlay::showNotice (const juce::String& title, const juce::String& text, const juce::String& url)
    {
        auto notice = std::make_unique<NoticePopup> (*this, title, text, url);
        notice->setTopLeftPosition ((getWidth() - NoticePopup::popupWidth) / 2, (int) getPanelBounds().getY() + 30);
        openPopup (std::move (notice));
    }

    void Overlay::showUpdateNotice (const olvar::online::UpdateInfo& info)
    {
        showNotice (olvar::online::updateNoticeTitle(), olvar::online::updateNoticeText (info), updateNoticeLink (info));
    }

    //==============================================================================
    void Overlay::presetFile (bool save)
    {
        const auto answer = [safe = juce::Component::SafePointer<Overlay> (this), save] (const juce::File& file)
        {
            if (auto* overlay = safe.getComponent())
                overlay->presetFileChosen (save, file);
        };

        if (const auto& standIn = presetFiles::installedFileDialog())
        {
            standIn (save, presetFiles::presetsFolder(), answer);
            return;
        }

        fileChooser = std::make_unique<juce::FileChooser> (save ? "Save Tembra preset" : "Load Tembra preset",
                                                           presetFiles::presetsFolder(), "*.tembra", true);

        const auto dialogFlags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        fileChooser->launchAsync (dialogFlags, [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
    }

    void Overlay::presetFileChosen (bool save, const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return;   // the dialog was cancelled

        if (! save)
        {
            presetFiles::load (controller, file);
            return;
        }

        const auto result = presetFiles::save (controller.processor, file);

        if (! result.saved)
            showNotice ("Save preset file", result.problem, {});
    }
}
