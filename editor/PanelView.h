#pragma once

#include "editor/PanelLayout.h"
#include "editor/PanelMotion.h"
#include "editor/PanelPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    class SharedAssets;

    /** The bitmap front panel: the photographed background of the character (lit or unlit), the
        fourteen filmstrip knobs and the character selector, six toggle switches, two gain-reduction
        needle meters, the power lamp, the drive LED and a value bubble.

        Shows: the parameters and the meters as the controller reports them, each redrawn only when
        it moved. Reads: the controller (values, the engine's gain reduction) and the shared image
        cache. Reports: edits through the controller (gestures, undo steps), and the control under
        the pointer, right-clicks, double-clicks and finished edits through the std::function
        members, which the editor routes on (an empty one does nothing). Message thread only: it owns
        no timer; the editor calls tick. Geometry is that of the 1214 x 560 design space (see
        panelLayout), scaled to the panel's width. */
    class PanelView : public juce::Component
    {
    public:
        PanelView (PanelController& controller, SharedAssets& assets);
        ~PanelView() override;

        /** Output peak level in dB (floor -120), set by the editor before each tick; drives the LED. */
        float outputLevelDb = -120.0f;

        /** The control under the pointer changed (an empty key when none). */
        std::function<void (const juce::String& key)> onHover;

        /** A right-click on a control, at position in panel coordinates. */
        std::function<void (const juce::String& key, juce::Point<float> position)> onControlMenu;

        /** A double-click on a knob: the user wants to type its value. */
        std::function<void (const juce::String& key)> onValueEntry;

        /** An edit made through the panel has finished (not sent for the power switch). */
        std::function<void()> onChange;

        /** Moves needles, LED and lamp on by dt seconds and repaints whatever changed since the
            previous tick. */
        void tick (float dt);

        /** The control key at a point in panel coordinates, or an empty string. */
        juce::String controlAt (juce::Point<float> position) const;

        /** A control's rectangle in panel coordinates (empty for an unknown key). */
        juce::Rectangle<float> controlBounds (const juce::String& key) const;

        /** Panel pixels per design unit (the panel's width / 1214). */
        float getArtScale() const noexcept { return scale.s; }

        /** Ends a knob drag that no mouse-up will finish (the window closing mid-drag) as a
            mouse-up would: its gestures end and the change becomes an undo step. Calls no hook. */
        void finishDrag();

        /** Ends a knob drag that no mouse-up will end while the panel lives on (its window hidden
            or taken off the screen mid-drag, or a drag event with no mouse button down): as
            finishDrag, with the value bubble hidden at once and the edit reported through onChange.
            Nothing when no drag is in progress. */
        void releaseDrag();

        /** A knob drag is in progress: from the press on the knob to its release. */
        bool isDragging() const noexcept { return dragKey.isNotEmpty(); }

        //==============================================================================
        float getNeedleAngle (int meter) const noexcept { return motion.needleAngle[meter == 1 ? 1u : 0u]; }
        float getLedLevel() const noexcept { return motion.ledLevel; }
        float getLampLevel() const noexcept { return motion.lampLevel; }
        bool isPowerOn() const noexcept { return powerOn; }
        const juce::String& getHoverKey() const noexcept { return hoverKey; }
        const juce::String& getDragKey() const noexcept { return dragKey; }
        const juce::String& getBubbleKey() const noexcept { return bubbleKey; }
        juce::Rectangle<int> getBubbleArea() const noexcept { return bubbleArea; }

        /** The rendered background and the pixel scale it was made for. */
        const juce::Image& getBackgroundCache() const noexcept { return background; }
        float getBackgroundCacheScale() const noexcept { return backgroundScale; }

        /** The pictures as drawn for the device of the last paint. */
        const PanelPictures& getPictures() const noexcept { return pictures; }

        //==============================================================================
        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        PanelController& controller;
        SharedAssets& assets;
        panelLayout::PanelScale scale;
        PanelPictures pictures { assets };
        bool paintedSinceTick = false;   ///< painted since the last tick: the window shows the panel

        juce::Image background;            ///< the background at the device's pixel scale
        float backgroundScale = 0.0f;
        int backgroundCharacter = -1;
        bool backgroundPower = true;

        std::array<float, 15> lastKnobAngle;
        std::array<bool, 6> lastToggle {};
        int lastCharacter = -1;
        bool powerOn = true;

        PanelMotion motion;
        std::array<float, 2> lastNeedleAngle { -999.0f, -999.0f };
        float lastLedLevel = -1.0f;
        float lastLampLevel = -1.0f;

        juce::String dragKey, hoverKey, bubbleKey;
        float dragLastY = 0.0f;
        float dragValue = 0.0f;
        std::optional<juce::uint32> bubbleDeadline;   ///< none while the bubble stays
        juce::Rectangle<int> bubbleArea;
        std::optional<juce::uint32> lastWheelTime;    ///< none before the first wheel step

        void repaintArea (juce::Rectangle<float> panelArea);

        bool readPower() const;
        float knobAngle (int row) const;
        void showValueBubble (const juce::String& key);
        juce::Point<float> bubbleAnchor() const;
        void hideBubbleAfter (int milliseconds);
        void changed();

        void pressKnob (int knob, const juce::MouseEvent&);
        void pressCharacter (const juce::String& key);
        void pressToggle (int toggle);
        void wheelKnob (int knob, float direction, bool fine, bool newTransaction);

        void repaintMoved();
        juce::Rectangle<float> knobRepaintArea (int row, float angle);
        void paintBackground (juce::Graphics&, float pixelScale);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelView)
    };
}
