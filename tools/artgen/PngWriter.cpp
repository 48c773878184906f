/*
 * Turns a framework image into PNG bytes with libpng, writing through callbacks into a growing
 * memory block. It also offers two pixel passes, posterise and makeGrey, that rewrite an image in
 * place before encoding. encodePng first scans the pixels to choose grey or colour storage. It
 * then packs them into one contiguous row buffer of 1 to 4 bytes a pixel, and only after that
 * hands the rows to libpng. makeGrey leaves every pixel grey, so an image passed through it is
 * stored in the smaller grey layouts.
 */
#include "PngWriter.h"

#include <png.h>

#include <vector>

namespace artgen
{
    namespace
    {
        // libpng's write callback: the io pointer is the MemoryBlock registered by
        // png_set_write_fn in encodePng, and each chunk of output is appended to it in order.
        void writeToBlock (png_structp png, png_bytep data, png_size_t length)
        {
            static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
        }

        // Output lives in memory, so there is nothing to flush.
        void flushNothing (png_structp) {}

        // Rounds to the nearest multiple of step, with halves rounding up, and caps at 255. For
        // step 8, 130 gives (134 / 8) * 8 = 128 and 252 gives 256, capped to 255. A step of 1 or
        // less returns the value unchanged.
        std::uint8_t roundTo (int v, int step)
        {
            if (step <= 1)
                return (std::uint8_t) v;
            const int r = ((v + step / 2) / step) * step;
            return (std::uint8_t) std::min (255, r);
        }
    }

    void posterise (juce::Image& image, int colourStep, int alphaStep)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                // Fully opaque pixels keep alpha 255, since rounding could turn opaque areas
                // partly transparent; other alphas round by alphaStep.
                const auto a = roundTo (c.getAlpha(), c.getAlpha() == 255 ? 1 : alphaStep);
                data.setPixelColour (x, y, juce::Colour (roundTo (c.getRed(), colourStep), roundTo (c.getGreen(), colourStep),
                                                         roundTo (c.getBlue(), colourStep), a));
            }
    }

    void makeGrey (juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                // The weights sum to 1, so white stays 255; the result is still clamped to keep
                // the byte in range.
                const auto grey = (std::uint8_t) juce::jlimit (0, 255, juce::roundToInt (0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue()));
                data.setPixelColour (x, y, juce::Colour (grey, grey, grey, c.getAlpha()));
            }
    }

    juce::MemoryBlock encodePng (const juce::Image& image)
    {
        const int w = image.getWidth(), h = image.getHeight();
        const bool alpha = image.hasAlphaChannel();
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        // The scan stops at the first pixel whose channels differ; an empty image counts as grey.
        bool grey = true;
        for (int y = 0; y < h && grey; ++y)
            for (int x = 0; x < w && grey; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                grey = c.getRed() == c.getGreen() && c.getGreen() == c.getBlue();
            }

        // Bytes per pixel: grey 1, grey+alpha 2, RGB 3, RGBA 4, matching the colour type chosen
        // below.
        const int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
        std::vector<png_byte> rows ((size_t) (w * h * channels));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto c = data.getPixelColour (x, y); // straight (unpremultiplied) colour
                auto* p = &rows[(size_t) ((y * w + x) * channels)];
                if (grey)
                    *p++ = c.getRed();
                else
                {
                    *p++ = c.getRed(); *p++ = c.getGreen(); *p++ = c.getBlue();
                }
                if (alpha)
                    *p = c.getAlpha();
            }

        juce::MemoryBlock out;
        auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        auto* info = png_create_info_struct (png);
        // libpng reports errors by longjmp back here; the structs are released and an empty block
        // is returned. This point must be set before any other libpng call on png.
        if (setjmp (png_jmpbuf (png)))
        {
            png_destroy_write_struct (&png, &info);
            return {};
        }

        png_set_write_fn (png, &out, writeToBlock, flushNothing);
        // Level 9 with all row filters makes libpng try each filter per row for the smallest
        // output, at the cost of time.
        png_set_compression_level (png, 9);
        png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        const int type = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                              : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
        png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, 8, type, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info (png, info);
        // Rows are tightly packed, w * channels bytes apart, at 8 bits per sample as declared in
        // the header.
        for (int y = 0; y < h; ++y)
            png_write_row (png, &rows[(size_t) (y * w * channels)]);
        png_write_end (png, info);
        png_destroy_write_struct (&png, &info);
        return out;
    }
}
