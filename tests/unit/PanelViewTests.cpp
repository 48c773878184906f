// The front panel: the hit test at the tables' edges, drags and wheel steps at panel coordinates
// with their undo steps and the gestures the host sees, clicks on toggles, the character and the
// power switch, the value bubble's timing (also across the wrap of the millisecond counter), the
// needle spring, lamp and LED, the end of a drag that no mouse-up finishes, the pictures drawn once
// per window scale within a budget, and the repaint of a moved knob where its pictures lie.
#include "editor/AssetPreload.h"
#include "editor/PanelLayout.h"
#include "editor/PanelMotion.h"
#include "editor/SharedAssets.h"
#include "support/EditorHarness.h"
#include "support/ViewTestSupport.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;
namespace layout = tembra::ui::panelLayout;

namespace
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    struct PanelView : ::testing::Test
    {
        EditorHarness h;

        juce::Point<float> centreOf (const char* key) const
        {
            return h.panel().controlBounds (key).getCentre();
        }

        float knob (const char* id) const { return h.processor->parameters.getParameter (id)->getValue(); }

        /** The key of the bubble shown after one more tick, ms later. */
        juce::String bubbleAfter (int ms)
        {
            h.tick (1, ms);
            return h.panel().getBubbleKey();
        }
    };
}

TEST (PanelLayout, HitTestAtTheTablesEdges)
{
    const auto label0 = layout::characterLabelBox (0);
    const struct { float x, y; const char* key; } cases[] = {
        { 258.5f, 87.0f, "threshold_a" },
        { 258.5f + 39.9f, 87.0f, "threshold_a" },
        { 258.5f + 40.0f, 87.0f, "" },                 // the radius is exclusive
        { 915.0f, 400.0f - 24.9f, "scfreq_a" },        // small knobs: radius 25
        { 915.0f, 400.0f - 25.0f, "" },
        { 1163.5f, 237.0f + 39.0f, "output" },
        { 241.0f + 23.9f, 379.0f, "sys_a" },           // small toggles: 24
        { 241.0f + 24.0f, 379.0f, "" },
        { 1150.0f, 500.0f + 31.9f, "power" },          // the power switch: 32
        { 1007.0f + 11.9f, 520.0f, "drive" },
        { 1007.0f + 12.0f, 520.0f, "" },
        { 1035.0f, 420.0f + 49.9f, "character" },
        { 1035.0f, 420.0f + 50.0f, "" },
        { label0.getX(), label0.getY(), "chr_0" },     // label boxes: left and top inclusive
        { label0.getRight() - 0.01f, label0.getBottom() - 0.01f, "chr_0" },
        { label0.getRight(), label0.getCentreY(), "" },
        { 600.0f, 330.0f, "" },
        { 132.0f, 0.0f, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (layout::controlAt ({ c.x, c.y }), juce::String (c.key)) << c.x << ", " << c.y;

    const struct { const char* key; juce::Rectangle<float> bounds; } rectangles[] = {
        { "character", { 985.0f, 370.0f, 100.0f, 100.0f } },
        { "scfreq_b", { 890.0f, 470.0f, 50.0f, 50.0f } },
        { "mix", { 1123.5f, 47.0f, 80.0f, 80.0f } },
        { "power", { 1118.0f, 468.0f, 64.0f, 64.0f } },
        { "stereo", { 332.0f, 421.0f, 48.0f, 48.0f } },
        { "drive", { 997.0f, 510.0f, 20.0f, 20.0f } },
        { "chr_3", layout::characterLabelBox (3) },
        { "chr_4", {} },
        { "nothing", {} },
    };

    for (const auto& r : rectangles)
        EXPECT_EQ (layout::controlBounds (r.key), r.bounds) << r.key;
}

TEST (PanelLayout, FramesAndNeedleTable)
{
    EXPECT_EQ (layout::nearestFrame (0, -135.0f), 0);
    EXPECT_EQ (layout::nearestFrame (0, 2.5f), 27);    // a tie goes to the lower frame
    EXPECT_EQ (layout::nearestFrame (0, 2.6f), 28);
    EXPECT_EQ (layout::nearestFrame (0, 400.0f), 54);
    EXPECT_EQ (layout::nearestFrame (1, 14.0f), 3);
    EXPECT_EQ (layout::nearestFrame (14, 60.0f), 3);

    const struct { float db, angle; } needle[] = { { 0.0f, 47.0f }, { 1.0f, 36.0f }, { 5.0f, 4.0f }, { 12.5f, -27.0f },
                                                   { 20.0f, -46.0f }, { 35.0f, -46.0f }, { -4.0f, 47.0f } };

    for (const auto& n : needle)
        EXPECT_FLOAT_EQ (layout::gainReductionToNeedleAngle (n.db), n.angle) << n.db;

    EXPECT_FLOAT_EQ (layout::gainReductionToNeedleAngle (std::nanf ("")), 47.0f);
}

TEST (PanelMotion, NeedleSwingsWithOvershootAndStaysBetweenItsStops)
{
    tembra::ui::PanelMotion motion (true);
    const float target = layout::gainReductionToNeedleAngle (10.0f);   // -20 degrees
    float lowest = 100.0f;

    for (int i = 0; i < 60; ++i)
    {
        motion.step (0.033f, { 10.0f, -10.0f }, true, -120.0f, 1);   // a negative reading counts as its magnitude
        lowest = std::min (lowest, motion.needleAngle[0]);
        EXPECT_FLOAT_EQ (motion.needleAngle[0], motion.needleAngle[1]);
    }

    EXPECT_LT (lowest, target - 1.0f);           // damping 0.72 overshoots by a few percent
    EXPECT_GT (lowest, target - 5.0f);
    EXPECT_NEAR (motion.needleAngle[0], target, 0.05f);

    // Far beyond the scale, and a jump back: the stops hold the needle.
    for (int i = 0; i < 60; ++i)
    {
        motion.step (0.1f, { 60.0f, 0.0f }, true, -120.0f, 1);
        EXPECT_GE (motion.needleAngle[0], layout::needleLowerStop);
        EXPECT_LE (motion.needleAngle[1], layout::needleUpperStop);
    }

    EXPECT_NEAR (motion.needleAngle[0], -46.0f, 0.01f);

    // Power off: both fall to the lower stop and stay there whatever the engine says.
    for (int i = 0; i < 60; ++i)
        motion.step (0.033f, { 3.0f, 3.0f }, false, 0.0f, 3);

    EXPECT_EQ (motion.needleAngle[0], layout::needleLowerStop);
    EXPECT_EQ (motion.needleAngle[1], layout::needleLowerStop);
    EXPECT_EQ (motion.ledLevel, 0.0f);
}

TEST (PanelMotion, LampFadesAndLedFollowsTheDriveFactor)
{
    tembra::ui::PanelMotion motion (true);
    EXPECT_EQ (motion.lampLevel, 1.0f);

    for (int i = 0; i < 9; ++i)
        motion.step (0.05f, {}, false, -120.0f, 1);

    EXPECT_NEAR (motion.lampLevel, 0.0f, 1e-6f);   // 0.45 s to go dark

    motion.step (0.11f, {}, true, -120.0f, 1);
    EXPECT_NEAR (motion.lampLevel, 0.5f, 1e-6f);    // 0.22 s to light

    // The LED settles at the level's share times the character's drive factor.
    const struct { int character; float factor; } drives[] = { { 0, 0.0f }, { 1, 0.35f }, { 2, 0.6f }, { 3, 1.0f } };

    for (const auto& d : drives)
    {
        for (int i = 0; i < 100; ++i)
            motion.step (0.033f, {}, true, -13.0f, d.character);

        EXPECT_NEAR (motion.ledLevel, 0.5f * d.factor, 1e-3f) << d.character;
    }

    tembra::ui::PanelMotion off (false);
    EXPECT_EQ (off.lampLevel, 0.0f);
    EXPECT_EQ (off.needleAngle[0], layout::needleLowerStop);
}

TEST_F (PanelView, DragMovesAKnobInOneGestureAndOneUndoStep)
{
    h.set ("stereo_link_ui", 0.0f);
    const float before = knob ("threshold_a");
    const int steps = h.undoSteps();
    h.host->events.clear();

    h.dragUp (centreOf ("threshold_a"), 55.0f);   // a quarter of the 220 units of a full sweep

    EXPECT_NEAR (knob ("threshold_a") - before, 0.25f, 1e-3f);
    EXPECT_EQ (h.host->condensed(), (std::vector<juce::String> { "begin threshold_a", "value threshold_a", "end threshold_a" }));
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_TRUE (h.processor->undoManager.getUndoDescription().startsWith ("THRESHOLD A"))
        << h.processor->undoManager.getUndoDescription();
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "MODIFIED");
    EXPECT_EQ (h.panel().getDragKey(), "");

    // With Shift the same travel moves it by 55 / 900.
    const float shifted = knob ("threshold_a");
    h.dragUp (centreOf ("threshold_a"), 55.0f, 10, shift);
    EXPECT_NEAR (knob ("threshold_a") - shifted, 55.0f / 900.0f, 1e-3f);

    // A drag that ends where it began records nothing.
    const int now = h.undoSteps();
    h.press (centreOf ("makeup_a"));
    h.release (centreOf ("makeup_a"));
    EXPECT_EQ (h.undoSteps(), now);
}

TEST_F (PanelView, StereoLinkDragsTheRowPartnerInItsOwnGesture)
{
    h.set ("stereo_link_ui", 1.0f);
    h.host->events.clear();
    h.dragUp (centreOf ("makeup_a"), 22.0f, 4);

    const auto events = h.host->condensed();
    ASSERT_GE (events.size(), 4u);
    EXPECT_EQ (events[0], "begin makeup_a");
    EXPECT_EQ (events[1], "begin makeup_b");
    EXPECT_EQ (events[events.size() - 2], "end makeup_a");
    EXPECT_EQ (events.back(), "end makeup_b");
    EXPECT_EQ (h.host->openGestures(), 0);
    EXPECT_FLOAT_EQ (knob ("makeup_a"), knob ("makeup_b"));

    // Mix has no partner.
    h.host->events.clear();
    h.dragUp (centreOf ("mix"), -22.0f, 4);
    EXPECT_EQ (h.host->condensed(), (std::vector<juce::String> { "begin mix", "value mix", "end mix" }));
}

TEST_F (PanelView, SteppedKnobMovesOneStepPer26UnitsAndWaitsPastItsEnd)
{
    h.set ("ratio_a", 0.0f);
    const auto centre = centreOf ("ratio_a");
    const float s = h.panel().getArtScale();
    h.press (centre);

    h.dragTo (centre.translated (0.0f, -26.0f * s * 0.6f));
    EXPECT_EQ (h.get ("ratio_a"), 1.0f);   // 0.6 steps rounds up

    h.dragTo (centre.translated (0.0f, -200.0f * s));
    EXPECT_EQ (h.get ("ratio_a"), 5.0f);

    h.dragTo (centre.translated (0.0f, -118.0f * s));   // still 4.54 steps of travel
    EXPECT_EQ (h.get ("ratio_a"), 5.0f);

    h.dragTo (centre.translated (0.0f, -116.0f * s));   // 4.46 steps
    EXPECT_EQ (h.get ("ratio_a"), 4.0f);

    h.release (centre);
    EXPECT_EQ (h.host->openGestures(), 0);
}

TEST_F (PanelView, WheelStepsCloseTogetherMakeOneUndoStep)
{
    const auto centre = centreOf ("threshold_a");
    const float start = knob ("threshold_a");
    const int steps = h.undoSteps();

    for (int i = 0; i < 5; ++i)
    {
        h.wheel (centre, 0.5f);
        h.clock.advance (200);
    }

    EXPECT_NEAR (knob ("threshold_a") - start, 0.05f, 1e-4f);
    EXPECT_EQ (h.undoSteps(), steps + 1);

    h.clock.advance (501);   // 701 ms after the last step
    h.wheel (centre, -0.5f, 0.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (knob ("threshold_a") - start, 0.048f, 1e-4f);
    EXPECT_EQ (h.undoSteps(), steps + 2);

    h.processor->undoManager.undo();
    EXPECT_NEAR (knob ("threshold_a") - start, 0.05f, 1e-4f);
    h.processor->undoManager.undo();
    EXPECT_NEAR (knob ("threshold_a"), start, 1e-5f);

    // A sideways wheel moves the knob too; one that moves neither way moves nothing.
    h.clock.advance (1000);
    h.wheel (centre, 0.0f, 0.5f);
    const float sideways = knob ("threshold_a");
    EXPECT_NEAR (sideways - start, 0.01f, 1e-4f);

    const int afterSideways = h.undoSteps();
    h.host->events.clear();
    h.clock.advance (1000);
    h.wheel (centre, 0.0f, 0.0f);
    EXPECT_EQ (knob ("threshold_a"), sideways);
    EXPECT_EQ (h.undoSteps(), afterSideways);
    EXPECT_TRUE (h.host->events.empty());
    h.wheel (centre, 0.5f);
    EXPECT_EQ (h.undoSteps(), afterSideways + 1);   // the zero event started no group either
}

TEST_F (PanelView, AWheelBurstJoinsOnlyWheelStepsOfItsOwnControl)
{
    const auto threshold = centreOf ("threshold_a");
    const auto character = centreOf ("character");
    auto& undo = h.processor->undoManager;
    h.set ("character", 0.0f);
    const float start = knob ("threshold_a");
    const int steps = h.undoSteps();

    // Wheel THRESHOLD, click CHARACTER, wheel THRESHOLD, all within 700 ms: three steps.
    h.wheel (threshold, 0.5f);
    h.clock.advance (100);
    h.press (character);
    h.clock.advance (100);
    h.wheel (threshold, 0.5f);
    EXPECT_EQ (h.undoSteps(), steps + 3);

    undo.undo();
    EXPECT_NEAR (knob ("threshold_a") - start, 0.01f, 1e-4f);
    EXPECT_EQ (h.get ("character"), 1.0f);
    undo.undo();
    EXPECT_EQ (h.get ("character"), 0.0f);
    EXPECT_NEAR (knob ("threshold_a") - start, 0.01f, 1e-4f);
    undo.undo();
    EXPECT_NEAR (knob ("threshold_a"), start, 1e-5f);

    // Within one burst: a wheel step of another control starts a step of its own, and so does a
    // wheel step after a click on the same control; wheel steps of one control still group.
    h.clock.advance (1000);
    const int before = h.undoSteps();
    h.wheel (threshold, 0.5f);
    h.clock.advance (100);
    h.wheel (centreOf ("ratio_a"), 0.5f);
    h.clock.advance (100);
    h.press (character);
    h.clock.advance (100);
    h.wheel (character, 0.5f);
    h.clock.advance (100);
    h.wheel (character, 0.5f);
    EXPECT_EQ (h.undoSteps(), before + 4);
}

TEST_F (PanelView, WheelGroupingAndBubbleSurviveTheCounterWrap)
{
    // The first wheel step of a session, just after the counter wrapped, groups with nothing.
    h.clock.setNow (200);
    const int steps = h.undoSteps();
    h.press (centreOf ("sys_b"));
    h.wheel (centreOf ("makeup_a"), 0.5f);
    EXPECT_EQ (h.undoSteps(), steps + 2);

    // Two steps 400 ms apart across the wrap are one.
    h.clock.setNow (0xffffffffu - 299u);
    h.wheel (centreOf ("makeup_a"), 0.5f);
    h.clock.advance (400);
    h.wheel (centreOf ("makeup_a"), 0.5f);
    EXPECT_EQ (h.undoSteps(), steps + 3);

    // A bubble whose deadline lies past the wrap stays its 900 ms.
    h.tick (1, 1000);
    h.clock.setNow (0xffffffffu - 499u);
    h.press (centreOf ("character"));
    EXPECT_EQ (bubbleAfter (33), "character");
    EXPECT_EQ (bubbleAfter (800), "character");
    EXPECT_EQ (bubbleAfter (100), "");
}

TEST_F (PanelView, CharacterStepsByClickAndStopsAtTheWheelEnds)
{
    h.set ("character", 0.0f);
    const auto selector = centreOf ("character");

    for (int expected : { 1, 2, 3, 0 })
    {
        h.press (selector);
        EXPECT_EQ (h.get ("character"), (float) expected);
    }

    h.press (h.panel().controlBounds ("chr_2").getCentre());
    EXPECT_EQ (h.get ("character"), 2.0f);
    EXPECT_EQ (h.panel().getBubbleKey(), "character");

    for (int i = 0; i < 3; ++i)
        h.wheel (selector, 0.5f);
    EXPECT_EQ (h.get ("character"), 3.0f);

    for (int i = 0; i < 5; ++i)
        h.wheel (selector, -0.5f);
    EXPECT_EQ (h.get ("character"), 0.0f);
}

TEST_F (PanelView, TogglesRecordUndoStepsButPowerDoesNot)
{
    int changes = 0;
    h.panel().onChange = [&] { ++changes; };
    const int steps = h.undoSteps();

    h.press (centreOf ("sc_a"));
    EXPECT_EQ (h.get ("sc_hpf_a"), 1.0f);
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_EQ (changes, 1);

    h.processor->uiRecord.presetStatus = "FACTORY";
    h.press (centreOf ("power"));
    EXPECT_EQ (h.get ("power"), 0.0f);
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "FACTORY");
}

TEST_F (PanelView, PowerOffDimsTheLampDropsTheNeedlesAndShowsTheUnlitPanel)
{
    h.tick (5);
    (void) h.snapshot();
    EXPECT_TRUE (h.panel().isPowerOn());

    h.set ("power", 0.0f);
    h.tick (7, 33);   // 0.231 s of 0.45
    EXPECT_NEAR (h.panel().getLampLevel(), 1.0f - 0.231f / 0.45f, 1e-3f);
    h.tick (10, 33);
    EXPECT_EQ (h.panel().getLampLevel(), 0.0f);
    EXPECT_EQ (h.panel().getNeedleAngle (0), layout::needleLowerStop);
    EXPECT_EQ (h.panel().getLedLevel(), 0.0f);

    // The next paint renders the unlit background into a new cache.
    const auto lit = h.panel().getBackgroundCache();
    (void) h.snapshot();
    EXPECT_FALSE (h.panel().getBackgroundCache() == lit);

    // Power back: the needles swing up with a slight overshoot past their rest.
    h.set ("power", 1.0f);
    float highest = -100.0f;

    for (int i = 0; i < 40; ++i)
    {
        h.tick();
        highest = std::max (highest, h.panel().getNeedleAngle (1));
    }

    EXPECT_GT (highest, 47.0f);
    EXPECT_LE (highest, layout::needleUpperStop);
}

TEST_F (PanelView, ResetsOpensMenusAndAsksForValueEntry)
{
    std::vector<juce::String> log;
    h.panel().onControlMenu = [&] (const juce::String& key, juce::Point<float>) { log.push_back ("menu " + key); };
    h.panel().onValueEntry = [&] (const juce::String& key) { log.push_back ("entry " + key); };
    h.panel().onHover = [&] (const juce::String& key) { log.push_back ("hover " + key); };

    h.set ("output", 6.0f);
    h.press (centreOf ("output"), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_EQ (h.get ("output"), 0.0f);

    h.set ("output", 6.0f);
    h.press (centreOf ("output"), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (h.get ("output"), 0.0f);

    // The right button comes first, even with Ctrl.
    h.set ("output", 6.0f);
    h.press (centreOf ("output"), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (h.get ("output"), 6.0f);

    h.doubleClick (centreOf ("attack_b"));
    h.press (centreOf ("drive"));
    h.press (h.atDesign (600.0f, 330.0f));
    h.panel().mouseMove (tembra::test::mouseEventAt (h.panel(), centreOf ("drive")));

    EXPECT_EQ (log, (std::vector<juce::String> { "hover ", "hover ", "hover ", "menu output", "hover ", "entry attack_b",
                                                 "hover ", "hover ", "hover drive" }));
}

TEST_F (PanelView, BubbleStaysWhileDraggingAndHidesAfterTheRelease)
{
    const auto centre = centreOf ("mix");
    h.press (centre);
    EXPECT_EQ (h.panel().getBubbleKey(), "mix");

    h.tick (100, 50);   // five seconds of holding the knob
    EXPECT_EQ (h.panel().getBubbleKey(), "mix");

    h.release (centre);
    EXPECT_EQ (bubbleAfter (690), "mix");
    EXPECT_EQ (bubbleAfter (20), "");

    h.press (centreOf ("sys_a"));
    h.press (centreOf ("character"));
    EXPECT_EQ (bubbleAfter (880), "character");
    EXPECT_EQ (bubbleAfter (30), "");
}

TEST_F (PanelView, ClosingTheEditorMidDragEndsTheGesturesAndKeepsTheStep)
{
    h.set ("stereo_link_ui", 1.0f);
    const auto centre = centreOf ("threshold_a");
    const int steps = h.undoSteps();
    h.host->events.clear();

    h.press (centre);
    h.dragTo (centre.translated (0.0f, -30.0f));
    EXPECT_EQ (h.host->openGestures(), 2);

    h.closeEditor();
    EXPECT_EQ (h.host->openGestures(), 0);
    EXPECT_EQ (h.host->events.back().upToFirstOccurrenceOf (" ", false, false), "end");
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "MODIFIED");

    // A new editor starts clean.
    h.openEditor();
    h.tick();
    EXPECT_EQ (h.panel().getDragKey(), "");
}

TEST_F (PanelView, CoordinatesScaleWithTheWidth)
{
    const auto at960 = h.panel().controlBounds ("threshold_a");
    h.panel().setSize (1920, 886);
    EXPECT_FLOAT_EQ (h.panel().getArtScale(), 1920.0f / 1214.0f);
    const auto at1920 = h.panel().controlBounds ("threshold_a");
    EXPECT_NEAR (at1920.getCentreX(), 2.0f * at960.getCentreX(), 1e-3f);
    EXPECT_EQ (h.panel().controlAt (at1920.getCentre()), "threshold_a");

    (void) h.snapshot();
    EXPECT_EQ (h.panel().getBackgroundCache().getWidth(), 1920);
}

TEST_F (PanelView, PicturesAreDrawnOncePerScaleAndTheKnobFramesKeepToABudget)
{
    auto assets = ui::SharedAssets::shared();
    auto& panel = h.panel();
    auto& controller = h.editor->getController();
    const auto& pictures = panel.getPictures();
    const auto paint = [&] (float scale) { (void) panel.createComponentSnapshot (panel.getLocalBounds(), true, scale); };

    // The editor's picture preload decodes on a thread of its own: counted from when it is done.
    ASSERT_TRUE (ui::AssetPreload::waitForAll (tembra::test::waitLimitMs));
    h.tick();
    paint (1.0f);
    const int decoded = assets->numDecoded();
    const int frames = pictures.getFrames().size();
    EXPECT_GE (frames, layout::numKnobRows);   // a frame for each knob
    EXPECT_GT (pictures.getNumOverlays(), 0);

    // Painted again: nothing is decoded or drawn anew.
    paint (1.0f);
    EXPECT_EQ (assets->numDecoded(), decoded);
    EXPECT_EQ (pictures.getFrames().size(), frames);

    // The mix knob (no row partner) turned to a frame not shown yet: that frame alone is decoded and
    // drawn; turned back, nothing.
    constexpr int mix = 10;
    const float before = controller.getKnob (mix);
    controller.setKnob (mix, before > 0.5f ? 0.1f : 0.9f);
    h.tick();
    paint (1.0f);
    EXPECT_EQ (assets->numDecoded(), decoded + 1);
    EXPECT_EQ (pictures.getFrames().size(), frames + 1);
    controller.setKnob (mix, before);
    h.tick();
    paint (1.0f);
    EXPECT_EQ (assets->numDecoded(), decoded + 1);

    // Another window scale: drawn again, for it.
    paint (2.0f);
    EXPECT_EQ (pictures.getDeviceScale(), 2.0f);
    EXPECT_GE (pictures.getFrames().size(), layout::numKnobRows);

    // Every continuous knob through all its frames at 100 %: the frames kept stay within their
    // budget, and the shared cache keeps none of its full-size frames for them.
    paint (1.0f);

    for (int row : { 0, 4, 5, 9, 10, 11, 12, 13 })
    {
        const auto area = panel.controlBounds (layout::knobKey (row)).expanded (60.0f).getSmallestIntegerContainer().getIntersection (panel.getLocalBounds());

        for (int frame = 0; frame < 55; ++frame)
        {
            controller.setKnob (row, (float) frame / 54.0f);
            h.tick();
            (void) panel.createComponentSnapshot (area, true, 1.0f);
        }
    }

    EXPECT_LE (pictures.getFrames().getByteSize(), pictures.getFrames().getBudget());
    EXPECT_GT (pictures.getFrames().getByteSize(), pictures.getFrames().getBudget() / 2);

    for (int row = 0; row < layout::numKnobRows; ++row)
        for (int frame = 0; frame < 55; ++frame)
            EXPECT_FALSE (assets->hasKnobFrame (row, frame)) << row << " " << frame;
}

TEST_F (PanelView, AMovedKnobRepaintsOnlyWhereItsPicturesLie)
{
    auto& panel = h.panel();
    auto& controller = h.editor->getController();
    auto& repaints = tembra::test::RepaintCounter::install (panel);
    constexpr int mix = 10;

    h.tick (3);
    (void) h.snapshot();
    const auto art = layout::PanelScale { panel.getArtScale() };
    const auto frameRect = art.toPanel (layout::knobSpot (mix).frame).expanded (3.0f).getSmallestIntegerContainer();

    for (const float value : { 0.23f, 0.61f, 0.615f, 0.9f })
    {
        const auto shown = panel.getPictures().lastKnobBounds (mix);
        ASSERT_FALSE (shown.isEmpty());
        repaints.take();
        controller.setKnob (mix, value);
        h.tick();
        (void) h.snapshot();

        // One repaint for the knob: both its pictures, old and new, and no more than the frame
        // rectangle with its margin, of which the knob's pixels fill only a part.
        ASSERT_EQ (repaints.areas.size(), 1u) << value;
        const auto area = repaints.areas.front();
        const auto now = panel.getPictures().lastKnobBounds (mix);
        EXPECT_TRUE (area.contains (shown.getSmallestIntegerContainer())) << value;
        EXPECT_TRUE (area.contains (now.getSmallestIntegerContainer())) << value;
        EXPECT_TRUE (frameRect.contains (area)) << value;
        EXPECT_LT (area.getWidth() * area.getHeight(), frameRect.getWidth() * frameRect.getHeight() * 3 / 4) << value;
    }
}

TEST_F (PanelView, WhatItRepaintsAfterControlsMoveLooksAsAWholePaint)
{
    // Painted whole, then knobs, a toggle, the character and the needles move and only the areas
    // the panel asks to repaint are painted again over the old pixels: the result is the panel
    // painted anew, at 100 % and at 200 %.
    auto& panel = h.panel();
    auto& controller = h.editor->getController();
    auto& repaints = tembra::test::RepaintCounter::install (panel);
    const auto whole = [&] (float scale) { return panel.createComponentSnapshot (panel.getLocalBounds(), true, scale); };

    for (const float scale : { 1.0f, 2.0f })
    {
        h.tick (3);
        auto image = whole (scale);

        for (int step = 0; step < 3; ++step)
        {
            repaints.take();
            controller.setKnob (10, 0.2f + 0.27f * (float) step);    // mix
            controller.setKnob (0, 0.9f - 0.31f * (float) step);     // threshold A
            controller.setKnob (4, 0.4f + 0.013f * (float) step);    // make-up A: within a frame or two
            controller.setToggle (0, step % 2 == 0);
            h.processor->engine.meterGainReduction[0].store (4.0f + 5.0f * (float) step);
            h.processor->engine.meterGainReduction[1].store (1.0f + 2.0f * (float) step);
            h.tick();

            ASSERT_FALSE (repaints.areas.empty()) << scale << " " << step;
            ASSERT_NE (repaints.areas.front(), panel.getLocalBounds()) << scale << " " << step;

            for (const auto& area : repaints.areas)
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (area);
                panel.paintEntireComponent (g, true);
            }

            EXPECT_TRUE (tembra::test::sameImage (image, whole (scale))) << scale << " " << step;
        }
    }
}
