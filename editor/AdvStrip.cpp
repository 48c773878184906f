/*
 * Paints and drives the advanced strip from three fixed tables: segmented switches, lamp keys and
 * mini dials, each tied to a parameter id that is read and written through the panel controller. A
 * control is named by its id, plus a colon and cell index for a segment cell. controlAt produces
 * that name, baseOf strips the index, and the find functions map the id back to its table entry,
 * linking hover, repaint areas and mouse handling. refresh compares each parameter with
 * shownValues and repaints only what changed. Painting reuses a background image made for the
 * current physical scale and dial frames cached per device, and skips controls whose area misses
 * the clip.
 */
#include "editor/AdvStrip.h"

#include "editor/MenuCommands.h"
#include "editor/PanelLayout.h"
#include "editor/PointerButtons.h"
#include "editor/SharedAssets.h"
#include "editor/StripButton.h"
#include "kit/TextDrawing.h"
#include "kit/Palette.h"
#include "kit/Typefaces.h"
#include "presets/PanelController.h"

#include <cmath>
#include <limits>

namespace tembra::ui
{
    namespace
    {
        // Space between neighbouring cells of one segment; totalWidth, cell and the hit test all
        // use it, so drawing and clicking agree.
        constexpr float cellGap = 2.0f;
        // Radius of a dial's round hit area and of its controlBounds square. The paint area adds
        // one pixel because the long ticks reach 19.5.
        constexpr float dialRadius = 20.0f;
        // Left edges of the vertical separators, each drawn two pixels wide. They also limit how
        // far left a caption may start.
        constexpr float separatorX[] = { 249.0f, 499.0f, 735.0f, 836.0f };

        // The band of the lit Gloss background that the strip's texture is stretched from.
        constexpr int bandCharacter = 1;
        // Used only when the lit panel picture has at least 634 + 16 = 650 rows; a shorter picture
        // is stretched whole instead.
        constexpr int bandTop = 634;
        constexpr int bandRows = 16;

        // The dials are the panel's sidechain-frequency knob (row 11, 55 frames 5 degrees apart) at
        // half size: the frame's rectangle relative to the knob's axis, in strip pixels.
        constexpr int dialKnobRow = 11;
        const juce::Rectangle<float> dialFrameArea { -20.77f, -19.065f, 47.275f, 45.88f };

        juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

        // "os:3" becomes "os"; a name with no colon comes back whole, which is how plain ids pass
        // through the find functions.
        juce::String baseOf (const juce::String& name)
        {
            return name.upToFirstOccurrenceOf (":", false, false);
        }

        /** font with its letter spacing reduced (down to none) so that text fits width, or font
            unchanged when it fits already. */
        juce::Font fittedFont (juce::Font font, const juce::String& text, float width)
        {
            // Measured with the font's own extra kerning; the tight width below is the same text
            // with that kerning removed.
            const auto spaced = olvar::textWidth (font, text);

            // Only positive extra kerning can be taken away to shrink the text, so zero or
            // negative kerning is returned unchanged.
            if (spaced <= width || font.getExtraKerningFactor() <= 0.0f)
                return font;

            const auto kerning = font.getExtraKerningFactor();
            const auto tight = olvar::textWidth (font.withExtraKerningFactor (0.0f), text);
            // Example: 130 px spaced and 100 px tight in a 115 px width gives (115 - 100) / (130 -
            // 100) = 0.5, so the kerning halves. A width under 100 clamps to no kerning, and the
            // text can still overflow.
            const auto fraction = spaced > tight ? juce::jlimit (0.0f, 1.0f, (width - tight) / (spaced - tight)) : 0.0f;
            return font.withExtraKerningFactor (kerning * fraction);
        }

        /** A caption right-aligned in area, tightened so that it starts at leftLimit or later (the
            strip's narrow gaps would otherwise let a long caption run into a separator). */
        void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          const juce::Font& font, float leftLimit)
        {
            // The room runs from the later of leftLimit and the area's left edge to the area's
            // right edge, since the text is right-aligned.
            g.setFont (fittedFont (font, text, area.getRight() - std::max (leftLimit, area.getX())));
            g.drawText (text, area, juce::Justification::centredRight, false);
        }

        /** A label: a dark copy one pixel lower, then the light text, right-aligned. */
        void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float leftLimit)
        {
            const auto font = olvar::getFont (1, 12.5f, 0.12f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            drawCaption (g, text, area.translated (0.0f, 1.0f), font, leftLimit);
            g.setColour (olvar::textLight.withAlpha ((juce::uint8) 0xeb));
            drawCaption (g, text, area, font, leftLimit);
        }
    }

    //==============================================================================
    float AdvStrip::Segment::totalWidth() const noexcept
    {
        // Three 30 px cells give 3 * 30 + 2 * 2 = 94. An empty choice list gives 0 rather than a
        // negative gap.
        const auto n = (float) choices.size();
        return n * cellWidth + std::max (n - 1.0f, 0.0f) * cellGap;
    }

    juce::Rectangle<float> AdvStrip::Segment::cell (int index) const noexcept
    {
        // Cell i starts after i cells and i gaps: LISTEN's cell 2 starts at 633 + 2 * (30 + 2) =
        // 697.
        return { x + (float) index * (cellWidth + cellGap), y, cellWidth, height };
    }

    juce::Rectangle<float> AdvStrip::Segment::bounds() const noexcept
    {
        return { x, y, totalWidth(), height };
    }

    //==============================================================================
    AdvStrip::AdvStrip (PanelController& c, SharedAssets& a)
        : controller (c), assets (a)
    {
        // Fields follow Segment: id, parameter id, choices, x, y, cell width, height, caption,
        // second caption. These ids are the names controlAt, onHover and the find functions use.
        segments = {
            { "os", "oversampling", menuCommands::oversamplingChoices(), 96.0f, 11.0f, 28.0f, 26.0f, "OVERSAMPLING", {} },
            { "sm", "stereo_mode", { "L / R", "M / S" }, 300.0f, 11.0f, 40.0f, 26.0f, "STEREO", "MODE" },
            { "lis", "listen", { "OFF", "SC", utf8 ("\xce\x94") }, 633.0f, 11.0f, 30.0f, 26.0f, "LISTEN", {} },
        };

        toggles = {
            { "ext", "ext_sc", "EXT SC", 548.0f, 11.0f, 28.0f, 26.0f },
            { "ag", "auto_gain", "AUTO GAIN", 804.0f, 11.0f, 28.0f, 26.0f },
        };

        // Dial fields: id, parameter id, label, default percent (used on double-click), centre x
        // and y, and the box for the value text, which also counts as the dial in hit tests.
        dials = {
            { "link", "link", "LINK", 100.0f, 444.0f, 24.0f, { 462.0f, 14.0f, 34.0f, 20.0f } },
            { "breathe", "breathe", "BREATHE", 0.0f, 906.0f, 24.0f, { 923.0f, 14.0f, 34.0f, 20.0f } },
        };

        // Not a number: the first refresh sees every value change.
        shownValues.assign (segments.size() + toggles.size() + dials.size(), std::numeric_limits<float>::quiet_NaN());
        // The strip can be opaque because paint starts by covering all of it with the background
        // image.
        setOpaque (true);
    }

    AdvStrip::~AdvStrip() = default;

    const AdvStrip::Segment* AdvStrip::findSegment (const juce::String& id) const
    {
        // A linear search over a few entries. The pointer refers into the vector, which only the
        // constructor fills, so it stays valid for the strip's life.
        for (const auto& s : segments)
            if (s.id == id)
                return &s;

        return nullptr;
    }

    const AdvStrip::Toggle* AdvStrip::findToggle (const juce::String& id) const
    {
        for (const auto& t : toggles)
            if (t.id == id)
                return &t;

        return nullptr;
    }

    const AdvStrip::Dial* AdvStrip::findDial (const juce::String& id) const
    {
        for (const auto& d : dials)
            if (d.id == id)
                return &d;

        return nullptr;
    }

    //==============================================================================
    juce::String AdvStrip::controlAt (juce::Point<float> p) const
    {
        // Segments are tested before toggles and toggles before dials, and the first match wins,
        // so overlapping areas go to the earlier table.
        for (const auto& s : segments)
        {
            for (int i = 0; i < s.choices.size(); ++i)
            {
                const auto cellX = s.cell (i).getX();

                // The hit box is one pixel wider on each side and three pixels taller above and
                // below the cell. The 2 px gap is split between neighbours, so a click in it still
                // lands on a cell.
                if (p.x >= cellX - 1.0f && p.y >= s.y - 3.0f
                    && p.x < cellX - 1.0f + s.cellWidth + 2.0f && p.y < s.y - 3.0f + s.height + 6.0f)
                    return s.id + ":" + juce::String (i);
            }
        }

        // A toggle's hit box is two pixels wider on each side and three taller above and below its
        // key.
        for (const auto& t : toggles)
            if (p.x >= t.x - 2.0f && p.y >= t.y - 3.0f && p.x < t.x - 2.0f + t.w + 4.0f && p.y < t.y - 3.0f + t.h + 6.0f)
                return t.id;

        // A dial answers within dialRadius of its centre, or anywhere in its value box.
        for (const auto& d : dials)
            if (p.getDistanceFrom ({ d.cx, d.cy }) < dialRadius || d.valueBox.contains (p))
                return d.id;

        return {};
    }

    juce::Rectangle<float> AdvStrip::controlBounds (const juce::String& name) const
    {
        // A segment cell's name gives the whole group's bounds; the dial's square leaves out its
        // value box.
        const auto base = baseOf (name);

        if (auto* s = findSegment (base))
            return s->bounds();

        if (auto* t = findToggle (base))
            return t->bounds();

        if (auto* d = findDial (base))
            return { d->cx - dialRadius, d->cy - dialRadius, 2.0f * dialRadius, 2.0f * dialRadius };

        return {};
    }

    //==============================================================================
    juce::Rectangle<int> AdvStrip::controlPaintArea (const juce::String& name) const
    {
        const auto base = baseOf (name);
        juce::Rectangle<float> area;

        if (auto* s = findSegment (base))
        {
            area = s->bounds().expanded (4.0f);   // the well around the cells and the line under it
        }
        else if (auto* t = findToggle (base))
        {
            area = t->bounds().expanded (4.0f);
        }
        else if (auto* d = findDial (base))
        {
            // The ticks, the frame (turned a little past its rectangle) and the value.
            const auto centre = juce::Point<float> (d->cx, d->cy);
            // The union of a square covering the ticks, the frame rectangle grown for rotation,
            // and the value box grown by a pixel.
            area = juce::Rectangle<float> (2.0f * (dialRadius + 1.0f), 2.0f * (dialRadius + 1.0f)).withCentre (centre)
                       .getUnion (dialFrameArea.translated (d->cx, d->cy).expanded (2.0f))
                       .getUnion (d->valueBox.expanded (1.0f));
        }

        // Clipped to the strip so that a repaint never reaches outside it. An unknown name leaves
        // the area empty, and an empty rectangle comes back.
        return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    }

    //==============================================================================
    void AdvStrip::refresh()
    {
        // Nothing shown yet (the values start as not-a-number): the whole strip.
        const bool first = std::isnan (shownValues.front());
        // shownValues has one slot per control in segments, toggles, dials order, the same order
        // the three loops below visit. shown therefore advances in step, and reordering one
        // without the other would compare against the wrong control.
        auto shown = shownValues.begin();

        const auto see = [&] (const juce::String& parameterId, const juce::String& id)
        {
            const float value = controller.getParameterValue (parameterId);

            // NaN never compares equal, so the first pass stores every value. After that, only a
            // value that differs from the last one seen repaints.
            if (value != *shown)
            {
                *shown = value;

                // On the first pass the per-control repaints are skipped in favour of the single
                // whole-strip repaint at the end.
                if (! first)
                    repaint (controlPaintArea (id));
            }

            ++shown;
        };

        for (const auto& s : segments)
            see (s.parameterId, s.id);

        for (const auto& t : toggles)
            see (t.parameterId, t.id);

        for (const auto& d : dials)
            see (d.parameterId, d.id);

        if (first)
            repaint();
    }

    void AdvStrip::setHoverKey (const juce::String& name)
    {
        // Both areas are computed before hoverKey changes. An empty name gives an empty area, so
        // moving to or from nothing repaints one side only, and moving between cells of one
        // segment repaints the shared group once.
        const auto before = controlPaintArea (hoverKey), after = controlPaintArea (name);
        hoverKey = name;

        if (! before.isEmpty())
            repaint (before);

        if (! after.isEmpty() && after != before)
            repaint (after);
    }

    //==============================================================================
    void AdvStrip::mouseMove (const juce::MouseEvent& e)
    {
        // An unchanged name returns early, so the cursor and onHover change only when the pointer
        // crosses into another control or cell.
        const auto name = controlAt (e.position);

        if (name == hoverKey)
            return;

        setHoverKey (name);

        // Dials get the up-down cursor because they are dragged; any other control gets the
        // pointing hand, and empty space the normal cursor.
        if (findDial (name) != nullptr)
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        else
            setMouseCursor (name.isNotEmpty() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

        // onHover receives the id without the cell index, so moving across one segment's cells
        // reports the same id each time.
        if (onHover)
            onHover (baseOf (name));
    }

    void AdvStrip::mouseExit (const juce::MouseEvent&)
    {
        if (hoverKey.isNotEmpty())
            setHoverKey ({});

        if (onHover)
            onHover ({});
    }

    void AdvStrip::mouseDown (const juce::MouseEvent& e)
    {
        // Pressing clears the hover report before acting, whether or not the press lands on a
        // control.
        const auto name = controlAt (e.position);

        if (onHover)
            onHover ({});

        if (name.isEmpty())
            return;

        const auto base = baseOf (name);

        if (auto* s = findSegment (base))
        {
            // The cell index becomes the parameter value directly: cell 1 of "sm" writes 1.
            controller.setParameterValue (s->parameterId, name.fromFirstOccurrenceOf (":", false, false).getIntValue(), true);
        }
        else if (auto* t = findToggle (base))
        {
            // The key flips around 0.5: a value above 0.5 writes 0, and anything else writes 1.
            controller.setParameterValue (t->parameterId, controller.getParameterValue (t->parameterId) > 0.5f ? 0.0 : 1.0, true);
        }
        else if (auto* d = findDial (base))
        {
            dragKey = name;
            // Movement is measured as x minus y, so dragging right or up raises the value and
            // dragging left or down lowers it.
            dragLastMeasure = e.position.x - e.position.y;
            // dragValue keeps the unrounded value between events, so small moves add up even
            // though only whole percents are written.
            dragValue = controller.getParameterValue (d->parameterId);
            // This gesture is closed only by releaseDrag, from mouseUp or from a drag event with
            // no button down.
            controller.beginParameterGesture (d->parameterId);
        }
    }

    void AdvStrip::mouseDrag (const juce::MouseEvent& e)
    {
        // The release went elsewhere (the window was hidden mid-drag): the drag ends where it was.
        if (! isMouseButtonStillDown (*this))
        {
            releaseDrag();
            return;
        }

        auto* d = findDial (dragKey);

        if (d == nullptr)
            return;

        const auto measure = e.position.x - e.position.y;
        const auto perPixel = e.mods.isShiftDown() ? 0.1f : 0.8f;
        // At 0.8 per pixel, a 10 px move right adds 8 percent, or 1 percent with shift. The result
        // is held to 0..100.
        dragValue = juce::jlimit (0.0f, 100.0f, dragValue + (measure - dragLastMeasure) * perPixel);
        dragLastMeasure = measure;
        controller.setParameterValue (d->parameterId, std::round (dragValue), false);
    }

    void AdvStrip::mouseUp (const juce::MouseEvent&)
    {
        releaseDrag();
    }

    void AdvStrip::releaseDrag()
    {
        // An empty dragKey, or one that names no dial, finds nothing, so a second call or a call
        // with no drag does nothing.
        if (auto* d = findDial (dragKey))
            controller.endParameterGesture (d->parameterId);

        dragKey.clear();
    }

    void AdvStrip::mouseDoubleClick (const juce::MouseEvent& e)
    {
        auto* d = findDial (controlAt (e.position));

        if (d == nullptr)
            return;

        // The framework sends a double-click after the second release, when that press's drag has
        // ended. Should a drag on the dial still be open, the default joins its gesture and the
        // drag goes on from the default.
        controller.setParameterValue (d->parameterId, d->defaultValue, true);

        // Only a drag on this same dial takes the default, so its next movement starts from the
        // default.
        if (dragKey == d->id)
            dragValue = d->defaultValue;
    }

    void AdvStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        auto* d = findDial (controlAt (e.position));

        // A wheel event that moves neither way (some touchpads send them) is no step at all, and
        // the wheel waits while a dial is dragged (the drag goes on from its own value).
        if (d == nullptr || (wheel.deltaY == 0.0f && wheel.deltaX == 0.0f) || isDragging())
            return;

        // Vertical movement takes precedence. Only the sign counts, so each wheel event is one
        // step however large its delta.
        const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        const auto direction = delta > 0.0f ? 1.0f : -1.0f;
        // Each event moves 5 percent, or 1 with shift, and the result is held to 0..100.
        const auto step = e.mods.isShiftDown() ? 1.0f : 5.0f;
        const auto value = controller.getParameterValue (d->parameterId) + step * direction;
        controller.setParameterValue (d->parameterId, juce::jlimit (0.0f, 100.0f, value), true);
    }

    //==============================================================================
    void AdvStrip::resized()
    {
        // Drops the cached background. A scale of 0 matches no real scale, so the next paint
        // renders it again at the new size.
        background = {};
        backgroundScale = 0.0f;
    }

    void AdvStrip::renderBackground (float scale)
    {
        // The image is made at physical pixel size: a 960 x 48 strip at scale 2 gives 1920 x 96,
        // with at least one pixel each way.
        const int iw = std::max (1, juce::roundToInt ((float) getWidth() * scale));
        const int ih = std::max (1, juce::roundToInt ((float) getHeight() * scale));
        background = juce::Image (juce::Image::RGB, iw, ih, true);   // opaque: painted as a plain copy
        backgroundScale = scale;

        juce::Graphics g (background);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const auto& panel = assets.background (bandCharacter, true);

        // Only the band's 16 rows are stretched over the whole strip height.
        if (panel.getHeight() >= bandTop + bandRows)
            g.drawImage (panel, 0, 0, iw, ih, 0, bandTop, panel.getWidth(), bandRows);
        else
            g.drawImage (panel, 0, 0, iw, ih, 0, 0, panel.getWidth(), panel.getHeight());

        const auto w = (float) iw, h = (float) ih;
        // A darkening gradient that grows stronger toward the bottom.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x8c06101c), 0.0f, 0.0f, juce::Colour (0xb306101c), 0.0f, h, false));
        g.fillAll();

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
        // Edge lines are sized in strip pixels times scale: a 2 px dark line and a 1 px light line
        // at the top, and a 1 px dark line at the bottom.
        g.fillRect (0.0f, 0.0f, w, 2.0f * scale);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (0.0f, 2.0f * scale, w, scale);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (0.0f, h - scale, w, scale);
    }

    float AdvStrip::labelLeftLimit (float right) const
    {
        // The nearest separator, well or value box to the left of a label's right edge, and a gap.
        constexpr float gap = 2.0f;
        // Edges within 10 px left of the label's right edge are ignored, since they belong to the
        // label's own control. Separator 249 contributes 249 + 2 + 2 = 253.
        float limit = 0.0f;

        const auto consider = [&] (float edge)
        {
            if (edge < right - 10.0f)
                limit = std::max (limit, edge + gap);
        };

        for (const auto x : separatorX)
            consider (x + 2.0f);

        for (const auto& s : segments)
            consider (s.x + s.totalWidth() + 3.0f);

        for (const auto& t : toggles)
            consider (t.x + t.w + 3.0f);

        for (const auto& d : dials)
            consider (d.valueBox.getRight());

        return limit;
    }

    void AdvStrip::drawWell (juce::Graphics& g, juce::Rectangle<float> area) const
    {
        g.setColour (juce::Colour (0xbf070b12));
        // The well is grown by 3 px, inside the 4 px paint area, so a repaint of the control
        // clears the whole well.
        g.fillRoundedRectangle (area.expanded (3.0f), 5.0f);
    }

    void AdvStrip::drawDial (juce::Graphics& g, const Dial& d, int index)
    {
        const auto v = controller.getParameterValue (d.parameterId);
        const auto centre = juce::Point<float> (d.cx, d.cy);
        // The label area ends 24 px left of the dial's centre and runs the full strip height.
        const juce::Rectangle<float> label { d.cx - 144.0f, 0.0f, 120.0f, (float) getHeight() };

        if (g.clipRegionIntersects (label.getSmallestIntegerContainer()))
            drawLabel (g, d.label, label, labelLeftLimit (d.cx - 24.0f));

        // The label is drawn before this check because it lies outside the dial's paint area.
        if (! g.clipRegionIntersects (controlPaintArea (d.id)))
            return;

        // Eleven ticks 28 degrees apart, from -140 to +140. Ticks 0, 5 and 10 are longer and
        // brighter.
        for (int i = 0; i <= 10; ++i)
        {
            const bool longTick = i % 5 == 0;
            const auto angle = juce::degreesToRadians (28.0f * (float) i - 140.0f);
            const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
            g.setColour (olvar::textLight.withAlpha (longTick ? 0.85f : 0.5f));
            g.drawLine ({ centre + direction * 15.5f, centre + direction * (longTick ? 19.5f : 18.0f) }, 1.0f);
        }

        // 0..100 percent maps to -135..135 degrees, so 50 percent points straight up.
        const auto angle = juce::jlimit (0.0f, 1.0f, v / 100.0f) * 270.0f - 135.0f;
        // The nearest pre-drawn frame is chosen, and the remaining angle is made up by rotating
        // that frame about the dial centre.
        const int frame = panelLayout::nearestFrame (dialKnobRow, angle);
        const auto residual = angle - panelLayout::knobSpot (dialKnobRow).angles[frame];
        // The key is the dial index times 100 plus the frame number, which keeps the two dials'
        // frames apart in one store.
        const auto& picture = dialFrames.get (index * 100 + frame, [&]
        {
            return DevicePicture (assets.decodeKnobFrame (dialKnobRow, frame), dialFrameArea.translated (d.cx, d.cy),
                                  dialFrames.getScale(), dialFrames.getOffset());
        });

        // Each dial has its own rotated copy, built from the frame picture and the residual
        // rotation.
        turnedDials[(size_t) index].get (picture, juce::AffineTransform::rotation (juce::degreesToRadians (residual), d.cx, d.cy)).draw (g);

        g.setFont (olvar::getFont (1, 13.0f, 0.02f));
        g.setColour (olvar::textLight);
        g.drawText (juce::String (juce::roundToInt (v)) + " %", d.valueBox, juce::Justification::centredLeft, false);
    }

    void AdvStrip::paint (juce::Graphics& g)
    {
        // The device's physical scale: both the background and the dial frames are matched to it.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        // The background is rendered again only when there is none yet or the scale has changed.
        if (! background.isValid() || ! juce::approximatelyEqual (scale, backgroundScale))
            renderBackground (scale);

        // When useFor reports a change, the rotated dial copies are dropped so they are rebuilt
        // from frames made for this device.
        if (dialFrames.useFor (scale, deviceOffsetOf (*this, scale)))
            turnedDials = {};

        const auto height = (float) getHeight();
        // The background is drawn pixel for pixel in device space rather than scaled in strip
        // space.
        g.drawImageTransformed (background, devicePixels (scale));

        // Each control and caption only where the region to paint meets it.
        const auto inClip = [&g] (juce::Rectangle<float> area) { return g.clipRegionIntersects (area.getSmallestIntegerContainer()); };

        // The separators are thin and cheap to draw, so they are painted without a clip test.
        for (const auto x : separatorX)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            g.fillRect (x, 10.0f, 1.0f, 28.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
            g.fillRect (x + 1.0f, 10.0f, 1.0f, 28.0f);
        }

        for (const auto& s : segments)
        {
            if (g.clipRegionIntersects (controlPaintArea (s.id)))
            {
                drawWell (g, s.bounds());
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
                // The line under the well is put on a whole pixel, 3 px below the cells.
                g.fillRect (s.x, (float) juce::roundToInt (s.y + s.height + 3.0f), s.totalWidth(), 1.0f);

                // The parameter value rounded to a cell index; a value matching no cell selects
                // nothing.
                const auto selected = juce::roundToInt (controller.getParameterValue (s.parameterId));

                for (int i = 0; i < s.choices.size(); ++i)
                    drawStripButton (g, s.cell (i), s.choices[i], i == selected, hoverKey == s.id + ":" + juce::String (i), false);
            }

            // The caption sits in the 120 px ending 6 px left of the segment.
            const juce::Rectangle<float> captionArea { s.x - 126.0f, 0.0f, 120.0f, height };

            if (! inClip (captionArea))
                continue;

            const auto limit = labelLeftLimit (s.x - 6.0f);

            // A second caption means two lines: a small dim caption on top and the label-style
            // text under it.
            if (s.secondCaption.isNotEmpty())
            {
                g.setColour (olvar::textLight.withAlpha ((juce::uint8) 0xb2));
                drawCaption (g, s.caption, { s.x - 126.0f, 10.0f, 120.0f, 13.0f }, olvar::getFont (1, 10.0f, 0.12f), limit);
                drawLabel (g, s.secondCaption, { s.x - 126.0f, 22.0f, 120.0f, 16.0f }, limit);
            }
            else
            {
                drawLabel (g, s.caption, captionArea, limit);
            }
        }

        for (const auto& t : toggles)
        {
            if (g.clipRegionIntersects (controlPaintArea (t.id)))
            {
                drawWell (g, t.bounds());
                drawStripButton (g, t.bounds(), {}, controller.getParameterValue (t.parameterId) > 0.5f, hoverKey == t.id, true);
            }

            const juce::Rectangle<float> labelArea { t.x - 126.0f, 0.0f, 120.0f, height };

            if (inClip (labelArea))
                drawLabel (g, t.label, labelArea, labelLeftLimit (t.x - 6.0f));
        }

        // High quality is set for the rotated dial frames drawn next.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Dials are drawn last, over the background and the other controls.
        for (size_t i = 0; i < dials.size(); ++i)
            drawDial (g, dials[i], (int) i);
    }
}
