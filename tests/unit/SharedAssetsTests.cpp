// The shared image cache and the preload threads.
#include "editor/AssetPreload.h"
#include "editor/SharedAssets.h"
#include "engine/TembraProcessor.h"
#include "services/online/OnlineJobs.h"

#include <gtest/gtest.h>

#include <thread>

using tembra::ui::SharedAssets;
namespace AssetPreload = tembra::ui::AssetPreload;

namespace
{
    // Visits every pixel and returns false at the first one with any alpha, so an image with zero
    // width or height counts as transparent.
    bool isTransparent (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    // A preload task that runs until it is asked to stop (or a minute passes), and notes the request.
    AssetPreload::Task waitForStop (std::atomic<bool>& stopSeen)
    {
        // The lambda captures stopSeen by reference, so the flag has to outlive the thread; each
        // test keeps it alive until stopAll or the processor teardown has waited for the thread to
        // end.
        return [&stopSeen] (const std::function<bool()>& shouldStop)
        {
            // The one-minute deadline keeps a thread that is never asked to stop from spinning
            // forever; on timeout the loop exits and stopSeen records false.
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            while (! shouldStop() && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();
            // shouldStop is asked once more after the loop, so stopSeen is true only if a stop
            // request, not the deadline, ended the wait.
            stopSeen = shouldStop();
        };
    }
}

// shared() hands out one instance while any shared_ptr holds it; the weak_ptr watches that
// instance without keeping it alive, and once every holder is gone the next call builds an empty
// cache.
TEST (SharedAssets, OneInstanceWhileHeldAndAFreshOneAfter)
{
    std::weak_ptr<SharedAssets> first;
    {
        auto editorA = SharedAssets::shared();
        auto editorB = SharedAssets::shared();
        EXPECT_EQ (editorA, editorB);
        first = editorA;

        // Decoding through editorA puts "lamp_on.png" into the cache that editorB reads.
        editorA->image ("lamp_on");
        editorA.reset(); // one editor closes: the other keeps the same pictures
        EXPECT_FALSE (first.expired());
        EXPECT_TRUE (editorB->hasImage ("lamp_on.png"));
    }
    EXPECT_TRUE (first.expired());

    auto next = SharedAssets::shared();
    // Nothing decoded in the new instance shows the old cache was not reused.
    EXPECT_EQ (next->numDecoded(), 0);
    EXPECT_FALSE (next->hasImage ("lamp_on.png"));
}

TEST (SharedAssets, NamedPicturesAreDecodedOnceUnderTheirFileName)
{
    SharedAssets assets;
    const auto& byName = assets.image ("lamp_on");
    const auto& byFile = assets.image ("lamp_on.png");
    // Comparing addresses, not pixels, proves the second call returned the cached entry instead of
    // decoding again.
    EXPECT_EQ (&byName, &byFile);
    EXPECT_EQ (assets.numDecoded(), 1);
    EXPECT_EQ (byName.getWidth(), 97);
    EXPECT_EQ (byName.getHeight(), 97);

    // A name that is not embedded: 4 x 4 transparent, cached under the name plus ".png".
    const auto& missing = assets.image ("no_such_picture");
    EXPECT_EQ (missing.getBounds(), juce::Rectangle<int> (0, 0, 4, 4));
    EXPECT_TRUE (isTransparent (missing));
    EXPECT_TRUE (assets.hasImage ("no_such_picture.png"));
    EXPECT_EQ (&assets.image ("no_such_picture.png"), &missing);
    EXPECT_EQ (assets.numDecoded(), 2);

    // Without caching: the same answers.
    const auto direct = SharedAssets::loadImage ("missing.jpg");
    EXPECT_EQ (direct.getBounds(), juce::Rectangle<int> (0, 0, 4, 4));
    EXPECT_TRUE (isTransparent (direct));
    EXPECT_EQ (SharedAssets::loadImage ("vu_glass.png").getBounds(), juce::Rectangle<int> (0, 0, 801, 351));
    EXPECT_EQ (SharedAssets::loadImage ("LAMP_ON.png").getWidth(), 4); // file names are case-sensitive
}

TEST (SharedAssets, BackgroundsClampTheCharacter)
{
    SharedAssets assets;
    // background() clamps the character to 0..3: 7 becomes 3 and -2 becomes 0; the result is the
    // same entry image() gives for "bg_on_N.jpg" or "bg_off_N.jpg".
    EXPECT_EQ (&assets.background (7, true), &assets.image ("bg_on_3.jpg"));
    EXPECT_EQ (&assets.background (7, false), &assets.image ("bg_off_3.jpg"));
    EXPECT_EQ (&assets.background (-2, true), &assets.image ("bg_on_0.jpg"));
    EXPECT_EQ (assets.background (2, false).getBounds(), juce::Rectangle<int> (0, 0, 2428, 1120));
    // Four entries: bg_on_3, bg_off_3, bg_on_0 and bg_off_2; the image() lookups above hit those
    // same entries.
    EXPECT_EQ (assets.numDecoded(), 4);
}

TEST (SharedAssets, KnobFramesKeepThe96MostRecentlyUsed)
{
    // The frame number is zero-padded to two digits: knob 11 frame 5 gives "k_scfreq_a_05.png".
    EXPECT_EQ (SharedAssets::knobFrameFile (11, 5), "k_scfreq_a_05.png");
    EXPECT_EQ (SharedAssets::knobFrameFile (14, 3), "k_character_03.png");

    SharedAssets assets;
    const auto scfreq = assets.knobFrame (11, 5);
    EXPECT_EQ (scfreq.getBounds(), juce::Rectangle<int> (0, 0, 189, 184));

    // 96 distinct frames: (11, 5) and 95 threshold_a / threshold_b frames.
    std::vector<std::pair<int, int>> requested { { 11, 5 } };
    // Adds knob 0 frames 0..54 while i < 55, then knob 5 frames 0..39, stopping when the list
    // holds 96 pairs.
    for (int i = 0; requested.size() < 96; ++i)
        requested.emplace_back (i < 55 ? 0 : 5, i % 55);

    // Starts at 1 because (11, 5) was decoded above.
    for (size_t i = 1; i < requested.size(); ++i)
        assets.knobFrame (requested[i].first, requested[i].second);

    EXPECT_EQ (assets.numDecoded(), 96);

    // Using the oldest again keeps it; the 97th distinct frame then pushes out the next oldest.
    const auto again = assets.knobFrame (11, 5);
    EXPECT_TRUE (again.isValid());
    EXPECT_EQ (assets.numDecoded(), 96);

    // numDecoded counts decodes, not entries: it reaches 97 while the cache holds 96 after
    // evicting requested[1].
    assets.knobFrame (14, 0);
    EXPECT_EQ (assets.numDecoded(), 97);
    EXPECT_TRUE (assets.hasKnobFrame (11, 5));
    EXPECT_FALSE (assets.hasKnobFrame (requested[1].first, requested[1].second));
    EXPECT_TRUE (assets.hasKnobFrame (requested[2].first, requested[2].second));

    // A frame returned earlier stays usable after it left the cache, and a new request decodes it again.
    const auto evicted = assets.knobFrame (requested[1].first, requested[1].second);
    // Asking for the evicted frame decodes it again, so the count goes to 98.
    EXPECT_EQ (assets.numDecoded(), 98);
    EXPECT_EQ (evicted.getBounds(), juce::Rectangle<int> (0, 0, 296, 314));
}

TEST (SharedAssets, BlurredBackgroundIsMadeOncePerCharacter)
{
    SharedAssets assets;
    // The blurred picture is built once per character from the lit background, which is the only
    // decode counted.
    const auto& blurred = assets.blurredBackground (1);
    EXPECT_EQ (&assets.blurredBackground (1), &blurred);
    EXPECT_EQ (blurred.getBounds(), juce::Rectangle<int> (0, 0, 151, 70));
    EXPECT_NE (&assets.blurredBackground (2), &blurred);
    EXPECT_EQ (assets.numDecoded(), 2); // the two lit backgrounds, nothing else
}

TEST (SharedAssets, OverlayTableMatchesThePictures)
{
    // overlayRect takes the bare name: the ".png" form and a name outside the table both give an
    // empty rectangle.
    EXPECT_EQ (SharedAssets::overlayRect ("vu_glass"), juce::Rectangle<float> (393.5f, 358.5f, 400.5f, 175.5f));
    EXPECT_EQ (SharedAssets::overlayRect ("vu_glass.png"), juce::Rectangle<float>());
    EXPECT_EQ (SharedAssets::overlayRect ("bg_on_0"), juce::Rectangle<float>());
    ASSERT_EQ (SharedAssets::numOverlays(), 21);

    // Each overlay picture has twice its rectangle's size in pixels.
    SharedAssets assets;
    for (int i = 0; i < SharedAssets::numOverlays(); ++i)
    {
        const auto name = SharedAssets::overlayName (i);
        const auto rect = SharedAssets::overlayRect (name);
        const auto& picture = assets.image (name);
        // vu_glass, for example, is 801 x 351 pixels against a 400.5 x 175.5 rectangle.
        EXPECT_EQ ((float) picture.getWidth(), rect.getWidth() * 2.0f) << name;
        EXPECT_EQ ((float) picture.getHeight(), rect.getHeight() * 2.0f) << name;
    }
}

TEST (SharedAssets, ThreadsDecodingAtOnceGetOneEntry)
{
    SharedAssets assets;
    const juce::Image* seen[2] = {};
    // Both threads ask for the same uncached picture at once; equal addresses show only one entry
    // was inserted for the name.
    std::thread other ([&] { seen[0] = &assets.image ("vu_glass"); });
    seen[1] = &assets.image ("vu_glass");
    other.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (&assets.image ("vu_glass.png"), seen[0]);
}

TEST (SharedAssets, PreloadDecodesBackgroundsThenOverlaysAndCanStop)
{
    SharedAssets full;
    // preload decodes the lit and unlit backgrounds for the character, then the 21 overlays: 2 +
    // 21 = 23 entries.
    full.preload (2);
    EXPECT_TRUE (full.hasImage ("bg_on_2.jpg"));
    EXPECT_TRUE (full.hasImage ("bg_off_2.jpg"));
    for (int i = 0; i < SharedAssets::numOverlays(); ++i)
        EXPECT_TRUE (full.hasImage (SharedAssets::overlayName (i)));
    EXPECT_EQ (full.numDecoded(), 23);

    // Asked before every picture: stopping at the third question leaves only the two backgrounds.
    SharedAssets stopped;
    int questions = 0;
    // Calls 1 and 2 return false and the two backgrounds decode; call 3 returns true and preload
    // returns, so questions ends at 3.
    stopped.preload (2, [&] { return ++questions > 2; });
    EXPECT_EQ (questions, 3);
    EXPECT_EQ (stopped.numDecoded(), 2);
    EXPECT_TRUE (stopped.hasImage ("bg_off_2.jpg"));
    EXPECT_FALSE (stopped.hasImage (SharedAssets::overlayName (0)));
}

TEST (AssetPreload, ThreadHoldsTheCacheUntilItEnds)
{
    std::weak_ptr<SharedAssets> watched;
    {
        auto assets = SharedAssets::shared();
        watched = assets;
        // The launched thread holds its own shared_ptr, so the cache outlives this scope until the
        // thread ends and drops it.
        ASSERT_TRUE (AssetPreload::launch (assets, 3));
    }
    // waitForAll takes a timeout in milliseconds and must report that every preload thread ended
    // in time.
    ASSERT_TRUE (AssetPreload::waitForAll (60000));
    EXPECT_EQ (AssetPreload::running(), 0);
    // The thread finished its work, then let go: nothing holds the cache any more.
    EXPECT_TRUE (watched.expired());
}

TEST (AssetPreload, StopReachesRunningThreadsOnly)
{
    std::atomic<bool> stopSeen { false };
    ASSERT_TRUE (AssetPreload::launchTask (waitForStop (stopSeen)));
    EXPECT_EQ (AssetPreload::running(), 1);

    // stopAll signals the threads running now and waits for them; the request is not kept for
    // threads launched later.
    EXPECT_TRUE (AssetPreload::stopAll (60000));
    EXPECT_TRUE (stopSeen);
    EXPECT_EQ (AssetPreload::running(), 0);

    // A thread started after the request is not told to stop.
    std::atomic<int> answer { -1 };
    // This task reads shouldStop once; an answer of 0 shows the earlier request was cleared.
    ASSERT_TRUE (AssetPreload::launchTask ([&] (const std::function<bool()>& shouldStop) { answer = shouldStop() ? 1 : 0; }));
    ASSERT_TRUE (AssetPreload::waitForAll (60000));
    EXPECT_EQ (answer, 0);
}

TEST (AssetPreload, TheLastProcessorStopsPreloadThreads)
{
    // The count must start at zero, or a processor left by another test would change which reset
    // is the last one.
    ASSERT_EQ (olvar::online::liveProcessorCount.load(), 0);
    auto first = std::make_unique<tembra::TembraProcessor>();
    auto second = std::make_unique<tembra::TembraProcessor>();

    std::atomic<bool> stopSeen { false };
    ASSERT_TRUE (AssetPreload::launchTask (waitForStop (stopSeen)));

    first.reset();
    EXPECT_EQ (AssetPreload::running(), 1);
    EXPECT_FALSE (stopSeen);

    second.reset();
    // running() is 0 right after the reset, so destroying the last processor waits for the thread
    // to end.
    EXPECT_EQ (AssetPreload::running(), 0);
    EXPECT_TRUE (stopSeen);
}
