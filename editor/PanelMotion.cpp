/*
 * Advances the panel's moving values by one tick. Each needle chases an angle derived from its
 * meter's gain reduction through a damped spring, integrated in four sub-steps and held between
 * the stops. The drive LED eases exponentially toward a target set by the output level, rising
 * faster than it falls. The power lamp ramps linearly. All the state sits in the struct's fields,
 * so step must be given the real time elapsed since the last call.
 */
#include "editor/PanelMotion.h"

#include "editor/PanelLayout.h"

#include <cmath>

namespace tembra::ui
{
    namespace
    {
        constexpr float springOmegaSquared = 266.87f;   // (2 pi 2.6)^2
        constexpr float springDamping = 23.524246f;     // 2 * 0.72 * 2 pi 2.6
        constexpr float ledRiseSeconds = 0.02f, ledFallSeconds = 0.12f;
        constexpr float lampOnSeconds = 0.22f, lampOffSeconds = 0.45f;
    }

    PanelMotion::PanelMotion (bool powerOn) noexcept
        : ledLevel (0.0f), lampLevel (powerOn ? 1.0f : 0.0f)
    {
        // With power on the needles start at 47 degrees, the 0 dB angle.
        needleAngle.fill (powerOn ? 47.0f : panelLayout::needleLowerStop);
    }

    void PanelMotion::step (float dt, std::array<float, 2> gainReduction, bool powerOn, float outputLevelDb, int character) noexcept
    {
        using namespace panelLayout;

        // Four sub-steps of at most 12.5 ms keep the spring stable after a stalled tick.
        const float h = juce::jlimit (0.0f, 0.05f, dt) / 4.0f;

        for (size_t m = 0; m < 2; ++m)
        {
            const float target = powerOn ? gainReductionToNeedleAngle (std::abs (gainReduction[m])) : needleLowerStop;
            auto& angle = needleAngle[m];
            auto& velocity = needleVelocity[m];

            for (int i = 0; i < 4; ++i)
            {
                // Velocity is updated first and the angle then moves with the new velocity
                // (semi-implicit Euler).
                velocity += ((target - angle) * springOmegaSquared - velocity * springDamping) * h;
                angle += velocity * h;

                // Hitting a stop also zeroes the velocity, so the needle rests on the stop instead
                // of bouncing off it.
                if (angle > needleUpperStop) { angle = needleUpperStop; velocity = 0.0f; }
                if (angle < needleLowerStop) { angle = needleLowerStop; velocity = 0.0f; }
            }
        }

        const float elapsed = std::max (0.0f, dt);
        const float level = std::isfinite (outputLevelDb) ? outputLevelDb : -120.0f;
        // From -24 dB up to -2 dB the target rises linearly from 0 to 1 and is then scaled by the
        // character's drive factor: -13 dB gives 0.5, and CLEAN (factor 0) keeps the LED dark.
        const float ledTarget = powerOn ? juce::jlimit (0.0f, 1.0f, (level + 24.0f) / 22.0f) * driveFactor (character) : 0.0f;
        const float tau = ledTarget > ledLevel ? ledRiseSeconds : ledFallSeconds;
        // Moves a fraction 1 - exp(-dt/τ) of the remaining gap, so dt = 0 leaves the level
        // unchanged.
        ledLevel += (1.0f - std::exp (-elapsed / tau)) * (ledTarget - ledLevel);

        // A full fade takes 0.22 s going on and 0.45 s going off.
        lampLevel = powerOn ? std::min (1.0f, lampLevel + elapsed / lampOnSeconds)
                            : std::max (0.0f, lampLevel - elapsed / lampOffSeconds);
    }
}
