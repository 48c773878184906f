/*
 * Draws the editor's status bar: a title zone with the maker's mark, a row of chips built from the
 * current parameter values, and a right-aligned hint. Each tick, refresh() rebuilds statusLine(),
 * hintText() and the LISTEN blink phase, compares them with what it last repainted, and asks
 * changedArea() for the smallest strip to repaint. paint() rebuilds the same lists and lays them
 * out with chipBounds(), so markX(), chipBounds() and paint share one geometry, and changing one
 * means changing all three. The mouse handlers only track hover and clicks inside titleZone().
 */
#include "editor/BottomBar.h"

#include "editor/popups/UnitPopup.h"
#include "kit/MakerMark.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "kit/UiClock.h"
#include "presets/PanelController.h"

namespace tembra::ui
{
    namespace
    {
        // The zone covers the mark drawn at x 12 and the title box from x 32 to 292, with a margin
        // to its right.
        constexpr float zoneLeft = 8.0f, zoneRight = 308.0f;
        // Half a blink period: the LISTEN phase flips every 500 ms, so a full blink takes one
        // second.
        constexpr juce::uint32 blinkMs = 500;

        juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

        // Kept in a static so that markX() and paint() measure and draw the very same string.
        const juce::String& titleText()
        {
            static const auto text = utf8 ("Tembra \xc2\xb7 STEREO VCA BUS COMPRESSOR");
            return text;
        }

        juce::Font titleFont() { return olvar::getFont (1, 12.0f, 0.16f); }
        juce::Font chipFont()  { return olvar::getFont (2, 10.5f, 0.12f); }
    }

    BottomBar::BottomBar (PanelController& c)
        : controller (c)
    {
        setOpaque (true);
    }

    BottomBar::~BottomBar() = default;

    //==============================================================================
    juce::StringArray BottomBar::statusLine() const
    {
        // Values are rounded to the nearest whole number, so 1.6 counts as 2; isOn treats anything
        // above 0.5 as on.
        const auto index = [this] (const char* id) { return juce::roundToInt (controller.getParameterValue (id)); };
        const auto isOn = [this] (const char* id) { return controller.getParameterValue (id) > 0.5f; };

        juce::StringArray items, unitParts;
        const int unit = index ("unit"), dual = index ("dual_unit"), listen = index ("listen");

        // Unit 0 adds no name, and neither does any value at or above UnitPopup::numUnits, so
        // unitName only ever sees 1 to numUnits - 1.
        if (unit >= 1 && unit < UnitPopup::numUnits)
            unitParts.add (UnitPopup::unitName (unit));

        // 0 adds nothing, 1 is serial, and 2 or more is parallel.
        if (dual == 1)
            unitParts.add ("DUAL SER");
        else if (dual >= 2)
            unitParts.add ("DUAL PAR");

        if (controller.isEditingUnit2())
            unitParts.add ("UNIT 2");

        // The unit name, the dual mode and UNIT 2 share one chip, joined by a separator.
        if (! unitParts.isEmpty())
            items.add (unitParts.joinIntoString (utf8 (" \xc2\xb7 ")));

        if (isOn ("auto_gain"))
            items.add ("AUTO GAIN");

        if (isOn ("ext_sc"))
            items.add ("EXT SC");

        if (listen == 1)
            items.add ("LISTEN SC");
        else if (listen >= 2)
            items.add (utf8 ("LISTEN \xce\x94"));

        // The value is rounded first, so 37.4 reads "BREATHE 37 %".
        if (const int breathe = index ("breathe"); breathe > 0)
            items.add ("BREATHE " + juce::String (breathe) + " %");

        if (isOn ("bypass_lm"))
            items.add ("BYPASS LM");

        return items;
    }

    juce::String BottomBar::hintText() const
    {
        const int oversampling = juce::roundToInt (controller.getParameterValue ("oversampling"));
        const int listen = juce::roundToInt (controller.getParameterValue ("listen"));

        // The order sets priority. The oversampling warning only shows while listen is off; with
        // oversampling 3 and listen 1, the SC hint wins.
        if ((oversampling == 3 || oversampling == 4) && listen == 0)
            return utf8 ("8\xc3\x97 / 16\xc3\x97: high CPU. Best for the final mix or an offline bounce.");

        if (listen == 2)
            return utf8 ("\xce\x94: you hear only what the compressor takes away.");

        if (listen == 1)
            return "SC: you hear the signal that triggers the compressor.";

        if (controller.getParameterValue ("ext_sc") > 0.5f)
            return "External sidechain: send a track to the plug-in's sidechain input.";

        if (controller.getParameterValue ("stereo_mode") > 0.5f)
            return "M/S: the A row compresses Mid, the B row Side.";

        return {};
    }

    void BottomBar::refresh()
    {
        auto items = statusLine();
        auto hint = hintText();
        const bool listening = juce::roundToInt (controller.getParameterValue ("listen")) != 0;
        // While listening, the phase is bright when now()/500 is even: at 1200 ms it is 2, so
        // bright; at 1700 ms it is 3, so dim. With listen off it stays bright, so no blink
        // repaints happen.
        const bool phase = ! listening || (olvar::UiClock::current().now() / blinkMs) % 2 == 0;

        // A tick that changes nothing repaints nothing.
        if (shown && items == shownItems && hint == shownHint && phase == blinkPhase)
            return;

        // changedArea() must run before the shown members are overwritten, because it compares
        // against them. The first refresh repaints the whole bar.
        const auto area = shown ? changedArea (items, hint, phase) : getLocalBounds();
        shownItems = std::move (items);
        shownHint = std::move (hint);
        blinkPhase = phase;
        shown = true;
        repaint (area);
    }

    juce::Rectangle<int> BottomBar::changedArea (const juce::StringArray& items, const juce::String& hint, bool phase) const
    {
        const auto before = chipBounds (shownItems), after = chipBounds (items);
        // A LISTEN chip is dim only in the dark phase; this is the same rule paint() uses.
        const auto dim = [] (const juce::String& item, bool bright) { return ! bright && item.startsWith ("LISTEN"); };
        // With no chips, the row ends where the first chip would start.
        const auto endOf = [this] (const std::vector<juce::Rectangle<float>>& chips) { return chips.empty() ? markX() + 20.0f : chips.back().getRight(); };
        juce::Rectangle<float> area;

        if (items == shownItems && hint == shownHint)
        {
            // Only the blink: the LISTEN chip alone.
            for (int i = 0; i < items.size(); ++i)
                if (dim (items[i], phase) != dim (items[i], blinkPhase))
                    area = area.getUnion (after[(size_t) i]);
        }
        else
        {
            // Everything from the first chip that reads or shines differently (or from the hint) on:
            // the chips after it and the hint may have moved.
            size_t first = 0;

            // Finds the first chip whose text or dimness differs. Shown [A, B, C] against new [A,
            // X] stops at 1, so the repaint starts at the new X chip's left edge.
            while (first < before.size() && first < after.size() && shownItems[(int) first] == items[(int) first]
                   && dim (items[(int) first], phase) == dim (items[(int) first], blinkPhase))
                ++first;

            // If the new list ran out first, the old chip's x is used. If both ran out, only the
            // hint changed, and the strip starts where the chips end.
            const auto left = first < after.size() ? after[first].getX() : first < before.size() ? before[first].getX() : endOf (after);
            // A hint, old or new, sits after the chips and is right-aligned, so the strip reaches
            // the bar's right edge. Otherwise it reaches the farther of the old and new chip ends,
            // so that removed chips are cleared.
            const auto right = hint.isNotEmpty() || shownHint.isNotEmpty() ? (float) getWidth() : std::max (endOf (before), endOf (after));
            area = { left, 0.0f, right - left, (float) getHeight() };
        }

        // Widened by a pixel on each side to catch the outline's antialiasing, rounded outward,
        // then clipped to the bar.
        return area.expanded (1.0f, 0.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
    }

    //==============================================================================
    juce::Rectangle<float> BottomBar::titleZone() const noexcept
    {
        return { zoneLeft, 0.0f, zoneRight - zoneLeft, (float) getHeight() };
    }

    float BottomBar::markX() const
    {
        // The title's width, plus its left edge at 32, plus a 6 px gap.
        return olvar::textWidth (titleFont(), titleText()) + 32.0f + 6.0f;
    }

    std::vector<juce::Rectangle<float>> BottomBar::chipBounds (const juce::StringArray& items) const
    {
        std::vector<juce::Rectangle<float>> chips;
        const auto font = chipFont();
        // The ▾ mark is 10 px wide, and a 10 px gap follows it.
        auto x = markX() + 20.0f;

        for (const auto& item : items)
        {
            // A 50 px text gives a 66 px chip, 6 px in from top and bottom, and the next chip
            // starts 72 px further right.
            const auto w = olvar::textWidth (font, item) + 16.0f;
            chips.emplace_back (x, 6.0f, w, (float) getHeight() - 12.0f);
            x += w + 6.0f;
        }

        return chips;
    }

    //==============================================================================
    void BottomBar::setTitleHovered (bool hovered)
    {
        titleHovered = hovered;
        // Only the title zone needs repainting for a hover change.
        repaint (titleZone().getSmallestIntegerContainer());
    }

    void BottomBar::mouseMove (const juce::MouseEvent& e)
    {
        // contains() leaves out the right and bottom edges, so x 308 counts as outside.
        const bool inside = titleZone().contains (e.position);
        setMouseCursor (inside ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        setTitleHovered (inside);
    }

    void BottomBar::mouseExit (const juce::MouseEvent&)
    {
        // Without this the title would keep its hover colour after the pointer left the bar.
        setTitleHovered (false);
    }

    void BottomBar::mouseDown (const juce::MouseEvent& e)
    {
        // A click outside the zone, or with no onTitleClick set, does nothing.
        if (titleZone().contains (e.position) && onTitleClick)
            onTitleClick();
    }

    //==============================================================================
    void BottomBar::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();

        g.setGradientFill (juce::ColourGradient (olvar::tintedBgWindow, 0.0f, 0.0f, olvar::tintedBgMenu, 0.0f, h, false));
        g.fillAll();
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillRect (0.0f, 0.0f, w, 1.0f);

        const auto titleColour = titleHovered ? olvar::textLight.colour() : olvar::tintedTextDim.colour();
        g.setColour (titleColour);
        // The path is scaled by 13/256 and placed at (12, 8.5).
        g.fillPath (olvar::makerMarkPath(), juce::AffineTransform::scale (13.0f / 256.0f).translated (12.0f, 8.5f));

        g.setFont (titleFont());
        g.drawText (titleText(), juce::Rectangle<float> (32.0f, 0.0f, 260.0f, h), juce::Justification::centredLeft, false);

        const auto u = markX();
        g.setFont (olvar::getFont (1, 10.0f, 0.0f));
        g.drawText (utf8 ("\xe2\x96\xbe"), juce::Rectangle<float> (u, 0.0f, 10.0f, h), juce::Justification::centredLeft, false);

        // Rebuilt from the live parameters rather than from shownItems, while dimming uses the
        // stored blinkPhase, so the drawing matches the last refresh's phase.
        const auto items = statusLine();
        const auto chips = chipBounds (items);
        auto hintLeft = u + 20.0f;
        g.setFont (chipFont());

        for (int i = 0; i < items.size(); ++i)
        {
            const auto& chip = chips[(size_t) i];
            const bool dim = ! blinkPhase && items[i].startsWith ("LISTEN");

            g.setColour (olvar::accentAmber.withAlpha (dim ? 0.05f : 0.16f));
            g.fillRoundedRectangle (chip, 4.0f);
            g.setColour (olvar::accentAmber.withAlpha (dim ? 0.2f : 0.6f));
            // Inset by half a pixel so the 1 px stroke lands on whole pixels; the max keeps a tiny
            // chip from getting a negative size.
            g.drawRoundedRectangle (chip.getX() + 0.5f, chip.getY() + 0.5f, std::max (chip.getWidth() - 1.0f, 0.0f),
                                    std::max (chip.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
            g.setColour (olvar::textCream.withAlpha ((juce::uint8) (dim ? 0x59 : 0xff)));
            g.drawText (items[i], chip, juce::Justification::centred, false);

            // Tracks the end of the last chip, so the hint starts after the chips, or 20 px past
            // the mark when there are none.
            hintLeft = chip.getRight();
        }

        if (const auto hint = hintText(); hint.isNotEmpty())
        {
            g.setColour (olvar::tintedTextDim.withAlpha ((juce::uint8) 0xd9));
            g.setFont (olvar::getFont (4, 11.5f, 0.0f));
            // Right-aligned in the space left after the chips, with a 20 px right margin, and
            // shortened with an ellipsis when it does not fit.
            g.drawText (hint, juce::Rectangle<float> (hintLeft + 8.0f, 0.0f, w - hintLeft - 20.0f, h),
                        juce::Justification::centredRight, true);
        }
    }
}
