/*
 * Drives a processor and its editor as a host would, with no window and no real time. The
 * constructor stores the settings, attaches a HostLog and opens the editor. Tests then send mouse
 * and wheel events to the front panel, run the editor's timer with tick, and read what the host
 * saw from the log, which condensed and openGestures summarise. The destructor takes things down
 * in the reverse order.
 */
#include "support/EditorHarness.h"

#include "editor/PanelLayout.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/ServiceFixtures.h"

namespace tembra::test
{
    HostLog::HostLog (juce::AudioProcessor& p) : processor (p)
    {
        // Listens from construction to destruction, so a HostLog must be destroyed before the
        // processor it watches.
        processor.addListener (this);
    }

    HostLog::~HostLog()
    {
        processor.removeListener (this);
    }

    juce::String HostLog::idOf (int index) const
    {
        // A parameter without an ID is logged by its index as text, as "value 3".
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->getParameterID();

        return juce::String (index);
    }

    void HostLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
    {
        events.push_back ("value " + idOf (index));
    }

    void HostLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
    {
        events.push_back ("begin " + idOf (index));
    }

    void HostLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
    {
        events.push_back ("end " + idOf (index));
    }

    std::vector<juce::String> HostLog::condensed() const
    {
        std::vector<juce::String> result;

        // A "value" line is dropped only when it equals the line kept just before it: begin x,
        // value x, value x, end x gives begin x, value x, end x, while value x, value y, value x
        // keeps all three.
        for (const auto& e : events)
            if (result.empty() || e != result.back() || ! e.startsWith ("value"))
                result.push_back (e);

        return result;
    }

    int HostLog::openGestures() const
    {
        int open = 0;

        // Value lines count 0, so two begins and one end give 1, a gesture still open.
        for (const auto& e : events)
            open += e.startsWith ("begin") ? 1 : e.startsWith ("end") ? -1 : 0;

        return open;
    }

    //==============================================================================
    void startSettings (const juce::StringPairArray& values)
    {
        resetProductFolder();
        auto& settings = olvar::settings::getSettings();

        for (const auto& key : values.getAllKeys())
            settings.setValue (key, values[key]);
    }

    EditorHarness::EditorHarness() : EditorHarness (Options()) {}

    EditorHarness::EditorHarness (const Options& options)
    {
        juce::StringPairArray settings;
        settings.set (olvar::settings::keys::checkForUpdates, "0");
        settings.set (olvar::settings::keys::tooltips, options.tooltips ? "1" : "0");

        if (options.uiScale.has_value())
            settings.set (olvar::settings::keys::uiScale, *options.uiScale);

        // Stored before the HostLog and the editor exist, so the editor is built with these values
        // in place.
        startSettings (settings);
        host = std::make_unique<HostLog> (*processor);
        openEditor();
    }

    EditorHarness::~EditorHarness()
    {
        // The editor goes first, as it was built on the processor, then the log listening to the
        // processor, then the processor itself.
        editor.reset();
        host.reset();
        processor.reset();
        resetProductFolder();
    }

    void EditorHarness::openEditor()
    {
        editor = std::make_unique<ui::Editor> (*processor);
    }

    void EditorHarness::closeEditor()
    {
        editor.reset();
    }

    void EditorHarness::tick (int count, int ms)
    {
        // The clock moves before each timer run: tick (3) advances it by 33 ms three times and
        // runs the timer three times, and calls that fall due on the way run inside advance,
        // before the timer.
        for (int i = 0; i < count; ++i)
        {
            clock.advance (ms);
            editor->timerCallback();
        }
    }

    //==============================================================================
    juce::Point<float> EditorHarness::atDesign (float x, float y) const
    {
        // Scaled by the panel's current art scale, so tests can work in design units.
        return ui::panelLayout::PanelScale { panel().getArtScale() }.toPanel (juce::Point<float> (x, y));
    }

    void EditorHarness::press (juce::Point<float> p, juce::ModifierKeys mods)
    {
        lastDrag = p;
        panel().mouseDown (mouseEventAt (panel(), p, mods));
    }

    void EditorHarness::dragTo (juce::Point<float> p, juce::ModifierKeys mods)
    {
        lastDrag = p;
        panel().mouseDrag (mouseEventAt (panel(), p, mods, true));
    }

    void EditorHarness::release (juce::Point<float> p)
    {
        panel().mouseUp (mouseEventAt (panel(), p, juce::ModifierKeys()));
    }

    void EditorHarness::doubleClick (juce::Point<float> p)
    {
        press (p);
        release (p);
        panel().mouseDoubleClick (mouseEventAt (panel(), p));
    }

    void EditorHarness::wheel (juce::Point<float> p, float deltaY, float deltaX, juce::ModifierKeys mods)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        panel().mouseWheelMove (mouseEventAt (panel(), p, mods), details);
    }

    void EditorHarness::dragUp (juce::Point<float> p, float designDy, int steps, juce::ModifierKeys mods)
    {
        press (p, mods);
        const float s = panel().getArtScale();

        // Each step climbs an equal share in panel units: designDy 20, steps 10 and art scale 0.5
        // give 1 unit a step, ending 10 units above p.
        for (int i = 1; i <= steps; ++i)
            dragTo (p.translated (0.0f, -designDy * s * (float) i / (float) steps), mods);

        // Releases where the last drag ended; with steps of 0 or less no drag happens, and
        // lastDrag is p, as press set it.
        release (lastDrag);
    }

    int EditorHarness::undoSteps() const
    {
        return processor->undoManager.getUndoDescriptions().size();
    }

    juce::Image EditorHarness::snapshot (const juce::String& name)
    {
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        if (name.isNotEmpty())
            writeSnapshot (image, name);

        return image;
    }
}
