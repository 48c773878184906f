#pragma once

#include "editor/DevicePicture.h"
#include "editor/PanelLayout.h"

#include <array>
#include <map>

namespace tembra::ui
{
    class SharedAssets;

    /** The front panel's pictures for the device the panel is painted on: each overlay picture and
        each knob frame drawn once into its place at the device's pixel scale (from the shared
        cache's pictures), so that painting them is a copy of pixels. A knob between two of its
        frames is turned once per angle from its frame at the device's scale; a needle or a glint,
        a few hundred pixels, is drawn from its source picture once per position, so that it looks
        exactly as it always has. What moved is kept until it moves again.

        The overlay pictures stay while the scale does; the knob frames are kept in a store bounded
        in bytes (8 MB at 100 %, four times that at 200 %), so that a knob swept through all its frames
        neither decodes a frame twice nor keeps growing. Message thread: the panel asks for its
        pictures while it paints. */
    class PanelPictures
    {
    public:
        /** Bytes of knob frames kept at a device scale of 1. */
        static constexpr size_t frameBudget = 8u << 20;

        explicit PanelPictures (SharedAssets& assets);

        /** Gets ready to paint a panel of art scale art on a device of deviceScale pixels per panel
            pixel, the panel's origin offset from a pixel corner; forgets what was drawn for any other
            scale, offset or art scale. */
        void prepare (panelLayout::PanelScale art, float deviceScale, juce::Point<float> offset);

        /** An overlay picture in its rectangle of the overlay table (invalid for another name). */
        const DevicePicture& overlay (const juce::String& name);

        /** The overlay picture in its rectangle, then moved by move (panel coordinates: a needle
            turned about its pivot, a glint shifted), drawn from the source picture in one step as
            the overlay picture at rest is, and kept until the move changes. */
        const DevicePicture& overlayMoved (const juce::String& name, const juce::AffineTransform& move);

        /** A drawn shape that never changes (such as a glow), made by draw (in panel coordinates)
            within area the first time it is asked for under key. */
        const DevicePicture& drawn (const juce::String& key, juce::Rectangle<float> area,
                                    const std::function<void (juce::Graphics&)>& draw);

        /** Knob row `row` at angle: its frame nearest to the angle, turned by the rest of the angle
            on a continuous knob. */
        const DevicePicture& knob (int row, float angle);

        /** Frame `frame` of knob row `row`, in the row's frame rectangle. */
        const DevicePicture& knobFrame (int row, int frame);

        /** True once prepare has been called: the pictures know their device. */
        bool isPrepared() const noexcept { return frames.getScale() > 0.0f; }

        /** Where the picture that knob last gave for row lies (panel coordinates; empty before the
            first). */
        juce::Rectangle<float> lastKnobBounds (int row) const noexcept;

        //==============================================================================
        float getDeviceScale() const noexcept { return frames.getScale(); }
        const PictureStore& getFrames() const noexcept { return frames; }
        int getNumOverlays() const noexcept { return (int) overlays.size(); }

    private:
        SharedAssets& assets;
        panelLayout::PanelScale art;
        std::map<juce::String, DevicePicture> overlays;
        struct MovedOverlay
        {
            juce::AffineTransform move;
            DevicePicture picture;
        };

        std::map<juce::String, MovedOverlay> movedOverlays;
        std::map<juce::String, DevicePicture> shapes;
        std::array<MovedPicture, panelLayout::numKnobRows> turnedKnobs;
        std::array<juce::Rectangle<float>, panelLayout::numKnobRows> knobBounds;
        PictureStore frames { frameBudget };

        JUCE_DECLARE_NON_COPYABLE (PanelPictures)
    };
}
