/*
 * Offers a form that either saves the current sound as a new user preset or edits the name,
 * category, author, tags and description of an existing user preset. The constructor picks the
 * mode from the index it is given, fills the fields and chooses a category chip. paint and
 * mouseDown share chipBounds for the chips' layout. save() builds the preset, hands it to the
 * library and updates the processor's uiRecord before telling the controller and closing. A
 * refused save keeps the popup open and shows the library's error above the form's bottom edge.
 */
#include "editor/popups/SaveAsPopup.h"

#include "engine/TembraProcessor.h"
#include "kit/Palette.h"
#include "kit/TextCase.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "presets/CurrentPreset.h"
#include "presets/PanelController.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

namespace tembra::ui
{
    namespace
    {
        // The chips laid out and hit-tested; the last one is also the fallback for an unknown
        // category.
        constexpr int numCategories = 7;
        // Chips 0 to 3 share the first row, and the rest go on the second.
        constexpr int chipsInFirstRow = 4;

        juce::Font chipFont()
        {
            return olvar::getFont (1, 12.5f, 0.06f);
        }

        /** The preset at index when it is a user preset of the library, else null. */
        const Preset* userPresetAt (const PresetLibrary& library, int index)
        {
            // Also rejects -1, which is how a new preset is asked for.
            if (! juce::isPositiveAndBelow (index, library.presets.size()) || ! library.presets.getReference (index).isUser)
                return nullptr;

            return &library.presets.getReference (index);
        }

        /** The name offered for a new preset: "User " and the number of user presets plus one, or
            the next number up that no preset has yet, so that Save never replaces a preset
            unasked. */
        juce::String suggestedName (const PresetLibrary& library)
        {
            // Starts at the count of user presets plus one: 30 presets with 24 factory ones give
            // "User 7", then 8 and up while indexOf finds the name under either flag. It ends
            // because the library holds finitely many names.
            for (int n = library.presets.size() - library.factoryCount + 1;; ++n)
            {
                const auto name = "User " + juce::String (n);

                if (library.indexOf (name, true) < 0 && library.indexOf (name, false) < 0)
                    return name;
            }
        }

        /** Keeps typed and pasted text as the library will store it: line breaks become blanks
            (as a one-line field shows them), other control characters go; then at most maxLength
            characters in the field (no limit when 0). */
        class TypedTextFilter : public juce::TextEditor::InputFilter
        {
        public:
            explicit TypedTextFilter (int maxLengthToAllow) : maxLength (maxLengthToAllow) {}

            juce::String filterNewText (juce::TextEditor& field, const juce::String& newInput) override
            {
                // Each of \r and \n becomes a blank, so a pasted CRLF turns into two blanks.
                const auto text = withoutControlCharacters (newInput.replaceCharacters ("\r\n", "  "));

                if (maxLength <= 0)
                    return text;

                // The room is maxLength less the characters kept once the selection is replaced:
                // with a limit of 32, 30 characters and 5 selected, at most 7 are let in.
                return text.substring (0, maxLength - (field.getTotalNumChars() - field.getHighlightedRegion().getLength()));
            }

        private:
            const int maxLength;
        };

        void styleField (juce::TextEditor& field, int maxLength, const juce::String& placeholder)
        {
            styleGlassTextEditor (field, 14.0f);
            // The field takes ownership of the filter (second argument true), so nothing else
            // deletes it.
            field.setInputFilter (new TypedTextFilter (maxLength), true);

            if (placeholder.isNotEmpty())
                field.setTextToShowWhenEmpty (placeholder, olvar::tintedTextFaint);
        }
    }

    SaveAsPopup::SaveAsPopup (PopupHost& h, int index)
        : GlassPopup (h)
    {
        setSize (popupWidth, popupHeight);

        auto& processor = host.getController().processor;
        const auto& library = processor.presetLibrary;
        const auto& record = processor.uiRecord;

        // Only a user preset can be edited; any other index opens the form for a new preset.
        const auto* edited = userPresetAt (library, index);
        // A presetIndex of -1 marks a new preset; save() checks it again against the library.
        presetIndex = edited != nullptr ? index : -1;

        // The preset the panel currently shows, if its index is valid, used only for a new
        // preset's defaults.
        const auto* current = juce::isPositiveAndBelow (record.presetIndex, library.presets.size())
                                  ? &library.presets.getReference (record.presetIndex) : nullptr;

        styleField (nameField, maxNameLength, {});
        styleField (authorField, maxAuthorLength, {});
        // Tags get no length limit (0).
        styleField (tagsField, 0, "glue, drums, soft");
        styleField (descriptionField, maxDescriptionLength, "What is this preset for, and where do you use it?");

        const struct { juce::TextEditor& field; juce::Rectangle<int> bounds; } fields[] = {
            { nameField, { 18, 54, 404, 28 } },
            { authorField, { 18, 176, 196, 28 } },
            { tagsField, { 226, 176, 196, 28 } },
            { descriptionField, { 18, 228, 404, 28 } },
        };

        for (const auto& f : fields)
        {
            addAndMakeVisible (f.field);
            f.field.setBounds (f.bounds);

            // Closing deletes this popup and the field running the callback: nothing after it.
            f.field.onEscapeKey = [this] { host.closeAll(); };
        }

        const auto categories = presetCategoryNames();
        juce::String category;

        if (edited != nullptr)
        {
            nameField.setText (edited->name, false);
            category = edited->category;
            authorField.setText (edited->author, false);
            tagsField.setText (edited->tags.joinIntoString (", "), false);
            descriptionField.setText (edited->description, false);
        }
        else
        {
            nameField.setText (suggestedName (library), false);
            // A new preset takes the current preset's category when it is one of the chips, else
            // "User".
            category = current != nullptr && categories.contains (current->category) ? current->category : juce::String ("User");
            authorField.setText (cleanUserName (olvar::settings::author()), false);
            tagsField.setText (current != nullptr ? current->tags.joinIntoString (", ") : juce::String(), false);
        }

        const auto position = categories.indexOf (category);
        // An edited preset whose category is not among the chips falls back to the last chip.
        categoryIndex = position >= 0 ? position : numCategories - 1;

        // Only the name field saves on Return.
        nameField.onReturnKey = [this] { save(); };
        addPopupKey (cancelBounds(), [this] { host.closeAll(); });
        addPopupKey (saveBounds(), [this] { save(); });
        setRepaintsOnMouseActivity (true);
    }

    SaveAsPopup::~SaveAsPopup() = default;

    juce::StringArray SaveAsPopup::tagsFromText (const juce::String& text)
    {
        juce::StringArray pieces;
        // Lower-cased, split at commas, trimmed and emptied of blanks: "Glue, ,Drums " gives
        // "glue" and "drums".
        pieces.addTokens (olvar::toLowerCase (text), ",", {});
        pieces.trim();
        pieces.removeEmptyStrings();
        return pieces;
    }

    juce::Rectangle<float> SaveAsPopup::chipBounds (int index)
    {
        const auto names = presetCategoryNames();
        const auto font = chipFont();
        // Chips start at x 18, rows at y 110 and 138; each chip is its text's width plus 24 wide,
        // with 6 between chips. An index outside 0 to 6 gives an empty rectangle.
        float x = 18.0f, y = 110.0f;

        for (int i = 0; i < numCategories; ++i)
        {
            if (i == chipsInFirstRow)
            {
                x = 18.0f;
                y = 138.0f;
            }

            const juce::Rectangle<float> chip (x, y, olvar::textWidth (font, names[i]) + 24.0f, 22.0f);

            if (i == index)
                return chip;

            x = chip.getRight() + 6.0f;
        }

        return {};
    }

    void SaveAsPopup::visibilityChanged()
    {
        // Each time the popup becomes visible, the name field takes the focus.
        focusName();
    }

    void SaveAsPopup::focusName()
    {
        // Focus is only moved while the popup is actually on screen.
        if (! isShowing())
            return;

        nameField.grabKeyboardFocus();
        // Selecting the whole name lets typing replace the suggested one at once.
        nameField.selectAll();
    }

    //==============================================================================
    void SaveAsPopup::paint (juce::Graphics& g)
    {
        GlassPopup::paint (g);

        drawPopupTitle (g, isEditing() ? "EDIT PRESET" : "SAVE PRESET AS", { 18.0f, 10.0f, 320.0f, 22.0f });
        drawCloseGlyph (g);

        const struct { const char* text; juce::Rectangle<float> area; } labels[] = {
            { "NAME", { 18.0f, 36.0f, 200.0f, 16.0f } },
            { "CATEGORY", { 18.0f, 92.0f, 200.0f, 16.0f } },
            { "AUTHOR", { 18.0f, 158.0f, 196.0f, 16.0f } },
            { "TAGS", { 226.0f, 158.0f, 196.0f, 16.0f } },
            { "DESCRIPTION", { 18.0f, 210.0f, 300.0f, 16.0f } },
        };

        for (const auto& label : labels)
            drawPopupCaption (g, label.text, label.area);

        const auto mouse = getMouseXYRelative().toFloat();
        const bool over = isMouseOver (true);
        const auto names = presetCategoryNames();
        g.setFont (chipFont());

        for (int i = 0; i < numCategories; ++i)
        {
            const auto chip = chipBounds (i);
            const auto outline = chip.reduced (0.5f);
            const bool selected = i == categoryIndex;

            if (selected)
            {
                g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0x29));
                g.fillRoundedRectangle (chip, 11.0f);
                g.setColour (olvar::accentAmber);
                g.drawRoundedRectangle (outline, 11.0f, 1.0f);
                g.setColour (olvar::accentAmber);
            }
            else
            {
                const bool hovered = over && chip.contains (mouse);
                g.setColour (olvar::tintedTextLight.withAlpha ((juce::uint8) (hovered ? 0x14 : 0x08)));
                g.fillRoundedRectangle (chip, 11.0f);
                g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x24));
                g.drawRoundedRectangle (outline, 11.0f, 1.0f);
                g.setColour (olvar::tintedTextSoft);
            }

            g.drawText (names[i], chip, juce::Justification::centred, false);
        }

        drawGlassButton (g, cancelBounds(), "Cancel", false, over && cancelBounds().contains (mouse));
        drawGlassButton (g, saveBounds(), "Save", true, over && saveBounds().contains (mouse));

        if (errorText.isNotEmpty())
        {
            g.setFont (olvar::getFont (4, 12.0f));
            g.setColour (olvar::accentCoral);
            g.drawFittedText (errorText, juce::Rectangle<float> (18.0f, 286.0f, 232.0f, 28.0f).toNearestInt(),
                              juce::Justification::centredLeft, 2);
        }
    }

    void SaveAsPopup::mouseDown (const juce::MouseEvent& e)
    {
        if (isLeftOverClick (e))
            return;

        const auto p = e.position;

        if (isInCloseZone (p) || cancelBounds().contains (p))
        {
            host.closeAll();
            return;
        }

        if (saveBounds().contains (p))
        {
            save();
            return;
        }

        // Chips are tested after the buttons; a press elsewhere does nothing.
        for (int i = 0; i < numCategories; ++i)
        {
            if (chipBounds (i).contains (p))
            {
                categoryIndex = i;
                repaint();
                return;
            }
        }
    }

    //==============================================================================
    juce::String SaveAsPopup::unitTwoProblem()
    {
        return "The panel shows unit 2, and a preset keeps unit 1's settings. Turn the panel back to unit 1 to save it.";
    }

    void SaveAsPopup::save()
    {
        auto& controller = host.getController();
        auto& processor = controller.processor;
        auto& library = processor.presetLibrary;
        auto& record = processor.uiRecord;

        const auto* edited = userPresetAt (library, presetIndex);
        const bool editing = edited != nullptr;

        // Only a new preset is refused while unit 2 is shown, since an edit keeps the stored
        // values and takes nothing from the panel.
        if (! editing && controller.isEditingUnit2())
        {
            errorText = unitTwoProblem();
            repaint();
            return;
        }

        Preset preset;
        preset.name = nameField.getText().trim();
        // categoryIndex always lies within the chips, set either by the constructor or by a chip
        // click.
        preset.category = presetCategoryNames()[categoryIndex];
        preset.author = cleanUserName (authorField.getText());
        preset.description = descriptionField.getText().trim();
        preset.tags = tagsFromText (tagsField.getText());

        // Editing never changes how a preset sounds: its stored values go back unchanged.
        preset.values = editing ? edited->values : capturePresetValues (Snapshot::capture (controller.parameters));

        // Remembered for the author field of the next new preset.
        if (preset.author.isNotEmpty())
            olvar::settings::getSettings().setValue (olvar::settings::keys::author, preset.author);

        // Decided before the save, which may move presets.
        const bool editsCurrent = editing && presetIndex == record.presetIndex && currentPresetMatches (record, library);
        // After the save, the record looks the preset up by this cleaned name.
        const auto name = cleanUserName (preset.name);   // as the library stores it

        juce::String error;

        // An edit passes the preset's own index and a new preset passes -1. On failure the
        // library's message is shown and the popup stays open.
        if (! library.saveUserPreset (preset, editing ? presetIndex : -1, error))
        {
            errorText = error;
            repaint();
            return;
        }

        if (! editing || editsCurrent)
        {
            // A new preset, or the edited current one, becomes the record's current preset; only a
            // new one is marked saved, so an edit keeps the current status.
            record.presetIndex = library.indexOf (name, true);
            record.presetName = name;

            if (! editing)
                record.presetStatus = presetStatus::saved;
        }
        else
        {
            // Saving under another preset's name removes the edited one: the current preset may
            // have moved.
            findCurrentPresetAgain (record, library);
        }

        // Called only once the record is final.
        controller.recordChanged();

        host.closeAll();   // deletes this popup: nothing of it is touched after this
    }
}
