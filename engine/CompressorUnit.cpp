#include "engine/CompressorUnit.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    namespace
    {
        constexpr std::array<UnitModel, 4> unitModels { {
            { 1.0f, 1.0f,  1.0f,  1.0f,  0.0f, 0.0f },   // #0412 Reference
            { 0.8f, 0.9f,  1.0f,  1.15f, -1.0f, 0.0f },  // #0731 Fast
            { 1.0f, 1.25f, 1.35f, 1.0f,  1.5f, 0.0f },   // #1187 Round
            { 1.0f, 1.05f, 1.6f,  1.3f,  0.5f, 0.8f },   // #2203 Warm
        } };

        // By choice index 0..5.
        constexpr float attackFactors[]  { 0.5f, 0.72f, 0.58f, 0.58f, 0.59f, 0.6f };
        constexpr float attackMs[]       { 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f };
        constexpr float releaseSeconds[] { 0.1f, 0.3f, 0.6f, 0.9f, 1.2f };
        constexpr float characterAmounts[] { 0.0f, 0.35f, 0.6f, 1.0f };

        inline float onePoleCoefficient (float seconds, float rate) noexcept
        {
            return seconds > 0.0f ? std::exp (-1.0f / (seconds * rate)) : 0.0f;
        }

    }

    const UnitModel& unitModel (int index) noexcept
    {
        return unitModels[(size_t) std::clamp (index, 0, 3)];
    }

    float CompressorUnit::thresholdCompensation (int ratioIndex, float modelKnee) noexcept
    {
        const float reference = computeGainReduction (10.0f, 1, modelKnee, 0.0f);
        float lo = -20.0f, hi = 20.0f;

        for (int round = 0; round < 40; ++round)
        {
            const float mid = (lo + hi) / 2.0f;
            const float t = computeGainReduction (10.0f - mid, ratioIndex, modelKnee, 0.0f);

            if (reference < t)
                lo = mid;
            else
                hi = mid;
        }

        return (lo + hi) / 2.0f;
    }

    void CompressorUnit::setSampleRate (float fs) noexcept
    {
        sampleRate = fs;
        const int rampLength = std::max (1, (int) (0.02f * fs));

        for (auto& strip : strips)
        {
            strip.thresholdRamp.length = rampLength;
            strip.makeupRamp.length = rampLength;
            strip.systemRamp.length = rampLength;
            designDcBlocker (strip.dcBlock, fs);
        }

        envelopeLowpassCoefficient = 1.0f - std::exp (-1.0f / (fs * 0.0013262912f));
        crestPeakRelease = std::exp (-1.0f / (0.05f * fs));
        crestMeanRelease = std::exp (-1.0f / (0.3f * fs));
        breatheRamp.length = std::max (1, (int) (0.03f * fs));
        heatRamp.length = std::max (1, (int) (0.02f * fs));
        crossfadeLength = heatRamp.length;
        prepared = false;
    }

    void CompressorUnit::reset() noexcept
    {
        for (auto& strip : strips)
        {
            strip.sidechainFilter.clearState();
            strip.dcBlock.clearState();
            strip.modelShelf.clearState();

            for (auto& bank : strip.characterBanks)
                bank.clearState();

            strip.envelope = 0.0f;
            strip.autoEnvelope = 0.0f;
            strip.gainReduction = 0.0f;
            strip.driveLowpass = 0.0f;
            strip.crestPeak = 0.0f;
            strip.crestMeanSquare = 0.0f;
        }

        crossfadeLeft = 0;
        prepared = false;
    }

    void CompressorUnit::prepareBlock (const RowSettings& rowA, const RowSettings& rowB, const UnitModel& model,
                                       int character, float link, float breathe) noexcept
    {
        linkAmount = link;
        breatheRamp.setTarget (std::clamp (breathe, 0.0f, 1.0f));

        const int c = std::clamp (character, 0, 3);
        drive = (c == 0) ? 0.0256f : std::pow (characterAmounts[c], 1.3f) * 1.92f + 0.08f;
        ironFactor = (c == 2) ? 1.5f : 1.0f;

        const float heat = (c == 3) ? 1.0f : 0.0f;

        if (prepared)
            heatRamp.setTarget (heat);
        else
            heatRamp.snapTo (heat);

        if (! prepared || c != currentCharacter)
        {
            if (prepared)
                activeBank ^= 1;

            currentCharacter = c;

            for (auto& strip : strips)
            {
                auto& bank = strip.characterBanks[(size_t) activeBank];
                bank.design (c, sampleRate);
                bank.clearState();
            }

            crossfadeLeft = prepared ? crossfadeLength : 0;
        }

        prepareStrip (strips[0], rowA, model);
        prepareStrip (strips[1], rowB, model);
        prepared = true;
    }

    void CompressorUnit::prepareStrip (ChannelStrip& strip, const RowSettings& row, const UnitModel& model) noexcept
    {
        const float fs = sampleRate;

        strip.ratioIndex = std::clamp (row.ratio, 0, 5);
        strip.modelKnee = model.kneeOffset;

        // The compensation depends only on the ratio and the knee: redo the bisection when they change.
        if (strip.compensatedRatio != strip.ratioIndex || strip.compensatedKnee != strip.modelKnee)
        {
            strip.thresholdOffset = thresholdCompensation (strip.ratioIndex, strip.modelKnee);
            strip.compensatedRatio = strip.ratioIndex;
            strip.compensatedKnee = strip.modelKnee;
        }

        const int a = std::clamp (row.attack, 0, 5);
        const float attackSeconds = attackFactors[a] * attackMs[a] * 0.001f * model.attackScale;
        strip.attackCoefficient = onePoleCoefficient (attackSeconds, fs);

        strip.autoRelease = row.release >= 5;
        const float releaseSeconds_ = (strip.autoRelease ? 0.1f : releaseSeconds[std::clamp (row.release, 0, 4)]) * model.releaseScale;
        strip.releaseCoefficient = onePoleCoefficient (releaseSeconds_, fs);
        strip.autoFastCoefficient = onePoleCoefficient (0.4f * model.releaseScale, fs);
        strip.autoSlowCoefficient = onePoleCoefficient (1.2f * model.releaseScale, fs);

        strip.sidechainFilterOn = row.hpf;

        if (row.hpf && (strip.sidechainFilterFrequency != row.freq || strip.sidechainFilterRate != fs))
        {
            designKeyHighPass (strip.sidechainFilter, row.freq, fs);   // keeps the section's state
            strip.sidechainFilterFrequency = row.freq;
            strip.sidechainFilterRate = fs;
        }

        designModelShelf (strip.modelShelf, model.shelfGain, fs);
        strip.secondHarmonic = model.secondHarmonic * 0.01f;
        strip.thirdHarmonic = model.thirdHarmonic * 0.004f;

        const float system = row.sys ? 1.0f : 0.0f;

        if (prepared)
        {
            strip.thresholdRamp.setTarget (row.thr);
            strip.makeupRamp.setTarget (row.mkp);
            strip.systemRamp.setTarget (system);
        }
        else
        {
            strip.thresholdRamp.snapTo (row.thr);
            strip.makeupRamp.snapTo (row.mkp);
            strip.systemRamp.snapTo (system);
        }
    }
}
