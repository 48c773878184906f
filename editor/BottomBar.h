#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    /** The status bar at the foot of the editor (960 x 29 bar pixels): the maker's mark and the
        product title with a ▾ mark (a click there asks for the unit popup), a row of chips naming
        the non-default states of unit, dual unit, auto gain, external sidechain, listen, breathe and
        level-matched bypass, and a one-line hint at the right.

        It reads the parameters through the panel controller and changes nothing; the title click goes
        out through onTitleClick, and the editor decides what it opens. The LISTEN chip blinks with a
        500 ms phase read from the interface clock (olvar::UiClock).

        Message thread only. The editor owns it, calls refresh() on every tick, and keeps the
        controller alive for as long as the bar lives. */
    class BottomBar : public juce::Component
    {
    public:
        explicit BottomBar (PanelController& controller);
        ~BottomBar() override;

        /** Called by a click on the mark or the title. */
        std::function<void()> onTitleClick;

        /** Repaints what changed of the chips and the hint, or of the LISTEN chip's blink phase: from
            the first chip that reads differently to the end of what follows it (the whole bar the
            first time). */
        void refresh();

        /** The chips' texts, in the order they are drawn; empty with every setting at its default. */
        juce::StringArray statusLine() const;

        /** The hint at the right: the first that applies of oversampling, listen, external
            sidechain and M/S; empty when none does. */
        juce::String hintText() const;

        /** The zone of the mark and the title (x 8 to 308, the bar's height), where the pointer
            shows a hand and a click calls onTitleClick; its right and bottom edges lie outside. */
        juce::Rectangle<float> titleZone() const noexcept;

        /** True while the LISTEN chip is in its bright phase (always while listen is off). */
        bool getBlinkPhase() const noexcept { return blinkPhase; }

        /** True while the pointer is over the title zone. */
        bool isTitleHovered() const noexcept { return titleHovered; }

        /** Where the chips of items are drawn, in order: after the title and its ▾ mark, 6 pixels
            apart. */
        std::vector<juce::Rectangle<float>> chipBounds (const juce::StringArray& items) const;

        /** The x of the ▾ mark: the title's width plus 38. */
        float markX() const;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        PanelController& controller;
        juce::StringArray shownItems;   ///< the chips of the last repaint
        juce::String shownHint;         ///< the hint of the last repaint
        bool shown = false;             ///< a refresh has repainted
        bool blinkPhase = true;
        bool titleHovered = false;

        void setTitleHovered (bool hovered);

        /** What changes on the bar when it goes from the shown chips, hint and phase to these. */
        juce::Rectangle<int> changedArea (const juce::StringArray& items, const juce::String& hint, bool phase) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
    };
}
