#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <map>

namespace tembra::ui
{
    /** A picture drawn once for the pixels of one device: a source picture stretched into an area
        of a component, rendered at the device's pixel scale and at the fraction of a pixel where the
        component's origin falls on the device, and cut down to the pixels it covers. Painting it
        again there is a copy of whole pixels, with no resampling; turned or moved it is resampled
        once, from pixels already of the device's size.

        Any thread may make one; painting it belongs to the thread that owns the Graphics. */
    class DevicePicture
    {
    public:
        DevicePicture() = default;

        /** source stretched into area (component coordinates) for a device of scale pixels per
            component unit, on which the component's origin lies offset (each 0 to 1) right of and
            below a pixel corner. Resampled as the framework's high quality does it. An invalid
            source, an empty area or a scale of 0 or less gives an invalid picture. */
        DevicePicture (const juce::Image& source, juce::Rectangle<float> area, float scale, juce::Point<float> offset);

        /** source placed by toComponent (its pixels to component coordinates: stretched, turned,
            moved), made the same way in one step. */
        DevicePicture (const juce::Image& source, const juce::AffineTransform& toComponent, float scale, juce::Point<float> offset);

        /** The transform that stretches source into area. */
        static juce::AffineTransform stretchedInto (const juce::Image& source, juce::Rectangle<float> area);

        /** What draw paints (in component coordinates) within area, made the same way: for drawn
            shapes, such as glows, that are painted often and never change. */
        static DevicePicture drawnBy (juce::Rectangle<float> area, float scale, juce::Point<float> offset,
                                      const std::function<void (juce::Graphics&)>& draw);

        bool isValid() const noexcept { return image.isValid(); }

        /** Paints the picture where it belongs, at opacity (nothing up to 0.002, at most 1); leaves
            the opacity at 1. */
        void draw (juce::Graphics&, float opacity = 1.0f) const;

        /** This picture moved by move (in component coordinates: a turn about a pivot, a shift),
            resampled once into a picture of its own for the same device. */
        DevicePicture movedBy (const juce::AffineTransform& move) const;

        /** The pixels it covers, in component coordinates (empty for an invalid picture). */
        juce::Rectangle<float> getBounds() const noexcept;

        /** Bytes of its pixels. */
        size_t getByteSize() const noexcept;

        const juce::Image& getImage() const noexcept { return image; }

    private:
        juce::Image image;
        juce::Point<int> origin;     ///< device pixel of the image's corner, from the pixel corner left of and above the component's origin
        juce::Point<float> offset;
        float scale = 1.0f;

        /** The image's pixels to component coordinates, shifted by shift device pixels. */
        juce::AffineTransform placement (float shift) const noexcept;

        /** Keeps only the pixels of full (made at device pixel corner at) that it covers. */
        void keepCovered (const juce::Image& full, juce::Point<int> at);
    };

    /** The transform that paints an image made for a device of scale pixels per component unit,
        whose pixel corner lies on the component's origin, pixel for pixel on that device. */
    juce::AffineTransform devicePixels (float scale);

    /** Where component's origin falls on the device it is painted on at scale device pixels per
        component unit (the painting context's physical pixel scale): the fraction of a pixel right of
        and below the pixel corner before it, each 0 to 1. Reckoned from the component's place in its
        top-level component, whose origin lies on a pixel corner. Message thread. */
    juce::Point<float> deviceOffsetOf (const juce::Component& component, float scale);

    //==============================================================================
    /** A picture moved from another (turned about a pivot, shifted) by movedBy, kept until the source
        picture or the move change, so that painting it again is a copy of pixels. */
    class MovedPicture
    {
    public:
        /** source moved by move (source itself for no move at all); the reference stays valid until
            the next call. */
        const DevicePicture& get (const DevicePicture& source, const juce::AffineTransform& move);

    private:
        juce::Image source;
        juce::AffineTransform move;
        DevicePicture picture;
    };

    //==============================================================================
    /** Pictures made for one device scale and offset, under integer keys, in a store bounded in
        bytes: when a new picture takes it over its budget, the pictures used least recently go
        first. A store asked for another scale or offset forgets all it holds. Message thread. */
    class PictureStore
    {
    public:
        /** budget: bytes the store may hold at a device scale of 1; it grows with the square of the
            scale (a picture has that many more pixels). */
        explicit PictureStore (size_t budgetAtScaleOne);

        /** Forgets every picture unless they were made for this scale and offset; true when it did. */
        bool useFor (float scale, juce::Point<float> offset);

        /** Forgets every picture. */
        void clear();

        float getScale() const noexcept { return scale; }
        juce::Point<float> getOffset() const noexcept { return offset; }

        /** The picture under key, which make draws the first time it is asked for (and again once it
            was dropped). The reference stays valid until the next call of get or useFor. */
        const DevicePicture& get (int key, const std::function<DevicePicture()>& make);

        bool contains (int key) const { return pictures.count (key) != 0; }
        int size() const noexcept { return (int) pictures.size(); }
        size_t getByteSize() const noexcept { return bytes; }
        size_t getBudget() const noexcept;

    private:
        const size_t budgetAtScaleOne;
        float scale = 0.0f;
        juce::Point<float> offset;
        using Entry = std::pair<DevicePicture, std::list<int>::iterator>;   // the picture and its place in order

        std::map<int, Entry> pictures;
        std::list<int> order;   // most recently used first
        size_t bytes = 0;
    };
}
