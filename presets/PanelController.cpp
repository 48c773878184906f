/*
 * Connects the editor's controls to the processor. Knobs, toggles and the character are read and
 * written through the parameter tree, except while the second unit is being edited. Then row
 * controls live in the second unit slot's snapshot inside the UI record, which publishUnit2 turns
 * into JSON for the processor. An edit runs as captureBaseline, then writes that call
 * noteEditProgress, which marks the preset modified once, then commitUndoStep, which turns the
 * change into a SnapshotAction in the panel's undo history. Host change gestures opened here are
 * listed in gestureParams, so each parameter begins one only once and endGestures closes them all.
 */
#include "presets/PanelController.h"
#include "presets/SlotSteps.h"
#include "presets/SnapshotAction.h"
#include "presets/UiState.h"
#include "presets/ValueText.h"
#include "engine/TembraProcessor.h"
#include "services/OutsideJson.h"

#include <cmath>
#include <utility>

namespace tembra
{
    namespace
    {
        // Upper bound of roundedChoiceIndex, so every choice index lies in 0..5.
        constexpr int kLastChoiceIndex = 5;

        bool isKnob (int knob)       { return juce::isPositiveAndBelow (knob, kNumKnobs); }
        bool isToggle (int toggle)   { return juce::isPositiveAndBelow (toggle, kNumToggles); }

        // A choice parameter's index, any other parameter's plain value.
        float indexOrPlainValue (const juce::RangedAudioParameter& p)
        {
            // A choice parameter yields its index, for example 2.0 for the third choice, so
            // callers testing against 0.5 treat any index from 1 upward as on.
            if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
                return (float) choice->getIndex();

            return p.convertFrom0to1 (p.getValue());
        }

        float normalisedForPlain (const juce::RangedAudioParameter& p, float plain)
        {
            const auto& range = p.getNormalisableRange();
            // Snapping first moves a plain value that lies outside the range or between steps onto
            // a legal one before it is normalised.
            return range.convertTo0to1 (range.snapToLegalValue (plain));
        }

        int roundedChoiceIndex (double value)
        {
            // For example, 2.6 gives 3, 7 gives 5, -1 gives 0, and NaN or infinity gives 0.
            return std::isfinite (value) ? (int) juce::jlimit (0.0, (double) kLastChoiceIndex, std::round (value)) : 0;
        }
    }

    juce::String makeUnit2Json (const Snapshot& s)
    {
        juce::Array<juce::var> rows;

        for (size_t r = 0; r < 2; ++r)
        {
            // Row 0 reads knobs 0 to 4 and row 1 reads knobs 5 to 9, with threshold, ratio,
            // attack, release and makeup at offsets 0 to 4; sidechain frequency comes from knob 11
            // or 12, the filter from toggle 2 or 4, and sys from toggle 0 or 1.
            const size_t base = 5 * r;
            // The var built below holds the DynamicObject by reference count, so no delete is
            // needed.
            auto* row = new juce::DynamicObject();
            row->setProperty ("thr", (double) thresholdDb (s.knobs[base + 0]));
            row->setProperty ("mkp", (double) makeupDb (s.knobs[base + 4]));
            row->setProperty ("ratio", roundedChoiceIndex (s.knobs[base + 1]));
            row->setProperty ("attack", roundedChoiceIndex (s.knobs[base + 2]));
            row->setProperty ("release", roundedChoiceIndex (s.knobs[base + 3]));
            row->setProperty ("hpf", s.toggles[r == 0 ? 2 : 4] ? 1 : 0);
            row->setProperty ("freq", (double) scFreqHz (s.knobs[11 + r]));
            row->setProperty ("sys", s.toggles[r] ? 1 : 0);
            rows.add (juce::var (row));
        }

        return olvar::outside::writeJson (rows);
    }

    //==============================================================================
    PanelController::PanelController (TembraProcessor& p)
        : processor (p), parameters (p.parameters)
    {
    }

    PanelController::~PanelController()
    {
        // Closes every gesture still open, so the host never keeps a gesture that was begun but
        // not ended.
        endGestures();
    }

    juce::RangedAudioParameter* PanelController::knobParameter (int knob) const
    {
        return isKnob (knob) ? parameters.getParameter (kKnobIds[knob]) : nullptr;
    }

    Snapshot& PanelController::unit2Snapshot() const
    {
        // A reference into the record, so writes through it change the stored slot directly.
        return uiRecord().unitSlots[1].snapshot;
    }

    UiState& PanelController::uiRecord() const
    {
        // Every access to the record goes through the reload first, so no caller works on a stale
        // copy.
        reloadUiStateIfRestored (processor);
        return processor.uiRecord;
    }

    void PanelController::changed()
    {
        if (onChange)
            onChange();
    }

    void PanelController::recordChanged()
    {
        saveUiState (processor);
        changed();
    }

    //==============================================================================
    float PanelController::getKnob (int knob) const
    {
        if (! isKnob (knob))
            return 0.0f;

        if (isRowKnob (knob) && isEditingUnit2())
            return unit2Snapshot().knobs[(size_t) knob];

        auto* p = knobParameter (knob);

        if (p == nullptr)
            return 0.0f;

        // Units differ by knob kind: a choice knob yields its index, any other knob its normalised
        // 0..1 value; writeKnob and setKnob take the same units.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            return (float) choice->getIndex();

        return p->getValue();
    }

    bool PanelController::getToggle (int toggle) const
    {
        if (! isToggle (toggle))
            return false;

        if (isUnitToggle (toggle) && isEditingUnit2())
            return unit2Snapshot().toggles[(size_t) toggle];

        auto* p = parameters.getParameter (kToggleIds[toggle]);
        return p != nullptr && indexOrPlainValue (*p) > 0.5f;
    }

    int PanelController::getCharacter() const
    {
        auto* character = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("character"));
        return character != nullptr ? character->getIndex() : 0;
    }

    float PanelController::getParameterValue (const juce::String& id) const
    {
        auto* p = parameters.getParameter (id);
        return p != nullptr ? indexOrPlainValue (*p) : 0.0f;
    }

    juce::String PanelController::getKnobText (int knob) const
    {
        auto* p = knobParameter (knob);

        if (p == nullptr)
            return {};

        const float value = getKnob (knob);
        juce::String text;

        if (isChoiceKnob (knob))
        {
            // A choice knob's value is an index, so it is turned back into a normalised value
            // before getText.
            text = p->getText (normalisedForPlain (*p, value), 32);
        }
        else
        {
            text = p->getText (value, 32);

            if (p->getLabel().isNotEmpty())
                text << " " << p->getLabel();
        }

        // Hyphen-minus becomes U+2212; enterValueText compares typed text with this output through
        // valueText::prepare.
        return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
    }

    bool PanelController::isEditingUnit2() const
    {
        auto* dual = parameters.getParameter ("dual_unit");

        // The second unit is being edited only when dual mode is on, the units are unlinked, the
        // panel shows unit 1 of the record, and that unit's slot is filled.
        if (dual == nullptr || indexOrPlainValue (*dual) <= 0.5f)
            return false;

        if (auto* link = parameters.getParameter ("unit_link"); link != nullptr && indexOrPlainValue (*link) > 0.5f)
            return false;

        const auto& record = uiRecord();
        return record.panelUnit == 1 && record.unitSlots[1].filled;
    }

    //==============================================================================
    float PanelController::getGainReduction (int meter) const
    {
        // Any meter number other than 1 reads meter 0.
        return processor.engine.meterGainReduction[meter == 1 ? 1u : 0u].load (std::memory_order_relaxed);
    }

    float PanelController::takeOutputPeak()
    {
        // Exchanging with zero resets the peak, so each call returns the peak since the previous
        // call.
        return processor.outputPeak.exchange (0.0f);
    }

    //==============================================================================
    void PanelController::captureBaseline()
    {
        baseline = Snapshot::capture (parameters);
        hasBaseline = true;
        baselinePreset = uiRecord().shownPreset();
        // Stored so that commitUndoStep can tell whether a state was loaded during the edit.
        baselineVersion = processor.stateVersion.load();
        markedDuringEdit = false;
    }

    void PanelController::noteEditProgress()
    {
        // Marks at most once per edit; markedDuringEdit also tells commitUndoStep that this edit
        // set the modified status.
        if (! hasBaseline || markedDuringEdit)
            return;

        // A row edit of unit 2 changes no parameter: any write counts, as its commit marks anyway.
        if (isEditingUnit2() || Snapshot::capture (parameters) != baseline)
        {
            markedDuringEdit = true;
            markModified();
        }
    }

    void PanelController::beginKnobGesture (int knob)
    {
        // Every earlier gesture is closed first, so gestures opened here cover at most one knob
        // and its partner.
        endGestures();

        if (! isKnob (knob) || (isRowKnob (knob) && isEditingUnit2()))
            return;

        beginGesture (knob);

        const int partner = rowPartner (knob);

        // With stereo link on, the partner moves with the knob, so it gets a gesture of its own;
        // rowPartner gives a negative number for a knob without one.
        if (partner >= 0 && getToggle (kStereoLinkToggle))
            beginGesture (partner);
    }

    void PanelController::beginGesture (int knob)
    {
        beginGestureOn (knobParameter (knob));
    }

    void PanelController::beginParameterGesture (const juce::String& id)
    {
        beginGestureOn (parameters.getParameter (id));
    }

    void PanelController::beginGestureOn (juce::RangedAudioParameter* p)
    {
        // The list check keeps a parameter from beginning a second gesture while one is open.
        if (p != nullptr && ! gestureParams.contains (p))
        {
            gestureParams.add (p);
            p->beginChangeGesture();
        }
    }

    void PanelController::endParameterGesture (const juce::String& id)
    {
        auto* p = parameters.getParameter (id);

        // Only a gesture opened here is ended; an unknown ID or a parameter without one is
        // ignored.
        if (p != nullptr && gestureParams.contains (p))
        {
            gestureParams.removeFirstMatchingValue (p);
            p->endChangeGesture();
        }
    }

    void PanelController::endGestures()
    {
        for (auto* p : gestureParams)
            p->endChangeGesture();

        gestureParams.clearQuick();
    }

    void PanelController::setKnob (int knob, float value)
    {
        if (! isKnob (knob))
            return;

        writeKnob (knob, value);

        const int partner = rowPartner (knob);

        if (partner >= 0 && getToggle (kStereoLinkToggle))
            writeKnob (partner, value);

        if (isEditingUnit2())
        {
            // Row edits of unit 2 change no parameter, so the slot is handed to the processor and
            // the record is saved on every write.
            publishUnit2();
            saveUiState (processor);
        }

        noteEditProgress();
    }

    void PanelController::writeKnob (int knob, float value)
    {
        if (! isKnob (knob) || ! std::isfinite (value))
            return;

        // A choice knob is rounded to an index in 0..5; any other knob is clamped, so 1.3 becomes
        // 1.0. A non-finite value was already dropped above.
        const float target = isChoiceKnob (knob) ? (float) roundedChoiceIndex (value) : juce::jlimit (0.0f, 1.0f, value);

        if (isRowKnob (knob) && isEditingUnit2())
        {
            unit2Snapshot().knobs[(size_t) knob] = target;
            return;
        }

        auto* p = knobParameter (knob);

        if (p == nullptr)
            return;

        const float normalised = isChoiceKnob (knob) ? normalisedForPlain (*p, target) : target;

        // Outside a gesture, the write goes through applyIfDifferent. Inside one, the value is
        // written directly when it moves by at least 1e-6, so the write joins the open gesture.
        if (! gestureParams.contains (p))
            applyIfDifferent (p, normalised);
        else if (std::abs (p->getValue() - normalised) >= 1.0e-6f)
            p->setValueNotifyingHost (normalised);
    }

    void PanelController::resetKnob (int knob)
    {
        if (! isKnob (knob))
            return;

        // A reset forms a complete edit of its own: baseline, write, then a commit in a new
        // transaction.
        captureBaseline();
        setKnob (knob, Snapshot::makeDefault().knobs[(size_t) knob]);
        commitUndoStep (true);
    }

    void PanelController::setToggle (int toggle, bool on)
    {
        if (! isToggle (toggle))
            return;

        const bool editingUnit2 = isEditingUnit2();

        // Toggles of the unit are kept in the second unit's slot while it is edited and never
        // reach the parameters.
        if (isUnitToggle (toggle) && editingUnit2)
        {
            unit2Snapshot().toggles[(size_t) toggle] = on;
            publishUnit2();
            saveUiState (processor);
            noteEditProgress();
            return;
        }

        if (auto* p = parameters.getParameter (kToggleIds[toggle]))
            applyIfDifferent (p, normalisedForPlain (*p, on ? 1.0f : 0.0f));

        if (toggle == kStereoLinkToggle && on)
        {
            // Linking copies knobs 0 to 4 and 11 onto their partners; getKnob reads through the
            // slot while unit 2 is edited, so the copy then stays within the slot.
            for (int knob : { 0, 1, 2, 3, 4, 11 })
                writeKnob (rowPartner (knob), getKnob (knob));

            // The copy inside the unit slot must reach the engine and the saved record too.
            if (editingUnit2)
            {
                publishUnit2();
                saveUiState (processor);
            }
        }

        // Switching power never marks the preset modified.
        if (toggle != kPowerToggle)
            noteEditProgress();
    }

    void PanelController::setCharacter (int index)
    {
        // Indices outside 0..3 are clamped before they are normalised.
        if (auto* p = parameters.getParameter ("character"))
            applyIfDifferent (p, normalisedForPlain (*p, (float) juce::jlimit (0, 3, index)));

        noteEditProgress();
    }

    void PanelController::setParameterValue (const juce::String& id, double plainValue, bool withGesture)
    {
        auto* p = parameters.getParameter (id);

        if (p == nullptr || ! std::isfinite (plainValue))
            return;

        // Values outside the range are snapped to the nearest legal value before normalising.
        const float normalised = normalisedForPlain (*p, (float) plainValue);

        // Inside a gesture already open on the parameter (a double-click on a strip dial while it
        // is dragged), the write joins it: the host never sees a gesture begun twice.
        if (withGesture && ! gestureParams.contains (p))
            applyIfDifferent (p, normalised);
        else if (std::abs (p->getValue() - normalised) >= 1.0e-6f)
            p->setValueNotifyingHost (normalised);
    }

    bool PanelController::enterValueText (int knob, const juce::String& text)
    {
        auto* p = knobParameter (knob);

        if (p == nullptr)
            return false;

        // Both the typed text and the shown text pass through the same preparation, so small
        // differences in form still compare equal.
        const auto typed = valueText::prepare (text);

        // Return on the value as the editor showed it keeps the value, even where the text
        // rounds it.
        if (typed == valueText::prepare (getKnobText (knob)))
            return true;

        float value = 0.0f;

        if (isChoiceKnob (knob))
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);

            if (choice == nullptr)
                return false;

            const int taken = valueText::matchChoice (choice->choices, typed);

            // Text that matches no choice is refused and the knob keeps its value.
            if (taken < 0)
                return false;

            value = (float) taken;
        }
        else
        {
            const auto plain = valueText::firstNumber (typed);

            if (! plain.has_value() || ! std::isfinite (*plain))
                return false;

            // The number is bounded to ±1e30 before conversion, so for example 1e40 is treated as
            // 1e30, and the result is clamped to 0..1 as well.
            value = juce::jlimit (0.0f, 1.0f, normalisedForPlain (*p, (float) juce::jlimit (-1.0e30, 1.0e30, *plain)));
        }

        // The typed value becomes one undo step, the same sequence resetKnob uses.
        captureBaseline();
        setKnob (knob, value);
        commitUndoStep (true);
        return true;
    }

    //==============================================================================
    void PanelController::commitUndoStep (bool newTransaction, const juce::String& wheelControl)
    {
        // Without a captured baseline no edit is open, so there is nothing to commit; the flag is
        // cleared at once so a second commit does nothing.
        if (! hasBaseline)
            return;

        hasBaseline = false;
        const bool marked = std::exchange (markedDuringEdit, false);

        // A state loaded during the edit (the host restored a project): the baseline belongs to
        // the state before it, so no step could take the edit back truthfully.
        if (isEditingUnit2() || processor.stateVersion.load() != baselineVersion)
        {
            // Unit 2 edits and edits that span a state load leave no undo step; the preset is only
            // marked modified.
            markModified();
            return;
        }

        const auto live = Snapshot::capture (parameters);

        if (live == baseline)
        {
            // Back where it began: the status the edit found is true again.
            if (auto& record = uiRecord(); marked && record.presetStatus == presetStatus::modified)
            {
                // The baseline's status comes back only when this edit set the modified status;
                // one that was already modified before the edit stays.
                record.showPreset (baselinePreset);
                recordChanged();
            }

            return;
        }

        auto& undoManager = history();

        // Wheel steps on one control merge into a single transaction: a new one opens when asked
        // to, when no wheel control is given, or when the latest step belongs to another control.
        if (newTransaction || wheelControl.isEmpty() || ! continuesWheelStep (wheelControl))
            undoManager.beginNewTransaction();

        auto modified = uiRecord().shownPreset();
        // The status after the step is always modified; the before side keeps the preset shown at
        // the baseline.
        modified.status = presetStatus::modified;

        undoManager.perform (new SnapshotAction (processor, baseline, live, baselinePreset, modified, wheelControl),
                             makeUndoLabel (describeChange (baseline, live, parameters)));
        markModified();
    }

    bool PanelController::continuesWheelStep (const juce::String& wheelControl) const
    {
        // Empty after an undo or redo, and after beginNewTransaction: nothing to continue then.
        juce::Array<const juce::UndoableAction*> actions;
        history().getActionsInCurrentTransaction (actions);

        // Only a SnapshotAction can continue a wheel step, so a slot or preset step in the
        // transaction breaks the chain.
        const auto* latest = actions.isEmpty() ? nullptr : dynamic_cast<const SnapshotAction*> (actions.getLast());
        return latest != nullptr && latest->wheelControl == wheelControl;
    }

    void PanelController::markModified()
    {
        auto& record = uiRecord();

        // The record is saved only when the status actually changes, but listeners are told in any
        // case.
        if (record.presetStatus != presetStatus::modified)
        {
            record.presetStatus = presetStatus::modified;
            saveUiState (processor);
        }

        changed();
    }

    //==============================================================================
    void PanelController::copyToOtherSlot()
    {
        auto& record = uiRecord();
        const int active = record.activeSlot;
        // The slot copied into is 1 from 0, 0 from 1, 3 from 2, and 0 from 3; an out-of-range
        // active slot is clamped.
        const int other = juce::jlimit (0, 3, active == 0 ? 1 : active == 1 ? 0 : (active + 1) % 4);

        // The overwritten slot and its preset are kept so that undo can put them back.
        const SlotCopyAction::Content previous { record.slots[(size_t) other], record.slotPresets[(size_t) other] };
        // The copy is the live panel, marked filled, together with the preset the top bar shows.
        const SlotCopyAction::Content copied { { Snapshot::capture (parameters), true }, record.shownPreset() };
        const auto label = slotLetter (active) + juce::String::fromUTF8 (u8" \u2192 ") + slotLetter (active == 0 ? 1 : 0);

        auto& undoManager = history();
        undoManager.beginNewTransaction();
        undoManager.perform (new SlotCopyAction (processor, other, previous, copied), makeUndoLabel ("Copy: " + label));
        changed();
    }

    void PanelController::selectSlot (int slot)
    {
        slot = juce::jlimit (0, 3, slot);

        if (slot == uiRecord().activeSlot)
            return;

        // The panel returns to the first unit before the switch.
        if (uiRecord().panelUnit == 1)
            setPanelUnit (0);

        auto& undoManager = history();
        undoManager.beginNewTransaction();
        undoManager.perform (new SlotSwitchAction (processor, uiRecord().activeSlot, slot), makeUndoLabel ("Slot: " + slotLetter (slot)));
        changed();
    }

    void PanelController::setPanelUnit (int unit)
    {
        auto& record = uiRecord();
        const int target = unit == 1 ? 1 : 0;

        if (target == record.panelUnit)
            return;

        // Leaving the first unit stores the live parameters as its slot. Entering a unit whose
        // slot is empty fills it from the live parameters, so the second unit starts as a copy of
        // the first.
        if (record.panelUnit == 0)
            record.unitSlots[0] = { Snapshot::capture (parameters), true };

        record.panelUnit = target;

        if (! record.unitSlots[(size_t) target].filled)
            record.unitSlots[(size_t) target] = { Snapshot::capture (parameters), true };

        // The second slot may have just been filled, so its text is handed over again.
        publishUnit2();
        recordChanged();
    }

    void PanelController::selectPreset (int index)
    {
        const auto& library = processor.presetLibrary;
        const int count = library.presets.size();

        if (count == 0)
            return;

        // The index wraps in both directions; with 43 presets, -1 gives 42 and 43 gives 0.
        index = ((index % count) + count) % count;

        auto& record = uiRecord();

        if (record.panelUnit == 1)
            setPanelUnit (0);

        const auto& preset = library.presets.getReference (index);
        const auto before = Snapshot::capture (parameters);
        // The target is the preset in the form the panel holds once it is applied, which
        // presetToShow later compares against.
        const auto after = library.resolveSnapshot (index).asApplied (parameters);
        const PresetShown chosen { index, preset.name, preset.isUser ? presetStatus::user : presetStatus::factory };

        auto& undoManager = history();
        undoManager.beginNewTransaction();
        undoManager.perform (new SnapshotAction (processor, before, after, record.shownPreset(), chosen),
                             makeUndoLabel ("Preset: " + preset.name));

        // The record names the chosen preset after the step runs and is saved with it.
        uiRecord().showPreset (chosen);
        recordChanged();
    }

    //==============================================================================
    juce::UndoManager& PanelController::history() const
    {
        return panelHistory (processor);
    }

    // Undo and redo are off while the second unit is edited, since those edits leave no step.
    bool PanelController::canUndo() const   { return ! isEditingUnit2() && history().canUndo(); }
    bool PanelController::canRedo() const   { return ! isEditingUnit2() && history().canRedo(); }

    bool PanelController::undo()
    {
        return canUndo() && history().undo();
    }

    bool PanelController::redo()
    {
        return canRedo() && history().redo();
    }

    void PanelController::stepPreset (int delta)
    {
        const int current = uiRecord().presetIndex;

        // Without a valid current index, delta itself picks the preset: +1 gives preset 1, and -1
        // wraps to the last one.
        if (juce::isPositiveAndBelow (current, processor.presetLibrary.presets.size()))
            selectPreset (current + delta);
        else
            selectPreset (delta);
    }

    void PanelController::publishUnit2()
    {
        // A filled unit slot holds the second unit's own settings. Without one the second unit has
        // none: its text is empty and the engine runs it on the first unit's rows by itself, so no
        // copy of the parameters is handed over and the sound does not depend on an open editor.
        const auto& slot = uiRecord().unitSlots[1];
        const auto text = slot.filled ? makeUnit2Json (slot.snapshot) : juce::String();

        // Text equal to the last handed-over text is not sent again.
        if (text == lastUnit2Json)
            return;

        const auto previous = std::exchange (lastUnit2Json, text);

        // Emptying takes back only a text handed over from here: one that came with a loaded
        // state stays, as it would with no editor open.
        if (text.isEmpty() && processor.getUnit2State() != previous)
            return;

        processor.setUnit2State (text);
    }
}
