#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tembra
{
    // Normalised (0..1) to real value and back, for the custom ranges of the threshold, make-up and
    // sidechain frequency knobs. Single precision; a value exactly on a break point takes the upper piece.
    float thresholdFrom0To1 (float start, float end, float x);
    float thresholdTo0To1 (float start, float end, float v);
    float makeupFrom0To1 (float start, float end, float x);
    float makeupTo0To1 (float start, float end, float v);
    float scFreqFrom0To1 (float start, float end, float x);
    float scFreqTo0To1 (float start, float end, float v);

    // Value texts of the float parameters (the maximum length is ignored).
    juce::String oneDecimalText (float value, int maximumLength);
    juce::String integerText (float value, int maximumLength);

    /** Reads a value text from outside (a state chunk, a host's text entry) as one finite decimal
        number, leading and trailing spaces allowed; false for anything else ("nan", "inf", "",
        "12 dB"), leaving number unchanged. Any thread. */
    bool parseValueText (const juce::String& text, double& number);

    juce::NormalisableRange<float> thresholdRange();
    juce::NormalisableRange<float> makeupRange();
    juce::NormalisableRange<float> scFreqRange();

    /** The 32 host parameters in host order. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Parameter IDs in host order (the order of createParameterLayout). */
    const juce::StringArray& parameterIds();
}
