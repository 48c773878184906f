/*
 * Holds the front panel's fixed geometry in design units and the lookups over it: knob spots with
 * their frame angle tables, the toggle spots, the two meter spots, the gain-reduction-to-needle
 * curve and the character labels around the selector. Most lookups clamp or redirect an
 * out-of-range index so they still return a real entry. controlAt turns a design point into a
 * control key by hit tests in a fixed priority order, and controlBounds gives the rectangle for
 * such a key, built from the same centres and radii.
 */
#include "editor/PanelLayout.h"

#include "presets/Snapshot.h"

#include <cmath>
#include <iterator>

namespace tembra::ui::panelLayout
{
    namespace
    {
        // Fifty-five frames 5 degrees apart, from -135 to 135 (-135 + 54 × 5), shared by every
        // continuous knob.
        constexpr float continuousAngles[55] = {
            -135, -130, -125, -120, -115, -110, -105, -100, -95, -90, -85, -80, -75, -70, -65, -60, -55, -50, -45,
            -40, -35, -30, -25, -20, -15, -10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75,
            80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 130, 135
        };
        // A stepped knob has one angle per position, so frame 0 of ratio is drawn at -122 degrees.
        constexpr float ratioAngles[6] = { -122, -62, -26, 14, 54, 122 };
        constexpr float attackAngles[6] = { -110, -62, -22, 22, 62, 110 };
        constexpr float releaseAngles[6] = { -110, -62, -22, 22, 62, 122 };
        // The four selector positions, 40 degrees apart and centred on straight up.
        constexpr float characterAngles[4] = { -60, -20, 20, 60 };

        // Rows follow knob index order, with the selector last at characterRow. Each numFrames
        // must equal the length of its angles array, because nearestFrame reads angles up to
        // numFrames. Only the two scfreq knobs are small.
        const KnobSpot knobs[numKnobRows] = {
            { { 258.5f, 87.0f },  { 178.5f, 25.0f, 148.0f, 157.0f },    false, true,  55, continuousAngles },   // threshold_a
            { { 439.5f, 87.0f },  { 367.5f, 26.5f, 143.0f, 152.5f },    false, false, 6,  ratioAngles },   // ratio_a
            { { 620.5f, 87.0f },  { 550.0f, 27.5f, 152.5f, 147.5f },    false, false, 6,  attackAngles },   // attack_a
            { { 801.5f, 87.0f },  { 734.0f, 27.5f, 152.5f, 143.5f },    false, false, 6,  releaseAngles },   // release_a
            { { 982.5f, 87.0f },  { 916.5f, 25.0f, 158.0f, 142.0f },    false, true,  55, continuousAngles },   // makeup_a
            { { 258.5f, 237.0f }, { 178.5f, 175.0f, 147.5f, 157.0f },   false, true,  55, continuousAngles },   // threshold_b
            { { 439.5f, 237.0f }, { 367.5f, 176.5f, 141.0f, 153.5f },   false, false, 6,  ratioAngles },   // ratio_b
            { { 620.5f, 237.0f }, { 550.0f, 178.0f, 149.5f, 149.0f },   false, false, 6,  attackAngles },   // attack_b
            { { 801.5f, 237.0f }, { 734.0f, 178.0f, 149.0f, 145.0f },   false, false, 6,  releaseAngles },   // release_b
            { { 982.5f, 237.0f }, { 916.5f, 175.5f, 155.5f, 144.0f },   false, true,  55, continuousAngles },   // makeup_b
            { { 1163.5f, 87.0f }, { 1100.5f, 25.0f, 156.5f, 138.5f },   false, true,  55, continuousAngles },   // mix
            { { 915.0f, 400.0f }, { 873.46f, 361.87f, 94.55f, 91.76f }, true,  true,  55, continuousAngles },   // scfreq_a
            { { 915.0f, 495.0f }, { 873.46f, 456.87f, 93.31f, 92.38f }, true,  true,  55, continuousAngles },   // scfreq_b
            { { 1163.5f, 237.0f }, { 1100.5f, 175.5f, 154.5f, 141.0f },  false, true,  55, continuousAngles },   // output
            { { 1035.0f, 420.0f }, { 961.5f, 350.5f, 171.0f, 170.0f },   false, false, 4,  characterAngles },   // character
        };

        /** A toggle switch, in toggle index order. */
        struct ToggleSpot
        {
            juce::Point<float> centre;
            bool large;                      ///< hit radius 32 instead of 24
        };

        // Order must match kToggleKeys, since controlAt and controlBounds pair spot i with toggle
        // key i. Only power gets the larger hit radius.
        const ToggleSpot toggles[numToggleSpots] = {
            { { 241.0f, 379.0f },  false },   // sys_a
            { { 241.0f, 499.0f },  false },   // sys_b
            { { 835.0f, 400.0f },  false },   // sc_a
            { { 356.0f, 445.0f },  false },   // stereo
            { { 835.0f, 495.0f },  false },   // sc_b
            { { 1150.0f, 500.0f }, true },    // power
        };

        // Entry 0 is meter A and entry 1 meter B, as meterSpot selects them.
        const MeterSpot meters[2] = {
            { { 491.0f, 504.0f }, { 410.0f, 372.0f, 162.0f, 110.0f }, "vu_needle_a", "vu_glint_a" },
            { { 689.0f, 504.0f }, { 608.0f, 372.0f, 162.0f, 110.0f }, "vu_needle_b", "vu_glint_b" },
        };

        // Gain reduction in dB to needle angle in degrees, as the meter faces are printed.
        constexpr float needleDb[] = { 0, 1, 2, 3, 4, 6, 8, 10, 15, 20 };
        // Paired with needleDb entry by entry; needleDb must rise, because the lookup below
        // searches it in order, and the angle falls as reduction grows.
        constexpr float needleAngle[] = { 47, 36, 26, 17, 10, -2, -12, -20, -34, -46 };

        // Ties the stops to the table ends: 47 + 2.5 = 49.5 and -46 - 3 = -49, so changing the
        // table breaks the build until the stops are updated too.
        static_assert (needleUpperStop == needleAngle[0] + 2.5f);
        static_assert (needleLowerStop == needleAngle[std::size (needleAngle) - 1] - 3.0f);

        constexpr const char* characterNames[] = { "CLEAN", "GLOSS", "IRON", "HEAT" };
        constexpr float driveFactors[] = { 0.0f, 0.35f, 0.6f, 1.0f };

        bool within (juce::Point<float> p, juce::Point<float> centre, float radius)
        {
            // Strict less-than, so a point exactly on the radius misses.
            return p.getDistanceFrom (centre) < radius;
        }

        juce::Rectangle<float> squareAround (juce::Point<float> centre, float halfSide)
        {
            return { centre.x - halfSide, centre.y - halfSide, 2.0f * halfSide, 2.0f * halfSide };
        }

        // Small knobs take radius 25, all others 40; controlBounds reuses the same radius as half
        // the side of its square.
        float hitRadius (const KnobSpot& knob) { return knob.small ? 25.0f : 40.0f; }
        float hitRadius (const ToggleSpot& toggle) { return toggle.large ? 32.0f : 24.0f; }
    }

    const KnobSpot& knobSpot (int row) noexcept
    {
        // Any row outside 0 to 14, such as -1 or 15, falls back to the character selector.
        return knobs[juce::isPositiveAndBelow (row, numKnobRows) ? row : characterRow];
    }

    bool isSteppedRow (int row) noexcept
    {
        // Rows 1 to 3 and 6 to 8 are ratio, attack and release of units A and B in the knob table.
        return (row >= 1 && row <= 3) || (row >= 6 && row <= 8);
    }

    int nearestFrame (int row, float angle) noexcept
    {
        const auto& knob = knobSpot (row);
        int best = 0;

        // Linear search where only a strictly closer frame replaces best, so a tie keeps the
        // earlier frame: for ratio at -92 degrees, frames 0 (-122) and 1 (-62) are both 30 away,
        // giving 0.
        for (int i = 1; i < knob.numFrames; ++i)
            if (std::abs (knob.angles[i] - angle) < std::abs (knob.angles[best] - angle))
                best = i;

        return best;
    }

    juce::String knobKey (int row)
    {
        return juce::isPositiveAndBelow (row, kNumKnobs) ? kKnobKeys[row] : "character";
    }

    juce::String toggleImage (int index, bool on)
    {
        // The index is clamped to 0 to 5, so an index of 9 gives the power switch's picture.
        return "tog_" + juce::String (kToggleKeys[juce::jlimit (0, numToggleSpots - 1, index)]) + (on ? "_up" : "_down");
    }

    const MeterSpot& meterSpot (int meter) noexcept
    {
        // Any value other than 1, including negative ones, gives meter A.
        return meters[meter == 1 ? 1 : 0];
    }

    float gainReductionToNeedleAngle (float db) noexcept
    {
        // NaN and infinities read as 0 dB; finite values are clamped to 0 to 20.
        const float x = std::isfinite (db) ? juce::jlimit (0.0f, 20.0f, db) : 0.0f;

        for (size_t i = 1; i < std::size (needleDb); ++i)
        {
            // Finds the first table entry at or above x and interpolates linearly from the entry
            // before it. For 5 dB that is the 6 dB entry: t = (5 - 4) / 2 = 0.5, giving 10 + 0.5 ×
            // (-2 - 10) = 4 degrees.
            if (needleDb[i] >= x)
            {
                const float t = (x - needleDb[i - 1]) / (needleDb[i] - needleDb[i - 1]);
                return needleAngle[i - 1] + t * (needleAngle[i] - needleAngle[i - 1]);
            }
        }

        return needleAngle[std::size (needleAngle) - 1];
    }

    juce::Rectangle<float> characterLabelBox (int label) noexcept
    {
        const int i = juce::jlimit (0, 3, label);
        const float theta = juce::degreesToRadians (characterAngles[i]);
        // Angles are clockwise from straight up, hence x adds d·sin and y subtracts d·cos; the
        // outer labels sit 75 units out and the inner ones 72. Label 0 at -60 degrees gets a box
        // whose left is 1035 - 64.95 - 25 = 945.05 and whose top is 420 - 37.5 - 12 = 370.5.
        const float d = (i == 0 || i == 3) ? 75.0f : 72.0f;
        return { characterCentre.x + d * std::sin (theta) - 25.0f, characterCentre.y - d * std::cos (theta) - 12.0f, 50.0f, 24.0f };
    }

    int characterLabelOf (const juce::String& key)
    {
        // Only exactly five characters starting with "chr_" qualify; the last one must be a digit
        // from 0 to 3, so "chr_7" and "chr_10" both give -1.
        if (key.length() != 5 || ! key.startsWith ("chr_"))
            return -1;

        const auto digit = key.getLastCharacter() - '0';
        return juce::isPositiveAndBelow (digit, 4) ? (int) digit : -1;
    }

    juce::String characterName (int character)
    {
        return juce::isPositiveAndBelow (character, 4) ? characterNames[character] : "";
    }

    float driveFactor (int character) noexcept
    {
        // Index clamped to 0 to 3, so out-of-range characters take the CLEAN or HEAT factor.
        return driveFactors[juce::jlimit (0, 3, character)];
    }

    juce::String controlAt (juce::Point<float> p)
    {
        // The order of the tests decides which key wins where regions overlap. The label boxes
        // include their left and top edges and exclude the right and bottom ones.
        for (int label = 0; label < 4; ++label)
        {
            const auto box = characterLabelBox (label);

            if (p.x >= box.getX() && p.y >= box.getY() && p.x < box.getRight() && p.y < box.getBottom())
                return "chr_" + juce::String (label);
        }

        // The selector uses a fixed 50-unit radius; the knob loop below stops before characterRow,
        // so the selector's own spot radius is never used for hits.
        if (within (p, characterCentre, 50.0f))
            return "character";

        for (int row = 0; row < characterRow; ++row)
            if (within (p, knobs[row].centre, hitRadius (knobs[row])))
                return kKnobKeys[row];

        for (int i = 0; i < numToggleSpots; ++i)
            if (within (p, toggles[i].centre, hitRadius (toggles[i])))
                return kToggleKeys[i];

        if (within (p, driveCentre, 12.0f))
            return "drive";

        return {};
    }

    juce::Rectangle<float> controlBounds (const juce::String& key)
    {
        if (const int label = characterLabelOf (key); label >= 0)
            return characterLabelBox (label);

        // A 100-unit square centred on characterCentre (985 + 50 = 1035, 370 + 50 = 420), matching
        // the 50-unit hit radius.
        if (key == "character")
            return { 985.0f, 370.0f, 100.0f, 100.0f };

        // A square enclosing the hit circle, with the radius as half its side.
        if (const int knob = knobIndexForKey (key); knob >= 0)
            return squareAround (knobs[knob].centre, hitRadius (knobs[knob]));

        if (const int toggle = toggleIndexForKey (key); toggle >= 0)
            return squareAround (toggles[toggle].centre, hitRadius (toggles[toggle]));

        // A 20-unit square centred on driveCentre (997 + 10 = 1007, 510 + 10 = 520), slightly
        // inside the 12-unit hit radius.
        if (key == "drive")
            return { 997.0f, 510.0f, 20.0f, 20.0f };

        return {};
    }
}
