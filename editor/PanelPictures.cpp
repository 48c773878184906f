/*
 * Keeps the panel's pictures drawn at the device's pixel scale: each is made the first time it is
 * asked for, then found again by name, key or knob row. prepare compares the art scale, device
 * scale and offset with those the frame store was set for. On any change it empties every cache
 * and points the store at the new device, so it has to run before the lookups of each paint.
 * Overlays, shapes and moved overlays live in maps, knob frames go through the byte-bounded store
 * keyed by row and frame, and each knob row has one moved picture.
 */
#include "editor/PanelPictures.h"

#include "editor/SharedAssets.h"

namespace tembra::ui
{
    using namespace panelLayout;

    PanelPictures::PanelPictures (SharedAssets& a) : assets (a) {}

    void PanelPictures::prepare (PanelScale newArt, float deviceScale, juce::Point<float> offset)
    {
        // All four values must match, within float tolerance, for the caches to stay.
        const bool same = juce::approximatelyEqual (newArt.s, art.s) && juce::approximatelyEqual (deviceScale, frames.getScale())
                       && juce::approximatelyEqual (offset.x, frames.getOffset().x)
                       && juce::approximatelyEqual (offset.y, frames.getOffset().y);

        if (same)
            return;

        art = newArt;
        overlays.clear();
        shapes.clear();
        movedOverlays.clear();
        // Resetting knobBounds makes lastKnobBounds empty for every row until knob is asked again.
        turnedKnobs = {};
        knobBounds = {};
        frames.clear();
        // The store takes the new scale and offset after it is cleared; every picture made later
        // reads them back through getScale and getOffset.
        frames.useFor (deviceScale, offset);
    }

    const DevicePicture& PanelPictures::overlay (const juce::String& name)
    {
        if (const auto found = overlays.find (name); found != overlays.end())
            return found->second;

        // A name outside the overlay table gives an empty rectangle, and the default picture is
        // still stored, so a miss is also looked up only once per prepare.
        const auto rect = SharedAssets::overlayRect (name);
        DevicePicture picture;

        if (! rect.isEmpty())
            picture = DevicePicture (assets.image (name), art.toPanel (rect), frames.getScale(), frames.getOffset());

        return overlays.emplace (name, std::move (picture)).first->second;
    }

    const DevicePicture& PanelPictures::drawn (const juce::String& key, juce::Rectangle<float> area,
                                               const std::function<void (juce::Graphics&)>& draw)
    {
        if (const auto found = shapes.find (key); found != shapes.end())
            return found->second;

        return shapes.emplace (key, DevicePicture::drawnBy (area, frames.getScale(), frames.getOffset(), draw)).first->second;
    }

    const DevicePicture& PanelPictures::overlayMoved (const juce::String& name, const juce::AffineTransform& move)
    {
        // With no move, the picture at rest is used and shares its cache entry.
        if (move.isIdentity())
            return overlay (name);

        const auto found = movedOverlays.find (name);

        // One entry per name: a different move replaces it, so a needle keeps only its latest
        // position.
        if (found != movedOverlays.end() && found->second.move == move)
            return found->second.picture;

        const auto rect = SharedAssets::overlayRect (name);
        const auto& source = assets.image (name);
        DevicePicture picture;

        // The stretch into the rectangle and the move are composed into one transform, so the
        // source is resampled once.
        if (! rect.isEmpty() && source.isValid())
            picture = DevicePicture (source, DevicePicture::stretchedInto (source, art.toPanel (rect)).followedBy (move),
                                     frames.getScale(), frames.getOffset());

        return (movedOverlays[name] = MovedOverlay { move, std::move (picture) }).picture;
    }

    const DevicePicture& PanelPictures::knob (int row, float angle)
    {
        const auto& spot = knobSpot (row);
        const int frame = nearestFrame (row, angle);
        // Only continuous knobs turn by the leftover. For example, with frames at 0 and 10 degrees
        // and an angle of 13, frame 10 gives a residual of 3 degrees.
        const float residual = spot.continuous ? angle - spot.angles[frame] : 0.0f;
        const auto pivot = art.toPanel (spot.centre);
        // Only the array index is clamped; knobSpot and nearestFrame receive the row as given.
        const auto index = (size_t) juce::jlimit (0, numKnobRows - 1, row);
        const auto& picture = turnedKnobs[index].get (knobFrame (row, frame),
                                                      juce::AffineTransform::rotation (juce::degreesToRadians (residual), pivot.x, pivot.y));
        // Kept so that the view can join the old and new bounds of a knob into one repaint area.
        knobBounds[index] = picture.getBounds();
        return picture;
    }

    juce::Rectangle<float> PanelPictures::lastKnobBounds (int row) const noexcept
    {
        // A row outside the table gives an empty rectangle and reads nothing outside the array.
        return juce::isPositiveAndBelow (row, numKnobRows) ? knobBounds[(size_t) row] : juce::Rectangle<float>();
    }

    const DevicePicture& PanelPictures::knobFrame (int row, int frame)
    {
        // Row 3, frame 7 is key 307, so keys stay distinct while a row has fewer than 100 frames.
        // The lambda decodes the frame and draws it into the row's frame rectangle.
        return frames.get (row * 100 + frame, [&]
        {
            return DevicePicture (assets.decodeKnobFrame (row, frame), art.toPanel (knobSpot (row).frame),
                                  frames.getScale(), frames.getOffset());
        });
    }
}
