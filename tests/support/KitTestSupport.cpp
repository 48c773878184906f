/*
 * Helpers for rendering tests: PNG snapshots and pixel comparison, mouse events built by hand, a
 * backdrop and a glass overlay to draw panels in, and a clock that moves only when advanced.
 * ManualClock keeps delayed calls in a multimap keyed by due time and runs them from advance.
 */
#include "support/KitTestSupport.h"

#include "editor/SharedAssets.h"


namespace tembra::test
{
    juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (TEMBRA_SNAPSHOT_DIR);
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        // FileOutputStream appends to an existing file, so the old PNG is removed first.
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.openedOk())
            png.writeImageToStream (image, out);

        return file;
    }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys mods, bool dragged, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        // When dragged, the press point is put 30 units left of position, so the event carries a
        // drag distance.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                 dragged ? position.translated (-30.0f, 0.0f) : position, now, clicks, dragged);
    }

    PanelBackdrop::PanelBackdrop (const juce::String& backgroundFile)
        : background (tembra::ui::SharedAssets::loadImage (backgroundFile))
    {
        setSize (960, 560);
    }

    void PanelBackdrop::paint (juce::Graphics& g)
    {
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    }

    std::unique_ptr<olvar::GlassOverlay> showInGlass (juce::Component& parent, std::unique_ptr<juce::Component> content,
                                                      juce::Point<int> contentSize)
    {
        constexpr float scale = 0.86f;
        auto overlay = std::make_unique<olvar::GlassOverlay> (parent, std::move (content), contentSize, [] {});
        parent.addAndMakeVisible (*overlay);
        // Sized to the parent divided by 0.86 and then scaled by 0.86, so it covers the parent:
        // 960 x 560 gives bounds of 1116 x 651, drawn at about 960 x 560.
        overlay->setBounds (0, 0, juce::roundToInt ((float) parent.getWidth() / scale), juce::roundToInt ((float) parent.getHeight() / scale));
        overlay->setTransform (juce::AffineTransform::scale (scale));
        return overlay;
    }

    void ManualClock::callAfterDelay (int delayMs, std::function<void()> call)
    {
        // A negative delay counts as 0; calls due at the same time run in the order they were
        // added, as the multimap puts equal keys after existing ones.
        pending.emplace (time + (juce::uint32) std::max (delayMs, 0), std::move (call));
    }

    void ManualClock::advance (int ms)
    {
        const auto end = time + (juce::uint32) ms;

        while (! pending.empty() && pending.begin()->first <= end)
        {
            auto next = pending.begin();
            // Time is set to the call's due time and the call is taken out before it runs, so it
            // sees its own time and may schedule more; those due by end run in this same advance.
            time = next->first;
            auto call = std::move (next->second);
            pending.erase (next);
            call();
        }

        time = end;
    }
}
