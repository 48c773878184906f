#pragma once

#include "editor/DevicePicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    class SharedAssets;

    /** The strip of advanced switches under the front panel (960 x 48 strip pixels): segmented
        switches for oversampling, stereo mode and listen, lamp keys for the external sidechain and
        auto gain, and mini dials for stereo link and breathe, each with its caption.

        It shows the parameters' values as the panel controller reports them, and changes them only
        through the controller: a click or a wheel step is one write in a gesture of its own, a dial's
        drag one gesture from press to release. These parameters are not part of the panel's
        snapshots, so the strip records no undo steps. It reports the control under the pointer through
        onHover, and decides nothing else.

        Message thread only. The editor owns it, calls refresh() on every tick, and keeps the
        controller and the image cache alive for as long as the strip lives. */
    class AdvStrip : public juce::Component
    {
    public:
        AdvStrip (PanelController& controller, SharedAssets& assets);
        ~AdvStrip() override;

        /** Called with the id of the control under the pointer ("os", "sm", "lis", "ext", "ag",
            "link", "breathe"), or an empty string when there is none. */
        std::function<void (const juce::String&)> onHover;

        /** Repaints the controls whose value changed since the last call (the whole strip the first
            time). */
        void refresh();

        /** The control at a point in strip pixels: a segment cell as its id, a colon and the cell
            index ("os:3"), a lamp key or a dial by its id, or an empty string. */
        juce::String controlAt (juce::Point<float> position) const;

        /** A control's rectangle (a segment's whole group), from a name as controlAt gives it or its
            id alone; empty for a name the strip does not know. */
        juce::Rectangle<float> controlBounds (const juce::String& name) const;

        /** Everything a control paints that changes with its value or its hover (a segment's well and
            cells, a lamp key's well, a dial with its ticks and value), from a name or id as
            controlBounds takes it; its caption is not part of it. Empty for an unknown name. */
        juce::Rectangle<int> controlPaintArea (const juce::String& name) const;

        /** A dial drag is in progress: from the press on the dial to its release. */
        bool isDragging() const noexcept { return dragKey.isNotEmpty(); }

        /** Ends a dial drag that no mouse-up will end (the window hidden or taken off the screen
            mid-drag, or a drag event with no mouse button down): its gesture closes, the value
            stays. Nothing when no drag is in progress. */
        void releaseDrag();

        /** The name last reported by the hit test while the pointer moved over the strip. */
        const juce::String& getHoverKey() const noexcept { return hoverKey; }

        /** The rendered background and the physical pixel scale it was made for (null until the first
            paint, and after a resize). */
        const juce::Image& getBackgroundCache() const noexcept { return background; }
        float getBackgroundCacheScale() const noexcept { return backgroundScale; }

        /** The dials' frames as drawn for the device of the last paint, by dial (0 link, 1 breathe)
            times 100 plus the frame. */
        const PictureStore& getDialFrames() const noexcept { return dialFrames; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        struct Segment
        {
            juce::String id, parameterId;
            juce::StringArray choices;
            float x, y, cellWidth, height;
            juce::String caption, secondCaption;

            float totalWidth() const noexcept;
            juce::Rectangle<float> cell (int index) const noexcept;
            juce::Rectangle<float> bounds() const noexcept;
        };

        struct Toggle
        {
            juce::String id, parameterId, label;
            float x, y, w, h;

            juce::Rectangle<float> bounds() const noexcept { return { x, y, w, h }; }
        };

        struct Dial
        {
            juce::String id, parameterId, label;
            float defaultValue; ///< percent
            float cx, cy;
            juce::Rectangle<float> valueBox;
        };

        const std::vector<Segment>& getSegments() const noexcept { return segments; }
        const std::vector<Toggle>& getToggles() const noexcept { return toggles; }
        const std::vector<Dial>& getDials() const noexcept { return dials; }

    private:
        PanelController& controller;
        SharedAssets& assets;
        juce::Image background;
        float backgroundScale = 0.0f;
        PictureStore dialFrames { 1u << 20 };
        std::array<MovedPicture, 2> turnedDials;
        std::vector<Segment> segments;
        std::vector<Toggle> toggles;
        std::vector<Dial> dials;
        juce::String hoverKey;
        juce::String dragKey;
        std::vector<float> shownValues;   ///< each control's parameter value at the last refresh, in table order
        float dragLastMeasure = 0.0f;
        float dragValue = 0.0f;

        const Segment* findSegment (const juce::String& id) const;
        const Toggle* findToggle (const juce::String& id) const;
        const Dial* findDial (const juce::String& id) const;

        /** Hovers name (empty for none), repainting the control it leaves and the one it enters. */
        void setHoverKey (const juce::String& name);

        void renderBackground (float scale);
        float labelLeftLimit (float labelRight) const;
        void drawWell (juce::Graphics&, juce::Rectangle<float> area) const;
        void drawDial (juce::Graphics&, const Dial&, int index);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvStrip)
    };
}
