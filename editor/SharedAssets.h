#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>

namespace tembra::ui
{
    /** The panel pictures, decoded once per process and shared by every open editor: named pictures
        (backgrounds, switch, lamp and meter overlays), knob filmstrip frames in a most-recently-used
        cache of at most 96 frames, and blurred backgrounds for the glass popups. Editors and their
        preload threads each hold a shared pointer; the last holder frees it with all its pictures.
        Safe to use from several threads: decoding runs outside the lock. */
    class SharedAssets
    {
    public:
        /** The process-wide instance, made when none is alive. */
        static std::shared_ptr<SharedAssets> shared();

        SharedAssets() = default;
        ~SharedAssets();

        /** A picture by file name ("lamp_on.png"), or by a name without a dot, taken as ".png". A name
            that is not embedded gives a 4 x 4 transparent picture, cached like any other. The reference
            stays valid while this instance lives. */
        const juce::Image& image (const juce::String& name);

        /** The panel background of a character (clamped to 0 to 3), lit or unlit. */
        const juce::Image& background (int character, bool powerOn);

        /** Frame `frame` of the knob in row `row` of the panel's knob table (0 threshold_a ... 14
            character). Returned by value: the frame may leave the cache later. */
        juce::Image knobFrame (int row, int frame);

        /** Frame `frame` of row `row`, decoded without being kept: for a view that keeps the frame
            at its own scale instead. Counted in numDecoded. */
        juce::Image decodeKnobFrame (int row, int frame);

        /** The lit background of a character, reduced to a sixteenth and frosted, for glass popups. */
        const juce::Image& blurredBackground (int character);

        /** Decodes what the editor shows first: the lit and unlit background of the character, then
            the overlay pictures in table order. shouldStop, when set, is asked before each picture;
            once it answers true, preloading ends there. */
        void preload (int character, const std::function<bool()>& shouldStop = {});

        /** Where an overlay picture sits on the background, in background units (the whole background
            is 1214 x 560); (0, 0, 0, 0) for a name that is not an overlay. */
        static juce::Rectangle<float> overlayRect (const juce::String& name);

        /** Number of overlay pictures, and the name of each in table order. */
        static int numOverlays() noexcept;
        static juce::String overlayName (int index);

        /** Decodes an embedded picture without caching: a 4 x 4 transparent picture for a file name
            that is not embedded, a null picture for data that is too short or no picture at all. */
        static juce::Image loadImage (const juce::String& fileName);

        /** The embedded file of a knob frame, such as "k_scfreq_a_05.png" for row 11, frame 5. */
        static juce::String knobFrameFile (int row, int frame);

        /** True when a picture of that file name is cached (the name as image() completes it). */
        bool hasImage (const juce::String& name) const;

        /** True when the frame is in the knob-frame cache. */
        bool hasKnobFrame (int row, int frame) const;

        /** How many pictures this instance has decoded so far. */
        int numDecoded() const noexcept { return decoded.load(); }

        static constexpr int maxKnobFrames = 96;

    private:
        juce::CriticalSection lock;
        std::map<juce::String, juce::Image> named;
        std::map<int, juce::Image> frames;
        std::list<int> frameOrder; // most recently used first
        std::map<int, juce::Image> blurred;
        std::atomic<int> decoded { 0 };

        juce::Image decode (const juce::String& fileName);

        JUCE_DECLARE_NON_COPYABLE (SharedAssets)
    };
}
