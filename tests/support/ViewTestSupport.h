#pragma once

#include "editor/SharedAssets.h"
#include "editor/popups/GlassPopup.h"
#include "engine/TembraProcessor.h"
#include "presets/PanelController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tembra::test
{
    /** Counts the repaints a component asks for (the component must be visible), and paints it as
        usual. The component owns it. */
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        /** A counter installed in component, starting from zero. */
        static RepaintCounter& install (juce::Component& component);

        int count = 0;
        juce::Rectangle<int> lastArea; ///< the area of the last repaint (the whole component for a full one)
        std::vector<juce::Rectangle<int>> areas;   ///< the area of each repaint since the last take

        /** The count since the last call, then zero (and no areas). */
        int take();

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>&) override;
        void releaseResources() override {}

    private:
        explicit RepaintCounter (juce::Component& c) : component (c) {}
        juce::Component& component;
    };

    /** A processor and the panel controller and image cache that the editor hands its views. */
    struct ViewRig
    {
        ViewRig();

        /** Sets a parameter as a host would, from its value in its own range (a choice: its index). */
        void set (const char* id, float value);
        float get (const char* id) const;

        /** Dual unit in series, unit link off, the panel on unit 2. */
        void editUnit2();

        TembraProcessor processor;
        PanelController controller { processor };
        std::shared_ptr<ui::SharedAssets> assets = ui::SharedAssets::shared();
    };

    /** Stands in for the editor's overlay under popups: a 960 x 560 layer whose front panel sits at
        (0, 40, 960, 443) and shows the lit panel background of the current character, as the
        editor does, so that snapshots show the glass over what lies behind it. closeAll deletes the
        popup it holds. */
    class PopupHostComponent : public juce::Component,
                               public ui::PopupHost
    {
    public:
        explicit PopupHostComponent (ViewRig& rig);
        ~PopupHostComponent() override;

        /** Takes the popup as its child at position. */
        void show (std::unique_ptr<juce::Component> popup, juce::Point<int> position);

        PanelController& getController() override { return rig.controller; }
        ui::SharedAssets& getAssets() override { return *rig.assets; }
        juce::Rectangle<float> getPanelBounds() override { return { 0.0f, 40.0f, 960.0f, 443.0f }; }
        void closeAll() override;

        void paint (juce::Graphics&) override;

        ViewRig& rig;
        std::unique_ptr<juce::Component> popup;
        int closeCalls = 0;
    };
}
