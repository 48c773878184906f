/*
 * Holds the layout data the art generator draws from: knob, overlay, toggle and meter placements
 * in design units, plus helpers that turn design units into background or overlay pixels. Each
 * table is a function-local static, built on first call and returned by reference, so callers can
 * hold onto entries and index rows by position. A knob spec pairs an axis point with a frame
 * rectangle and gets its in-frame axis by scaling with pixelWidth / w. characterLabelBox depends
 * on row 14 of knobTable being the selector. needleAngle interpolates the needle table to turn
 * gain reduction into a meter angle.
 */
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

// Where everything sits on the front panel. Design units: the panel's 1214 x 560 space whose x origin
// lies 132 units left of the panel's left edge; the background has 2 pixels per unit.
namespace artgen
{
    // Exactly twice the 1214 x 560 design space: 2 x 1214 = 2428 and 2 x 560 = 1120.
    inline constexpr int backgroundWidth = 2428, backgroundHeight = 1120;
    inline constexpr float designLeft = 132.0f;

    // Subtracting designLeft first puts design x 132 at background pixel 0, so threshold_a's axis
    // at 258.5 lands on pixel 253. Only x is offset; bgY just doubles.
    inline float bgX (float x) { return 2.0f * (x - designLeft); }
    inline float bgY (float y) { return 2.0f * y; }

    enum class KnobStyle { large, stepped, small, selector };

    struct KnobSpec
    {
        const char* name;
        // cx, cy is the knob axis and x, y, w, h the frame rectangle, all in design units;
        // pixelWidth and pixelHeight give the frame size in pixels.
        float cx, cy, x, y, w, h;
        int pixelWidth, pixelHeight;
        KnobStyle style;
        std::vector<float> angles; // degrees, 0 straight up, clockwise positive

        // One frame per listed angle: 55 for large and small knobs, 6 for stepped ones and 4 for
        // the selector.
        int frames() const { return (int) angles.size(); }
        // The knob's axis inside each of its frames, in pixels.
        float axisX() const { return (cx - x) * (float) pixelWidth / w; }
        // For threshold_a: axisX = (258.5 - 178.5) * 296 / 148 = 160 and axisY = (87 - 25) * 314 /
        // 157 = 124.
        float axisY() const { return (cy - y) * (float) pixelHeight / h; }
        // Uses the width alone. In the table the pixel sizes are about twice the design sizes on
        // both axes, for example 342 / 171 and 340 / 170 for the selector.
        float pixelsPerUnit() const { return (float) pixelWidth / w; }
    };

    // 55 angles in 5-degree steps, from -135 at i = 0 to -135 + 5 * 54 = 135 at i = 54.
    inline std::vector<float> sweepAngles()
    {
        std::vector<float> a;
        for (int i = 0; i < 55; ++i)
            a.push_back (-135.0f + 5.0f * (float) i);
        return a;
    }

    inline const std::vector<KnobSpec>& knobTable()
    {
        // Detent angles for the stepped knobs. attack and release match except for the last
        // detent, which is 110 for attack and 122 for release.
        static const std::vector<float> ratio { -122, -62, -26, 14, 54, 122 };
        static const std::vector<float> attack { -110, -62, -22, 22, 62, 110 };
        static const std::vector<float> release { -110, -62, -22, 22, 62, 122 };

        // Panel knob table order (rows 0 to 14).
        static const std::vector<KnobSpec> table {
            { "threshold_a", 258.5f, 87,  178.5f, 25,     148,    157,    296, 314, KnobStyle::large,    sweepAngles() },
            { "ratio_a",     439.5f, 87,  367.5f, 26.5f,  143,    152.5f, 286, 305, KnobStyle::stepped,  ratio },
            { "attack_a",    620.5f, 87,  550,    27.5f,  152.5f, 147.5f, 305, 295, KnobStyle::stepped,  attack },
            { "release_a",   801.5f, 87,  734,    27.5f,  152.5f, 143.5f, 305, 287, KnobStyle::stepped,  release },
            { "makeup_a",    982.5f, 87,  916.5f, 25,     158,    142,    316, 284, KnobStyle::large,    sweepAngles() },
            { "threshold_b", 258.5f, 237, 178.5f, 175,    147.5f, 157,    295, 314, KnobStyle::large,    sweepAngles() },
            { "ratio_b",     439.5f, 237, 367.5f, 176.5f, 141,    153.5f, 282, 307, KnobStyle::stepped,  ratio },
            { "attack_b",    620.5f, 237, 550,    178,    149.5f, 149,    299, 298, KnobStyle::stepped,  attack },
            { "release_b",   801.5f, 237, 734,    178,    149,    145,    298, 290, KnobStyle::stepped,  release },
            { "makeup_b",    982.5f, 237, 916.5f, 175.5f, 155.5f, 144,    311, 288, KnobStyle::large,    sweepAngles() },
            { "mix",         1163.5f, 87, 1100.5f, 25,    156.5f, 138.5f, 313, 277, KnobStyle::large,    sweepAngles() },
            { "scfreq_a",    915,    400, 873.46f, 361.87f, 94.55f, 91.76f, 189, 184, KnobStyle::small,  sweepAngles() },
            { "scfreq_b",    915,    495, 873.46f, 456.87f, 93.31f, 92.38f, 187, 185, KnobStyle::small,  sweepAngles() },
            { "output",      1163.5f, 237, 1100.5f, 175.5f, 154.5f, 141,  309, 282, KnobStyle::large,    sweepAngles() },
            { "character",   1035,   420, 961.5f, 350.5f, 171,    170,    342, 340, KnobStyle::selector, { -60, -20, 20, 60 } },
        };
        return table;
    }

    struct OverlaySpec
    {
        const char* name;
        float x, y, w, h;

        // Rounds twice the design size, so vu_glass at 400.5 x 175.5 units becomes 801 x 351
        // pixels, and a 2-unit needle becomes 4 pixels wide.
        int pixelWidth() const  { return (int) std::lround (2.0f * w); }
        int pixelHeight() const { return (int) std::lround (2.0f * h); }
        // A design point inside the overlay, in the overlay picture's pixels.
        float px (float designX) const { return 2.0f * (designX - x); }
        // For lamp_on, py (372) = 2 * (372 - 351) = 42.
        float py (float designY) const { return 2.0f * (designY - y); }
    };

    // The image cache's overlay table, in its order.
    inline const std::vector<OverlaySpec>& overlayTable()
    {
        static const std::vector<OverlaySpec> table {
            { "tog_sys_a_up", 220.0f, 359.0f, 50.5f, 53.0f },     { "tog_sys_a_down", 220.0f, 360.5f, 50.5f, 52.0f },
            { "tog_sys_b_up", 220.0f, 479.0f, 50.5f, 53.0f },     { "tog_sys_b_down", 220.0f, 480.5f, 50.5f, 52.0f },
            { "tog_sc_a_up", 814.5f, 379.5f, 50.0f, 53.0f },      { "tog_sc_a_down", 814.5f, 381.5f, 50.0f, 51.0f },
            { "tog_stereo_up", 335.0f, 425.0f, 51.0f, 53.0f },    { "tog_stereo_down", 335.0f, 427.5f, 51.0f, 50.5f },
            { "tog_sc_b_up", 814.5f, 475.0f, 50.0f, 53.0f },      { "tog_sc_b_down", 814.5f, 476.5f, 50.0f, 51.5f },
            { "tog_power_up", 1116.0f, 467.0f, 78.5f, 78.0f },    { "tog_power_down", 1116.0f, 467.0f, 78.5f, 78.0f },
            { "lamp_off", 1127.5f, 351.0f, 48.5f, 48.5f },        { "lamp_on", 1127.5f, 351.0f, 48.5f, 48.5f },
            { "led_off", 996.0f, 510.0f, 24.5f, 24.5f },          { "led_on", 996.0f, 510.0f, 24.5f, 24.5f },
            { "vu_glass", 393.5f, 358.5f, 400.5f, 175.5f },
            { "vu_needle_a", 490.0f, 414.0f, 2.0f, 68.0f },       { "vu_needle_b", 688.0f, 414.0f, 2.0f, 68.0f },
            { "vu_glint_a", 414.5f, 377.0f, 74.0f, 11.0f },       { "vu_glint_b", 612.5f, 377.0f, 74.0f, 11.0f },
        };
        return table;
    }

    // Linear search by name. If the name is not found it returns the first entry, tog_sys_a_up,
    // rather than reporting a failure.
    inline const OverlaySpec& overlay (const std::string& name)
    {
        for (auto& o : overlayTable())
            if (name == o.name)
                return o;
        return overlayTable().front();
    }

    // renderOverlay matches key against overlay names of the form "tog_<key>_". x, y is the lever
    // pivot in design units, and large scales the toggle by 1.45.
    struct ToggleSpec { const char* key; float x, y; bool large; };

    inline const std::array<ToggleSpec, 6>& toggleTable()
    {
        static const std::array<ToggleSpec, 6> table { { { "sys_a", 241, 379, false }, { "sys_b", 241, 499, false },
                                                         { "sc_a", 835, 400, false }, { "stereo", 356, 445, false },
                                                         { "sc_b", 835, 495, false }, { "power", 1150, 500, true } } };
        return table;
    }

    // Pivot and dial rectangle in design units. The two meters sit 198 units apart, matching the
    // offset between vu_needle_a and vu_needle_b.
    struct MeterSpec { float pivotX, pivotY, x, y, w, h; };

    inline const std::array<MeterSpec, 2>& meterTable()
    {
        static const std::array<MeterSpec, 2> table { { { 491, 504, 410, 372, 162, 110 }, { 689, 504, 608, 372, 162, 110 } } };
        return table;
    }

    // Gain reduction in dB to needle angle in degrees.
    inline const std::vector<std::pair<float, float>>& needleTable()
    {
        // Angles fall as reduction rises. Entries must stay sorted by dB, because needleAngle
        // returns at the first entry at or above its input.
        static const std::vector<std::pair<float, float>> table {
            { 0, 47 }, { 1, 36 }, { 2, 26 }, { 3, 17 }, { 4, 10 }, { 6, -2 }, { 8, -12 }, { 10, -20 }, { 15, -34 }, { 20, -46 }
        };
        return table;
    }

    inline float needleAngle (float gainReductionDb)
    {
        const auto& t = needleTable();
        // Only the magnitude counts, clamped to 0..20, so -5 dB and 5 dB give the same angle.
        const float x = std::fmin (std::fmax (std::fabs (gainReductionDb), 0.0f), 20.0f);
        // Linear interpolation inside the first bracket that reaches x. For 5 dB the bracket is
        // (4, 10) to (6, -2), giving 10 + (-12) * (5 - 4) / 2 = 4 degrees. For 0 dB it returns 47.
        for (size_t i = 1; i < t.size(); ++i)
            if (t[i].first >= x)
                return t[i - 1].second + (t[i].second - t[i - 1].second) * (x - t[i - 1].first) / (t[i].first - t[i - 1].first);
        // Reached only if the last table entry is below 20 dB, since x never exceeds 20.
        return -46.0f;
    }

    // The same point as the character knob's axis in knobTable. The LED and lamp points serve as
    // light centres in Hardware.cpp.
    inline constexpr float characterX = 1035, characterY = 420;
    inline constexpr float ledX = 1007, ledY = 520;
    inline constexpr float lampX = 1150, lampY = 372;

    // Top-left corner of character label box i (50 x 24 units).
    inline std::pair<float, float> characterLabelBox (int i)
    {
        // i must be 0..3, one per selector detent. The angle is converted to radians.
        const float theta = knobTable()[14].angles[(size_t) i] * 3.14159265f / 180.0f;
        // The outer labels at plus and minus 60 degrees sit 75 units out and the inner two sit 72.
        const float d = (i == 0 || i == 3) ? 75.0f : 72.0f;
        // Angles run clockwise from straight up and y grows downward, so x uses sin and y
        // subtracts cos; half the box is then removed to reach its corner. For i = 0 this gives
        // (1035 - 64.95 - 25, 420 - 37.5 - 12) = (945.05, 370.5).
        return { characterX + d * std::sin (theta) - 25.0f, characterY - d * std::cos (theta) - 12.0f };
    }

    // In detent order, so CLEAN sits at -60 degrees and HEAT at 60.
    inline const char* const characterNames[4] = { "CLEAN", "GLOSS", "IRON", "HEAT" };
}
