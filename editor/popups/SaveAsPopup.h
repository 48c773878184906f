#pragma once

#include "editor/popups/GlassPopup.h"

namespace tembra::ui
{
    /** The preset form: stores the live panel as a new user preset ("SAVE PRESET AS"), or edits a
        user preset's name, category, author, tags and description ("EDIT PRESET") without touching
        its sound. 440 x 330 popup pixels: four text fields, seven category chips, Cancel and Save,
        and the preset library's last refusal in coral at the bottom left.

        Reads the preset library and the UI state record through the host's panel controller, and
        the setting ui.author. Save writes through the library; on success it updates the record,
        calls the controller's onChange and asks the host to close it (which deletes it); on a
        refusal it keeps its contents and shows the reason. Tab runs through the four fields, Cancel
        and Save, and back to the name. Message thread only; owned and placed by its host. */
    class SaveAsPopup : public GlassPopup
    {
    public:
        /** presetIndex: the user preset to edit, or -1 (or any index that is no user preset) for a
            new preset. */
        SaveAsPopup (PopupHost& host, int presetIndex);
        ~SaveAsPopup() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void visibilityChanged() override;

        /** Gives the name field the keyboard focus with all its text selected, when the popup shows. */
        void focusName();

        /** Stores the form through the preset library (see the class). */
        void save();

        bool isEditing() const noexcept { return presetIndex >= 0; }
        int getPresetIndex() const noexcept { return presetIndex; }
        int getCategoryIndex() const noexcept { return categoryIndex; }
        const juce::String& getErrorText() const noexcept { return errorText; }

        juce::TextEditor& getNameField() noexcept { return nameField; }
        juce::TextEditor& getAuthorField() noexcept { return authorField; }
        juce::TextEditor& getTagsField() noexcept { return tagsField; }
        juce::TextEditor& getDescriptionField() noexcept { return descriptionField; }

        /** Category chip i (0 to 6), in popup pixels. */
        static juce::Rectangle<float> chipBounds (int index);

        static juce::Rectangle<float> cancelBounds() noexcept { return { 258.0f, 286.0f, 78.0f, 28.0f }; }
        static juce::Rectangle<float> saveBounds() noexcept { return { 344.0f, 286.0f, 78.0f, 28.0f }; }

        /** Why the live panel cannot become a preset while the panel edits unit 2: a preset keeps
            unit 1's settings, which the panel does not show then. */
        static juce::String unitTwoProblem();

        /** The tags as typed: lower case, split at commas, each trimmed, empty ones dropped. */
        static juce::StringArray tagsFromText (const juce::String& text);

        static constexpr int popupWidth = 440, popupHeight = 330;
        static constexpr int maxNameLength = 40, maxAuthorLength = 32, maxDescriptionLength = 240;

    private:
        int presetIndex = -1;
        juce::TextEditor nameField, authorField, tagsField, descriptionField;
        int categoryIndex = 0;
        juce::String errorText;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsPopup)
    };
}
