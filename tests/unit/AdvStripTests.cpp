// The advanced strip: hit tests at the strip's coordinates, clicks, dial drags, double-clicks and
// wheel steps through the panel controller (one gesture per action, no undo steps), hover reports,
// refresh on value changes, the background cache, and snapshots to look at.
#include "PresetsTestSupport.h"
#include "editor/AdvStrip.h"
#include "editor/StripButton.h"
#include "support/KitTestSupport.h"
#include "support/ViewTestSupport.h"

using tembra::ui::AdvStrip;
using tembra::test::mouseEventAt;

namespace
{
    using Events = std::vector<std::string>;

    // A left press with no other key, the default for clicks and drags.
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // In the dial cases below, the same 10 right and 10 up gives +2 with Shift instead of +16.
    const auto leftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // Each test gets a fresh processor, so values set in one test never reach another; within a
    // test, values carry over from case to case.
    struct StripTest : ::testing::Test
    {
        StripTest()
        {
            // Every coordinate in these tests assumes this 960 x 48 layout.
            strip.setBounds (0, 0, 960, 48);
            // Each report is recorded, including the empty ones sent when the pointer leaves a
            // control or a press hides the help.
            strip.onHover = [this] (const juce::String& id) { hovers.add (id); };
        }

        void click (juce::Point<float> at)
        {
            // A press and release at one point with no drag between, which is all a toggle or a
            // segment cell needs.
            strip.mouseDown (mouseEventAt (strip, at, left));
            strip.mouseUp (mouseEventAt (strip, at, {}));
        }

        /** A press at from, drag steps to each point, and the release. */
        void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, juce::ModifierKeys mods = left)
        {
            strip.mouseDown (mouseEventAt (strip, from, mods));

            for (auto p : steps)
                strip.mouseDrag (mouseEventAt (strip, p, mods, true));

            // An initializer_list has no back(), so the last step is read through end(); with no
            // steps the release lands where the press did.
            strip.mouseUp (mouseEventAt (strip, steps.size() > 0 ? *(steps.end() - 1) : from, {}));
        }

        void wheel (juce::Point<float> at, float dx, float dy, juce::ModifierKeys mods = {})
        {
            // The fields are deltaX, deltaY, then false for reversed, smooth and inertial.
            strip.mouseWheelMove (mouseEventAt (strip, at, mods), { dx, dy, false, false, false });
        }

        // Counts actions still in the open transaction as well as finished ones, so a write that
        // left its transaction open still counts.
        int undoSteps() const { return rig.processor.undoManager.getNumActionsInCurrentTransaction()
                                       + rig.processor.undoManager.getUndoDescriptions().size(); }

        // The members are built in declaration order: rig must come before events and strip, which
        // both take references into it.
        tembra::test::ViewRig rig;
        tembra::testing::ParameterEvents events { rig.processor };
        AdvStrip strip { rig.controller, *rig.assets };
        juce::StringArray hovers;
    };

    // The centres of the dials' 40 x 40 boxes, (424, 4) and (886, 4) in controlBounds.
    const juce::Point<float> linkCentre { 444.0f, 24.0f }, breatheCentre { 906.0f, 24.0f };
}

TEST_F (StripTest, HitTestsFollowThePaddedRectangles)
{
    // Edges are exclusive on the right and bottom: the os group spans 96 to 244 by 11 to 37 but
    // hits from x 95 up to 244.9 and from y 8 up to 39.9. Link's hit area reaches right to 496,
    // past its dial and over its value box, but not down to y 44.
    const struct { float x, y; const char* name; } cases[] = {
        { 95.0f, 8.0f, "os:0" },  { 94.9f, 20.0f, "" },     { 124.9f, 20.0f, "os:0" }, { 125.0f, 20.0f, "os:1" },
        { 96.0f, 39.9f, "os:0" }, { 96.0f, 40.0f, "" },     { 96.0f, 7.9f, "" },       { 216.0f, 20.0f, "os:4" },
        { 244.9f, 20.0f, "os:4" }, { 245.0f, 20.0f, "" },   { 299.0f, 20.0f, "sm:0" }, { 342.0f, 20.0f, "sm:1" },
        { 381.0f, 30.0f, "sm:1" }, { 633.0f, 20.0f, "lis:0" }, { 665.0f, 20.0f, "lis:1" }, { 726.9f, 20.0f, "lis:2" },
        { 546.0f, 8.0f, "ext" },  { 577.9f, 39.9f, "ext" }, { 578.0f, 20.0f, "" },    { 545.9f, 20.0f, "" },
        { 802.0f, 20.0f, "ag" },  { 833.9f, 20.0f, "ag" },
        { 444.0f, 24.0f, "link" }, { 463.9f, 24.0f, "link" }, { 444.0f, 44.0f, "" },  { 462.0f, 14.0f, "link" },
        { 495.9f, 33.9f, "link" }, { 496.0f, 24.0f, "" },   { 906.0f, 5.0f, "breathe" }, { 956.9f, 20.0f, "breathe" },
        { 957.0f, 20.0f, "" },    { 10.0f, 24.0f, "" },     { 270.0f, 24.0f, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (strip.controlAt ({ c.x, c.y }), c.name) << c.x << ", " << c.y;
}

TEST_F (StripTest, ControlBoundsGiveGroupsTogglesAndDials)
{
    // A cell name or its group name both give the whole group; parameter ids, the empty name and
    // malformed names give an empty rectangle.
    const struct { const char* name; juce::Rectangle<float> bounds; } cases[] = {
        { "os:3", { 96.0f, 11.0f, 148.0f, 26.0f } }, { "os", { 96.0f, 11.0f, 148.0f, 26.0f } },
        { "sm", { 300.0f, 11.0f, 82.0f, 26.0f } },   { "lis:0", { 633.0f, 11.0f, 94.0f, 26.0f } },
        { "ext", { 548.0f, 11.0f, 28.0f, 26.0f } },  { "ag", { 804.0f, 11.0f, 28.0f, 26.0f } },
        { "link", { 424.0f, 4.0f, 40.0f, 40.0f } },  { "breathe", { 886.0f, 4.0f, 40.0f, 40.0f } },
        { "threshold_a", {} }, { "", {} }, { "os3", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (strip.controlBounds (c.name), c.bounds) << c.name;
}

TEST_F (StripTest, ClicksWriteOneGestureEachAndNoUndoStep)
{
    // The second case relies on the first having selected cell 4, so the order of these rows
    // matters.
    const struct { juce::Point<float> at; const char* id; float value; Events events; } cases[] = {
        { { 230.0f, 24.0f }, "oversampling", 4.0f, { "begin:oversampling", "set:oversampling", "end:oversampling" } },
        { { 230.0f, 24.0f }, "oversampling", 4.0f, {} },                     // the selected cell again: nothing
        { { 110.0f, 24.0f }, "oversampling", 0.0f, { "begin:oversampling", "set:oversampling", "end:oversampling" } },
        { { 360.0f, 24.0f }, "stereo_mode", 1.0f, { "begin:stereo_mode", "set:stereo_mode", "end:stereo_mode" } },
        { { 710.0f, 24.0f }, "listen", 2.0f, { "begin:listen", "set:listen", "end:listen" } },
        { { 650.0f, 24.0f }, "listen", 0.0f, { "begin:listen", "set:listen", "end:listen" } },
        { { 562.0f, 24.0f }, "ext_sc", 1.0f, { "begin:ext_sc", "set:ext_sc", "end:ext_sc" } },
        { { 562.0f, 24.0f }, "ext_sc", 0.0f, { "begin:ext_sc", "set:ext_sc", "end:ext_sc" } },
        { { 818.0f, 24.0f }, "auto_gain", 1.0f, { "begin:auto_gain", "set:auto_gain", "end:auto_gain" } },
        { { 270.0f, 24.0f }, "oversampling", 0.0f, {} },                     // between groups
    };

    for (const auto& c : cases)
    {
        // Only the events are cleared; parameter values stay from the case before.
        events.events.clear();
        click (c.at);
        EXPECT_EQ (rig.get (c.id), c.value) << c.at.x;
        EXPECT_EQ (events.events, c.events) << c.at.x;
    }

    // None of these writes leaves an undo step, and the preset status stays at FACTORY.
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (rig.processor.uiRecord.presetStatus, "FACTORY");
}

TEST_F (StripTest, DialDragsMoveByCombinedTravelInOneGesture)
{
    // Travel is right plus up, 0.8 per pixel (0.1 with Shift). Up to y -200 is 224 px, about +179,
    // so the value stops at 100; 10 px back down then gives 92, so travel beyond the limit is
    // dropped. Steps of 1 px give 50.8 and then 51.6, so the unrounded value carries between
    // steps.
    const struct { float start; std::vector<juce::Point<float>> path; juce::ModifierKeys mods; float end; } cases[] = {
        { 50.0f, { { 449.0f, 19.0f }, { 454.0f, 14.0f } }, left, 66.0f },       // 10 right and 10 up: +16 %
        { 50.0f, { { 454.0f, 14.0f } }, leftShift, 52.0f },                        // with Shift: +2 %
        { 50.0f, { { 434.0f, 34.0f } }, left, 34.0f },                             // left and down: −16 %
        { 50.0f, { { 444.0f, -200.0f } }, left, 100.0f },                          // stops at 100
        { 50.0f, { { 444.0f, -200.0f }, { 444.0f, -190.0f } }, left, 92.0f },      // and comes back from there
        { 10.0f, { { 300.0f, 24.0f } }, left, 0.0f },                              // stops at 0
        { 50.0f, { { 445.0f, 24.0f } }, left, 51.0f },                             // 50.8 written as 51
        { 50.0f, { { 445.0f, 24.0f }, { 446.0f, 24.0f } }, left, 52.0f },          // 51.6 as 52
    };

    for (const auto& c : cases)
    {
        // Set before the press, so each case starts from its own value.
        rig.set ("link", c.start);
        events.events.clear();

        strip.mouseDown (mouseEventAt (strip, linkCentre, c.mods));
        for (auto p : c.path)
        {
            strip.mouseDrag (mouseEventAt (strip, p, c.mods, true));
            // Each intermediate write is already a whole number.
            EXPECT_EQ (rig.get ("link"), std::round (rig.get ("link")));
        }
        strip.mouseUp (mouseEventAt (strip, c.path.back(), {}));

        EXPECT_EQ (rig.get ("link"), c.end) << c.path.back().x << ", " << c.path.back().y;

        const auto linkEvents = events.of ("link");
        ASSERT_GE (linkEvents.size(), 2u);
        EXPECT_EQ (linkEvents.front(), "begin:link");
        EXPECT_EQ (linkEvents.back(), "end:link");
        EXPECT_EQ (std::count (linkEvents.begin(), linkEvents.end(), "begin:link"), 1);
        EXPECT_EQ (std::count (linkEvents.begin(), linkEvents.end(), "end:link"), 1);
        // Only link's events appear: the drag touches no other parameter.
        EXPECT_EQ (events.of ("link").size(), events.events.size());
    }

    // A press without movement opens and closes one gesture and writes nothing.
    events.events.clear();
    // With no steps the release lands at the press point, so no value is written.
    drag (breatheCentre, {});
    EXPECT_EQ (events.events, (Events { "begin:breathe", "end:breathe" }));
    EXPECT_EQ (undoSteps(), 0);

    // A drag starting off the dials moves nothing.
    events.events.clear();
    // (10, 24) hits no control, so the press opens no gesture and the drag that follows writes
    // nothing.
    drag ({ 10.0f, 24.0f }, { { 200.0f, 0.0f } });
    EXPECT_TRUE (events.events.empty());
}

TEST_F (StripTest, DoubleClicksResetAndTheWheelSteps)
{
    rig.set ("link", 40.0f);
    rig.set ("breathe", 70.0f);

    // A double-click that arrives while its second press still drags (the framework itself sends it
    // after the second release): the reset joins the drag's gesture and the drag goes on from it.
    events.events.clear();
    // The first click opens and closes a gesture that writes nothing: begin:link, end:link.
    click (linkCentre);
    strip.mouseDown (mouseEventAt (strip, linkCentre, left));
    // The reset writes link's value of 100 inside the open gesture; then 5 px left takes 4 off,
    // giving 96.
    strip.mouseDoubleClick (mouseEventAt (strip, linkCentre, left));
    strip.mouseDrag (mouseEventAt (strip, linkCentre.translated (-5.0f, 0.0f), left, true));
    strip.mouseUp (mouseEventAt (strip, linkCentre, {}));
    EXPECT_EQ (rig.get ("link"), 96.0f);   // the drag after the reset goes on from 100
    EXPECT_EQ (events.events, (Events { "begin:link", "end:link", "begin:link", "set:link", "set:link", "end:link" }));

    strip.mouseDoubleClick (mouseEventAt (strip, breatheCentre, left));
    EXPECT_EQ (rig.get ("breathe"), 0.0f);
    // Breathe is already 0 here, so this only checks that a double-click on its value box leaves
    // it at 0.
    strip.mouseDoubleClick (mouseEventAt (strip, { 940.0f, 24.0f }, left));   // the value box belongs to the dial
    EXPECT_EQ (rig.get ("breathe"), 0.0f);

    events.events.clear();
    // A double-click on an oversampling cell writes nothing and opens no gesture.
    strip.mouseDoubleClick (mouseEventAt (strip, { 110.0f, 24.0f }, left));
    EXPECT_TRUE (events.events.empty());

    // A wheel moves by 5, or by 1 with Shift, whatever the size of the delta (0.2 and 0.3 both
    // give 5); deltaX is used only when deltaY is zero, and the result is clamped to 0 to 100 (98
    // + 5 stops at 100).
    const struct { juce::Point<float> at; float dx, dy; juce::ModifierKeys mods; float start, end; } wheels[] = {
        { breatheCentre, 0.0f, 0.2f, {}, 0.0f, 5.0f },
        { breatheCentre, 0.0f, -0.2f, {}, 50.0f, 45.0f },
        { breatheCentre, 0.0f, 0.2f, juce::ModifierKeys::shiftModifier, 50.0f, 51.0f },
        { breatheCentre, 0.3f, 0.0f, {}, 50.0f, 55.0f },      // deltaX when deltaY is zero
        { breatheCentre, -0.3f, 0.0f, {}, 50.0f, 45.0f },
        { breatheCentre, 0.0f, 0.0f, {}, 50.0f, 50.0f },      // a wheel that moves neither way moves nothing
        { breatheCentre, 0.0f, 0.2f, {}, 98.0f, 100.0f },
        { breatheCentre, 0.0f, -0.2f, {}, 3.0f, 0.0f },
        { { 480.0f, 24.0f }, 0.0f, 0.2f, {}, 98.0f, 98.0f },  // over LINK's value box: LINK moves, not breathe
        { { 110.0f, 24.0f }, 0.0f, 0.2f, {}, 98.0f, 98.0f },
    };

    for (const auto& w : wheels)
    {
        rig.set ("breathe", w.start);
        events.events.clear();
        wheel (w.at, w.dx, w.dy, w.mods);
        EXPECT_EQ (rig.get ("breathe"), w.end) << w.dx << " " << w.dy << " from " << w.start;

        // Events are only compared when the value moved; the rows that leave breathe unchanged are
        // not checked for gestures.
        if (w.start != w.end)
        {
            EXPECT_EQ (events.events, (Events { "begin:breathe", "set:breathe", "end:breathe" }));
        }
    }

    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (StripTest, HoverReportsTheControlIdAndHighlightsTheCell)
{
    // Moves that stay within one cell report nothing new.
    const auto move = [this] (float x, float y) { strip.mouseMove (mouseEventAt (strip, { x, y }, {})); };

    move (110.0f, 24.0f);
    move (112.0f, 24.0f);   // same cell: no new report
    // Going from os:0 to os:1 reports os again: a report follows each change of hover key, but
    // carries the group name.
    move (140.0f, 24.0f);
    EXPECT_EQ (strip.getHoverKey(), "os:1");
    // The cursor is a pointing hand over cells, up-down resize over dials and normal elsewhere.
    EXPECT_EQ (strip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (444.0f, 24.0f);
    EXPECT_EQ (strip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    move (20.0f, 24.0f);
    EXPECT_EQ (strip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (hovers, juce::StringArray ({ "os", "os", "link", "" }));

    move (562.0f, 24.0f);
    strip.mouseExit (mouseEventAt (strip, { 562.0f, 50.0f }, {}));
    EXPECT_EQ (strip.getHoverKey(), "");
    // A second exit with nothing hovered still reports an empty name.
    strip.mouseExit (mouseEventAt (strip, { 562.0f, 50.0f }, {}));
    EXPECT_EQ (hovers, juce::StringArray ({ "os", "os", "link", "", "ext", "", "" }));

    // A press hides the help.
    hovers.clear();
    // The press comes first, so hovering never reports ext here; only the press's empty report
    // appears.
    click ({ 562.0f, 24.0f });
    EXPECT_EQ (hovers, juce::StringArray ({ "" }));
}

TEST_F (StripTest, RefreshRepaintsOnlyTheControlsWhoseValueChanged)
{
    // RepaintCounter counts only while the component is visible, so this comes before install.
    strip.setVisible (true);
    auto& repaints = tembra::test::RepaintCounter::install (strip);

    // Nothing shown yet: the whole strip; then nothing while nothing changes.
    strip.refresh();
    // The first refresh repaints the whole strip; a second with no value change repaints nothing.
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_EQ (repaints.lastArea, strip.getLocalBounds());
    strip.refresh();
    EXPECT_EQ (repaints.take(), 0);

    // Each row moves one parameter; the third field names the control whose paint area must be
    // repainted.
    const struct { const char* id; float value; const char* control; } changes[] = {
        { "oversampling", 3.0f, "os" }, { "stereo_mode", 1.0f, "sm" }, { "listen", 1.0f, "lis" }, { "ext_sc", 1.0f, "ext" },
        { "auto_gain", 1.0f, "ag" }, { "link", 30.0f, "link" }, { "breathe", 1.0f, "breathe" },
    };

    for (const auto& c : changes)
    {
        rig.set (c.id, c.value);
        strip.refresh();
        EXPECT_EQ (repaints.take(), 1) << c.id;

        // The control alone, with all it draws that its value changes.
        const auto area = strip.controlPaintArea (c.control);
        EXPECT_EQ (repaints.lastArea, area) << c.id;
        // The paint area covers at least the control's bounds and stays narrower than 240 px, a
        // quarter of the strip.
        EXPECT_TRUE (area.contains (strip.controlBounds (c.control).getSmallestIntegerContainer())) << c.id;
        EXPECT_LT (area.getWidth(), strip.getWidth() / 4) << c.id;

        strip.refresh();
        EXPECT_EQ (repaints.take(), 0) << c.id;
    }

    // Hover repaints the cell it enters and the one it leaves, only when the hovered name changes.
    strip.mouseMove (mouseEventAt (strip, { 110.0f, 24.0f }, {}));
    // Entering os repaints its area once; a move within the same cell adds nothing.
    strip.mouseMove (mouseEventAt (strip, { 111.0f, 24.0f }, {}));
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_EQ (repaints.lastArea, strip.controlPaintArea ("os"));
    strip.mouseMove (mouseEventAt (strip, { 562.0f, 24.0f }, {}));
    // Leaving os for ext repaints the cell left first, then the one entered.
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { strip.controlPaintArea ("os"), strip.controlPaintArea ("ext") }));
    repaints.take();
    // Leaving the strip repaints only the cell that was hovered.
    strip.mouseExit (mouseEventAt (strip, { 562.0f, 50.0f }, {}));
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { strip.controlPaintArea ("ext") }));
}

TEST_F (StripTest, ARepaintOfOneControlLooksAsAWholePaint)
{
    // Painted whole, then a dial and a segment change and only their areas are painted again over
    // the old pixels: the result is the whole strip painted anew.
    rig.set ("breathe", 20.0f);
    // Painted at scale 2, so the later partial paints use the same transform.
    auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
    rig.set ("breathe", 63.0f);
    rig.set ("oversampling", 2.0f);

    for (const char* control : { "breathe", "os" })
    {
        const auto area = strip.controlPaintArea (control);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // The clip is in component coordinates, given after the scale transform, so it lands on
        // the same pixels the snapshot shows.
        g.reduceClipRegion (area);
        strip.paintEntireComponent (g, true);
    }

    // Only a match with a fresh whole paint shows that controlPaintArea covers every pixel the two
    // value changes alter.
    EXPECT_TRUE (tembra::test::sameImage (image, strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f)));
}

TEST_F (StripTest, BackgroundIsRenderedOncePerScaleAndDialsUseTheirFrames)
{
    // A separate SharedAssets, so the decode count starts from zero and nothing the rig has
    // decoded is counted.
    tembra::ui::SharedAssets assets;
    AdvStrip own (rig.controller, assets);
    own.setBounds (0, 0, 960, 48);
    rig.set ("link", 50.0f);
    // The dial sweeps from -135 to +135 degrees, 2.7 degrees a step with frames every 5: link at
    // 50 sits at 0 degrees, frame 27, and breathe at 1 sits at -132.3, frame 1.
    rig.set ("breathe", 1.0f);   // −132.3 degrees: nearer frame 1 (−130) than frame 0 (−135)

    auto image = own.createComponentSnapshot (own.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (own.getBackgroundCache().getWidth(), 960);
    EXPECT_EQ (own.getBackgroundCache().getHeight(), 48);
    // Each dial's frame drawn at the strip's scale (link's under 0, breathe's under 100), decoded
    // once and kept there, not in the shared cache of full-size frames.
    const auto& dialFrames = own.getDialFrames();
    EXPECT_TRUE (dialFrames.contains (27));
    // Breathe's frames are keyed 100 above their frame number, so they cannot clash with link's.
    EXPECT_TRUE (dialFrames.contains (100 + 1));
    EXPECT_FALSE (dialFrames.contains (100 + 0));
    EXPECT_EQ (dialFrames.size(), 2);
    EXPECT_FALSE (assets.hasKnobFrame (11, 27));
    // Three decodes: the band's background and one frame per dial.
    EXPECT_EQ (assets.numDecoded(), 1 + 2);   // the band's background and the two frames

    const auto cache = own.getBackgroundCache();
    own.createComponentSnapshot (own.getLocalBounds(), true, 1.0f);
    // A second paint at the same scale reuses the same pixel data and decodes nothing more.
    EXPECT_EQ (own.getBackgroundCache().getPixelData(), cache.getPixelData());
    EXPECT_EQ (assets.numDecoded(), 3);

    // Painting at scale 2 renders the background again at 1920 px and the frames at that scale,
    // still one per dial.
    own.createComponentSnapshot (own.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (own.getBackgroundCache().getWidth(), 1920);
    EXPECT_EQ (own.getBackgroundCacheScale(), 2.0f);
    EXPECT_EQ (dialFrames.getScale(), 2.0f);
    EXPECT_EQ (dialFrames.size(), 2);

    own.setBounds (0, 0, 900, 48);
    // A new width drops the cached background.
    EXPECT_FALSE (own.getBackgroundCache().isValid());

    // The band is darkened towards the bottom, with a dark rule at the top and at the bottom.
    const auto top = image.getPixelAt (20, 0), rule = image.getPixelAt (20, 47), middle = image.getPixelAt (20, 24);
    EXPECT_LT (top.getBrightness(), middle.getBrightness());
    EXPECT_LT (rule.getBrightness(), middle.getBrightness());
}

TEST (StripButton, LampGlowsOnlyWhileOn)
{
    // Six pixels right of the LED's centre: outside the LED and its ring, inside the glow.
    const auto pixel = [] (bool on, bool lamp)
    {
        // Cleared to transparent, so a pixel not drawn stays at zero.
        juce::Image image (juce::Image::ARGB, 28, 26, true);
        juce::Graphics g (image);
        tembra::ui::drawStripButton (g, { 0.0f, 0.0f, 28.0f, 26.0f }, {}, on, false, lamp);
        // (20, 13) is 6 px right of the centre of a 28 x 26 button.
        return image.getPixelAt (20, 13);
    };

    // With the lamp on, the glow leaves the pixel's blue more than 10 below what it is without the
    // lamp.
    EXPECT_LT (pixel (true, true).getBlue() + 10, pixel (true, false).getBlue());
    // While the button is off, the lamp flag changes nothing.
    EXPECT_EQ (pixel (false, true), pixel (false, false));
}

TEST_F (StripTest, Snapshots)
{
    // The states run in order and each only adds its changes, so hover-selected keeps the busy
    // settings and hovers at 360, the cell sm:1 that busy selected.
    const struct { const char* name; std::function<void()> set; } states[] = {
        { "default", [] {} },
        { "busy", [this]
          {
              rig.set ("oversampling", 4.0f);
              rig.set ("stereo_mode", 1.0f);
              rig.set ("listen", 2.0f);
              rig.set ("ext_sc", 1.0f);
              rig.set ("auto_gain", 1.0f);
              rig.set ("link", 37.0f);
              rig.set ("breathe", 64.0f);
              strip.mouseMove (mouseEventAt (strip, { 140.0f, 24.0f }, {}));
          } },
        { "hover-selected", [this]
          {
              rig.set ("link", 0.0f);
              rig.set ("breathe", 100.0f);
              strip.mouseMove (mouseEventAt (strip, { 360.0f, 24.0f }, {}));
          } },
    };

    for (const auto& s : states)
    {
        s.set();
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, scale);
            // Snapshot width follows the scale: 960 at 1 and 1920 at 2.
            EXPECT_EQ (image.getWidth(), juce::roundToInt (960 * scale));
            // Names run such as strip-busy-200, from the state and the scale in percent.
            tembra::test::writeSnapshot (image, juce::String ("strip-") + s.name + "-" + juce::String (juce::roundToInt (scale * 100)));
        }
    }
}
