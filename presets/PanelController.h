#pragma once

#include "presets/Snapshot.h"
#include "presets/UiState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace tembra
{
    class TembraProcessor;

    /** The second unit's rows as the engine reads them: a one-line JSON array of two objects
        (row A, row B) with thr, mkp, ratio, attack, release, hpf, freq, sys. */
    juce::String makeUnit2Json (const Snapshot& snapshot);

    /** The one object through which the editor's views read and change parameters, open and close
        change gestures, commit undo steps and switch presets, A/B slots and the panel's unit.
        Message thread only. Knob and toggle numbers are those of the index tables; an index out of
        range reads as 0 or off and changes nothing. */
    class PanelController
    {
    public:
        explicit PanelController (TembraProcessor& processor);
        ~PanelController();

        // Reading
        float getKnob (int knob) const;
        bool getToggle (int toggle) const;
        int getCharacter() const;
        float getParameterValue (const juce::String& id) const;
        juce::String getKnobText (int knob) const;
        bool isEditingUnit2() const;

        // Meters
        /** The engine's latest gain reduction of meter 0 (row A) or 1 (row B) in dB, positive for
            reduction; read without a lock, so it may be one chunk old. */
        float getGainReduction (int meter) const;

        /** The largest absolute output sample since the previous call (0 when nothing played),
            taken from the audio thread's running peak with one atomic exchange. */
        float takeOutputPeak();

        // Edits of single controls
        /** Opens an edit: the live panel and the preset the top bar names are what the edit's undo
            step goes back to. */
        void captureBaseline();
        void beginKnobGesture (int knob);
        void beginGesture (int knob);

        /** Opens a change gesture on any parameter by ID (a strip dial's drag), unless one is open on
            it already; endGestures closes it with the others. Nothing for a missing parameter. */
        void beginParameterGesture (const juce::String& id);

        /** Closes the change gesture opened on one parameter, leaving the others open. */
        void endParameterGesture (const juce::String& id);

        void endGestures();

        /** Writes the knob (and its row partner while stereo link is on; the unit slot while the
            panel edits unit 2). Inside an open edit, the first write that changes the panel marks
            the preset modified at once, so that a state the host saves in the middle of a drag
            carries the status of the values it holds. */
        void setKnob (int knob, float value);
        void resetKnob (int knob);
        void setToggle (int toggle, bool on);
        void setCharacter (int index);
        /** Writes any parameter by ID from a value in its own range (a choice as its index); skips a
            write within 1e-6 of the current normalised value. withGesture wraps the write in a gesture
            of its own, unless one is open on the parameter already. */
        void setParameterValue (const juce::String& id, double plainValue, bool withGesture);
        /** Sets a knob from the text typed into the value editor, as one undo step (stereo link
            and the second unit apply as for a drag). A choice knob takes the choice the text names
            (valueText::matchChoice); any other knob the text's first number in the parameter's own
            units, clamped to its range. The text as getKnobText shows it changes nothing. False,
            and nothing changed, for a missing parameter or a text that names no choice or holds no
            finite number. */
        bool enterValueText (int knob, const juce::String& text);

        // Commit and status
        /** Turns the open edit into an undo step, which also takes the preset status back. An edit
            that ended where it began records nothing and gives back the status it found (a drag
            away and back marked the preset modified only while it was away). A step made by the
            mouse wheel names its control
            in wheelControl (a knob key or "character"); with newTransaction false it joins the
            current transaction only when that transaction's latest step is a wheel step on the
            same control, so a burst of wheel steps is one undo step but never takes in a step of
            another control or another kind. Every other step begins a transaction of its own. */
        void commitUndoStep (bool newTransaction, const juce::String& wheelControl = {});
        void markModified();

        // Slots, units and presets
        /** Copies the live panel into the other slot, as an undo step ("Copy: A → B"). */
        void copyToOtherSlot();

        /** Switches to an A/B slot (switchSlot), as an undo step ("Slot: B"), turning the panel to
            unit 1 first. Each slot keeps its own preset name and status. */
        void selectSlot (int slot);
        void setPanelUnit (int unit);

        /** Applies a preset as an undo step ("Preset: " and its name), whose undo brings back the
            preset name and status it replaced. */
        void selectPreset (int index);
        void stepPreset (int delta);
        /** Hands the second unit's settings text to the processor when it changed: the rows of
            the filled unit slot, or, without one, an empty text (the engine then runs the second
            unit on the first unit's rows). Called on every editor tick. */
        void publishUnit2();

        // Undo and redo
        /** The processor's undo history (panelHistory: emptied first when the host restored a
            state since its steps were made). */
        juce::UndoManager& history() const;

        /** Whether undo (redo) can take a step now: never while the panel edits unit 2, whose
            settings are no part of the steps (a step would write unit 1's hidden settings). */
        bool canUndo() const;
        bool canRedo() const;

        /** Takes one step back (forward); false, and nothing changed, when it cannot. */
        bool undo();
        bool redo();

        /** The processor's UI state record, read again first when the host has restored a state
            since it was read, so that a change made through it lands on the restored record.
            Every read and change of the record here goes through it. Message thread. */
        UiState& uiRecord() const;

        /** Stores the UI state record after a change to it and tells the editor (onChange). Message
            thread. */
        void recordChanged();
        /** Tells the editor that what it shows may have changed (onChange, when set). */
        void changed();

        TembraProcessor& processor;
        juce::AudioProcessorValueTreeState& parameters;
        std::function<void()> onChange;

    private:
        void writeKnob (int knob, float value);
        juce::RangedAudioParameter* knobParameter (int knob) const;
        void beginGestureOn (juce::RangedAudioParameter*);   ///< unless one is open on it already
        Snapshot& unit2Snapshot() const;

        /** Whether the undo manager's current transaction ends with a wheel step on that control. */
        bool continuesWheelStep (const juce::String& wheelControl) const;

        /** Inside an open edit: marks the preset modified once the edit has changed the panel. */
        void noteEditProgress();

        juce::String lastUnit2Json;
        Snapshot baseline;
        bool hasBaseline = false;
        PresetShown baselinePreset;   ///< the preset the top bar named when the edit opened
        int baselineVersion = 0;      ///< the processor's state version when the edit opened
        bool markedDuringEdit = false;   ///< the open edit marked the preset modified
        juce::Array<juce::RangedAudioParameter*> gestureParams;

        JUCE_DECLARE_NON_COPYABLE (PanelController)
    };
}
