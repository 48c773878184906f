#pragma once

#include "editor/PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace tembra::ui
{
    class PanelPictures;

    /** The drawing steps of the front panel, each given what it shows: knob frames turned to
        their angle, the overlay pictures, lamp and LED with their glows, the meters behind their
        glass and the value bubble. Each draws nothing outside the clip region it is given. The
        pictures come ready for the device's pixels (PanelPictures): painting copies their pixels,
        and what turns (a knob between two frames, a needle) or moves (a glint) is drawn anew only
        when it does. Message thread. */
    namespace panelPainting
    {
        /** An overlay picture stretched into its rectangle (moved right by shiftX design units), at
            opacity; nothing at an opacity up to 0.002, for a name outside the overlay table, or
            outside the clip region. */
        void drawSprite (juce::Graphics&, PanelPictures&, panelLayout::PanelScale, const juce::String& name,
                         float opacity, float shiftX = 0.0f);

        /** The filmstrip frame nearest to angle, turned by the rest of the angle on continuous knobs. */
        void drawKnob (juce::Graphics&, PanelPictures&, int row, float angle);

        /** The power lamp and the drive LED at their levels (0 to 1), with their glows. */
        void drawLights (juce::Graphics&, PanelPictures&, panelLayout::PanelScale, float lampLevel, float ledLevel);

        /** One meter's needle at its angle (dimmed with power off), its reflection and its glint,
            clipped to the meter's window. */
        void drawMeter (juce::Graphics&, PanelPictures&, panelLayout::PanelScale, int meter, float angle, bool powerOn);

        /** The value bubble: text in a dark rounded box centred on anchor, kept inside the panel. */
        void drawValueBubble (juce::Graphics&, const juce::String& text, juce::Point<float> anchor, float panelWidth);
    }
}
