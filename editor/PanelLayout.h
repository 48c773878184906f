#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tembra::ui::panelLayout
{
    /** Where everything of the front panel sits, in design units: a space 1214 wide and 560 high
        whose x origin lies 132 units left of the panel's left edge (the panel pictures are drawn
        at twice that size). Constant data and pure functions, usable from any thread. */

    inline constexpr float designWidth = 1214.0f;
    inline constexpr float designHeight = 560.0f;
    inline constexpr float originX = 132.0f;   ///< design x of the panel's left edge

    /** Design units to panel pixels for a panel of a given width. */
    struct PanelScale
    {
        float s = 1.0f;   ///< panel pixels per design unit

        juce::Point<float> toPanel (juce::Point<float> p) const noexcept { return { (p.x - originX) * s, p.y * s }; }
        juce::Point<float> toDesign (juce::Point<float> p) const noexcept { return { p.x / s + originX, p.y / s }; }

        juce::Rectangle<float> toPanel (juce::Rectangle<float> r) const noexcept
        {
            return { (r.getX() - originX) * s, r.getY() * s, r.getWidth() * s, r.getHeight() * s };
        }
    };

    //==============================================================================
    /** A knob of the panel: the fourteen knobs in knob index order, then the character selector. */
    struct KnobSpot
    {
        juce::Point<float> centre;
        juce::Rectangle<float> frame;    ///< where a filmstrip frame is drawn
        bool small;                      ///< hit radius 25 instead of 40
        bool continuous;                 ///< frames are turned by the residual angle
        int numFrames;
        const float* angles;             ///< angle of each frame, degrees clockwise from straight up
    };

    inline constexpr int numKnobRows = 15;
    inline constexpr int characterRow = 14;

    /** Row 0 to 14; any other row gives the character selector. */
    const KnobSpot& knobSpot (int row) noexcept;

    /** The control key of a row: the knob's key of the index tables, or "character". */
    juce::String knobKey (int row);

    /** True for the stepped knobs: ratio, attack and release of both rows. */
    bool isSteppedRow (int row) noexcept;

    /** The frame whose angle is nearest to angle (the lower frame on a tie). */
    int nearestFrame (int row, float angle) noexcept;

    //==============================================================================
    /** The toggle switches, in toggle index order (their keys are those of the index tables). */
    inline constexpr int numToggleSpots = 6;

    /** The overlay picture of a toggle: "tog_<key>_up" while on, "tog_<key>_down" while off. */
    juce::String toggleImage (int index, bool on);

    //==============================================================================
    /** A gain-reduction meter: A reads channel 0, B channel 1. */
    struct MeterSpot
    {
        juce::Point<float> pivot;
        juce::Rectangle<float> window;
        const char* needleImage;
        const char* glintImage;
    };

    const MeterSpot& meterSpot (int meter) noexcept;

    /** The needle never leaves these angles: 2.5 degrees above 0 dB and 3 below 20 dB. */
    inline constexpr float needleUpperStop = 49.5f;
    inline constexpr float needleLowerStop = -49.0f;

    /** Needle angle of a gain reduction in dB (clamped to 0 to 20). */
    float gainReductionToNeedleAngle (float db) noexcept;

    //==============================================================================
    inline constexpr juce::Point<float> characterCentre { 1035.0f, 420.0f };
    inline constexpr juce::Point<float> driveCentre { 1007.0f, 520.0f };
    inline constexpr juce::Point<float> lampGlowCentre { 1150.0f, 372.0f };

    /** The box of character label 0 to 3 (50 x 24, beside the selector at the label's angle). */
    juce::Rectangle<float> characterLabelBox (int label) noexcept;

    /** The label number of a key "chr_0" ... "chr_3", or -1 for any other key. */
    int characterLabelOf (const juce::String& key);

    /** "CLEAN", "GLOSS", "IRON", "HEAT"; empty outside 0 to 3. */
    juce::String characterName (int character);

    /** How strongly the drive LED follows the output level, by character (clamped to 0 to 3). */
    float driveFactor (int character) noexcept;

    //==============================================================================
    /** The control at a design point: a character label ("chr_0" ... "chr_3"), "character", a knob
        key, a toggle key, "drive", or an empty string, tested in that order. */
    juce::String controlAt (juce::Point<float> designPoint);

    /** A control's rectangle in design units; empty for an unknown key. */
    juce::Rectangle<float> controlBounds (const juce::String& key);
}
