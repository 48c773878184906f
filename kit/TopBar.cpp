/*
 * Lays out and paints the top bar: the maker's mark, the product name, one ToolKey per entry of a
 * definition table, the preset-name well with its origin text, and an optional badge. Key clicks
 * go to the public std::function members, which are read at click time; clicks on the well and on
 * the badge are sorted out in mouseUp. The background gradient and glow are rendered once into an
 * image at the display's pixel scale, and again only when that scale or the bar's width changes.
 * The badge's width sets where the origin text ends, which sets the name's width, so the text
 * setters repaint only the well.
 */
#include "kit/TopBar.h"

#include "kit/MakerMark.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "kit/UiClock.h"

#include <cmath>

namespace olvar
{
    namespace
    {
        constexpr float barHeight = 40.0f;
        constexpr float contentBottom = 39.0f; // the last row is a dark rule
        // How long the copy key shows COPIED before its label returns, in milliseconds.
        constexpr int copiedMs = 900;
        // Right edge of the origin text when no badge shows; with a badge, the origin ends 8 units
        // left of it.
        constexpr float noBadgeRight = 407.9f;

        const char* const copiedText = "COPIED";
        // Shared by both arrow keys and by the well's tooltip.
        const char* const presetsTip = "Click the name for the list; the arrows step through.";

        struct KeyDefinition
        {
            const char* name;
            const char* glyph;
            float glyphHeight;
            bool slot;
            int x, y, w, h;
            const char* title;
            const char* text;
        };

        // x of the right-hand keys (slot A, slot B, copy, menu) follows the bar's width: see resized().
        const KeyDefinition keyDefinitions[TopBar::numKeys] = {
            { "prev",    "\xe2\x80\xb9", 17.0f, false, 114, 8, 22, 23, "PRESETS",      presetsTip },
            { "next",    "\xe2\x80\xba", 17.0f, false, 424, 8, 22, 23, "PRESETS",      presetsTip },
            { "default", "\xe2\x9f\xb2", 14.0f, false, 452, 8, 24, 23, "LOAD DEFAULT", "Back to the default preset." },
            { "SAVE",    nullptr,        15.0f, false, 482, 8, 40, 23, "SAVE",         "Save over your user preset, or as a new one." },
            { "SAVE AS", nullptr,        15.0f, false, 528, 8, 54, 23, "SAVE AS",      "Save the current settings as a new user preset." },
            { "undo",    "\xe2\x86\xb6", 15.0f, false, 588, 8, 28, 24, "UNDO",         "Undo the last change (Ctrl/Cmd+Z)." },
            { "redo",    "\xe2\x86\xb7", 15.0f, false, 622, 8, 28, 24, "REDO",         "Redo the last undone change (Ctrl/Cmd+Y)." },
            { "A",       nullptr,        15.0f, true,  0,   8, 24, 23, "A",            "Settings slot A. Click to switch." },
            { "B",       nullptr,        15.0f, true,  0,   8, 24, 23, "B",            "Settings slot B. Click to switch." },
            { "A > B",   nullptr,        15.0f, false, 0,   8, 52, 23, "COPY",         "Copy the current settings to the other slot." },
            { "menu",    "\xe2\x98\xb0", 15.0f, false, 0,   7, 29, 25, "MENU",         "Window size, presets, MIDI, tooltips, help and more." },
        };

        // x of the right-hand keys at a bar width of 900.
        const float rightKeyX[] = { 739.4f, 769.3f, 799.2f, 859.2f };

        /** Rounds to the nearest integer, halves to the even neighbour. */
        int roundHalfEven (float v)
        {
            // std::nearbyint follows the current rounding mode, which is round-to-nearest-even by
            // default: 2.5 gives 2, 3.5 gives 4 and 839.4 gives 839.
            return (int) std::nearbyint (v);
        }

        juce::String tooltip (const char* title, const char* text)
        {
            // Every tooltip is its title and text joined by one separator, so the keys, the well
            // and the badge all read alike.
            return juce::String (title) + juce::String::fromUTF8 (" \xc2\xb7 ") + text;
        }

        juce::Colour scaledRgb (juce::Colour c, float factor)
        {
            // Scales the colour channels and keeps alpha; the uint8 casts truncate, so 0.625 of
            // 200 gives 125.
            return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                                 (juce::uint8) (c.getBlue() * factor), c.getAlpha());
        }

        float sigmoid (float t) { return 1.0f / (1.0f + std::exp (-t)); }

        /** Two soft light streaks across the right of the bar over a ramp from darker at the left to
            lighter at the right, applied to the top `rows` rows of image, stronger at the top. */
        void applyGlow (juce::Image& image, int rows)
        {
            const int iw = image.getWidth();
            // Never more rows than the image has.
            const int n = std::min (image.getHeight(), rows);

            if (iw <= 0 || n <= 0)
                return;

            // Both curves depend only on the column, so they are worked out once per image rather
            // than once per pixel.
            std::vector<float> band ((size_t) iw), ramp ((size_t) iw);

            for (int i = 0; i < iw; ++i)
            {
                const float u = ((float) i + 0.5f) / (float) iw;
                // Each sigmoid pair is a soft-edged window: about 0.20 for u between 0.66 and
                // 0.80, about 0.26 between 0.835 and 0.985, and near 0 elsewhere; 0.012 sets how
                // quickly each edge rises.
                band[(size_t) i] = 0.20f * sigmoid ((u - 0.66f) / 0.012f) * sigmoid ((0.80f - u) / 0.012f)
                                 + 0.26f * sigmoid ((0.985f - u) / 0.012f) * sigmoid ((u - 0.835f) / 0.012f);
                // Darkens at the left and lightens at the right: u = 0 gives -0.06, u = 0.3 gives
                // -0.042 and u = 1 gives +0.08.
                ramp[(size_t) i] = 0.08f * std::pow (juce::jlimit (0.0f, 1.0f, (u - 0.3f) / 0.7f), 1.5f) - 0.06f * (1.0f - u);
            }

            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            const auto toByte = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)); };

            for (int j = 0; j < n; ++j)
            {
                // The band weakens downward: with 39 rows, row 0 gets a factor of 0.997 and row 38
                // gets 0.753.
                const float factor = 0.75f + 0.25f * (1.0f - ((float) j + 0.5f) / (float) n);

                for (int i = 0; i < iw; ++i)
                {
                    const float k = 0.42f * (factor * band[(size_t) i] + ramp[(size_t) i]);
                    // Reads the pixel as ARGB, which is the format renderBackground creates the
                    // image in.
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (i, j));

                    // Skips pixels the glow would leave unchanged, and fully transparent pixels,
                    // whose colour cannot be recovered by unpremultiplying.
                    if (std::abs (k) < 0.0001f || pixel->getAlpha() == 0)
                        continue;

                    auto p = *pixel;
                    // The blends below work on straight channels; the pixel is premultiplied again
                    // before it is stored.
                    p.unpremultiply();
                    float r = p.getRed() / 255.0f, g = p.getGreen() / 255.0f, b = p.getBlue() / 255.0f;

                    if (k > 0.0f)
                    {
                        // A positive k screens toward white, with green and blue weighted a little
                        // less than red, so lightening also warms the colour: k = 0.1 on r = 0.5
                        // gives 0.55.
                        r = 1.0f - (1.0f - r) * (1.0f - k);
                        g = 1.0f - (1.0f - 0.98f * k) * (1.0f - g);
                        b = 1.0f - (1.0f - 0.94f * k) * (1.0f - b);
                    }
                    else
                    {
                        // A negative k scales each channel down by |k|: k = -0.02 keeps 98%.
                        r *= 1.0f + k;
                        g *= 1.0f + k;
                        b *= 1.0f + k;
                    }

                    p.setARGB (p.getAlpha(), toByte (r), toByte (g), toByte (b));
                    p.premultiply();
                    *pixel = p;
                }
            }
        }
    }

    TopBar::TopBar (const juce::String& name) : productName (name)
    {
        // Parallel to keyDefinitions. The two slot keys have no entry here because they call
        // onSlot with their slot number instead.
        const std::function<void()>* clickTargets[numKeys] = { &onPrevious, &onNext, &onLoadDefault, &onSave, &onSaveAs,
                                                               &onUndo, &onRedo, nullptr, nullptr, &onCopy, &onMenu };

        for (int i = 0; i < numKeys; ++i)
        {
            const auto& def = keyDefinitions[i];
            auto k = std::make_unique<parts::ToolKey> (def.name, def.slot ? 1 : 0);
            k->setTooltip (tooltip (def.title, def.text));
            addAndMakeVisible (*k);

            k->glyph = def.glyph;
            k->glyphHeight = def.glyphHeight;

            if (def.slot)
            {
                // Every slot key other than slot A's is treated as slot B.
                const int slot = i == slotAKey ? 0 : 1;
                k->onClick = [this, slot] { if (onSlot) onSlot (slot); };
            }
            else
            {
                const auto* target = clickTargets[i];
                // The callbacks hold pointers to the members rather than copies, so handlers
                // assigned after construction still run; an empty handler makes the click do
                // nothing.
                k->onClick = [target] { if (*target) (*target)(); };
            }

            keys[(size_t) i] = std::move (k);
        }

        // Starts on slot A; this also gives the copy key its first label.
        setActiveSlot (0, juce::String::fromUTF8 ("A \xe2\x86\x92 B"));
        setSize (1000, (int) barHeight);
    }

    TopBar::~TopBar() = default;

    parts::ToolKey& TopBar::key (int index)
    {
        // An index outside 0 to menuKey - 1 falls back to the menu key rather than reading past
        // the array.
        return *keys[(size_t) (index >= 0 && index < menuKey ? index : menuKey)];
    }

    void TopBar::setPreset (const juce::String& name, const juce::String& newOrigin)
    {
        // An unchanged name and origin cause no repaint.
        if (name == presetName && newOrigin == origin)
            return;

        presetName = name;
        origin = newOrigin;
        repaint (wellBounds().getSmallestIntegerContainer());
    }

    void TopBar::setActiveSlot (int slot, const juce::String& label)
    {
        activeSlot = slot;
        // Sent without notification, so setting the state from outside triggers no listener; a
        // slot other than 0 or 1 lights neither key.
        keys[slotAKey]->setToggleState (slot == 0, juce::dontSendNotification);
        keys[slotBKey]->setToggleState (slot == 1, juce::dontSendNotification);
        copyLabel = label;

        // While COPIED is showing, the new label is only stored, and the delayed restore in
        // showCopied later puts it up.
        if (keys[copyKey]->getButtonText() != copiedText)
            keys[copyKey]->setButtonText (copyLabel);
    }

    void TopBar::showCopied()
    {
        keys[copyKey]->setButtonText (copiedText);

        // The SafePointer makes the callback do nothing if the bar is deleted before it runs.
        UiClock::current().callAfterDelay (copiedMs, [bar = juce::Component::SafePointer<TopBar> (this)]
        {
            if (bar != nullptr)
                bar->keys[copyKey]->setButtonText (bar->copyLabel);
        });
    }

    void TopBar::setBadgeText (const juce::String& text)
    {
        if (text == badgeText)
            return;

        badgeText = text;
        repaint (wellBounds().getSmallestIntegerContainer());
    }

    void TopBar::setLogos (std::unique_ptr<juce::Drawable> newMonogram, std::unique_ptr<juce::Drawable> newWordmark)
    {
        monogram = std::move (newMonogram);
        wordmark = std::move (newWordmark);
        repaint();
    }

    void TopBar::setUndoRedoEnabled (bool canUndo, bool canRedo)
    {
        keys[undoKey]->setEnabled (canUndo);
        keys[redoKey]->setEnabled (canRedo);
    }

    juce::Rectangle<float> TopBar::badgeBounds() const
    {
        // No text gives an empty rectangle that contains no point, so an absent badge takes no
        // clicks and no tooltip.
        if (badgeText.isEmpty())
            return {};

        const auto width = textWidth (getFont (2, 10.0f, 0.12f), badgeText) + 16.0f;
        // The right edge stays at 412.9 and the badge grows leftward: text 40 wide gives x = 356.9
        // and width 56.
        return { 412.9f - width, 11.5f, width, 16.0f };
    }

    float TopBar::originWidth() const
    {
        // An empty origin takes no room, so the name can run up to the origin's right edge.
        return origin.isEmpty() ? 0.0f : textWidth (getFont (1, 10.0f, 0.12f), origin) + 8.0f;
    }

    juce::Rectangle<float> TopBar::originBounds() const
    {
        const auto right = badgeText.isEmpty() ? noBadgeRight : badgeBounds().getX() - 8.0f;
        const auto width = originWidth();
        // Right-aligned against the badge, or against noBadgeRight when there is no badge.
        return { right - width, 6.5f, width, 26.0f };
    }

    juce::Rectangle<float> TopBar::nameBounds() const
    {
        // The name ends 4 units before the origin: with no badge and no origin, it spans 154.9 to
        // 403.9, which is 249 wide.
        return { 154.9f, 6.5f, originBounds().getX() - 158.9f, 26.0f };
    }

    juce::String TopBar::tooltipAt (juce::Point<float> position) const
    {
        // The badge is tested before the well, so it wins wherever both contain the point.
        if (badgeBounds().contains (position))
            return tooltip ("UPDATE", "A newer version is available: what is new, and the download link.");

        if (wellBounds().contains (position))
            return tooltip ("PRESETS", presetsTip);

        return {};
    }

    juce::String TopBar::getTooltip()
    {
        // The tooltip window asks the bar itself, so the text follows where the pointer is at the
        // moment it asks.
        return tooltipAt (getMouseXYRelative().toFloat());
    }

    void TopBar::setNameHover (bool hover)
    {
        // The cursor is set on every call, changed or not; only a change of hover repaints the
        // well.
        setMouseCursor (hover ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

        if (hover == nameHover)
            return;

        nameHover = hover;
        repaint (wellBounds().getSmallestIntegerContainer());
    }

    void TopBar::mouseMove (const juce::MouseEvent& e)
    {
        setNameHover (wellBounds().contains (e.position));
    }

    void TopBar::mouseExit (const juce::MouseEvent&)
    {
        setNameHover (false);
    }

    void TopBar::mouseUp (const juce::MouseEvent& e)
    {
        // Right clicks and drags end without any action.
        if (e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown())
            return;

        if (badgeBounds().contains (e.position))
        {
            if (onBadge)
                onBadge();
        }
        else if (wellBounds().contains (e.position))
        {
            if (onPresets)
                onPresets();
        }
    }

    void TopBar::resized()
    {
        // The right-hand keys keep their places as measured at a width of 900 and move with the
        // bar's width: at 1000, slot A goes from 739.4 to 839.4, rounded to 839.
        const auto dx = (float) getWidth() - 900.0f;

        for (int i = 0; i < numKeys; ++i)
        {
            const auto& def = keyDefinitions[i];
            // Relies on the right-hand keys being the last entries of the table, in the order of
            // rightKeyX.
            const int x = i >= slotAKey ? roundHalfEven (dx + rightKeyX[i - slotAKey]) : def.x;
            keys[(size_t) i]->setBounds (x, def.y, def.w, def.h);
        }
    }

    void TopBar::renderBackground (float scale)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        // The image is in physical pixels and is at least 1 by 1; the scaled context lets the
        // fills below use logical units. At scale 2, a 900 by 40 bar gives 1800 by 80 pixels.
        background = juce::Image (juce::Image::ARGB, std::max (roundHalfEven (w * scale), 1),
                                  std::max (roundHalfEven (h * scale), 1), true, juce::SoftwareImageType());
        {
            juce::Graphics g (background);
            g.addTransform (juce::AffineTransform::scale (scale));
            // A gradient runs from the window colour at the top to the menu colour at
            // contentBottom; the row below it is the rule, at 62.5% of the menu colour.
            g.setGradientFill (juce::ColourGradient::vertical (tintedBgWindow, 0.0f, tintedBgMenu, contentBottom));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
            g.setColour (scaledRgb (tintedBgMenu, 0.625f));
            g.fillRect (juce::Rectangle<float> (0.0f, contentBottom, w, h - contentBottom));
        }

        // The glow covers only the rows above the rule, counted in physical pixels: 78 at scale 2.
        applyGlow (background, roundHalfEven (contentBottom * scale));
        backgroundScale = scale;
    }

    void TopBar::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        // Rendered again only on the first paint, on a new pixel scale or on a new width in
        // physical pixels; otherwise the cached image is drawn back into logical bounds.
        if (! background.isValid() || ! juce::approximatelyEqual (scale, backgroundScale)
            || roundHalfEven (w * scale) != background.getWidth())
            renderBackground (scale);

        g.drawImage (background, juce::Rectangle<float> (0.0f, 0.0f, w, h));

        // The maker's mark.
        if (monogram != nullptr)
            monogram->drawWithin (g, { 12.0f, 7.5f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        else
        {
            g.setColour (tintedTextLight);
            // Without a monogram drawable, the built-in mark path is scaled by 20/256 and placed
            // at (14, 9.5).
            g.fillPath (makerMarkPath(), juce::AffineTransform::scale (20.0f / 256.0f).translated (14.0f, 9.5f));
        }

        // The product's name, in the room left of the previous-preset key.
        const auto titleWidth = (float) keys[previousKey]->getX() - 6.0f - 44.0f;

        // The title runs from x = 44 to 6 units before the previous key, which is 64 wide with
        // that key at 114; a negative width is clamped to 0 for the drawable.
        if (wordmark != nullptr)
            wordmark->drawWithin (g, { 44.0f, 11.0f, std::max (titleWidth, 0.0f), 17.0f },
                                  juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
        else
        {
            g.setColour (tintedTextLight);
            g.setFont (getFont (2, 16.0f, 0.08f));
            // Without a wordmark, the product name is fitted on one line and may be squeezed to
            // 70% of its width before it is cut.
            g.drawFittedText (productName, 44, 8, roundHalfEven (titleWidth), 23, juce::Justification::centredLeft, 1, 0.7f);
        }

        // The preset name well.
        const auto well = wellBounds();
        juce::Path wellPath;
        wellPath.addRoundedRectangle (well, 3.0f);
        // The well is filled with two thirds of the menu colour and gets a black inner shadow one
        // unit down; its outline brightens while the pointer is over it.
        g.setColour (scaledRgb (tintedBgMenu, 2.0f / 3.0f));
        g.fillPath (wellPath);
        drawInnerShadow (g, wellPath, juce::Colours::black, { 0.0f, 1.0f }, 3.0f);
        g.setColour (nameHover ? tintedLineOutline : tintedBgWidget);
        g.drawRoundedRectangle ({ 142.4f, 7.0f, 275.0f, 25.0f }, 3.0f, 1.0f);

        if (origin.isNotEmpty())
        {
            g.setColour (tintedTextMuted);
            g.setFont (getFont (1, 10.0f, 0.12f));
            g.drawText (origin, originBounds(), juce::Justification::centredRight, false);
        }

        g.setColour (tintedTextLight);
        g.setFont (getFont (1, 12.5f, 0.06f));
        // A name that is too long is cut with an ellipsis; the origin, sized to its own text, is
        // not.
        g.drawText (presetName, nameBounds(), juce::Justification::centredLeft, true);

        if (badgeText.isNotEmpty())
        {
            const auto badge = badgeBounds();
            g.setColour (accentAmber.withAlpha ((juce::uint8) 0x29));
            g.fillRoundedRectangle (badge, 4.0f);
            g.setColour (accentAmber.withAlpha ((juce::uint8) 0x99));
            // The outline is inset half a unit so its one-unit stroke lies inside the filled
            // badge.
            g.drawRoundedRectangle (badge.getX() + 0.5f, badge.getY() + 0.5f, badge.getWidth() - 1.0f, badge.getHeight() - 1.0f, 4.0f, 1.0f);
            // The text is drawn in the same font that badgeBounds measured, so it fits the width
            // worked out there.
            drawCentredText (g, badgeText, badge.getCentreX(), badge.getY(), badge.getHeight(), getFont (2, 10.0f, 0.12f), textCream);
        }
    }
}
