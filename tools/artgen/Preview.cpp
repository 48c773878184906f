/*
 * Composites a panel preview from named pictures supplied by the caller. Layers go in this order:
 * the power-state background, one knob frame per row of the knob table, the switch and lamp
 * sprites, then each meter's needle, reflection and glint, and finally the glass on top. Positions
 * come from the design-space tables in Geometry (overlay, knobTable, meterTable and the lamp and
 * LED points) and are converted to pixels by one scale factor. Drawing order matters, since each
 * layer is painted over the earlier ones. The picture callback is asked for every name built here.
 */
#include "Preview.h"

#include "Geometry.h"

namespace artgen
{
    namespace
    {
        constexpr float pi = 3.14159265f;

        // Default knob values as angles: threshold -10 dB, ratio 2:1, attack 3 ms, release auto,
        // make-up 5 dB, mix 100 %, output 0 dB, sidechain filter 90 Hz.
        float defaultAngle (int row, int character)
        {
            // sweep maps a 0..1 knob travel onto a 270 degree arc centred on straight up: 0 gives
            // -135, 0.5 gives 0 and 1 gives 135.
            auto sweep = [] (float position) { return position * 270.0f - 135.0f; };
            const auto& k = knobTable()[(size_t) row];
            switch (row)
            {
                // Each case pairs row n with row n + 5 so both get the same default; stepped knobs
                // pick an entry of their own angle table instead of a sweep.
                case 0: case 5:   return sweep (0.5f);
                case 1: case 6:   return k.angles[1];
                case 2: case 7:   return k.angles[3];
                case 3: case 8:   return k.angles[5];
                // 5/12 of the travel: 5/12 * 270 - 135 = -22.5 degrees.
                case 4: case 9:   return sweep (5.0f / 12.0f);
                case 10:          return sweep (1.0f);
                case 13:          return sweep (0.5f);
                // A logarithmic travel: log(3) / log(250/30) is about 0.518, so the angle is about
                // 4.9 degrees.
                case 11: case 12: return sweep (std::log (3.0f) / std::log (250.0f / 30.0f));
                // Any other row shows the frame whose index is the character number, so character
                // must lie within that knob's angle table.
                default:          return k.angles[(size_t) character];
            }
        }
    }

    juce::Image renderPanelPreview (const std::function<juce::Image (const juce::String&)>& picture,
                                    int character, bool powerOn, float scale)
    {
        // The output keeps the 960 x 443 proportion. s converts design units to pixels with 1214
        // design units across the full width, so at scale 1 s is about 0.791.
        const int width = juce::roundToInt (960.0f * scale), height = juce::roundToInt (443.0f * scale);
        const float s = (float) width / 1214.0f;
        juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // px also shifts x by designLeft, the design coordinate of the panel's left edge, while y
        // needs only scaling.
        auto px = [s] (float x) { return (x - designLeft) * s; };
        auto rect = [&] (const OverlaySpec& o) { return juce::Rectangle<float> (px (o.x), o.y * s, o.w * s, o.h * s); };
        // Draws a named overlay stretched into its table rectangle at the given opacity, then
        // restores full opacity for the next layer.
        auto sprite = [&] (const juce::String& name, float opacity)
        {
            const auto& o = overlay (name.toStdString());
            const auto img = picture (name + ".png");
            g.setOpacity (opacity);
            g.drawImage (img, rect (o), juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        };

        const auto bg = picture (juce::String ("bg_") + (powerOn ? "on_" : "off_") + juce::String (character) + ".jpg");
        // The background is scaled uniformly by width alone, so its aspect must match the output's
        // for it to fill the height.
        g.drawImageTransformed (bg, juce::AffineTransform::scale ((float) width / (float) bg.getWidth()));

        // Knobs: the nearest frame, turned by the rest of the angle on continuous knobs.
        const auto& knobs = knobTable();
        for (int row = 0; row < (int) knobs.size(); ++row)
        {
            const auto& k = knobs[(size_t) row];
            const float target = defaultAngle (row, character);
            // Linear search for the frame angle nearest the target; ties keep the earlier frame.
            int best = 0;
            for (int i = 1; i < k.frames(); ++i)
                if (std::fabs (k.angles[(size_t) i] - target) < std::fabs (k.angles[(size_t) best] - target))
                    best = i;
            // Only 55-frame knobs are rotated by the leftover angle; stepped knobs show their
            // nearest frame exactly, with no rotation.
            const bool continuous = k.frames() == 55;
            const float residual = continuous ? target - k.angles[(size_t) best] : 0.0f;
            const auto frame = picture (juce::String ("k_") + k.name + "_" + juce::String (best).paddedLeft ('0', 2) + ".png");
            // Transforms apply left to right: the frame is scaled to the knob's size, moved to its
            // top-left corner, then rotated about the knob centre (cx, cy).
            const auto t = juce::AffineTransform::scale (k.w * s / (float) frame.getWidth(), k.h * s / (float) frame.getHeight())
                               .translated (px (k.x), k.y * s)
                               .rotated (residual * pi / 180.0f, px (k.cx), k.cy * s);
            g.drawImageTransformed (frame, t);
        }

        // Switches: system in on, sidechain filters off, stereo link on.
        const bool on[6] = { true, true, false, true, false, powerOn };
        // names pairs with on by index, and power follows the powerOn argument; each entry picks
        // its _up or _down sprite.
        const char* names[6] = { "sys_a", "sys_b", "sc_a", "stereo", "sc_b", "power" };
        for (int i = 0; i < 6; ++i)
            sprite (juce::String ("tog_") + names[i] + (on[i] ? "_up" : "_down"), 1.0f);

        // Power lamp and drive LED.
        const float lamp = powerOn ? 1.0f : 0.0f;
        // The glow is a radial gradient from the lamp centre out to 90 design units, drawn only
        // when the lamp is lit.
        if (lamp > 0.002f)
        {
            juce::ColourGradient glow (juce::Colour (0xffffb046).withAlpha (lamp * 0.24f), px (lampX), lampY * s,
                                       juce::Colour (0xffff9628).withAlpha (0.0f), px (lampX) + 90 * s, lampY * s, true);
            glow.addColour (0.34, juce::Colour (0xffff9628).withAlpha (lamp * 0.08f));
            g.setGradientFill (glow);
            g.fillEllipse (px (lampX) - 90 * s, lampY * s - 90 * s, 180 * s, 180 * s);
        }
        const float drive[4] = { 0.0f, 0.35f, 0.6f, 1.0f };
        // LED brightness grows with the character. At character 2 it is 0.82 * 0.6 = 0.492, giving
        // opacity 0.566; at 3 it is 0.82, giving 0.943. character indexes drive, so it must be 0
        // to 3.
        const float led = powerOn ? 0.82f * drive[character] : 0.0f;
        const float ledOpacity = std::min (1.15f * led, 1.0f);
        // Dark sprites are drawn fully first and lit sprites faded over them, so opacity 0 leaves
        // the unlit look.
        sprite ("lamp_off", 1.0f);
        sprite ("lamp_on", lamp);
        sprite ("led_off", 1.0f);
        sprite ("led_on", ledOpacity);
        // A halo of 19 design units radius is added only when the LED shows noticeably.
        if (ledOpacity > 0.01f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffaa3c).withAlpha (0.4f * ledOpacity), px (ledX), ledY * s,
                                                     juce::Colour (0xffff9628).withAlpha (0.0f), px (ledX) + 13.3f * s, ledY * s, true));
            g.fillEllipse (px (ledX) - 19 * s, ledY * s - 19 * s, 38 * s, 38 * s);
        }

        // Meters, as the panel draws them: needle, its reflection and the glint, clipped to the window.
        const float needle[2] = { powerOn ? needleAngle (3.0f) : -49.0f, powerOn ? needleAngle (5.0f) : -49.0f };
        for (int m = 0; m < 2; ++m)
        {
            const auto& meter = meterTable()[(size_t) m];
            const juce::String suffix = m == 0 ? "a" : "b";
            // The saved state restores the clip at the end of each iteration, so the second meter
            // is not clipped to the first meter's window.
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (px (meter.x), meter.y * s, meter.w * s, meter.h * s, 2 * s);
            g.reduceClipRegion (clip);

            const auto& no = overlay (("vu_needle_" + suffix).toStdString());
            const auto needleImage = picture ("vu_needle_" + suffix + ".png");
            // An unpowered needle is drawn dimmer, at 0.62 opacity.
            g.setOpacity (powerOn ? 1.0f : 0.62f);
            g.drawImageTransformed (needleImage, juce::AffineTransform::scale (no.w * s / (float) needleImage.getWidth(), no.h * s / (float) needleImage.getHeight())
                                                     .translated (px (no.x), no.y * s)
                                                     .rotated (needle[m] * pi / 180.0f, px (meter.pivotX), meter.pivotY * s));
            g.setOpacity (1.0f);

            juce::Path reflection;
            reflection.startNewSubPath (px (meter.pivotX - 3), 490 * s);
            reflection.lineTo (px (meter.pivotX - 3), 420 * s);
            // The reflection is a short vertical stroke turned the opposite way at 0.86 of the
            // needle angle. It is drawn twice in faint white, wide then narrow.
            reflection.applyTransform (juce::AffineTransform::rotation (-0.86f * needle[m] * pi / 180.0f, px (meter.pivotX), meter.pivotY * s));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
            g.strokePath (reflection, juce::PathStrokeType (3.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.strokePath (reflection, juce::PathStrokeType (1.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            const auto& go = overlay (("vu_glint_" + suffix).toStdString());
            // The glint brightens with the needle's deflection and slides sideways by 0.09 design
            // units per degree. At the resting -49 degrees its opacity is 0.2 + 0.06 * 49 / 47,
            // about 0.263.
            g.setOpacity (0.2f + 0.06f * std::fabs (needle[m]) / 47.0f);
            g.drawImage (picture ("vu_glint_" + suffix + ".png"), rect (go).translated (0.09f * needle[m] * s, 0), juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
        // The glass goes on last, after the clip is restored, so it covers both meters.
        sprite ("vu_glass", 1.0f);
        return image;
    }
}
