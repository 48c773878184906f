/*
 * Drives the bitmap panel in two directions. Mouse and wheel events become controller edits
 * between captureBaseline and commitUndoStep. tick, called by the editor, polls the controller and
 * the motion model and repaints only the rectangles whose knob, toggle, needle, LED or lamp moved
 * past a threshold. paint prepares the device pictures, copies a background cached for the pixel
 * scale, character and power, then draws knobs, toggles, lights, meters, glass and the bubble in
 * that order. A knob drag holds dragKey from press to release, and the value bubble lives in
 * bubbleKey and bubbleArea until tick passes its deadline.
 */
#include "editor/PanelView.h"

#include "editor/PanelPainting.h"
#include "editor/PointerButtons.h"
#include "editor/SharedAssets.h"
#include "kit/UiClock.h"
#include "presets/PanelController.h"

#include <cmath>

namespace tembra::ui
{
    using namespace panelLayout;

    namespace
    {
        // How long the bubble stays after a click, reset or wheel step, and after a drag ends, in
        // milliseconds.
        constexpr int bubbleAfterClickMs = 900;
        constexpr int bubbleAfterDragMs = 700;
        // Wheel steps closer together than this join the previous undo step.
        constexpr juce::uint32 wheelGroupMs = 700;

        // Times are uint32 milliseconds: bubble deadlines are compared through UiClock::isAfter,
        // wheel gaps by unsigned subtraction.
        juce::uint32 now() { return olvar::UiClock::current().now(); }
    }

    // powerOn is declared before motion, so it is read from the controller before motion is built
    // from it.
    PanelView::PanelView (PanelController& c, SharedAssets& a)
        : controller (c), assets (a), powerOn (readPower()), motion (powerOn)
    {
        setOpaque (true);
        // Sentinel angle: the first repaintMoved compares each row's angle against it and repaints
        // the rows it finds moved.
        lastKnobAngle.fill (-1000.0f);
    }

    PanelView::~PanelView()
    {
        // A drag still open when the panel goes away ends its gestures and commits its undo step;
        // no hook is called.
        finishDrag();
    }

    //==============================================================================
    void PanelView::repaintArea (juce::Rectangle<float> area)
    {
        // Grown to whole pixels so that fractional edges are covered, then cut to the component;
        // an area wholly outside repaints nothing.
        const auto whole = area.getSmallestIntegerContainer().getIntersection (getLocalBounds());

        if (! whole.isEmpty())
            repaint (whole);
    }

    juce::String PanelView::controlAt (juce::Point<float> position) const
    {
        // Positions are converted to design units before hit-testing, so the layout table works at
        // any panel size.
        return panelLayout::controlAt (scale.toDesign (position));
    }

    juce::Rectangle<float> PanelView::controlBounds (const juce::String& key) const
    {
        return scale.toPanel (panelLayout::controlBounds (key));
    }

    bool PanelView::readPower() const
    {
        // Power counts as on above half of its parameter's range.
        return controller.getParameterValue ("power") > 0.5f;
    }

    float PanelView::knobAngle (int row) const
    {
        const auto& knob = knobSpot (row);

        // The character selector has four positions, and the index is clamped to 0..3 before its
        // angle is picked.
        if (row == characterRow)
            return knob.angles[juce::jlimit (0, 3, controller.getCharacter())];

        const float value = controller.getKnob (row);

        // Stepped rows round to the nearest frame and are clamped to the row's frames; a value of
        // 2.6 shows frame 3.
        if (isSteppedRow (row))
            return knob.angles[juce::jlimit (0, knob.numFrames - 1, (int) std::lround (value))];

        // Continuous rows map 0..1 onto -135..+135 degrees: 0.5 gives 0, 0.25 gives -67.5.
        return juce::jlimit (0.0f, 1.0f, value) * 270.0f - 135.0f;
    }

    void PanelView::changed()
    {
        if (onChange)
            onChange();
    }

    //==============================================================================
    void PanelView::showValueBubble (const juce::String& key)
    {
        // The old area is repainted first, so the previous bubble is erased when the new one lands
        // elsewhere.
        if (! bubbleArea.isEmpty())
            repaint (bubbleArea);

        bubbleKey = key;
        // With no deadline the bubble stays, as it does throughout a drag, until hideBubbleAfter
        // sets one.
        bubbleDeadline.reset();

        auto area = juce::Rectangle<float> (230.0f, 26.0f).withCentre (bubbleAnchor()).getSmallestIntegerContainer()
                        .getIntersection (getLocalBounds());
        // After clipping, x stays non-negative and a width cut short is set back to 230 pixels, so
        // the dirty area still covers the bubble that drawValueBubble keeps inside the panel.
        area.setX (std::max (0, area.getX()));
        area.setWidth (std::max (230, area.getWidth()));
        bubbleArea = area;
        repaint (bubbleArea);
    }

    juce::Point<float> PanelView::bubbleAnchor() const
    {
        if (const int knob = knobIndexForKey (bubbleKey); knob >= 0)
        {
            const auto& spot = knobSpot (knob);
            // Small knobs get the bubble 34 design units above their centre, large ones 54.
            return scale.toPanel (spot.centre.translated (0.0f, spot.small ? -34.0f : -54.0f));
        }

        return scale.toPanel (juce::Point<float> (1035.0f, 354.0f));   // above the character selector
    }

    void PanelView::hideBubbleAfter (int milliseconds)
    {
        // tick hides the bubble once UiClock::isAfter reports the current time past this deadline.
        bubbleDeadline = now() + (juce::uint32) milliseconds;
    }

    //==============================================================================
    void PanelView::resized()
    {
        // Panel pixels per design unit: a width of 607 gives 0.5. A zero width falls back to 1 so
        // the scale never becomes zero.
        scale.s = getWidth() > 0 ? (float) getWidth() / designWidth : 1.0f;
        // The background was sized for the old width; clearing it and its scale makes
        // paintBackground rebuild it.
        background = {};
        backgroundScale = 0.0f;
    }

    void PanelView::mouseMove (const juce::MouseEvent& e)
    {
        const auto key = controlAt (e.position);

        // Same control as before: no cursor change and no hover report.
        if (key == hoverKey)
            return;

        hoverKey = key;

        // Knobs are dragged vertically and get the up-down cursor; every other control except the
        // drive LED gets a pointing hand.
        if (knobIndexForKey (key) >= 0)
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        else if (key.isNotEmpty() && key != "drive")
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        else
            setMouseCursor (juce::MouseCursor::NormalCursor);

        if (onHover)
            onHover (key);
    }

    void PanelView::mouseExit (const juce::MouseEvent&)
    {
        hoverKey = {};

        if (onHover)
            onHover ({});
    }

    void PanelView::mouseDown (const juce::MouseEvent& e)
    {
        const auto key = controlAt (e.position);

        // Any press clears the hover report, even one on no control.
        if (onHover)
            onHover ({});

        // The drive LED has a key for hovering but takes no clicks.
        if (key.isEmpty() || key == "drive")
            return;

        // A right-click only opens the control's menu through the hook; nothing is edited.
        if (e.mods.isRightButtonDown())
        {
            if (onControlMenu)
                onControlMenu (key, e.position);
            return;
        }

        // Order of dispatch: knobs first, then the selector or one of its labels, then toggles.
        if (const int knob = knobIndexForKey (key); knob >= 0)
            pressKnob (knob, e);
        else if (key == "character" || characterLabelOf (key) >= 0)
            pressCharacter (key);
        else if (const int toggle = toggleIndexForKey (key); toggle >= 0)
            pressToggle (toggle);
    }

    void PanelView::pressKnob (int knob, const juce::MouseEvent& e)
    {
        const auto key = knobKey (knob);

        // Alt- or Ctrl-click resets the knob at once without starting a drag, and the bubble shows
        // the reset value for the click delay.
        if (e.mods.isAltDown() || e.mods.isCtrlDown())
        {
            controller.resetKnob (knob);
            showValueBubble (key);
            hideBubbleAfter (bubbleAfterClickMs);
            changed();
            return;
        }

        // dragValue starts from the controller's value and accumulates the drag, so movements
        // smaller than one step on stepped rows add up. The baseline is captured before the
        // gesture begins, so the whole drag becomes one undo step.
        dragKey = key;
        dragLastY = e.position.y;
        dragValue = controller.getKnob (knob);
        controller.captureBaseline();
        controller.beginKnobGesture (knob);   // the row partner too while stereo link is on
        // No deadline is set while dragging; mouseUp sets one.
        showValueBubble (key);
    }

    void PanelView::pressCharacter (const juce::String& key)
    {
        controller.captureBaseline();
        const int label = characterLabelOf (key);
        // A label selects its own position; the selector itself steps to the next one, wrapping
        // from 3 to 0.
        controller.setCharacter (label >= 0 ? label : (controller.getCharacter() + 1) % 4);
        // Each click commits an undo step of its own.
        controller.commitUndoStep (true);
        showValueBubble ("character");
        hideBubbleAfter (bubbleAfterClickMs);
        changed();
    }

    void PanelView::pressToggle (int toggle)
    {
        // The power switch is no edit: no undo step, and the preset stays unmodified.
        if (toggle == kPowerToggle)
        {
            controller.setToggle (toggle, ! controller.getToggle (toggle));
            return;
        }

        controller.captureBaseline();
        controller.setToggle (toggle, ! controller.getToggle (toggle));
        controller.commitUndoStep (true);
        changed();
    }

    void PanelView::mouseDrag (const juce::MouseEvent& e)
    {
        // The release went elsewhere (the window was hidden mid-drag): the drag ends where it was.
        // Asked at every drag event, also after the drag ended, so that the framework learns the
        // button is up and a later press starts a click of its own.
        if (! isMouseButtonStillDown (*this))
        {
            releaseDrag();
            return;
        }

        // dragKey is set only by pressKnob, so drags that began elsewhere move nothing.
        const int knob = knobIndexForKey (dragKey);

        if (knob < 0)
            return;

        // Upward movement is positive and measured in design units, so a drag feels the same at
        // every panel size.
        const float dy = (dragLastY - e.position.y) / scale.s;
        dragLastY = e.position.y;

        // Stepped rows move one step per 26 design units: dragging 39 units up from 2 gives 3.5,
        // which nearbyint rounds to 4.
        if (isSteppedRow (knob))
        {
            // Not clamped: past an end the knob moves again only once the drag has come back.
            dragValue += dy / 26.0f;
            controller.setKnob (knob, std::nearbyint (dragValue));   // ties to even
        }
        else
        {
            // Continuous rows sweep their whole range in 220 design units, or 900 with Shift held.
            // The clamp makes a reversed drag respond at once.
            dragValue = juce::jlimit (0.0f, 1.0f, dragValue + dy / (e.mods.isShiftDown() ? 900.0f : 220.0f));
            controller.setKnob (knob, dragValue);
        }
    }

    void PanelView::mouseUp (const juce::MouseEvent&)
    {
        // Presses on toggles, the selector or a knob reset committed their edits at the press, so
        // their release does nothing here.
        if (dragKey.isEmpty())
            return;

        finishDrag();
        hideBubbleAfter (bubbleAfterDragMs);
        changed();
    }

    void PanelView::finishDrag()
    {
        if (dragKey.isEmpty())
            return;

        // Cleared first, so a second call finds no drag and does nothing.
        dragKey = {};
        controller.endGestures();
        controller.commitUndoStep (true);
    }

    void PanelView::releaseDrag()
    {
        if (dragKey.isEmpty())
            return;

        finishDrag();

        // Unlike mouseUp, the bubble is removed at once instead of after a deadline.
        bubbleKey = {};
        bubbleDeadline.reset();

        if (! bubbleArea.isEmpty())
            repaint (bubbleArea);

        changed();
    }

    void PanelView::mouseDoubleClick (const juce::MouseEvent& e)
    {
        const auto key = controlAt (e.position);

        // Only knobs take typed values, and the editor opens the entry through the hook.
        if (knobIndexForKey (key) >= 0 && onValueEntry)
            onValueEntry (key);
    }

    void PanelView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // A wheel step inside a drag would take over the drag's undo baseline, so that what the
        // drag changed before it became no undo step: the wheel waits until the knob is let go.
        if (isDragging())
            return;

        // A wheel event that moves neither way (some touchpads send them) is no step at all.
        if (wheel.deltaY == 0.0f && wheel.deltaX == 0.0f)
            return;

        // Vertical scrolling wins, and horizontal is used only when vertical is zero. Only the
        // sign counts, so one event is one step whatever its size.
        const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        const float direction = delta > 0.0f ? 1.0f : -1.0f;
        const auto time = now();
        // A step more than 700 ms after the previous one starts a new undo step. The time is
        // stored even when the pointer is over no control.
        const bool newTransaction = ! lastWheelTime.has_value() || time - *lastWheelTime > wheelGroupMs;
        lastWheelTime = time;

        const auto key = controlAt (e.position);

        if (const int knob = knobIndexForKey (key); knob >= 0)
        {
            wheelKnob (knob, direction, e.mods.isShiftDown(), newTransaction);
        }
        else if (key == "character" || characterLabelOf (key) >= 0)
        {
            controller.captureBaseline();
            // Steps the character by one position in the wheel's direction.
            controller.setCharacter (controller.getCharacter() + (int) direction);
            // Grouped under "character", so a quick run of wheel steps undoes as one step.
            controller.commitUndoStep (newTransaction, "character");
            showValueBubble ("character");
            hideBubbleAfter (bubbleAfterClickMs);
            changed();
        }
    }

    void PanelView::wheelKnob (int knob, float direction, bool fine, bool newTransaction)
    {
        // Stepped rows move one whole step per event, continuous rows 0.01, or 0.002 with Shift:
        // from 0.5, one step up gives 0.51.
        const float step = isSteppedRow (knob) ? direction : direction * (fine ? 0.002f : 0.01f);
        controller.captureBaseline();
        controller.setKnob (knob, controller.getKnob (knob) + step);
        controller.commitUndoStep (newTransaction, knobKey (knob));
        showValueBubble (knobKey (knob));
        hideBubbleAfter (bubbleAfterClickMs);
        changed();
    }

    //==============================================================================
    void PanelView::tick (float dt)
    {
        // Power and character change the photographed background, so the whole panel is repainted.
        if (const bool power = readPower(); power != powerOn)
        {
            powerOn = power;
            repaint();
        }

        if (const int character = controller.getCharacter(); character != lastCharacter)
        {
            lastCharacter = character;
            repaint();
        }

        // The motion model is stepped with both channels' gain reduction, power, the output level
        // and the character; repaintMoved then reads its results.
        motion.step (dt, { controller.getGainReduction (0), controller.getGainReduction (1) }, powerOn,
                     outputLevelDb, controller.getCharacter());
        repaintMoved();
        // Cleared after repainting. A paint before the next tick sets it again, which tells
        // knobRepaintArea whether the window is showing the panel.
        paintedSinceTick = false;

        // The bubble never hides during a drag, and only once a deadline has been set and has
        // passed.
        if (bubbleKey.isNotEmpty() && dragKey.isEmpty() && bubbleDeadline.has_value()
            && olvar::UiClock::isAfter (now(), *bubbleDeadline))
        {
            bubbleKey = {};
            bubbleDeadline.reset();
            repaint (bubbleArea);
        }
    }

    juce::Rectangle<float> PanelView::knobRepaintArea (int row, float angle)
    {
        // While the panel is being painted, its pictures tell exactly what changes: the pixels of the
        // knob's picture as last painted and of the picture at the new angle (made now instead of at
        // the paint). Before the first paint, or while the window shows nothing (no paint since the
        // last tick), the frame rectangle with a margin, as the picture could lie anywhere in it.
        if (! paintedSinceTick || ! pictures.isPrepared() || pictures.lastKnobBounds (row).isEmpty())
            return scale.toPanel (knobSpot (row).frame).expanded (3.0f);

        // The union covers both the pixels to erase and those to draw; asking pictures.knob here
        // makes the new picture now, before the paint.
        const auto before = pictures.lastKnobBounds (row);
        return before.getUnion (pictures.knob (row, angle).getBounds());
    }

    void PanelView::repaintMoved()
    {
        for (int row = 0; row < numKnobRows; ++row)
        {
            const float angle = knobAngle (row);

            // Thresholds keep tiny changes from causing repaints: 0.01 degrees for knobs, 0.04 for
            // needles, 0.01 for the LED and 0.005 for the lamp.
            if (std::abs (angle - lastKnobAngle[(size_t) row]) > 0.01f)
            {
                lastKnobAngle[(size_t) row] = angle;
                repaintArea (knobRepaintArea (row, angle));

                // The bubble shows this knob's value text, so it is redrawn with the knob.
                if (bubbleKey == knobKey (row) && ! bubbleArea.isEmpty())
                    repaint (bubbleArea);
            }
        }

        for (int i = 0; i < numToggleSpots; ++i)
        {
            if (const bool on = controller.getToggle (i); on != lastToggle[(size_t) i])
            {
                lastToggle[(size_t) i] = on;

                // The rectangles of both the on and the off picture are repainted, since the two
                // need not cover the same area.
                for (bool image : { true, false })
                    repaintArea (scale.toPanel (SharedAssets::overlayRect (toggleImage (i, image))).expanded (2.0f));
            }
        }

        for (size_t m = 0; m < 2; ++m)
        {
            if (std::abs (motion.needleAngle[m] - lastNeedleAngle[m]) > 0.04f)
            {
                lastNeedleAngle[m] = motion.needleAngle[m];
                // The needle is repainted across its whole meter window, the area drawMeter clips
                // to.
                repaintArea (scale.toPanel (meterSpot ((int) m).window).expanded (2.0f));
            }
        }

        if (std::abs (motion.ledLevel - lastLedLevel) > 0.01f)
        {
            lastLedLevel = motion.ledLevel;
            // 44 design units around the drive LED cover the LED and its glow.
            repaintArea (scale.toPanel (juce::Rectangle<float> (44.0f, 44.0f).withCentre (driveCentre)));
        }

        if (std::abs (motion.lampLevel - lastLampLevel) > 0.005f)
        {
            lastLampLevel = motion.lampLevel;
            // 184 design units around the lamp's glow centre.
            repaintArea (scale.toPanel (juce::Rectangle<float> (184.0f, 184.0f).withCentre (lampGlowCentre)));
        }
    }

    //==============================================================================
    void PanelView::paint (juce::Graphics& g)
    {
        using namespace panelPainting;

        // Physical pixels per component pixel for this paint. prepare rebuilds the pictures when
        // it differs, as when the window moves to another screen.
        const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        pictures.prepare (scale, pixelScale, deviceOffsetOf (*this, pixelScale));
        paintedSinceTick = true;

        paintBackground (g, pixelScale);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Knobs whose expanded frame rectangle misses the clip region are skipped; this is the
        // same rectangle knobRepaintArea uses before the first paint.
        for (int row = 0; row < numKnobRows; ++row)
            if (g.clipRegionIntersects (scale.toPanel (knobSpot (row).frame).expanded (3.0f).getSmallestIntegerContainer()))
                drawKnob (g, pictures, row, knobAngle (row));

        for (int i = 0; i < numToggleSpots; ++i)
            drawSprite (g, pictures, scale, toggleImage (i, controller.getToggle (i)), 1.0f);

        drawLights (g, pictures, scale, motion.lampLevel, motion.ledLevel);
        drawMeter (g, pictures, scale, 0, motion.needleAngle[0], powerOn);
        drawMeter (g, pictures, scale, 1, motion.needleAngle[1], powerOn);
        // The glass is drawn after both meters so that it lies over the needles.
        drawSprite (g, pictures, scale, "vu_glass", 1.0f);

        if (bubbleKey.isNotEmpty())
        {
            const int knob = knobIndexForKey (bubbleKey);
            // A knob key shows that knob's text; any other bubble key is the character selector's.
            drawValueBubble (g, knob >= 0 ? controller.getKnobText (knob) : "Character: " + characterName (controller.getCharacter()),
                             bubbleAnchor(), (float) getWidth());
        }
    }

    void PanelView::paintBackground (juce::Graphics& g, float pixelScale)
    {
        const int character = controller.getCharacter();

        // Rebuilt only when resized cleared it, or when the pixel scale, the character or the
        // power changed.
        if (! background.isValid() || ! juce::approximatelyEqual (pixelScale, backgroundScale)
            || character != backgroundCharacter || powerOn != backgroundPower)
        {
            // Opaque: painted onto the window as a plain copy, with no blending.
            const auto& source = assets.background (character, powerOn);
            // Sized in device pixels, at least 1 by 1, and cleared before the source is drawn.
            background = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) getWidth() * pixelScale)),
                                      std::max (1, juce::roundToInt ((float) getHeight() * pixelScale)), true);
            juce::Graphics cache (background);
            cache.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

            // The whole width, the aspect ratio kept, from the top.
            if (source.isValid())
            {
                const float width = (float) background.getWidth();
                // Full width, with the height taken from the source's aspect ratio: a 2428 by 1120
                // source drawn into a 1214-pixel-wide cache is 560 pixels tall.
                cache.drawImage (source, { 0.0f, 0.0f, width, width * (float) source.getHeight() / (float) source.getWidth() });
            }

            backgroundScale = pixelScale;
            backgroundCharacter = character;
            backgroundPower = powerOn;
        }

        // Pixel for pixel: the cache has the device's pixels already.
        g.drawImageTransformed (background, devicePixels (pixelScale));
    }
}
