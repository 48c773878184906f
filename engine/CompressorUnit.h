#pragma once

#include "engine/EngineSettings.h"
#include "engine/FilterSections.h"

#include <array>

namespace tembra
{
    /** A linear smoother of one value, counted in samples. */
    struct LinearRamp
    {
        float current = 0.0f, target = 0.0f, increment = 0.0f;
        int stepsLeft = 0;
        int length = 1;

        inline void step() noexcept
        {
            if (stepsLeft > 0)
            {
                --stepsLeft;
                current += increment;

                if (stepsLeft == 0)
                    current = target;
            }
        }

        void setTarget (float v) noexcept
        {
            if (v != target)
            {
                target = v;
                stepsLeft = length;
                increment = (v - current) / (float) length;
            }
        }

        void snapTo (float v) noexcept
        {
            current = target = v;
            stepsLeft = 0;
        }
    };

    /** The character of one modelled unit. */
    struct UnitModel
    {
        float attackScale, releaseScale, secondHarmonic, thirdHarmonic, kneeOffset, shelfGain;
    };

    /** The four modelled units by the `unit` choice. */
    const UnitModel& unitModel (int index) noexcept;

    /** One channel of a unit, driven by one row of controls. */
    struct ChannelStrip
    {
        LinearRamp thresholdRamp, makeupRamp, systemRamp;
        Biquad sidechainFilter;
        PreciseBiquad dcBlock;
        Biquad modelShelf;
        std::array<CharacterFilterBank, 2> characterBanks;
        float envelope = 0.0f;
        float autoEnvelope = 0.0f;
        float gainReduction = 0.0f;
        float driveLowpass = 0.0f;
        float crestPeak = 0.0f;
        float crestMeanSquare = 0.0f;
        float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
        float autoFastCoefficient = 0.0f, autoSlowCoefficient = 0.0f;
        float modelKnee = 0.0f;
        float thresholdOffset = 0.0f;
        float secondHarmonic = 0.0f, thirdHarmonic = 0.0f;
        int ratioIndex = 1;
        bool autoRelease = true;
        bool sidechainFilterOn = false;

        // What the key high-pass and the threshold compensation were last computed for.
        float sidechainFilterFrequency = -1.0f;
        float sidechainFilterRate = -1.0f;
        int compensatedRatio = -1;
        float compensatedKnee = 0.0f;
    };

    /** One modelled two-channel VCA compressor. */
    class CompressorUnit
    {
    public:
        /** Static gain reduction in dB (0 or positive) for an overshoot a over the threshold. */
        static float computeGainReduction (float overshoot, int ratioIndex, float knee, float kneeShift) noexcept;

        /** The ratio compensation: the threshold offset that gives a ratio the gain reduction of
            2:1 at 10 dB over threshold. */
        static float thresholdCompensation (int ratioIndex, float modelKnee) noexcept;

        void setSampleRate (float rate) noexcept;
        void reset() noexcept;

        /** Sets the unit up for a chunk: strip 0 from rowA, strip 1 from rowB. */
        void prepareBlock (const RowSettings& rowA, const RowSettings& rowB, const UnitModel& model,
                           int character, float link, float breathe) noexcept;

        /** One sample frame of both strips. io is processed in place; key is the detector input,
            keyOut receives the filtered key and delta the signal removed by the gain reduction. */
        void processSample (float* io, const float* key, float* keyOut, float* delta) noexcept;

        /** Lowered by the engine once per sample frame while a character crossfade runs. */
        inline void countDownCrossfade() noexcept
        {
            if (crossfadeLeft > 0)
                --crossfadeLeft;
        }

        float getGainReduction (int strip) const noexcept { return strips[(std::size_t) strip].gainReduction; }

        const ChannelStrip& getStrip (int strip) const noexcept { return strips[(std::size_t) strip]; }
        int getCrossfadeLeft() const noexcept { return crossfadeLeft; }
        int getCrossfadeLength() const noexcept { return crossfadeLength; }
        float getDrive() const noexcept { return drive; }
        float getHeatAmount() const noexcept { return heatAmount; }
        int getActiveBank() const noexcept { return activeBank; }

    private:
        void prepareStrip (ChannelStrip&, const RowSettings&, const UnitModel&) noexcept;

        std::array<ChannelStrip, 2> strips;
        float sampleRate = 48000.0f;
        float envelopeLowpassCoefficient = 0.0f;
        float linkAmount = 1.0f;
        float drive = 1.0f;
        float crestPeakRelease = 0.0f, crestMeanRelease = 0.0f;
        float ironFactor = 1.0f;
        int currentCharacter = -1;
        int activeBank = 0;
        int crossfadeLeft = 0;
        int crossfadeLength = 960;
        LinearRamp breatheRamp, heatRamp;
        float heatAmount = 0.0f;
        bool prepared = false;
    };
}
