/*
 * Loads the editor's pictures through the resource index and caches them in one instance that
 * every caller of shared() gets while any holder keeps it alive. Named pictures and blurred
 * backgrounds stay cached for the instance's life, while knob frames go through a bounded
 * most-recently-used cache. The lock covers only searches and inserts; decoding runs outside it,
 * so two threads may decode the same picture and the store rule decides which copy stays. preload
 * warms one character's backgrounds and the overlays and can be stopped between pictures.
 */
#include "editor/SharedAssets.h"

#include "kit/GlassVisuals.h"
#include "kit/ResourceIndex.h"

#include <algorithm>

namespace tembra::ui
{
    namespace
    {
        // Name and rectangle of one overlay, in background units.
        struct Overlay
        {
            const char* name;
            float x, y, width, height;
        };

        // Overlay pictures and where they sit on the background (units of the 1214 x 560 background).
        constexpr Overlay overlays[] = {
            { "tog_sys_a_up",    220.0f,  359.0f,  50.5f,  53.0f },
            { "tog_sys_a_down",  220.0f,  360.5f,  50.5f,  52.0f },
            { "tog_sys_b_up",    220.0f,  479.0f,  50.5f,  53.0f },
            { "tog_sys_b_down",  220.0f,  480.5f,  50.5f,  52.0f },
            { "tog_sc_a_up",     814.5f,  379.5f,  50.0f,  53.0f },
            { "tog_sc_a_down",   814.5f,  381.5f,  50.0f,  51.0f },
            { "tog_stereo_up",   335.0f,  425.0f,  51.0f,  53.0f },
            { "tog_stereo_down", 335.0f,  427.5f,  51.0f,  50.5f },
            { "tog_sc_b_up",     814.5f,  475.0f,  50.0f,  53.0f },
            { "tog_sc_b_down",   814.5f,  476.5f,  50.0f,  51.5f },
            { "tog_power_up",    1116.0f, 467.0f,  78.5f,  78.0f },
            { "tog_power_down",  1116.0f, 467.0f,  78.5f,  78.0f },
            { "lamp_off",        1127.5f, 351.0f,  48.5f,  48.5f },
            { "lamp_on",         1127.5f, 351.0f,  48.5f,  48.5f },
            { "led_off",         996.0f,  510.0f,  24.5f,  24.5f },
            { "led_on",          996.0f,  510.0f,  24.5f,  24.5f },
            { "vu_glass",        393.5f,  358.5f,  400.5f, 175.5f },
            { "vu_needle_a",     490.0f,  414.0f,  2.0f,   68.0f },
            { "vu_needle_b",     688.0f,  414.0f,  2.0f,   68.0f },
            { "vu_glint_a",      414.5f,  377.0f,  74.0f,  11.0f },
            { "vu_glint_b",      612.5f,  377.0f,  74.0f,  11.0f },
        };

        // Knob names by their row in the panel's knob table.
        constexpr const char* knobNames[] = {
            "threshold_a", "ratio_a", "attack_a", "release_a", "makeup_a",
            "threshold_b", "ratio_b", "attack_b", "release_b", "makeup_b",
            "mix", "scfreq_a", "scfreq_b", "output", "character"
        };

        // Fifteen names, so valid knob rows are 0 to 14.
        constexpr int numKnobRows = (int) std::size (knobNames);

        // "lamp_on" becomes "lamp_on.png", while "bg_on_0.jpg" already has a dot and stays as it
        // is.
        juce::String fileNameOf (const juce::String& name)
        {
            return name.containsChar ('.') ? name : name + ".png";
        }

        // Row 2, frame 7 gives key 207.
        int frameKey (int row, int frame) { return row * 100 + frame; }

        // The weak pointer lets the instance die with its last holder; the spin lock makes the
        // check and the creation one step.
        struct InstanceHolder
        {
            juce::SpinLock lock;
            std::weak_ptr<SharedAssets> instance;
        };

        InstanceHolder& holder()
        {
            static InstanceHolder h;
            return h;
        }
    }

    std::shared_ptr<SharedAssets> SharedAssets::shared()
    {
        auto& h = holder();
        const juce::SpinLock::ScopedLockType guard (h.lock);

        // A live instance is shared; after the last holder lets go, the next call builds a fresh
        // one with empty caches.
        if (auto alive = h.instance.lock())
            return alive;

        auto created = std::make_shared<SharedAssets>();
        h.instance = created;
        return created;
    }

    SharedAssets::~SharedAssets() = default;

    juce::Image SharedAssets::loadImage (const juce::String& fileName)
    {
        const auto resource = olvar::findResource (fileName);

        // A name with no resource yields a fully transparent 4 x 4 picture rather than an invalid
        // one.
        if (! resource.isValid())
            return juce::Image (juce::Image::ARGB, 4, 4, true);

        // A resource under 5 bytes yields an invalid picture without asking the image formats.
        if (resource.size < 5)
            return {};

        return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
    }

    juce::Image SharedAssets::decode (const juce::String& fileName)
    {
        // Counts every decode, including decodeKnobFrame's, which bypasses the caches.
        ++decoded;
        return loadImage (fileName);
    }

    const juce::Image& SharedAssets::image (const juce::String& name)
    {
        const auto fileName = fileNameOf (name);
        {
            const juce::ScopedLock guard (lock);
            const auto found = named.find (fileName);

            if (found != named.end())
                return found->second;
        }

        // The lock is not held while decoding, so other lookups go on meanwhile.
        auto picture = decode (fileName);

        const juce::ScopedLock guard (lock);
        // Another thread may have decoded it meanwhile: the first one stored stays.
        return named.emplace (fileName, std::move (picture)).first->second;
    }

    const juce::Image& SharedAssets::background (int character, bool powerOn)
    {
        // The character is clamped to 0..3: character 5 with power off asks for "bg_off_3.jpg".
        return image (juce::String ("bg_") + (powerOn ? "on_" : "off_") + juce::String (juce::jlimit (0, 3, character)) + ".jpg");
    }

    juce::String SharedAssets::knobFrameFile (int row, int frame)
    {
        // Release builds clamp a bad row instead: row 20 reads as row 14, "character".
        jassert (row >= 0 && row < numKnobRows);
        return juce::String ("k_") + knobNames[juce::jlimit (0, numKnobRows - 1, row)] + "_"
               + juce::String (frame).paddedLeft ('0', 2) + ".png";
    }

    juce::Image SharedAssets::knobFrame (int row, int frame)
    {
        const auto key = frameKey (row, frame);
        {
            const juce::ScopedLock guard (lock);
            const auto found = frames.find (key);

            if (found != frames.end())
            {
                // A hit moves the key to the front of frameOrder, which runs from most to least
                // recently used.
                frameOrder.remove (key);
                frameOrder.push_front (key);
                return found->second;
            }
        }

        auto picture = decode (knobFrameFile (row, frame));

        const juce::ScopedLock guard (lock);
        // Assigned rather than emplaced, so a frame decoded twice by racing threads keeps the
        // later picture; removing the key first keeps one entry per key in frameOrder.
        frames[key] = picture;
        frameOrder.remove (key);
        frameOrder.push_front (key);

        // Evicts from the back, the least recently used, until at most maxKnobFrames remain.
        while ((int) frameOrder.size() > maxKnobFrames)
        {
            frames.erase (frameOrder.back());
            frameOrder.pop_back();
        }

        return picture;
    }

    juce::Image SharedAssets::decodeKnobFrame (int row, int frame)
    {
        // Always decodes afresh and stores nothing, leaving the frame cache untouched.
        return decode (knobFrameFile (row, frame));
    }

    const juce::Image& SharedAssets::blurredBackground (int character)
    {
        {
            const juce::ScopedLock guard (lock);
            const auto found = blurred.find (character);

            if (found != blurred.end())
                return found->second;
        }

        const auto& lit = background (character, true);
        // A quarter of each side: the 1214 x 560 background gives 303 x 140 before blurring.
        const int w = lit.getWidth() / 4, h = lit.getHeight() / 4;
        juce::Image frosted;

        // A background that failed to decode, or is smaller than 4 pixels, leaves an invalid picture.
        if (w > 0 && h > 0)
        {
            juce::Image reduced (juce::Image::RGB, w, h, false);
            {
                juce::Graphics g (reduced);
                g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
                g.drawImage (lit, 0, 0, w, h, 0, 0, lit.getWidth(), lit.getHeight());
            }

            frosted = olvar::makeFrostedCopy (reduced);
        }

        const juce::ScopedLock guard (lock);
        // An invalid result is stored as well, so a broken background is not tried again; the
        // first stored copy stays if two threads raced.
        return blurred.emplace (character, std::move (frosted)).first->second;
    }

    void SharedAssets::preload (int character, const std::function<bool()>& shouldStop)
    {
        // An empty shouldStop means never stop.
        const auto stopping = [&] { return shouldStop && shouldStop(); };

        // Both power states, then all 21 overlays; the stop test comes before each picture, so a
        // stop leaves the ones already decoded cached.
        for (const bool powerOn : { true, false })
        {
            if (stopping())
                return;

            background (character, powerOn);
        }

        for (const auto& overlay : overlays)
        {
            if (stopping())
                return;

            image (overlay.name);
        }
    }

    juce::Rectangle<float> SharedAssets::overlayRect (const juce::String& name)
    {
        for (const auto& overlay : overlays)
            if (name == overlay.name)
                return { overlay.x, overlay.y, overlay.width, overlay.height };

        return {};
    }

    int SharedAssets::numOverlays() noexcept
    {
        return (int) std::size (overlays);
    }

    juce::String SharedAssets::overlayName (int index)
    {
        // Outside 0 to 20 the name is empty.
        return juce::isPositiveAndBelow (index, numOverlays()) ? juce::String (overlays[index].name) : juce::String();
    }

    bool SharedAssets::hasImage (const juce::String& name) const
    {
        const juce::ScopedLock guard (lock);
        // Only asks whether a picture is cached; it never decodes.
        return named.count (fileNameOf (name)) != 0;
    }

    bool SharedAssets::hasKnobFrame (int row, int frame) const
    {
        const juce::ScopedLock guard (lock);
        // Answers for the frame cache at this moment; an evicted frame reads false.
        return frames.count (frameKey (row, frame)) != 0;
    }
}
