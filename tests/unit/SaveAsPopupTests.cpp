// The preset form: what it suggests for a new preset and shows for an edit, its fields and category
// chips, how tags are read, the library's refusals shown in the form, and what a save does to the
// library and to the current preset (also when a save moves presets), with snapshots to look at.
#include "editor/popups/SaveAsPopup.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/KitTestSupport.h"
#include "support/ServiceFixtures.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

using tembra::ui::SaveAsPopup;
using tembra::test::mouseEventAt;

namespace
{
    struct CleanFolder
    {
        CleanFolder() { tembra::test::resetProductFolder(); }
        ~CleanFolder() { tembra::test::resetProductFolder(); }
    };

    struct SaveAsForm : ::testing::Test
    {
        SaveAsForm()
        {
            rig.controller.onChange = [this] { ++changes; };
        }

        /** Adds a user preset through the library; its index. */
        int addUser (const juce::String& name, const juce::String& category = "Drums", const juce::StringArray& tags = {})
        {
            tembra::Preset preset;
            preset.name = name;
            preset.category = category;
            preset.tags = tags;
            preset.author = "Someone";
            preset.description = "About " + name;
            preset.values.set ("threshold", 0.25);
            preset.values.set ("c", 2);
            juce::String error;
            EXPECT_TRUE (library().saveUserPreset (preset, -1, error)) << error;
            return library().indexOf (name, true);
        }

        void makeCurrent (int index)
        {
            record().presetIndex = index;
            record().presetName = library().presets[index].name;
            record().presetStatus = library().presets[index].isUser ? "USER" : "FACTORY";
        }

        SaveAsPopup& open (int presetIndex)
        {
            host.show (std::make_unique<SaveAsPopup> (host, presetIndex), { 260, 52 });
            return popup();
        }

        SaveAsPopup& popup() { return *dynamic_cast<SaveAsPopup*> (host.popup.get()); }

        void click (juce::Point<float> at) { popup().mouseDown (mouseEventAt (popup(), at)); }

        tembra::PresetLibrary& library() { return rig.processor.presetLibrary; }
        tembra::UiState& record() { return rig.processor.uiRecord; }

        CleanFolder clean;
        tembra::test::ViewRig rig;
        tembra::test::PopupHostComponent host { rig };
        int changes = 0;
    };
}

TEST_F (SaveAsForm, SuggestionsForANewPreset)
{
    addUser ("Mine");
    addUser ("Yours");
    olvar::settings::getSettings().setValue (olvar::settings::keys::author, "Ada");

    const struct { int current; int category; const char* tags; } cases[] = {
        { 1, 0, "glue, drums, soft" },   // "Drum Bus · Glue": Drums and its tags
        { 0, 6, "neutral" },             // "Init" is in "General", none of the seven: User
        { -1, 6, "" },                   // no current preset: no tags
    };

    for (const auto& c : cases)
    {
        record().presetIndex = c.current;
        auto& form = open (-1);
        EXPECT_FALSE (form.isEditing());
        EXPECT_EQ (form.getNameField().getText(), "User 3") << c.current;
        EXPECT_EQ (form.getCategoryIndex(), c.category) << c.current;
        EXPECT_EQ (form.getAuthorField().getText(), "Ada") << c.current;
        EXPECT_EQ (form.getTagsField().getText(), c.tags) << c.current;
        EXPECT_EQ (form.getDescriptionField().getText(), "") << c.current;
        EXPECT_EQ (form.getErrorText(), "");
    }

    // A factory index is no preset to edit: the form is for a new one.
    EXPECT_FALSE (open (5).isEditing());
    EXPECT_EQ (popup().getPresetIndex(), -1);
}

// The suggestion is never a name in use, so Save right away adds a preset and replaces none:
// "User " and the count plus one while that is free, else the next free number.
TEST_F (SaveAsForm, TheSuggestedNameIsNeverInUse)
{
    const struct { std::vector<const char*> saved, deleted; const char* suggested; } cases[] = {
        { { "User 1", "User 2" }, { "User 1" }, "User 3" },
        { { "User 2" }, {}, "User 3" },
        { { "User 1", "User 2", "User 3", "User 4" }, { "User 1", "User 2" }, "User 5" },
        { { "A", "User 2" }, { "A" }, "User 3" },
        { { "user 2" }, {}, "User 2" },   // names are told apart by case, as the library does
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suggested);
        tembra::test::resetProductFolder();
        library().loadUserPresets();

        for (auto* name : c.saved)
            addUser (name);

        for (auto* name : c.deleted)
            ASSERT_TRUE (library().deleteUserPreset (library().indexOf (name, true)));

        const auto before = library().presets;
        auto& form = open (-1);
        EXPECT_EQ (form.getNameField().getText(), c.suggested);

        form.save();
        ASSERT_EQ (library().presets.size(), before.size() + 1);

        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ (library().presets[i].description, before[i].description) << before[i].name;

        EXPECT_EQ (library().presets.getLast().name, c.suggested);
    }
}

// Pasted control characters reach neither the fields nor the library: line breaks become blanks as
// the one-line fields show them, the rest go; a text that got past the fields is cleaned on save.
TEST_F (SaveAsForm, PastedControlCharactersAreCleaned)
{
    olvar::settings::getSettings().setValue (olvar::settings::keys::author, juce::String ("An\x07" "a\t"));
    auto& form = open (-1);
    EXPECT_EQ (form.getAuthorField().getText(), "Ana");

    const auto lone = juce::String::charToString ((juce::juce_wchar) 0xdc00);
    const auto c1 = juce::String::charToString ((juce::juce_wchar) 0x85);
    const struct { juce::TextEditor& field; juce::String pasted, shown; } pastes[] = {
        { form.getNameField(), "Drum\x1b\tBus" + lone, "DrumBus" },
        { form.getAuthorField(), "A\x1b[1mna", "A[1mna" },
        { form.getTagsField(), "glue,\x01,dr" + c1 + "ums", "glue,,drums" },
        { form.getDescriptionField(), "two\r\nlines\x07", "two  lines" },
    };

    for (const auto& p : pastes)
    {
        p.field.setText ({}, false);
        p.field.insertTextAtCaret (p.pasted);
        EXPECT_EQ (p.field.getText(), p.shown) << p.shown;
    }

    form.getDescriptionField().setText ("set\tby program\x1b", false);
    form.save();

    const auto& saved = library().presets.getLast();
    EXPECT_EQ (saved.name, "DrumBus");
    EXPECT_EQ (saved.author, "A[1mna");
    EXPECT_EQ (saved.tags, (juce::StringArray { "glue", "drums" }));
    EXPECT_EQ (saved.description, "setby program");
    EXPECT_EQ (olvar::settings::author(), "A[1mna");
}

TEST_F (SaveAsForm, AnEditShowsThePresetAndItsCategoryOrUser)
{
    const int mixed = addUser ("Mixed", "Mix Bus", { "glue", "bus" });
    const int odd = addUser ("Odd", "Somewhere else");

    auto& form = open (mixed);
    EXPECT_TRUE (form.isEditing());
    EXPECT_EQ (form.getNameField().getText(), "Mixed");
    EXPECT_EQ (form.getCategoryIndex(), 1);
    EXPECT_EQ (form.getAuthorField().getText(), "Someone");
    EXPECT_EQ (form.getTagsField().getText(), "glue, bus");
    EXPECT_EQ (form.getDescriptionField().getText(), "About Mixed");

    EXPECT_EQ (open (odd).getCategoryIndex(), 6);
}

TEST_F (SaveAsForm, FieldsChipsAndTags)
{
    auto& form = open (-1);
    EXPECT_EQ (form.getWidth(), 440);
    EXPECT_EQ (form.getHeight(), 330);

    const struct { juce::TextEditor& field; juce::Rectangle<int> bounds; int limit; } fields[] = {
        { form.getNameField(), { 18, 54, 404, 28 }, 40 },
        { form.getAuthorField(), { 18, 176, 196, 28 }, 32 },
        { form.getTagsField(), { 226, 176, 196, 28 }, 300 },
        { form.getDescriptionField(), { 18, 228, 404, 28 }, 240 },
    };

    for (const auto& f : fields)
    {
        EXPECT_EQ (f.field.getBounds(), f.bounds);
        EXPECT_EQ (f.field.getFont().getTypefacePtr().get(), olvar::typefaceAt (5).get());
        f.field.setText ({}, false);
        f.field.insertTextAtCaret (juce::String::repeatedString ("a", 300));
        EXPECT_EQ (f.field.getText().length(), f.limit) << f.bounds.toString();
    }

    EXPECT_EQ (form.getTagsField().getTextToShowWhenEmpty(), "glue, drums, soft");
    EXPECT_EQ (form.getDescriptionField().getTextToShowWhenEmpty(), "What is this preset for, and where do you use it?");

    // Chips: four on the first row from x 18, three on the second; each its text's width + 24,
    // 6 pixels apart.
    const auto font = olvar::getFont (1, 12.5f, 0.06f);
    const auto names = tembra::presetCategoryNames();
    float x = 18.0f;

    for (int i = 0; i < 7; ++i)
    {
        if (i == 4)
            x = 18.0f;

        const auto chip = SaveAsPopup::chipBounds (i);
        EXPECT_FLOAT_EQ (chip.getX(), x) << names[i];
        EXPECT_FLOAT_EQ (chip.getY(), i < 4 ? 110.0f : 138.0f) << names[i];
        EXPECT_FLOAT_EQ (chip.getWidth(), olvar::textWidth (font, names[i]) + 24.0f) << names[i];
        EXPECT_FLOAT_EQ (chip.getHeight(), 22.0f);
        x = chip.getRight() + 6.0f;
    }

    click (SaveAsPopup::chipBounds (4).getCentre());
    EXPECT_EQ (popup().getCategoryIndex(), 4);
    click ({ 430.0f, 120.0f });   // beside the chips
    EXPECT_EQ (popup().getCategoryIndex(), 4);

    EXPECT_EQ (SaveAsPopup::tagsFromText ("Glue, ,DRUMS ,soft"), juce::StringArray ({ "glue", "drums", "soft" }));
    EXPECT_EQ (SaveAsPopup::tagsFromText ("  "), juce::StringArray());
    // Characters beyond U+FFFF are kept as typed (Windows' case mapping would change them).
    EXPECT_EQ (SaveAsPopup::tagsFromText (juce::String::fromUTF8 (u8"\U0001F525Fire, Hot\U0001F336")),
               juce::StringArray (juce::String::fromUTF8 (u8"\U0001F525fire"), juce::String::fromUTF8 (u8"hot\U0001F336")));

    // Cancel and the close glyph close the form; nothing is saved.
    const int count = library().presets.size();
    click (SaveAsPopup::cancelBounds().getCentre());
    EXPECT_EQ (host.closeCalls, 1);
    open (-1);
    click ({ 440.0f - 20.0f, 16.0f });
    EXPECT_EQ (host.closeCalls, 2);
    open (-1);
    popup().getTagsField().onEscapeKey();
    EXPECT_EQ (host.closeCalls, 3);
    EXPECT_EQ (library().presets.size(), count);
}

TEST_F (SaveAsForm, RefusalsShowInTheFormAndKeepIt)
{
    const int count = library().presets.size();
    const struct { const char* name; const char* error; } cases[] = {
        { "   ", "Type a name." },
        { "Init", "A factory preset already has this name." },
    };

    auto& form = open (-1);
    form.getDescriptionField().setText ("kept", false);

    for (const auto& c : cases)
    {
        form.getNameField().setText (c.name, false);
        click (SaveAsPopup::saveBounds().getCentre());
        EXPECT_EQ (host.closeCalls, 0) << c.name;
        EXPECT_EQ (form.getErrorText(), c.error);
        EXPECT_EQ (form.getDescriptionField().getText(), "kept");
    }

    EXPECT_EQ (library().presets.size(), count);
    EXPECT_EQ (changes, 0);

    // Drawn in coral at the bottom left.
    const auto image = form.createComponentSnapshot ({ 18, 286, 232, 28 }, true, 1.0f);
    bool coral = false;

    for (int y = 0; y < image.getHeight() && ! coral; ++y)
        for (int x = 0; x < image.getWidth() && ! coral; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() > 90 && c.getGreen() < 150 && c.getBlue() < 130)
                coral = true;

    EXPECT_TRUE (coral);
}

TEST_F (SaveAsForm, SaveAsMakesTheNewPresetCurrent)
{
    addUser ("Mine");
    makeCurrent (1);
    rig.set ("threshold_a", -20.0f);
    rig.set ("character", 3.0f);

    auto& form = open (-1);
    form.getNameField().setText ("  Big Room ", false);
    form.getAuthorField().setText ("Grace", false);
    form.getTagsField().setText ("Glue, ,DRUMS ,soft", false);
    click (SaveAsPopup::chipBounds (3).getCentre());
    form.getNameField().onReturnKey();   // Return in the name field saves

    ASSERT_EQ (host.closeCalls, 1);
    const int index = library().indexOf ("Big Room", true);
    ASSERT_GE (index, 0);
    const auto& saved = library().presets[index];
    EXPECT_EQ (saved.category, "Vocals");
    EXPECT_EQ (saved.author, "Grace");
    EXPECT_EQ (saved.tags, juce::StringArray ({ "glue", "drums", "soft" }));
    EXPECT_EQ (saved.values, tembra::capturePresetValues (tembra::Snapshot::capture (rig.processor.parameters)));

    EXPECT_EQ (record().presetIndex, index);
    EXPECT_EQ (record().presetName, "Big Room");
    EXPECT_EQ (record().presetStatus, "SAVED");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (olvar::settings::author(), "Grace");

    tembra::UiState stored;
    stored.fromJson (rig.processor.getUiState());
    EXPECT_EQ (stored.presetName, "Big Room");
}

TEST_F (SaveAsForm, AnEditKeepsTheSoundAndFollowsTheCurrentPreset)
{
    const int a = addUser ("A");
    const int b = addUser ("B");
    const int c = addUser ("C");
    const auto valuesOfA = library().presets[a].values;
    rig.set ("threshold_a", -30.0f);   // live values differ from every preset

    // Editing another preset: its sound stays, the current preset's name and status too.
    makeCurrent (c);
    record().presetStatus = "MODIFIED";
    open (a).getNameField().setText ("A2", false);
    popup().save();
    EXPECT_EQ (library().presets[a].name, "A2");
    EXPECT_EQ (library().presets[a].values, valuesOfA);
    EXPECT_EQ (record().presetIndex, c);
    EXPECT_EQ (record().presetName, "C");
    EXPECT_EQ (record().presetStatus, "MODIFIED");

    // Editing the current preset renames it in the record; the status stays.
    open (c).getNameField().setText ("C2", false);
    popup().save();
    EXPECT_EQ (record().presetIndex, c);
    EXPECT_EQ (record().presetName, "C2");
    EXPECT_EQ (record().presetStatus, "MODIFIED");

    // Saving A2 under B's name replaces B and removes A2: the current preset moves down by one and
    // is found again by its name.
    open (a).getNameField().setText ("B", false);
    popup().save();
    EXPECT_EQ (library().indexOf ("B", true), b - 1);
    EXPECT_EQ (library().indexOf ("A2", true), -1);
    EXPECT_EQ (record().presetIndex, c - 1);
    EXPECT_EQ (library().presets[record().presetIndex].name, "C2");
}

TEST_F (SaveAsForm, Snapshots)
{
    addUser ("Mine");
    makeCurrent (1);

    for (const int index : { -1, library().indexOf ("Mine", true) })
    {
        auto& form = open (index);
        const auto name = juce::String ("saveas-") + (index < 0 ? "new" : "edit");

        if (index >= 0)
        {
            form.getNameField().setText ("Init", false);
            form.save();   // refused: the coral error line
        }

        for (const float scale : { 1.0f, 2.0f })
            tembra::test::writeSnapshot (host.createComponentSnapshot (form.getBounds().expanded (16), true, scale),
                                         name + "-" + juce::String (juce::roundToInt (scale * 100)));
    }

    tembra::test::writeSnapshot (host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f), "saveas-over-panel-100");
}
