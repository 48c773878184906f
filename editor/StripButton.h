#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tembra::ui
{
    /** The small hardware-style key of the advanced strip, also used by the unit popup: a dark body
        that turns cream when on, a top highlight and a dark outline, and either a centred label or,
        for a lamp key, an amber LED that glows while on. Any thread that owns g. */
    void drawStripButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                          bool on, bool hovered, bool lamp);
}
