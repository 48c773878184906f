#include "editor/DevicePicture.h"

#include <cmath>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace tembra::ui
{
    namespace
    {
        // A picture that lands on whole device pixels is painted as a plain copy only when the
        // framework finds its position within 1/8 pixel of a whole one; round-off in the chain of
        // transforms can leave it a hair below, which would count as a fraction. This nudge keeps it
        // a hair above: far less than anything the copy could show.
        constexpr float nudge = 1.0f / 512.0f;

        /** Bilinear blend of four premultiplied ARGB pixels (p00 p10 on one row, p01 p11 on the next)
            at fx, fy 256ths of the way from p00: first down the columns, then along the row, each
            step rounded. */
        inline juce::uint32 blend4 (const juce::uint32* top, const juce::uint32* bottom, juce::uint32 fx, juce::uint32 fy) noexcept
        {
           #if defined (__SSE2__) || defined (_M_X64)
            const auto zero = _mm_setzero_si128();
            const auto half = _mm_set1_epi16 (128);
            const auto upper = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top)), zero);
            const auto lower = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bottom)), zero);
            auto v = _mm_add_epi16 (_mm_mullo_epi16 (upper, _mm_set1_epi16 ((short) (256 - fy))),
                                    _mm_mullo_epi16 (lower, _mm_set1_epi16 ((short) fy)));
            v = _mm_srli_epi16 (_mm_add_epi16 (v, half), 8);
            const auto left = (short) (256 - fx), right = (short) fx;
            auto h = _mm_mullo_epi16 (v, _mm_set_epi16 (right, right, right, right, left, left, left, left));
            h = _mm_add_epi16 (h, _mm_srli_si128 (h, 8));
            h = _mm_srli_epi16 (_mm_add_epi16 (h, half), 8);
            return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (h, zero));
           #else
            juce::uint32 result = 0;

            for (int shift = 0; shift < 32; shift += 8)
            {
                const auto channel = [shift] (juce::uint32 p) { return (p >> shift) & 255u; };
                const auto a = (channel (top[0]) * (256 - fy) + channel (bottom[0]) * fy + 128) >> 8;
                const auto b = (channel (top[1]) * (256 - fy) + channel (bottom[1]) * fy + 128) >> 8;
                result |= ((a * (256 - fx) + b * fx + 128) >> 8) << shift;
            }

            return result;
           #endif
        }

        /** The pixels of source moved by toTarget (source pixels to target pixels: a turn, a shift)
            into every pixel of target, sampled bilinearly as the framework's high quality does: each
            target pixel's centre taken back into the source, and the four source pixels around it
            weighted in 256ths. Source pixels beyond its edges count as transparent. Both images are
            ARGB. */
        void resample (const juce::Image& source, juce::Image& target, const juce::AffineTransform& toTarget)
        {
            const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData dst (target, juce::Image::BitmapData::writeOnly);
            const auto back = toTarget.inverted();

            // Source positions in 65536ths of a pixel, less half a pixel: the pixel whose centre lies
            // left of and above the sample, and the sample's distance from it.
            const auto fixed = [] (double v) { return (juce::int64) std::floor (v * 65536.0); };
            const auto stepX = fixed (back.mat00), stepY = fixed (back.mat10);

            const auto pixel = [&src] (int x, int y) -> juce::uint32
            {
                return juce::isPositiveAndBelow (x, src.width) && juce::isPositiveAndBelow (y, src.height)
                           ? *reinterpret_cast<const juce::uint32*> (src.getPixelPointer (x, y)) : 0u;
            };

            for (int y = 0; y < dst.height; ++y)
            {
                auto sx = fixed ((double) back.mat00 * 0.5 + (double) back.mat01 * (y + 0.5) + (double) back.mat02 - 0.5);
                auto sy = fixed ((double) back.mat10 * 0.5 + (double) back.mat11 * (y + 0.5) + (double) back.mat12 - 0.5);
                auto* out = reinterpret_cast<juce::uint32*> (dst.getLinePointer (y));

                for (int x = 0; x < dst.width; ++x, sx += stepX, sy += stepY)
                {
                    const auto x0 = (int) (sx >> 16), y0 = (int) (sy >> 16);
                    const auto fx = (juce::uint32) ((sx >> 8) & 255), fy = (juce::uint32) ((sy >> 8) & 255);

                    if (x0 >= 0 && y0 >= 0 && x0 + 1 < src.width && y0 + 1 < src.height)
                    {
                        // Four clear pixels (a knob's corners, much of its frame) blend to clear.
                        const auto* top = reinterpret_cast<const juce::uint32*> (src.getPixelPointer (x0, y0));
                        const auto* bottom = reinterpret_cast<const juce::uint32*> (src.getPixelPointer (x0, y0 + 1));
                        out[x] = (top[0] | top[1] | bottom[0] | bottom[1]) == 0 ? 0u : blend4 (top, bottom, fx, fy);
                    }
                    else if (x0 < -1 || y0 < -1 || x0 >= src.width || y0 >= src.height)
                    {
                        out[x] = 0;
                    }
                    else
                    {
                        const juce::uint32 around[4] = { pixel (x0, y0), pixel (x0 + 1, y0), pixel (x0, y0 + 1), pixel (x0 + 1, y0 + 1) };
                        out[x] = blend4 (around, around + 2, fx, fy);
                    }
                }
            }
        }

        /** The fraction of v beyond the whole number before it; a value within a thousandth of a
            whole number counts as whole. */
        float fractionOf (float v)
        {
            const auto f = v - std::floor (v);
            return f < 0.001f || f > 0.999f ? 0.0f : f;
        }
    }

    juce::AffineTransform DevicePicture::stretchedInto (const juce::Image& source, juce::Rectangle<float> area)
    {
        return juce::AffineTransform::scale (area.getWidth() / (float) source.getWidth(), area.getHeight() / (float) source.getHeight())
                   .translated (area.getX(), area.getY());
    }

    DevicePicture::DevicePicture (const juce::Image& source, juce::Rectangle<float> area, float s, juce::Point<float> o)
        : DevicePicture (source, source.isValid() && ! area.isEmpty() ? stretchedInto (source, area) : juce::AffineTransform::scale (0.0f), s, o)
    {
    }

    DevicePicture::DevicePicture (const juce::Image& source, const juce::AffineTransform& toComponent, float s, juce::Point<float> o)
        : offset (o), scale (s)
    {
        if (! source.isValid() || ! (s > 0.0f) || toComponent.isSingularity())
            return;

        const auto toDevice = toComponent.scaled (s).translated (o.x, o.y);
        const auto covered = source.getBounds().toFloat().transformedBy (toDevice).getSmallestIntegerContainer();

        if (covered.isEmpty())
            return;

        juce::Image full (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (full);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (source, toDevice.translated ((float) -covered.getX(), (float) -covered.getY()));
        }

        keepCovered (full, covered.getPosition());
    }

    DevicePicture DevicePicture::drawnBy (juce::Rectangle<float> area, float s, juce::Point<float> o,
                                          const std::function<void (juce::Graphics&)>& draw)
    {
        DevicePicture picture;
        picture.offset = o;
        picture.scale = s;

        const auto covered = (area * s + o).getSmallestIntegerContainer();

        if (covered.isEmpty() || ! (s > 0.0f))
            return picture;

        juce::Image full (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (full);
            g.addTransform (juce::AffineTransform::scale (s).translated (o.x - (float) covered.getX(), o.y - (float) covered.getY()));
            draw (g);
        }

        picture.keepCovered (full, covered.getPosition());
        return picture;
    }

    void DevicePicture::keepCovered (const juce::Image& full, juce::Point<int> at)
    {
        const juce::Image::BitmapData pixels (full, juce::Image::BitmapData::readOnly);
        int left = pixels.width, right = -1, top = pixels.height, bottom = -1;

        for (int y = 0; y < pixels.height; ++y)
        {
            for (int x = 0; x < pixels.width; ++x)
            {
                if (pixels.getPixelPointer (x, y)[juce::PixelARGB::indexA] != 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
            }
        }

        if (right < left)
        {
            image = {};
            return;
        }

        // A transparent pixel left around it where there is one, so that a turn or a shift samples
        // transparency beyond its edge, as it would around the picture it came from.
        left = std::max (0, left - 1);
        top = std::max (0, top - 1);
        right = std::min (pixels.width - 1, right + 1);
        bottom = std::min (pixels.height - 1, bottom + 1);

        image = juce::Image (juce::Image::ARGB, right - left + 1, bottom - top + 1, false, juce::SoftwareImageType());
        const juce::Image::BitmapData kept (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < kept.height; ++y)
            std::memcpy (kept.getLinePointer (y), pixels.getPixelPointer (left, top + y), (size_t) (kept.width * kept.pixelStride));

        origin = at + juce::Point<int> (left, top);
    }

    DevicePicture DevicePicture::movedBy (const juce::AffineTransform& move) const
    {
        DevicePicture moved;
        moved.offset = offset;
        moved.scale = scale;

        if (! image.isValid())
            return moved;

        // The image's pixels to the device's, by way of the component's coordinates.
        const auto toDevice = placement (0.0f).followedBy (move).scaled (scale).translated (offset.x, offset.y);
        const auto covered = image.getBounds().toFloat().transformedBy (toDevice).getSmallestIntegerContainer();

        if (covered.isEmpty())
            return moved;

        // Drawn into a picture of its own, not straight into the window: there the window's clip
        // region, cut up by whatever else is repainted, makes a turned or shifted picture far dearer.
        moved.image = juce::Image (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), false, juce::SoftwareImageType());
        resample (image, moved.image, toDevice.translated ((float) -covered.getX(), (float) -covered.getY()));
        moved.origin = covered.getPosition();
        return moved;
    }

    juce::AffineTransform DevicePicture::placement (float shift) const noexcept
    {
        return juce::AffineTransform::translation ((float) origin.x - offset.x + shift, (float) origin.y - offset.y + shift)
                   .scaled (1.0f / scale);
    }

    void DevicePicture::draw (juce::Graphics& g, float opacity) const
    {
        if (! image.isValid() || opacity <= 0.002f)
            return;

        g.setOpacity (std::min (1.0f, opacity));
        g.drawImageTransformed (image, placement (nudge));
        g.setOpacity (1.0f);
    }

    juce::Rectangle<float> DevicePicture::getBounds() const noexcept
    {
        return image.isValid() ? image.getBounds().toFloat().transformedBy (placement (0.0f)) : juce::Rectangle<float>();
    }

    size_t DevicePicture::getByteSize() const noexcept
    {
        return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * 4u : 0u;
    }

    juce::AffineTransform devicePixels (float s)
    {
        return juce::AffineTransform::translation (nudge, nudge).scaled (1.0f / s);
    }

    juce::Point<float> deviceOffsetOf (const juce::Component& component, float s)
    {
        const auto* top = component.getTopLevelComponent();
        const auto unit = top->getLocalArea (&component, juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
        const auto topScale = unit.getWidth() > 0.0f ? s / unit.getWidth() : s;
        return { fractionOf (unit.getX() * topScale), fractionOf (unit.getY() * topScale) };
    }

    //==============================================================================
    const DevicePicture& MovedPicture::get (const DevicePicture& from, const juce::AffineTransform& newMove)
    {
        if (newMove.isIdentity())
            return from;

        if (source.getPixelData() != from.getImage().getPixelData() || move != newMove || ! picture.isValid())
        {
            source = from.getImage();
            move = newMove;
            picture = from.movedBy (newMove);
        }

        return picture;
    }

    //==============================================================================
    PictureStore::PictureStore (size_t budget) : budgetAtScaleOne (budget) {}

    size_t PictureStore::getBudget() const noexcept
    {
        return (size_t) ((double) budgetAtScaleOne * (double) scale * (double) scale);
    }

    bool PictureStore::useFor (float newScale, juce::Point<float> newOffset)
    {
        if (juce::approximatelyEqual (newScale, scale) && juce::approximatelyEqual (newOffset.x, offset.x)
            && juce::approximatelyEqual (newOffset.y, offset.y))
            return false;

        clear();
        scale = newScale;
        offset = newOffset;
        return true;
    }

    void PictureStore::clear()
    {
        pictures.clear();
        order.clear();
        bytes = 0;
    }

    const DevicePicture& PictureStore::get (int key, const std::function<DevicePicture()>& make)
    {
        if (const auto found = pictures.find (key); found != pictures.end())
        {
            order.splice (order.begin(), order, found->second.second);
            return found->second.first;
        }

        auto picture = make();
        bytes += picture.getByteSize();
        order.push_front (key);
        auto& stored = pictures.emplace (key, Entry { std::move (picture), order.begin() }).first->second.first;

        // The newest picture stays, whatever it weighs.
        while (bytes > getBudget() && order.size() > 1)
        {
            const auto oldest = pictures.find (order.back());
            bytes -= oldest->second.first.getByteSize();
            pictures.erase (oldest);
            order.pop_back();
        }

        return stored;
    }
}
