#pragma once

#include "editor/popups/GlassPopup.h"

namespace tembra::ui
{
    /** The chooser of the modelled hardware copy: four unit rows (the unit parameter), the dual-unit
        switch (OFF, SER, PAR), UNIT LINK, the unit the front panel edits, and a footer that explains
        the current dual-unit set-up. 400 x 336 popup pixels.

        It holds no state: everything it shows is read at paint time from the parameters, the UI
        state record and the pointer. Clicks change the parameters through the panel controller, each
        in a gesture of its own (a click on the current choice writes nothing); the close glyph asks
        the host to close it. Message thread only; owned and placed by its host. */
    class UnitPopup : public GlassPopup
    {
    public:
        explicit UnitPopup (PopupHost& host);
        ~UnitPopup() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        /** The rectangles that paint and mouseDown share, in popup pixels. */
        static juce::Rectangle<float> unitRow (int index) noexcept;
        static juce::Rectangle<float> dualCell (int index) noexcept;
        static juce::Rectangle<float> linkSwitch() noexcept;
        static juce::Rectangle<float> panelUnitCell (int index) noexcept;

        /** The short name of a unit ("#0412" for index 0), or an empty string outside the four. */
        static juce::String unitName (int index);

        /** The footer for a dual-unit index and unit link state. */
        static juce::String footerText (int dualUnit, bool unitLink);

        static constexpr int popupWidth = 400, popupHeight = 336;
        static constexpr int numUnits = 4;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPopup)
    };
}
