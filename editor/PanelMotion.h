#pragma once

#include <array>

namespace tembra::ui
{
    /** The parts of the front panel that move on their own over time: the two gain-reduction
        needles on a damped spring (2.6 Hz, damping ratio 0.72) between their stops, the drive LED
        that follows the output level by the character's drive factor, and the power lamp that
        fades in and out. Plain arithmetic on the values the panel passes in; message thread. */
    struct PanelMotion
    {
        /** At rest as the panel opens: needles at 47 degrees and the lamp lit, or with power off
            needles on the lower stop and the lamp dark. */
        explicit PanelMotion (bool powerOn) noexcept;

        /** Moves everything on by dt seconds. gainReduction is in dB per meter (its magnitude
            counts; ignored with power off, when the needles fall to the lower stop);
            outputLevelDb drives the LED. */
        void step (float dt, std::array<float, 2> gainReduction, bool powerOn, float outputLevelDb, int character) noexcept;

        std::array<float, 2> needleAngle {};     ///< degrees, meter A then B
        std::array<float, 2> needleVelocity {};  ///< degrees per second
        float ledLevel = 0.0f;                   ///< drive LED brightness 0 to 1
        float lampLevel = 1.0f;                  ///< power lamp brightness 0 to 1
    };
}
