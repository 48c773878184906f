// The editor window: its size per stored window scale, the tooltip window, the tick (PEAK hold,
// also across the wrap of the millisecond counter; output level; elapsed time; state restored by
// the host), the keys, the top bar's status and callbacks, the chips, the strip and the status bar
// inside it, the looks it sets and resets, and snapshots of the whole window for each character,
// lit and unlit, at 100 and 200 %.
#include "editor/SharedAssets.h"
#include "kit/TopBar.h"
#include "support/EditorHarness.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;

namespace
{
    const auto arrowAB = juce::String::fromUTF8 ("A \xe2\x86\x92 B");
    const auto arrowBA = juce::String::fromUTF8 ("B \xe2\x86\x92 A");

    /** Feeds the editor's next tick an output peak of db dBFS. */
    void playPeak (EditorHarness& h, float db)
    {
        h.processor->outputPeak.store (juce::Decibels::decibelsToGain (db, -1000.0f));
    }

    bool press (EditorHarness& h, int keyCode, int mods)
    {
        return h.editor->keyPressed (juce::KeyPress (keyCode, juce::ModifierKeys (mods), 0));
    }
}

TEST (Editor, WindowSizeFollowsTheStoredScale)
{
    const struct { std::optional<juce::String> stored; int width, height; } cases[] = {
        { std::nullopt, 960, 560 },
        { juce::String ("0"), 960, 560 },
        { juce::String ("125"), 1200, 700 },
        { juce::String ("150"), 1440, 840 },
        { juce::String ("300"), 1920, 1120 },
        { juce::String ("-50"), 960, 560 },
        { juce::String ("lots"), 960, 560 },
    };

    for (const auto& c : cases)
    {
        EditorHarness h ({ c.stored, true });
        const auto label = c.stored.value_or ("missing");
        EXPECT_EQ (h.editor->getWidth(), c.width) << label;
        EXPECT_EQ (h.editor->getHeight(), c.height) << label;
        EXPECT_EQ (h.editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 960, 560)) << label;
        EXPECT_FLOAT_EQ (h.editor->getContent().getTransform().mat00, (float) c.width / 960.0f) << label;
        EXPECT_FALSE (h.editor->isResizable()) << label;
    }
}

TEST (Editor, ChildrenSitWhereTheLayoutPutsThem)
{
    EditorHarness h;
    auto& content = h.editor->getContent();
    ASSERT_EQ (content.getNumChildComponents(), 6);

    const juce::Rectangle<int> bounds[] = { { 0, 0, 960, 40 }, { 652, 0, 146, 40 }, { 0, 40, 960, 443 },
                                            { 0, 483, 960, 48 }, { 0, 531, 960, 29 }, { 0, 0, 960, 560 } };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (content.getChildComponent (i)->getBounds(), bounds[i]) << i;
        EXPECT_TRUE (content.getChildComponent (i)->isVisible()) << i;
    }

    EXPECT_EQ (content.getChildComponent (0), &h.editor->getTopBar());
    EXPECT_EQ (content.getChildComponent (2), &h.panel());
    EXPECT_EQ (content.getChildComponent (3), &h.editor->getStrip());
    EXPECT_EQ (content.getChildComponent (4), &h.editor->getBottomBar());

    // The empty overlay lets every press through to the panel.
    EXPECT_EQ (content.getComponentAt (h.atDesign (258.5f, 87.0f).translated (0.0f, 40.0f).toInt()), &h.panel());
}

TEST (Editor, StripAndStatusBarChangeParametersAndFollowTheTick)
{
    EditorHarness h;
    auto& content = h.editor->getContent();
    auto& strip = h.editor->getStrip();
    auto& bar = h.editor->getBottomBar();

    // A press on the strip's 16× cell, where the content routes it, is one gesture in the host.
    const juce::Point<float> cell { 230.0f, 483.0f + 24.0f };
    ASSERT_EQ (content.getComponentAt (cell.toInt()), &strip);
    h.host->events.clear();
    strip.mouseDown (tembra::test::mouseEventAt (strip, cell.translated (0.0f, -483.0f)));
    strip.mouseUp (tembra::test::mouseEventAt (strip, cell.translated (0.0f, -483.0f), {}));
    EXPECT_EQ (h.get ("oversampling"), 4.0f);
    EXPECT_EQ (h.host->condensed(), (std::vector<juce::String> { "begin oversampling", "value oversampling", "end oversampling" }));
    EXPECT_EQ (h.undoSteps(), 0);

    // Values the host changes show on the next tick; the LISTEN chip blinks on the editor's clock.
    auto& stripRepaints = tembra::test::RepaintCounter::install (strip);
    auto& barRepaints = tembra::test::RepaintCounter::install (bar);
    h.tick();
    stripRepaints.take();
    barRepaints.take();

    h.set ("listen", 1.0f);
    h.tick();
    EXPECT_EQ (stripRepaints.take(), 1);
    EXPECT_EQ (barRepaints.take(), 1);
    EXPECT_EQ (bar.statusLine(), juce::StringArray ("LISTEN SC"));

    int flips = 0;

    for (int i = 0; i < 31; ++i)   // about a second of ticks
    {
        const bool before = bar.getBlinkPhase();
        h.tick();
        EXPECT_EQ (bar.getBlinkPhase(), (h.clock.now() / 500) % 2 == 0) << h.clock.now();
        flips += bar.getBlinkPhase() != before ? 1 : 0;
    }

    EXPECT_GE (flips, 2);
    EXPECT_EQ (stripRepaints.take(), 0);
    EXPECT_EQ (barRepaints.take(), flips);

    // The title click has no glass panel to close and opens nothing yet: it must not fail.
    bar.mouseDown (tembra::test::mouseEventAt (bar, { 100.0f, 14.0f }));

    // A dial drag still open when the window closes ends its gesture.
    strip.mouseDown (tembra::test::mouseEventAt (strip, { 906.0f, 24.0f }));
    strip.mouseDrag (tembra::test::mouseEventAt (strip, { 916.0f, 24.0f }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (h.get ("breathe"), 8.0f);
    EXPECT_EQ (h.host->openGestures(), 1);
    h.closeEditor();
    EXPECT_EQ (h.host->openGestures(), 0);
}

TEST (Editor, TooltipWindowOnlyWhenTooltipsAreOn)
{
    EditorHarness with;
    ASSERT_NE (with.editor->getTooltipWindow(), nullptr);
    EXPECT_EQ (with.editor->getTooltipWindow()->getParentComponent(), with.editor.get());
    with.closeEditor();

    EditorHarness without ({ std::nullopt, false });
    EXPECT_EQ (without.editor->getTooltipWindow(), nullptr);
}

TEST (Editor, PeakLampHoldsForASecondAndShowsOnlyWithPower)
{
    EditorHarness h;
    auto& chips = h.editor->getChips();

    playPeak (h, -0.2f);
    h.tick();
    EXPECT_FALSE (chips.peakLit);

    playPeak (h, -0.05f);
    h.tick();
    EXPECT_TRUE (chips.peakLit);

    h.tick (1, 990);
    EXPECT_TRUE (chips.peakLit);
    h.tick (1, 20);   // 1010 ms after the tick that saw the peak
    EXPECT_FALSE (chips.peakLit);

    // Power off hides the lamp while the hold runs; power back within the hold shows it again.
    playPeak (h, 0.0f);
    h.tick();
    h.set ("power", 0.0f);
    h.tick (1, 100);
    EXPECT_FALSE (chips.peakLit);
    h.set ("power", 1.0f);
    h.tick (1, 100);
    EXPECT_TRUE (chips.peakLit);
}

TEST (Editor, PeakHoldSurvivesTheCounterWrap)
{
    EditorHarness h;
    auto& chips = h.editor->getChips();

    // Armed 500 ms before the wrap: its deadline lies beyond it.
    h.clock.setNow (0xffffffffu - 532u);
    playPeak (h, 0.0f);
    h.tick();
    EXPECT_TRUE (chips.peakLit);

    for (int i = 0; i < 14; ++i)
        h.tick (1, 66);   // 924 ms, now 391 after the wrap

    EXPECT_TRUE (chips.peakLit);
    h.tick (1, 100);
    EXPECT_FALSE (chips.peakLit);

    // A counter far from 0 at the start lights nothing.
    h.clock.setNow (0x90000000u);
    h.tick();
    EXPECT_FALSE (chips.peakLit);
}

TEST (Editor, TickPassesLevelAndElapsedTimeToThePanel)
{
    EditorHarness h;
    const struct { float peak, levelDb; } levels[] = { { 0.0f, -120.0f }, { 1.0e-7f, -120.0f }, { 0.5f, -6.0206f },
                                                       { 1.0f, 0.0f }, { -1.0f, -120.0f } };

    for (const auto& l : levels)
    {
        h.processor->outputPeak.store (l.peak);
        h.tick();
        EXPECT_NEAR (h.panel().outputLevelDb, l.levelDb, 1e-3f) << l.peak;
        EXPECT_EQ (h.processor->outputPeak.load(), 0.0f);
    }

    // After a stall of two seconds the panel moves on by a tenth of a second only.
    h.set ("power", 0.0f);
    h.tick (1, 2000);
    EXPECT_NEAR (h.panel().getLampLevel(), 1.0f - 0.1f / 0.45f, 1e-4f);
}

TEST (Editor, StateRestoredByTheHostShowsWithinOneTick)
{
    EditorHarness h;
    TembraProcessor other;
    other.uiRecord.presetIndex = 5;
    other.uiRecord.presetName = "Glue";
    other.uiRecord.presetStatus = "MODIFIED";
    saveUiState (other);
    juce::MemoryBlock chunk;
    other.getStateInformation (chunk);

    h.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Init");
    h.tick();
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Glue *");
    EXPECT_EQ (h.editor->getTopBar().getOrigin(), "FACTORY");
}

TEST (Editor, AnEditBeforeTheNextTickLandsOnTheRestoredRecord)
{
    // The project the host restores: user preset "Mine", with slot B filled.
    TembraProcessor project;
    project.uiRecord.presetIndex = 7;
    project.uiRecord.presetName = "Mine";
    project.uiRecord.presetStatus = presetStatus::user;
    project.uiRecord.slots[1] = { Snapshot::makeDefault(), true };
    saveUiState (project);
    juce::MemoryBlock chunk;
    project.getStateInformation (chunk);

    const auto restoredRecord = [] (TembraProcessor& p)
    {
        UiState r;
        r.fromJson (p.getUiState());
        return r;
    };

    // A click on a switch after the restore, before the editor's tick: the edit marks the
    // restored preset modified and keeps its slots.
    {
        EditorHarness h;
        h.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        h.press (h.panel().controlBounds ("sys_b").getCentre());

        const auto stored = restoredRecord (*h.processor);
        EXPECT_EQ (stored.presetName, "Mine");
        EXPECT_EQ (stored.presetIndex, 7);
        EXPECT_EQ (stored.presetStatus, presetStatus::modified);
        EXPECT_TRUE (stored.slots[1].filled);

        h.tick();
        EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Mine *");
    }

    // A change an editor made to its older record and stores after the restore is dropped: the
    // restored record stays, and the editor shows it.
    {
        EditorHarness h;
        h.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        h.processor->uiRecord.presetName = "Older";
        h.editor->getController().recordChanged();

        EXPECT_EQ (h.processor->getUiState(), project.getUiState());
        EXPECT_EQ (h.processor->uiRecord.presetName, "Mine");
        EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Mine");
    }
}

namespace
{
    /** Dual Unit in series, 0.5 s of a 200 Hz sine at half scale rendered in two halves; between
        them the host automates both thresholds to -30 dB and then `between` runs. */
    juce::AudioBuffer<float> renderSeries (ProcessorHarness& h, bool unitLink, const std::function<void()>& between = {})
    {
        h.set ("dual_unit", 1.0f);
        h.set ("unit_link", unitLink ? 1.0f : 0.0f);
        h.prepare();

        auto buffer = makeSignal (2, 24000, sine (0.5f, 200.0, 48000.0));
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, 12000);
        juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 2, 12000, 12000);
        h.process (first);
        h.set ("threshold_a", -30.0f);
        h.set ("threshold_b", -30.0f);

        if (between)
            between();

        h.process (second);
        return buffer;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return largest;
    }
}

TEST (Editor, AnUnfilledSecondUnitSoundsTheSameWithOrWithoutTheEditor)
{
    // Unit link off and the second unit never given settings of its own: it runs on the first
    // unit's rows, as linked units do, whether an editor never was, is, or was open.
    ProcessorHarness never;
    const auto expected = renderSeries (never, false);

    ProcessorHarness linked;
    EXPECT_EQ (largestDifference (renderSeries (linked, true), expected), 0.0f);

    EditorHarness open;
    EXPECT_EQ (largestDifference (renderSeries (open, false, [&] { open.tick(); }), expected), 0.0f);
    EXPECT_EQ (open.processor->getUnit2State(), "");

    EditorHarness wasOpen;
    wasOpen.tick();
    wasOpen.closeEditor();
    EXPECT_EQ (largestDifference (renderSeries (wasOpen, false), expected), 0.0f);

    // Both units at -30 dB: the level the editor's copy of the rows used to give.
    EXPECT_NEAR (rmsDb (expected, 0, 16800, 7200), -19.29, 0.05);
}

TEST (Editor, AFilledSecondUnitKeepsItsRowsWithoutTheEditorAndInTheProject)
{
    // The panel turns to unit 2 and raises its threshold, the project is saved and the editor
    // closes; the host then automates unit 1. Unit 2 keeps its own rows, as it does in the
    // project restored into an instance that never had an editor.
    EditorHarness h;
    auto& controller = h.editor->getController();
    h.set ("dual_unit", 1.0f);
    h.set ("unit_link", 0.0f);
    controller.setPanelUnit (1);
    controller.setKnob (0, 0.8f);
    h.tick();
    juce::MemoryBlock chunk;
    h.processor->getStateInformation (chunk);
    h.closeEditor();
    const auto edited = renderSeries (h, false);

    ProcessorHarness restored;
    restored.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (largestDifference (renderSeries (restored, false), edited), 0.0f);

    ProcessorHarness linked;
    EXPECT_GT (rmsDb (edited, 0, 16800, 7200) - rmsDb (renderSeries (linked, true), 0, 16800, 7200), 3.0);
}

TEST (Editor, StatusShowsNameOriginAndSlot)
{
    EditorHarness h;
    auto& record = h.processor->uiRecord;
    auto& bar = h.editor->getTopBar();

    const struct { const char* status; int index; const char* shown; const char* origin; } cases[] = {
        { "FACTORY", 3, "Init", "FACTORY" },
        { "MODIFIED", 3, "Init *", "FACTORY" },
        { "FILE", 3, "Init", "FILE" },
        { "MODIFIED", 99, "Init *", "FACTORY" },
        { "SAVED", -1, "Init", "FACTORY" },
    };

    for (const auto& c : cases)
    {
        record.presetStatus = c.status;
        record.presetIndex = c.index;
        h.editor->refreshStatus();
        EXPECT_EQ (bar.getPresetName(), c.shown) << c.status;
        EXPECT_EQ (bar.getOrigin(), c.origin) << c.status;
    }

    // A user preset's origin.
    juce::String error;
    Preset mine;
    mine.name = "Mine";
    ASSERT_TRUE (h.processor->presetLibrary.saveUserPreset (mine, -1, error)) << error;
    record.presetIndex = h.processor->presetLibrary.presets.size() - 1;
    record.presetStatus = "MODIFIED";
    h.editor->refreshStatus();
    EXPECT_EQ (bar.getOrigin(), "USER");

    for (int slot : { 0, 1, 2, 3 })
    {
        record.activeSlot = slot;
        h.editor->refreshStatus();
        EXPECT_EQ (bar.getActiveSlot(), slot == 0 ? 0 : 1) << slot;
        EXPECT_EQ (bar.key (olvar::TopBar::copyKey).getButtonText(), slot == 0 ? arrowAB : arrowBA) << slot;
    }
}

TEST (Editor, KeysUndoAndRedo)
{
    EditorHarness h;
    const auto z = (int) 'Z', y = (int) 'Y';
    using M = juce::ModifierKeys;

    h.set ("mix", 10.0f);
    h.wheel (h.panel().controlBounds ("mix").getCentre(), 0.5f);
    const float changed = h.get ("mix");
    ASSERT_NE (changed, 10.0f);

    EXPECT_TRUE (press (h, z, M::ctrlModifier));
    EXPECT_EQ (h.get ("mix"), 10.0f);
    EXPECT_TRUE (press (h, z, M::ctrlModifier | M::shiftModifier));
    EXPECT_EQ (h.get ("mix"), changed);
    EXPECT_TRUE (press (h, 'z', M::ctrlModifier | M::altModifier));
    EXPECT_EQ (h.get ("mix"), 10.0f);
    EXPECT_TRUE (press (h, y, M::ctrlModifier | M::shiftModifier));
    EXPECT_EQ (h.get ("mix"), changed);

    // Nothing left to redo: still consumed, nothing changes.
    EXPECT_TRUE (press (h, y, M::ctrlModifier));
    EXPECT_EQ (h.get ("mix"), changed);

    EXPECT_FALSE (press (h, z, 0));
    EXPECT_FALSE (press (h, juce::KeyPress::escapeKey, M::shiftModifier));
    EXPECT_FALSE (press (h, juce::KeyPress::escapeKey, 0));   // nothing open
    EXPECT_TRUE (press (h, juce::KeyPress::F1Key, M::shiftModifier));
}

TEST (Editor, TopBarKeysStepPresetsSlotsAndUndo)
{
    EditorHarness h;
    auto& bar = h.editor->getTopBar();
    const auto& presets = h.processor->presetLibrary.presets;
    auto& record = h.processor->uiRecord;

    bar.onPrevious();
    EXPECT_EQ (record.presetIndex, presets.size() - 1);
    EXPECT_EQ (bar.getPresetName(), presets.getLast().name);
    bar.onNext();
    EXPECT_EQ (record.presetIndex, 0);

    bar.onNext();
    const auto name = presets[1].name;
    const float stored = h.get ("threshold_a");
    h.dragUp (h.panel().controlBounds ("threshold_a").getCentre(), 40.0f);
    const float dragged = h.get ("threshold_a");
    EXPECT_EQ (bar.getPresetName(), name + " *");

    bar.onLoadDefault();
    EXPECT_NEAR (h.get ("threshold_a"), stored, 1e-4f);
    EXPECT_EQ (bar.getPresetName(), name);
    EXPECT_TRUE (h.processor->undoManager.getUndoDescription().startsWith ("Preset: " + name));

    bar.onUndo();
    EXPECT_EQ (h.get ("threshold_a"), dragged);
    bar.onRedo();
    EXPECT_NEAR (h.get ("threshold_a"), stored, 1e-4f);

    // Copy from A writes slot B and says so on the key.
    bar.onCopy();
    EXPECT_TRUE (record.slots[1].filled);
    EXPECT_EQ (bar.key (olvar::TopBar::copyKey).getButtonText(), "COPIED");
    h.clock.advance (950);
    EXPECT_EQ (bar.key (olvar::TopBar::copyKey).getButtonText(), arrowAB);

    bar.onSlot (1);
    EXPECT_EQ (record.activeSlot, 1);
    EXPECT_EQ (bar.getActiveSlot(), 1);
}

TEST (Editor, BypassChipSwitchesWithEitherButton)
{
    EditorHarness h;
    auto& chips = h.editor->getChips();
    using M = juce::ModifierKeys;
    const struct { float x, y; int mods; float expected; } presses[] = {
        { 100.0f, 20.0f, M::leftButtonModifier, 1.0f },
        { 100.0f, 20.0f, M::rightButtonModifier, 0.0f },
        { 70.0f, 8.0f, M::leftButtonModifier, 1.0f },     // the area's top-left corner is inside
        { 144.0f, 20.0f, M::leftButtonModifier, 1.0f },   // its right edge is not
        { 100.0f, 31.0f, M::leftButtonModifier, 1.0f },
        { 50.0f, 20.0f, M::leftButtonModifier, 1.0f },    // the lamp does nothing
    };

    for (const auto& p : presses)
    {
        chips.mouseDown (tembra::test::mouseEventAt (chips, { p.x, p.y }, M (p.mods)));
        EXPECT_EQ (h.get ("bypass_lm"), p.expected) << p.x << ", " << p.y;
    }

    EXPECT_FALSE (chips.bypassOn);
    h.tick();
    EXPECT_TRUE (chips.bypassOn);
}

TEST (Editor, DefaultLookIsResetOnlyWhileItIsTheEditorsOwn)
{
    EditorHarness first;
    auto& firstLook = first.editor->getMenuLook();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &firstLook);
    EXPECT_EQ (&first.editor->getLookAndFeel(), &firstLook);

    auto second = std::make_unique<ui::Editor> (*first.processor);
    auto* secondLook = &second->getMenuLook();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    first.closeEditor();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    second.reset();
    auto* fallback = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (fallback, secondLook);
    EXPECT_EQ (dynamic_cast<olvar::MenuLook*> (fallback), nullptr);
}

TEST (Editor, EditorsShareOneImageCache)
{
    EditorHarness h;
    auto cache = ui::SharedAssets::shared();
    auto second = std::make_unique<ui::Editor> (*h.processor);
    EXPECT_EQ (ui::SharedAssets::shared(), cache);
    second.reset();
    EXPECT_EQ (ui::SharedAssets::shared(), cache);
}

TEST (Editor, Snapshots)
{
    for (int character = 0; character < 4; ++character)
    {
        for (bool power : { true, false })
        {
            for (int percent : { 100, 200 })
            {
                EditorHarness h ({ juce::String (percent), true });
                h.set ("character", (float) character);
                h.set ("power", power ? 1.0f : 0.0f);
                h.set ("bypass_lm", character == 2 ? 1.0f : 0.0f);
                h.set ("sc_hpf_a", 1.0f);
                h.set ("output", -4.0f);
                h.processor->engine.meterGainReduction[0].store (6.0f);
                h.processor->engine.meterGainReduction[1].store (2.5f);

                for (int i = 0; i < 40; ++i)
                {
                    playPeak (h, i == 39 ? 0.0f : -6.0f);   // the LED lit by the level, PEAK by the last tick
                    h.tick();
                }

                if (character == 1)
                    h.wheel (h.panel().controlBounds ("ratio_a").getCentre(), 0.5f);

                const auto name = "editor_" + ui::panelLayout::characterName (character).toLowerCase()
                                + (power ? "_on_" : "_off_") + juce::String (percent);
                const auto image = h.snapshot (name);
                EXPECT_EQ (image.getWidth(), 960 * percent / 100) << name;
                EXPECT_EQ (image.getHeight(), 560 * percent / 100) << name;

                // The panel is drawn: its middle is neither black nor one flat colour.
                const auto a = image.getPixelAt (image.getWidth() / 3, image.getHeight() / 2);
                const auto b = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 4);
                EXPECT_NE (a, b) << name;
                EXPECT_GT (a.getBrightness() + b.getBrightness(), 0.05f) << name;
            }
        }
    }
}
