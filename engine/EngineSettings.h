#pragma once

#include <array>

namespace tembra
{
    /** The settings of one row of controls (one channel of one unit). */
    struct RowSettings
    {
        float thr = -10.0f;     // threshold, dB
        float mkp = 5.0f;       // make-up gain, dB
        int ratio = 1;          // ratio choice 0..5
        int attack = 3;         // attack choice 0..5
        int release = 5;        // release choice 0..5 (5 = Auto)
        bool hpf = false;       // sidechain high-pass on
        float freq = 90.0f;     // sidechain high-pass frequency, Hz
        bool sys = true;        // system in (off passes the row dry)
    };

    /** Everything the engine needs for one chunk. */
    struct EngineSettings
    {
        std::array<RowSettings, 4> rows {};   // unit 1 A, unit 1 B, unit 2 A, unit 2 B
        bool linkUi = true;
        float mix = 1.0f;
        float output = 0.0f;
        float link = 1.0f;
        int character = 1;
        int stereoMode = 0;
        int listen = 0;
        int unit = 0;
        int dualUnit = 0;
        bool power = true;
        bool bypassLm = false;
        bool extSc = false;
        bool autoGain = false;
        bool unitLink = true;
        float breathe = 0.0f;
    };
}
