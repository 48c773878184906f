// Pictures drawn once for a device's pixels: painted again they are a plain copy of their pixels at
// every window scale (also where a component's origin falls between two pixels) and look as the
// source stretched into the same area does; turned or shifted they look as the framework's own turn
// and shift of the same pixels; where a component's origin falls on the device; the store that keeps
// pictures to a budget in bytes.
#include "editor/DevicePicture.h"
#include "support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using tembra::ui::DevicePicture;
using tembra::ui::PictureStore;

namespace
{
    /** A knob-like test picture: a soft disc with a dark pointer on a transparent ground, ARGB. */
    juce::Image discPicture (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        const auto s = (float) size;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0d8c8), s * 0.3f, s * 0.3f, juce::Colour (0xff303440), s * 0.8f, s * 0.8f, true));
        g.fillEllipse (s * 0.1f, s * 0.1f, s * 0.8f, s * 0.8f);
        g.setColour (juce::Colour (0xcc101010));
        g.fillRect (s * 0.48f, s * 0.12f, s * 0.04f, s * 0.35f);
        return image;
    }

    /** The largest difference of any channel of any pixel between two images of one size. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        EXPECT_EQ (a.getBounds(), b.getBounds());
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        int largest = 0;

        for (int y = 0; y < pa.height; ++y)
            for (int x = 0; x < pa.width; ++x)
                for (int c = 0; c < 4; ++c)
                    largest = std::max (largest, std::abs ((int) pa.getPixelPointer (x, y)[c] - (int) pb.getPixelPointer (x, y)[c]));

        return largest;
    }

    /** A device of scale pixels per unit on which the painted component's origin lies at offset. */
    struct Device
    {
        float scale;
        juce::Point<float> offset;

        juce::Image paint (const std::function<void (juce::Graphics&)>& paintIt) const
        {
            juce::Image image (juce::Image::ARGB, 260, 200, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            paintIt (g);
            return image;
        }
    };

    const Device devices[] = {
        { 1.0f, {} }, { 1.25f, {} }, { 1.5f, {} }, { 2.0f, {} },
        { 1.25f, { 0.0f, 0.75f } }, { 1.5f, { 0.5f, 0.5f } }, { 2.0f, { 0.3f, 0.6f } },
    };

    juce::String nameOf (const Device& d)
    {
        return juce::String (d.scale) + " at " + d.offset.toString();
    }
}

TEST (DevicePicture, PaintedAgainItIsACopyOfItsPixelsAndLooksAsTheSourceStretched)
{
    const auto source = discPicture (296);
    const juce::Rectangle<float> area { 13.3f, 7.7f, 74.0f, 78.5f };

    for (const auto& device : devices)
    {
        const DevicePicture picture (source, area, device.scale, device.offset);
        ASSERT_TRUE (picture.isValid()) << nameOf (device);

        const auto painted = device.paint ([&] (juce::Graphics& g) { picture.draw (g); });
        const auto stretched = device.paint ([&] (juce::Graphics& g) { g.drawImage (source, area); });
        EXPECT_LE (largestDifference (painted, stretched), 1) << nameOf (device);

        // Its pixels, exactly, where its bounds fall on the device: nothing was resampled.
        const auto at = (picture.getBounds() * device.scale + device.offset).getPosition();
        ASSERT_NEAR (at.x, std::round (at.x), 1e-3f) << nameOf (device);
        ASSERT_NEAR (at.y, std::round (at.y), 1e-3f) << nameOf (device);
        juce::Image copied (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (copied);
            g.drawImageAt (picture.getImage(), juce::roundToInt (at.x), juce::roundToInt (at.y));
        }
        EXPECT_TRUE (tembra::test::sameImage (painted, copied)) << nameOf (device);
    }
}

TEST (DevicePicture, TurnedOrShiftedItLooksAsTheFrameworksTurnOfTheSamePixels)
{
    const auto source = discPicture (296);
    const juce::Rectangle<float> area { 10.0f, 10.0f, 80.0f, 80.0f };
    const juce::Point<float> pivot { 50.0f, 50.0f };

    const juce::AffineTransform moves[] = {
        juce::AffineTransform::rotation (juce::degreesToRadians (2.4f), pivot.x, pivot.y),
        juce::AffineTransform::rotation (juce::degreesToRadians (-1.3f), pivot.x, pivot.y),
        juce::AffineTransform::rotation (juce::degreesToRadians (40.0f), 41.0f, 96.0f),   // a needle about its pivot
        juce::AffineTransform::translation (3.3f, 0.0f),   // a glint (no whole number of pixels at any scale, which the framework would round to)
    };

    for (const auto& device : devices)
    {
        const DevicePicture picture (source, area, device.scale, device.offset);

        for (const auto& move : moves)
        {
            const auto moved = picture.movedBy (move);
            const auto painted = device.paint ([&] (juce::Graphics& g) { moved.draw (g); });

            // The framework turning the very same pixels while it paints them.
            const auto bounds = picture.getBounds();
            const auto placed = juce::AffineTransform::scale (bounds.getWidth() / (float) picture.getImage().getWidth(),
                                                              bounds.getHeight() / (float) picture.getImage().getHeight())
                                    .translated (bounds.getPosition());
            const auto turned = device.paint ([&] (juce::Graphics& g) { g.drawImageTransformed (picture.getImage(), placed.followedBy (move)); });

            EXPECT_LE (largestDifference (painted, turned), 3) << nameOf (device) << ", move " << move.mat02 << ", " << move.mat12;
        }

        // No move at all is the picture itself.
        tembra::ui::MovedPicture same;
        EXPECT_EQ (same.get (picture, {}).getImage(), picture.getImage());
    }
}

TEST (DevicePicture, WhereAComponentsOriginFallsOnTheDevice)
{
    juce::Component top, content, strip;
    top.setBounds (0, 0, 1200, 700);
    top.addAndMakeVisible (content);
    content.setBounds (0, 0, 960, 560);
    content.addAndMakeVisible (strip);
    strip.setBounds (0, 483, 960, 48);

    for (float windowScale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        content.setTransform (juce::AffineTransform::scale (windowScale));
        const auto offset = tembra::ui::deviceOffsetOf (strip, windowScale);
        const auto y = 483.0f * windowScale;
        EXPECT_NEAR (offset.y, y - std::floor (y), 1e-4f) << windowScale;
        EXPECT_EQ (offset.x, 0.0f) << windowScale;

        // A snapshot at twice the size: twice as many pixels per unit.
        EXPECT_NEAR (tembra::ui::deviceOffsetOf (strip, 2.0f * windowScale).y, 2.0f * y - std::floor (2.0f * y), 1e-4f) << windowScale;
    }

    EXPECT_EQ (tembra::ui::deviceOffsetOf (top, 1.5f), juce::Point<float>());
}

TEST (PictureStore, KeepsToItsBudgetDroppingTheLeastRecentlyUsed)
{
    // Opaque 10 x 10 pictures: 400 bytes at scale 1, 1,600 at scale 2.
    juce::Image source (juce::Image::ARGB, 10, 10, false, juce::SoftwareImageType());
    source.clear (source.getBounds(), juce::Colours::orange);

    PictureStore store (1000);
    store.useFor (2.0f, {});
    EXPECT_EQ (store.getBudget(), 4000u);

    int made = 0;
    const auto make = [&] { ++made; return DevicePicture (source, { 0.0f, 0.0f, 10.0f, 10.0f }, store.getScale(), store.getOffset()); };

    store.get (1, make);
    store.get (2, make);
    EXPECT_EQ (store.getByteSize(), 3200u);
    store.get (1, make);   // used again: now the most recent
    store.get (3, make);   // over budget: 2 goes
    EXPECT_EQ (made, 3);
    EXPECT_TRUE (store.contains (1));
    EXPECT_FALSE (store.contains (2));
    EXPECT_TRUE (store.contains (3));
    EXPECT_LE (store.getByteSize(), store.getBudget());

    // The same device keeps the pictures; another forgets them.
    EXPECT_FALSE (store.useFor (2.0f, {}));
    EXPECT_EQ (store.size(), 2);
    EXPECT_TRUE (store.useFor (2.0f, { 0.0f, 0.5f }));
    EXPECT_EQ (store.size(), 0);
    EXPECT_EQ (store.getByteSize(), 0u);

    // A picture larger than the whole budget is still kept, alone.
    PictureStore tiny (100);
    tiny.useFor (1.0f, {});
    const auto makeForTiny = [&] { return DevicePicture (source, { 0.0f, 0.0f, 10.0f, 10.0f }, tiny.getScale(), tiny.getOffset()); };
    tiny.get (7, makeForTiny);
    tiny.get (8, makeForTiny);
    EXPECT_EQ (tiny.size(), 1);
    EXPECT_TRUE (tiny.contains (8));
}
