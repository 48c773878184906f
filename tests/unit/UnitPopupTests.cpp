// The unit popup: its rows and footers, clicks on units, dual-unit cells, UNIT LINK and the panel's
// unit through the panel controller, the close glyph, and snapshots of its states to look at.
#include "PresetsTestSupport.h"
#include "editor/popups/UnitPopup.h"
#include "support/KitTestSupport.h"
#include "support/ViewTestSupport.h"

using tembra::ui::UnitPopup;
using tembra::test::mouseEventAt;

namespace
{
    using Events = std::vector<std::string>;

    // Members are built in declaration order, so rig exists before events and host, which both
    // take parts of it. Each test gets a fresh rig, a parameter event recorder and a host with the
    // popup already shown.
    struct UnitPopupTest : ::testing::Test
    {
        UnitPopupTest()
        {
            // The popup sits at (12, 189) in the host. DimmedControlsAreFainter translates popup
            // rectangles by this same offset to reach host coordinates.
            host.show (std::make_unique<UnitPopup> (host), { 12, 189 });
            // Counts controller notifications, so tests can check whether a click reached the
            // panel controller. UnitLinkOnForgetsTheUnitSnapshots resets the count before the
            // click it measures.
            rig.controller.onChange = [this] { ++changes; };
        }

        // Valid only while the host still holds the popup. After the close glyph has closed it,
        // host.popup is null, so that test reads host.popup directly instead.
        UnitPopup& popup() { return *dynamic_cast<UnitPopup*> (host.popup.get()); }

        void click (juce::Point<float> at)
        {
            // A click is a lone mouseDown with no mouseUp. The begin, set and end events the tests
            // expect must therefore all come from mouseDown.
            popup().mouseDown (mouseEventAt (popup(), at));
        }

        tembra::test::ViewRig rig;
        tembra::testing::ParameterEvents events { rig.processor };
        tembra::test::PopupHostComponent host { rig };
        int changes = 0;
    };
}

TEST_F (UnitPopupTest, SizeAndLayout)
{
    EXPECT_EQ (popup().getWidth(), 400);
    EXPECT_EQ (popup().getHeight(), 336);

    // Rows are 42 px tall and step by 44 px. Row 3 starts at 38 + 3 × 44 = 170, which leaves a 2
    // px gap between rows, for example y 80 to 82 between rows 0 and 1.
    EXPECT_EQ (UnitPopup::unitRow (0), juce::Rectangle<float> (12.0f, 38.0f, 376.0f, 42.0f));
    EXPECT_EQ (UnitPopup::unitRow (3), juce::Rectangle<float> (12.0f, 170.0f, 376.0f, 42.0f));
    EXPECT_EQ (UnitPopup::dualCell (2), juce::Rectangle<float> (232.0f, 222.0f, 46.0f, 26.0f));
    EXPECT_EQ (UnitPopup::linkSwitch(), juce::Rectangle<float> (292.0f, 222.0f, 92.0f, 26.0f));
    EXPECT_EQ (UnitPopup::panelUnitCell (1), juce::Rectangle<float> (206.0f, 258.0f, 70.0f, 26.0f));

    // With DUAL UNIT off, the footer is the same whatever UNIT LINK is. With SER or PAR, a second
    // sentence follows the link state.
    const struct { int dual; bool link; const char* text; } footers[] = {
        { 0, true, "DUAL UNIT off: one copy runs." },
        { 0, false, "DUAL UNIT off: one copy runs." },
        { 1, true, "SER: two copies in series, each working less: softer overall compression. UNIT LINK on: both copies share the same settings." },
        { 1, false, "SER: two copies in series, each working less: softer overall compression. UNIT LINK off: choose which unit the panel edits." },
        { 2, true, "PAR: two copies side by side, their outputs summed. UNIT LINK on: both copies share the same settings." },
        { 2, false, "PAR: two copies side by side, their outputs summed. UNIT LINK off: choose which unit the panel edits." },
    };

    // The dual and link values are streamed so a failing row of the table can be told apart.
    for (const auto& f : footers)
        EXPECT_EQ (UnitPopup::footerText (f.dual, f.link), f.text) << f.dual << f.link;
}

// Rows are hit with the left and top edges inside and the right and bottom edges outside. Row 2
// spans y 126 to 168, row 3 ends just before x 388 (12 + 376) and y 212, and y 81 falls in the gap
// above row 1.
TEST_F (UnitPopupTest, UnitRowsChooseTheUnitInOneGesture)
{
    const struct { juce::Point<float> at; float unit; Events events; } cases[] = {
        { { 200.0f, 60.0f }, 0.0f, {} },                                        // the selected row: nothing
        { { 12.0f, 126.0f }, 2.0f, { "begin:unit", "set:unit", "end:unit" } },  // left and top edges inside
        { { 387.9f, 211.9f }, 3.0f, { "begin:unit", "set:unit", "end:unit" } },
        { { 388.0f, 100.0f }, 3.0f, {} },                                       // right edge outside
        { { 200.0f, 81.0f }, 3.0f, {} },                                        // between rows 0 and 1
        { { 200.0f, 82.0f }, 1.0f, { "begin:unit", "set:unit", "end:unit" } },
    };

    for (const auto& c : cases)
    {
        // Events are cleared per click but the unit is not. A click that does nothing expects the
        // previous case's unit, for example 3.0 twice in a row.
        events.events.clear();
        click (c.at);
        EXPECT_EQ (rig.get ("unit"), c.unit) << c.at.x << ", " << c.at.y;
        EXPECT_EQ (events.events, c.events) << c.at.x << ", " << c.at.y;
    }

    // Choosing a unit leaves no undo entry and keeps the preset status at FACTORY.
    EXPECT_EQ (rig.processor.undoManager.getUndoDescriptions().size(), 0);
    EXPECT_EQ (rig.processor.uiRecord.presetStatus, "FACTORY");
}

TEST_F (UnitPopupTest, LinkAndPanelCellsIgnoreClicksWhileDualUnitIsOff)
{
    const auto linkBefore = rig.get ("unit_link");
    click (UnitPopup::linkSwitch().getCentre());
    click (UnitPopup::panelUnitCell (1).getCentre());
    EXPECT_EQ (rig.get ("unit_link"), linkBefore);
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
    EXPECT_TRUE (events.events.empty());

    // With UNIT LINK on (the default), the panel cells stay dimmed and deaf too.
    click (UnitPopup::dualCell (2).getCentre());
    // Dual cell 2 is PAR, going by the footer texts.
    EXPECT_EQ (rig.get ("dual_unit"), 2.0f);
    click (UnitPopup::panelUnitCell (1).getCentre());
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);

    // UNIT LINK off: now the panel can edit unit 2, which starts as a copy of unit 1.
    click (UnitPopup::linkSwitch().getCentre());
    EXPECT_EQ (rig.get ("unit_link"), 0.0f);
    click (UnitPopup::panelUnitCell (1).getCentre());
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 1);
    // Slots and panelUnit are zero-based, so index 1 is unit 2.
    EXPECT_TRUE (rig.processor.uiRecord.unitSlots[1].filled);
    EXPECT_TRUE (rig.controller.isEditingUnit2());
    click (UnitPopup::panelUnitCell (0).getCentre());
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
}

TEST_F (UnitPopupTest, DualOffWhileEditingUnit2ReturnsThePanelToUnit1)
{
    // editUnit2 puts the panel on unit 2 before DUAL UNIT is switched off.
    rig.editUnit2();
    ASSERT_EQ (rig.processor.uiRecord.panelUnit, 1);

    events.events.clear();
    click (UnitPopup::dualCell (0).getCentre());
    EXPECT_EQ (rig.get ("dual_unit"), 0.0f);
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
    // Only the dual_unit events are compared. Whatever else returning the panel to unit 1 records
    // is not checked here.
    EXPECT_EQ (events.of ("dual_unit"), (Events { "begin:dual_unit", "set:dual_unit", "end:dual_unit" }));

    // SER while on unit 1 leaves the panel where it is.
    click (UnitPopup::dualCell (1).getCentre());
    EXPECT_EQ (rig.get ("dual_unit"), 1.0f);
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
}

TEST_F (UnitPopupTest, UnitLinkOnForgetsTheUnitSnapshots)
{
    rig.editUnit2();
    // A changed knob in unit 2's snapshot gives the link click something to forget. changes is
    // zeroed so only that click's notifications count.
    rig.processor.uiRecord.unitSlots[1].snapshot.knobs[0] = 0.9f;
    changes = 0;

    click (UnitPopup::linkSwitch().getCentre());
    EXPECT_EQ (rig.get ("unit_link"), 1.0f);
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
    EXPECT_FALSE (rig.processor.uiRecord.unitSlots[0].filled);
    EXPECT_FALSE (rig.processor.uiRecord.unitSlots[1].filled);
    // At least one notification is required; the exact count is left open.
    EXPECT_GE (changes, 1);

    // The record in the processor's text says the same.
    tembra::UiState stored;
    // getUiState returns the record as JSON, so reading it back checks the stored text rather than
    // the live record.
    stored.fromJson (rig.processor.getUiState());
    EXPECT_EQ (stored.panelUnit, 0);
    EXPECT_FALSE (stored.unitSlots[1].filled);

    // Off again: the panel stays on unit 1 until a panel cell is clicked.
    changes = 0;
    click (UnitPopup::linkSwitch().getCentre());
    EXPECT_EQ (rig.get ("unit_link"), 0.0f);
    EXPECT_EQ (rig.processor.uiRecord.panelUnit, 0);
    EXPECT_FALSE (rig.controller.isEditingUnit2());
    // Turning the link off neither moves the panel nor notifies the controller.
    EXPECT_EQ (changes, 0);
}

// Going by these points, the close zone spans x 368 to 396 and y 4 to 30. Its left and top edges
// are inside, its right and bottom edges outside.
TEST_F (UnitPopupTest, CloseGlyphClosesThroughTheHost)
{
    // Just outside the zone: nothing.
    for (const auto p : { juce::Point<float> (367.9f, 10.0f), juce::Point<float> (396.0f, 10.0f), juce::Point<float> (380.0f, 30.0f),
                          juce::Point<float> (380.0f, 3.9f) })
    {
        click (p);
        EXPECT_EQ (host.closeCalls, 0) << p.x << ", " << p.y;
    }

    EXPECT_TRUE (popup().isInCloseZone ({ 368.0f, 4.0f }));
    EXPECT_TRUE (popup().isInCloseZone ({ 395.9f, 29.9f }));

    events.events.clear();
    click ({ 380.0f, 16.0f });
    EXPECT_EQ (host.closeCalls, 1);
    // The host dropped the popup, so popup() must not be called after this.
    EXPECT_EQ (host.popup, nullptr);
    EXPECT_TRUE (events.events.empty());
}

TEST_F (UnitPopupTest, DimmedControlsAreFainter)
{
    // The link switch's label at 45 % opacity while dual unit is off, full once it is on.
    const auto labelBrightness = [this]
    {
        // The link switch rectangle is in popup coordinates. Shifting it by the show offset (12,
        // 189) gives the same area in the host's snapshot.
        const auto image = host.createComponentSnapshot (UnitPopup::linkSwitch().translated (12.0f, 189.0f).toNearestInt(), true, 1.0f);
        // The brightest pixel is used rather than an average, so the switch's background area does
        // not water down the label's change.
        float best = 0.0f;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, image.getPixelAt (x, y).getBrightness());

        return best;
    };

    const auto dimmed = labelBrightness();
    rig.set ("dual_unit", 1.0f);
    // Full opacity must beat the dimmed label by more than 0.2 in brightness.
    EXPECT_GT (labelBrightness(), dimmed + 0.2f);
}

TEST_F (UnitPopupTest, Snapshots)
{
    // States build on each other: each set() starts from where the previous one left the rig.
    const struct { const char* name; std::function<void()> set; } states[] = {
        { "single", [] {} },
        { "series-unit2", [this] { rig.set ("unit", 2.0f); rig.editUnit2(); } },
        { "parallel-linked", [this]
          {
              // series-unit2 left the panel on unit 2, so it is moved back before linking.
              rig.controller.setPanelUnit (0);
              rig.set ("unit", 3.0f);
              rig.set ("dual_unit", 2.0f);
              rig.set ("unit_link", 1.0f);
          } },
    };

    // Host coordinates of the popup. A 16 px margin around it is captured below.
    const auto area = popup().getBounds();

    for (const auto& s : states)
    {
        s.set();

        // Each state is written at 1x and 2x, named with suffixes 100 and 200 from roundToInt
        // (scale × 100).
        for (const float scale : { 1.0f, 2.0f })
            tembra::test::writeSnapshot (host.createComponentSnapshot (area.expanded (16), true, scale),
                                         juce::String ("unitpopup-") + s.name + "-" + juce::String (juce::roundToInt (scale * 100)));
    }

    // After a character change, the whole host is captured, with the panel behind the popup.
    rig.set ("character", 3.0f);
    tembra::test::writeSnapshot (host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f), "unitpopup-over-panel-100");
}
