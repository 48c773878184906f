/*
 * Draws and handles the popup that picks which of four modelled copies the compressor runs, how
 * two copies combine, whether they share settings and which one the front panel edits. Nothing is
 * cached between calls: paint reads the unit, dual_unit and unit_link parameters and the record's
 * panelUnit through the host's controller each time, and mouseDown writes back through the same
 * controller, then repaints this popup and its parent. The static rectangle helpers serve both
 * drawing and hit testing, so a control is moved by changing its helper alone.
 */
#include "editor/popups/UnitPopup.h"

#include "editor/StripButton.h"
#include "engine/TembraProcessor.h"
#include "kit/Palette.h"
#include "kit/Typefaces.h"
#include "presets/PanelController.h"
#include "presets/UiState.h"

namespace tembra::ui
{
    namespace
    {
        constexpr float w = (float) UnitPopup::popupWidth;
        // Opacity of controls that have no effect in the current set-up: UNIT LINK while dual unit
        // is off, and the panel-unit cells unless dual unit is on and UNIT LINK is off.
        constexpr float dimmedOpacity = 0.45f;

        // The text of one row. The array below is indexed by the rounded unit parameter, so its
        // order must follow that parameter's choices.
        struct UnitInfo
        {
            const char* name;
            const char* title;
            const char* description;
        };

        // The four modelled copies, in the order of the unit parameter.
        constexpr UnitInfo units[UnitPopup::numUnits] = {
            { "#0412", "REFERENCE", "Calibrated to factory tolerance. A neutral start." },
            { "#0731", "FAST", "A slightly fast detector: tighter transients, a touch brighter on top." },
            { "#1187", "ROUND", "A slightly longer release and a little more 2nd harmonic in the VCA: soft glue." },
            { "#2203", "WARM", "An aged output stage: a little weight in the low mids, the most coloured copy." },
        };

        // Labels of the three dual_unit values, indexed by the parameter value: 0 off, 1 series, 2
        // parallel.
        const char* const dualNames[] = { "OFF", "SER", "PAR" };

        // One line of left-aligned text; the final true lets drawText end it with an ellipsis when
        // it is wider than area.
        void drawLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, juce::Colour colour)
        {
            g.setFont (font);
            g.setColour (colour);
            g.drawText (text, area, juce::Justification::centredLeft, true);
        }

        /** Draws draw() at opacity unless it is 1. */
        template <typename Draw>
        void withOpacity (juce::Graphics& g, float opacity, Draw&& draw)
        {
            // At full opacity no transparency layer is begun, so the common case draws straight
            // onto g.
            if (opacity >= 1.0f)
            {
                draw();
                return;
            }

            g.beginTransparencyLayer (opacity);
            draw();
            g.endTransparencyLayer();
        }

        // Choice parameters come back as floats, so the value is rounded to the nearest index
        // before it is compared with row or cell numbers.
        int indexOf (PanelController& controller, const char* id)
        {
            return juce::roundToInt (controller.getParameterValue (id));
        }
    }

    UnitPopup::UnitPopup (PopupHost& h)
        : GlassPopup (h)
    {
        setSize (popupWidth, popupHeight);
        setRepaintsOnMouseActivity (true);
    }

    UnitPopup::~UnitPopup() = default;

    // Rows start at y 38 and step 44 px with a height of 42, leaving a 2 px gap: row 3 spans 170
    // to 212, clear of the dual-unit cells at 222.
    juce::Rectangle<float> UnitPopup::unitRow (int index) noexcept       { return { 12.0f, 38.0f + 44.0f * (float) index, w - 24.0f, 42.0f }; }
    // Cells at x 132, 182 and 232, each 46 wide; the last ends at 278, before the link switch at
    // 292.
    juce::Rectangle<float> UnitPopup::dualCell (int index) noexcept      { return { 132.0f + 50.0f * (float) index, 222.0f, 46.0f, 26.0f }; }
    juce::Rectangle<float> UnitPopup::linkSwitch() noexcept              { return { 292.0f, 222.0f, 92.0f, 26.0f }; }
    // The two panel-unit cells sit at x 132 and 206, each 70 wide, one line below the dual-unit
    // cells.
    juce::Rectangle<float> UnitPopup::panelUnitCell (int index) noexcept { return { 132.0f + 74.0f * (float) index, 258.0f, 70.0f, 26.0f }; }

    juce::String UnitPopup::unitName (int index)
    {
        // An index outside 0 to 3 gives an empty string instead of reading past the array.
        return juce::isPositiveAndBelow (index, numUnits) ? units[index].name : "";
    }

    juce::String UnitPopup::footerText (int dualUnit, bool unitLink)
    {
        // Zero and any negative index count as off.
        if (dualUnit <= 0)
            return "DUAL UNIT off: one copy runs.";

        // Any index other than 1, including values above 2, gets the parallel text.
        juce::String text = dualUnit == 1 ? "SER: two copies in series, each working less: softer overall compression."
                                          : "PAR: two copies side by side, their outputs summed.";

        return text + (unitLink ? " UNIT LINK on: both copies share the same settings."
                                : " UNIT LINK off: choose which unit the panel edits.");
    }

    //==============================================================================
    void UnitPopup::paint (juce::Graphics& g)
    {
        GlassPopup::paint (g);

        drawLeft (g, "UNIT", { 18.0f, 10.0f, 60.0f, 22.0f }, olvar::getFont (1, 12.5f, 0.2f), olvar::tintedTextDim);
        drawLeft (g, "MODELLED HARDWARE COPY", { 64.0f, 10.0f, 220.0f, 22.0f }, olvar::getFont (1, 11.5f, 0.12f), olvar::tintedTextFaint);
        drawCloseGlyph (g);

        // Hover follows the real pointer only while it is over this popup.
        const auto pointer = isMouseOver (true) ? getMouseXYRelative().toFloat() : juce::Point<float> (-1.0f, -1.0f);
        auto& controller = host.getController();
        const int unit = indexOf (controller, "unit");
        const int dual = indexOf (controller, "dual_unit");
        const bool link = controller.getParameterValue ("unit_link") > 0.5f;
        // The edited unit lives in the UI state record, not in a parameter.
        const int panelUnit = controller.processor.uiRecord.panelUnit;

        for (int d = 0; d < numUnits; ++d)
        {
            const auto row = unitRow (d);
            const bool selected = d == unit;

            // A selected row gets the amber fill and outline; the faint hover fill is drawn only
            // on rows that are not selected.
            if (selected)
            {
                g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0x24));
                g.fillRoundedRectangle (row, 5.0f);
                g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0x99));
                // The outline rectangle is inset half a pixel on each side so the 1 px stroke
                // stays inside the 42 px row.
                g.drawRoundedRectangle ({ 12.5f, row.getY() + 0.5f, w - 25.0f, 41.0f }, 5.0f, 1.0f);
            }
            else if (row.contains (pointer))
            {
                g.setColour (olvar::tintedTextLight.withAlpha ((juce::uint8) 0x0f));
                g.fillRoundedRectangle (row, 5.0f);
            }

            drawLeft (g, juce::String (units[d].name) + "  " + units[d].title, { 24.0f, row.getY() + 3.0f, w - 36.0f, 22.0f },
                      olvar::getFont (1, 14.0f, 0.06f), selected ? olvar::accentAmber.colour() : olvar::tintedTextLight.colour());
            // Two of the descriptions are a little wider than their line: narrowed to fit rather
            // than cut short.
            g.setFont (olvar::getFont (4, 11.5f, 0.0f));
            g.setColour (olvar::tintedTextSoft);
            // At most one line, squeezed to no less than 85% of its natural width before any text
            // is cut.
            g.drawFittedText (units[d].description, juce::Rectangle<float> (24.0f, row.getY() + 21.0f, w - 44.0f, 21.0f).toNearestInt(),
                              juce::Justification::centredLeft, 1, 0.85f);
        }

        drawPopupCaption (g, "DUAL UNIT", { 18.0f, 222.0f, 110.0f, 26.0f });

        // The cell whose index equals the rounded dual_unit value is drawn as on.
        for (int i = 0; i < 3; ++i)
            drawStripButton (g, dualCell (i), dualNames[i], i == dual, dualCell (i).contains (pointer), false);

        // The switch still shows its state while dual unit is off, only dimmed.
        withOpacity (g, dual > 0 ? 1.0f : dimmedOpacity, [&]
        {
            drawStripButton (g, linkSwitch(), "UNIT LINK", link, linkSwitch().contains (pointer), false);
        });

        drawPopupCaption (g, "ON PANEL", { 18.0f, 258.0f, 110.0f, 26.0f });

        // This is the same condition mouseDown uses before it accepts a click on these cells.
        withOpacity (g, dual > 0 && ! link ? 1.0f : dimmedOpacity, [&]
        {
            for (int j = 0; j < 2; ++j)
                drawStripButton (g, panelUnitCell (j), "UNIT " + juce::String (j + 1), j == panelUnit,
                                 panelUnitCell (j).contains (pointer), false);
        });

        g.setFont (olvar::getFont (4, 11.5f, 0.0f));
        g.setColour (olvar::tintedTextFaint);
        // The footer may wrap onto two lines and is not squeezed.
        g.drawFittedText (footerText (dual, link), { 18, 292, popupWidth - 36, 34 }, juce::Justification::centredLeft, 2, 1.0f);
    }

    void UnitPopup::mouseDown (const juce::MouseEvent& e)
    {
        if (isLeftOverClick (e))
            return;

        const auto p = e.position;

        if (isInCloseZone (p))
        {
            host.closeAll(); // deletes this popup
            return;
        }

        auto& controller = host.getController();
        auto& record = controller.processor.uiRecord;

        // The rows do not overlap, so a click sets the unit at most once.
        for (int d = 0; d < numUnits; ++d)
            if (unitRow (d).contains (p))
                controller.setParameterValue ("unit", d, true);

        for (int i = 0; i < 3; ++i)
        {
            if (dualCell (i).contains (p))
            {
                controller.setParameterValue ("dual_unit", i, true);

                // Turning dual unit off while the panel edits unit 2 moves the panel back to unit
                // 1, which is the copy that still runs.
                if (i == 0 && record.panelUnit == 1)
                    controller.setPanelUnit (0);
            }
        }

        // Read after the dual-unit cells are handled, so the checks below see any value this click
        // has just written.
        const int dual = indexOf (controller, "dual_unit");

        // A click on the dimmed switch while dual unit is off changes nothing.
        if (linkSwitch().contains (p) && dual > 0)
        {
            const bool wasOn = controller.getParameterValue ("unit_link") > 0.5f;
            controller.setParameterValue ("unit_link", wasOn ? 0.0 : 1.0, true);

            if (! wasOn)
            {
                // Linked copies share one set of settings: the stored unit snapshots go.
                if (record.panelUnit == 1)
                    controller.setPanelUnit (0);

                // Cleared before recordChanged, so listeners of the record see the emptied slots.
                record.unitSlots = {};

                controller.recordChanged();
            }
        }

        // unit_link is read again here, so a link switched on earlier in this handler already
        // blocks a change of panel unit.
        if (dual > 0 && controller.getParameterValue ("unit_link") <= 0.5f)
            for (int j = 0; j < 2; ++j)
                if (panelUnitCell (j).contains (p))
                    controller.setPanelUnit (j);

        // The parent is repainted as well, since these clicks change parameters and the record
        // that are shown outside this popup.
        repaint();

        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}
