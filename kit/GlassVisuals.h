#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvar
{
    /** Box-blurs image in place: one horizontal and one vertical running-sum pass of nine taps
        (radius 4), each byte of a pixel a channel of its own, positions beyond an edge taking the
        edge pixel, sums divided by 9 and truncated. Does nothing to an invalid image. */
    void blurImage (juce::Image& image);

    /** A software ARGB copy of source reduced to exactly width x height: halved by 2 x 2 averaging
        while it is at least twice the target in both directions, then stretched with high-quality
        resampling unless it already has the target size. Never shares pixels with source, so the
        result can be blurred in place. Invalid for an invalid source or an empty target. */
    juce::Image makeBlurSource (const juce::Image& source, int width, int height);

    /** The frosted look behind glass: source reduced to a quarter of its width and height (at least
        1 x 1) and blurred three times. Invalid for an invalid source. */
    juce::Image makeFrostedCopy (const juce::Image& source);

    /** The kit's accent colour for glass faces (the value of accentAmber), made once per process. */
    juce::Colour glassAccent();

    /** One glass button face with its centred label: the accent fill for a primary button, a faint
        glass tint otherwise; a disabled face keeps its hue at 40 % of its opacity. */
    void drawGlassFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                        bool isOver, bool isDown, bool isEnabled, bool primary, bool active, float fontHeight);

    /** A glass face filled with an accent colour (the face of a primary button, in any colour): the
        colour lightened while the pointer is over it and darkened while pressed, a faint glass rim,
        and a dark or white label by the colour's brightness. A disabled face is drawn at 40 %. */
    void drawAccentFace (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                         bool isOver, bool isDown, bool isEnabled, juce::Colour accent, float fontHeight);

    /** A button drawn as glass. A pointer control: it takes no keyboard focus (the panel that
        holds it keeps the keys), so Return never repeats the button the user last clicked. */
    class GlassButton : public juce::Button
    {
    public:
        explicit GlassButton (const juce::String& name = {}) : juce::Button (name) { setWantsKeyboardFocus (false); }

        bool primary = false; ///< filled with the accent colour
        bool active = false;  ///< drawn in its "on" state

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };
}
