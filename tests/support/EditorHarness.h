#pragma once

#include "editor/Editor.h"
#include "editor/PresetFiles.h"
#include "support/KitTestSupport.h"
#include "support/ProcessorHarness.h"

#include <memory>
#include <optional>
#include <vector>

namespace tembra::test
{
    /** What the host hears from a processor: gesture begins and ends and value changes, as
        "begin threshold_a", "value threshold_a" and "end threshold_a" (parameter IDs). */
    struct HostLog : juce::AudioProcessorListener
    {
        explicit HostLog (juce::AudioProcessor& processor);
        ~HostLog() override;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

        /** The log without repeated "value" lines of one parameter: ("begin x", "value x", "end x"). */
        std::vector<juce::String> condensed() const;

        /** Gestures begun minus gestures ended, over all parameters. */
        int openGestures() const;

        juce::AudioProcessor& processor;
        std::vector<juce::String> events;

    private:
        juce::String idOf (int index) const;
    };

    /** A processor (see ProcessorHarness: set, get, prepare and process work as there) and its
        editor in this process, as a host would show them, with a clock of the test's own: the
        editor and its views take their time from it, and tick() runs the editor's timer step by
        step. Preset-file dialogs are recorded in fileDialogs instead of being shown. The product folder starts empty for each harness, with the update check switched off
        (no test goes online), and with the settings that the options give. Mouse and wheel events
        go to the front panel at panel coordinates. */
    class EditorHarness : public ProcessorHarness
    {
    public:
        struct Options
        {
            std::optional<juce::String> uiScale;   ///< the stored ui.scale text; none = missing
            bool tooltips = true;
        };

        EditorHarness();
        explicit EditorHarness (const Options& options);
        ~EditorHarness();

        /** Opens the editor (the constructor already did), or another one after closeEditor. */
        void openEditor();
        void closeEditor();

        /** Runs the editor's timer count times, the clock advancing by ms before each run. */
        void tick (int count = 1, int ms = 33);

        //==============================================================================
        /** A design point of the panel (its 1214 x 560 space) in panel coordinates. */
        juce::Point<float> atDesign (float x, float y) const;

        void press (juce::Point<float> panelPoint, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
        void dragTo (juce::Point<float> panelPoint, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
        void release (juce::Point<float> panelPoint);
        void doubleClick (juce::Point<float> panelPoint);
        void wheel (juce::Point<float> panelPoint, float deltaY, float deltaX = 0.0f,
                    juce::ModifierKeys mods = juce::ModifierKeys());

        /** A press, a drag of designDy units upwards in steps, and a release. */
        void dragUp (juce::Point<float> panelPoint, float designDy, int steps = 10,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

        /** Number of undoable transactions the processor's undo manager holds. */
        int undoSteps() const;

        /** The whole editor rendered as the window shows it, written as name.png into the
            snapshot folder when a name is given. */
        juce::Image snapshot (const juce::String& name = {});

        /** A preset-file dialog the editor asked for, in place of the operating system's: the test
            answers it through chosen (an empty File cancels). */
        struct FileDialogRequest
        {
            bool save = false;
            juce::File folder;
            std::function<void (const juce::File&)> chosen;
        };

        ManualClock clock;
        std::vector<FileDialogRequest> fileDialogs;
        std::unique_ptr<HostLog> host;
        std::unique_ptr<ui::Editor> editor;

        ui::PanelView& panel() const { return editor->getPanel(); }

    private:
        olvar::UiClock::ScopedOverride useClock { clock };
        ui::presetFiles::ScopedFileDialog useFileDialogs { [this] (bool save, const juce::File& folder,
                                                                   std::function<void (const juce::File&)> chosen)
        {
            fileDialogs.push_back ({ save, folder, std::move (chosen) });
        } };
        juce::Point<float> lastDrag;
    };

    /** Releases the settings file, empties the product folder and stores the given settings. */
    void startSettings (const juce::StringPairArray& values);
}
