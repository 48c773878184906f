// The status bar: the chips and the hint for a table of parameter states, the LISTEN chip's blink
// on the interface clock, repaints only on a change, the title zone and its click, and snapshots of
// its states to look at.
#include "editor/BottomBar.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "support/KitTestSupport.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using tembra::ui::BottomBar;
using tembra::test::mouseEventAt;

namespace
{
    // JUCE's const char* constructor expects plain ASCII, so every expected text that carries
    // escaped multi-byte sequences is built through fromUTF8 to compare equal with what the bar
    // returns.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Each hint is compared whole against hintText(); cpuHint is shared by the oversampling 3 and
    // 4 cases, which must give the very same text.
    const juce::String cpuHint = utf8 ("8\xc3\x97 / 16\xc3\x97: high CPU. Best for the final mix or an offline bounce.");
    const juce::String deltaHint = utf8 ("\xce\x94: you hear only what the compressor takes away.");
    const juce::String scHint = "SC: you hear the signal that triggers the compressor.";
    const juce::String extHint = "External sidechain: send a track to the plug-in's sidechain input.";
    const juce::String msHint = "M/S: the A row compresses Mid, the B row Side.";

    // One parameter write for ViewRig::set: the id and the raw value, such as a choice index or a
    // percentage (breathe 30 reads "BREATHE 30 %").
    struct Setting
    {
        const char* id;
        float value;
    };

    // Each test gets one rig and one bar bound to its controller; tests that need a clean state
    // build their own rig and bar instead.
    struct BarTest : ::testing::Test
    {
        BarTest()
        {
            // The title-zone and chip layout expectations rely on this 960 by 29 size; a press at
            // y 28.9 lands inside, one at y 29.0 does not.
            bar.setBounds (0, 0, 960, 29);
        }

        // Settings are written in order, so a later entry for the same id wins.
        void apply (const std::vector<Setting>& settings)
        {
            for (const auto& s : settings)
                rig.set (s.id, s.value);
        }

        tembra::test::ViewRig rig;
        // Declared after rig so the controller it refers to already exists when the bar is built,
        // and outlives it.
        BottomBar bar { rig.controller };
    };
}

TEST_F (BarTest, StatusItemsAndHintFollowTheParameters)
{
    // Each case gives the settings, whether to switch the panel to unit 2, the chips in order and
    // the hint, where empty means none. Precedence shows in the pairs: with oversampling 4 and
    // listen 1 the listen hint wins over the CPU hint; with stereo_mode and ext_sc the sidechain
    // hint wins over M/S; oversampling 2 gives no hint at all.
    const struct { std::vector<Setting> settings; bool unit2; juce::StringArray items; juce::String hint; } cases[] = {
        { {}, false, {}, {} },
        { { { "unit", 2 }, { "dual_unit", 1 }, { "unit_link", 0 } }, true, { utf8 ("#1187 \xc2\xb7 DUAL SER \xc2\xb7 UNIT 2") }, {} },
        { { { "unit", 2 }, { "dual_unit", 1 }, { "unit_link", 1 } }, false, { utf8 ("#1187 \xc2\xb7 DUAL SER") }, {} },
        { { { "dual_unit", 2 } }, false, { "DUAL PAR" }, {} },
        { { { "unit", 1 } }, false, { "#0731" }, {} },
        { { { "unit", 3 } }, false, { "#2203" }, {} },
        { { { "auto_gain", 1 } }, false, { "AUTO GAIN" }, {} },
        { { { "ext_sc", 1 } }, false, { "EXT SC" }, extHint },
        { { { "listen", 1 } }, false, { "LISTEN SC" }, scHint },
        { { { "listen", 2 } }, false, { utf8 ("LISTEN \xce\x94") }, deltaHint },
        { { { "breathe", 1 } }, false, { "BREATHE 1 %" }, {} },
        { { { "breathe", 30 } }, false, { "BREATHE 30 %" }, {} },
        { { { "breathe", 100 } }, false, { "BREATHE 100 %" }, {} },
        { { { "bypass_lm", 1 } }, false, { "BYPASS LM" }, {} },
        { { { "oversampling", 3 } }, false, {}, cpuHint },
        { { { "oversampling", 4 } }, false, {}, cpuHint },
        { { { "oversampling", 2 } }, false, {}, {} },
        { { { "oversampling", 4 }, { "listen", 1 } }, false, { "LISTEN SC" }, scHint },
        { { { "oversampling", 4 }, { "listen", 2 } }, false, { utf8 ("LISTEN \xce\x94") }, deltaHint },
        { { { "stereo_mode", 1 } }, false, {}, msHint },
        { { { "stereo_mode", 1 }, { "ext_sc", 1 } }, false, { "EXT SC" }, extHint },
        { { { "listen", 1 }, { "ext_sc", 1 } }, false, { "EXT SC", "LISTEN SC" }, scHint },
        { { { "unit", 3 }, { "dual_unit", 2 }, { "auto_gain", 1 }, { "ext_sc", 1 }, { "listen", 2 }, { "breathe", 42 },
            { "bypass_lm", 1 }, { "oversampling", 3 }, { "stereo_mode", 1 } }, false,
          { utf8 ("#2203 \xc2\xb7 DUAL PAR"), "AUTO GAIN", "EXT SC", utf8 ("LISTEN \xce\x94"), "BREATHE 42 %", "BYPASS LM" }, deltaHint },
    };

    // A fresh rig and bar per case keep one case's parameters from leaking into the next.
    for (const auto& c : cases)
    {
        tembra::test::ViewRig fresh;
        BottomBar freshBar (fresh.controller);

        for (const auto& s : c.settings)
            fresh.set (s.id, s.value);

        // The panel switch comes after the parameter writes, and the next check confirms it took.
        if (c.unit2)
            fresh.controller.setPanelUnit (1);

        EXPECT_EQ (fresh.controller.isEditingUnit2(), c.unit2);
        // The joined expected chips name the failing case in the message.
        EXPECT_EQ (freshBar.statusLine(), c.items) << c.items.joinIntoString ("|");
        EXPECT_EQ (freshBar.hintText(), c.hint) << c.items.joinIntoString ("|");
    }
}

TEST_F (BarTest, ListenChipBlinksEvery500Milliseconds)
{
    tembra::test::ManualClock clock;   // starts at 1000 ms: a bright phase
    // For this scope, UiClock reads come from the manual clock, so the blink phase depends only on
    // clock.advance.
    olvar::UiClock::ScopedOverride useClock (clock);
    bar.setVisible (true);
    // take() is read here as the number of repaint requests since the previous take.
    auto& repaints = tembra::test::RepaintCounter::install (bar);

    // The first refresh always repaints once, even with nothing on.
    bar.refresh();
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_TRUE (bar.getBlinkPhase());

    // Listen off: always bright, no repaints while nothing changes.
    for (int i = 0; i < 6; ++i)
    {
        // Six steps of 250 ms cross three 500 ms boundaries, yet with listen off the phase stays
        // bright and nothing repaints.
        clock.advance (250);
        bar.refresh();
        EXPECT_TRUE (bar.getBlinkPhase());
    }

    EXPECT_EQ (repaints.take(), 0);

    rig.set ("listen", 1.0f);   // now 2500 ms: the dim phase
    bar.refresh();
    EXPECT_FALSE (bar.getBlinkPhase());
    EXPECT_EQ (repaints.take(), 1);

    // Traced from 2500 ms: 2999 still dim, 3000 turns bright and repaints, 3033 and 3499 stay
    // bright, 3500 turns dim, 4000 bright again. The phase flips only on multiples of 500 ms, and
    // only a flip repaints.
    const struct { int advance; bool bright; int repaintsExpected; } steps[] = {
        { 499, false, 0 }, { 1, true, 1 }, { 33, true, 0 }, { 466, true, 0 }, { 1, false, 1 }, { 500, true, 1 },
    };

    for (const auto& s : steps)
    {
        clock.advance (s.advance);
        bar.refresh();
        EXPECT_EQ (bar.getBlinkPhase(), s.bright) << clock.now();
        EXPECT_EQ (repaints.take(), s.repaintsExpected) << clock.now();
    }

    // The blink repaints the LISTEN chip alone.
    const auto listenChip = bar.chipBounds (bar.statusLine()).front();
    EXPECT_TRUE (repaints.lastArea.contains (listenChip.getSmallestIntegerContainer()));
    // The repaint may exceed the chip by a few pixels of margin, but not reach other chips.
    EXPECT_LE (repaints.lastArea.getWidth(), (int) listenChip.getWidth() + 4);

    // A dim LISTEN chip is fainter than a bright one; the other chips keep their brightness.
    rig.set ("auto_gain", 1.0f);
    // AUTO GAIN sorts before LISTEN, so LISTEN is chip 1.
    const auto chips = bar.chipBounds (bar.statusLine());
    ASSERT_EQ (chips.size(), 2u);

    const auto chipFill = [&] (size_t chip)
    {
        // The chip's fill just inside its left edge, clear of the outline and the text.
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        // Three pixels inside the left edge at mid-height (14 of 29) samples the fill, not the
        // outline or the label.
        return image.getPixelAt ((int) chips[chip].getX() + 3, 14);
    };

    bar.refresh();
    // The test does not rely on which phase this is; the pair below orders the two samples by
    // brightness.
    const bool brightNow = bar.getBlinkPhase();
    const auto listenA = chipFill (1), autoGainA = chipFill (0);
    // Any 500 ms step crosses exactly one boundary, so the phase must flip.
    clock.advance (500);
    bar.refresh();
    ASSERT_NE (bar.getBlinkPhase(), brightNow);
    const auto listenB = chipFill (1), autoGainB = chipFill (0);

    const auto [bright, dim] = brightNow ? std::pair (listenA, listenB) : std::pair (listenB, listenA);
    // Red must differ by more than 15 so that a faint dimming does not pass.
    EXPECT_GT (bright.getRed(), dim.getRed() + 15);
    // Only the LISTEN chip blinks; AUTO GAIN reads the same pixel in both phases.
    EXPECT_EQ (autoGainA, autoGainB);

    // Switching listen off ends the blink in the bright phase.
    rig.set ("listen", 0.0f);
    // The clock now stands at 4500 ms, a dim time, so a bright result shows that switching listen
    // off forces the bright phase rather than following the clock.
    bar.refresh();
    EXPECT_TRUE (bar.getBlinkPhase());
}

TEST_F (BarTest, RefreshRepaintsOnATextChange)
{
    bar.setVisible (true);
    auto& repaints = tembra::test::RepaintCounter::install (bar);
    bar.refresh();
    // Discards the first refresh's repaint so each step counts only its own.
    repaints.take();

    // Each change alters what is shown: a new chip, a new hint or a chip's text.
    const std::vector<Setting> changes[] = {
        { { "bypass_lm", 1 } }, { { "stereo_mode", 1 } }, { { "oversampling", 4 } }, { { "breathe", 1 } },
    };

    for (const auto& c : changes)
    {
        apply (c);
        bar.refresh();
        EXPECT_EQ (repaints.take(), 1) << c[0].id;
        // A second refresh with nothing changed must not repaint.
        bar.refresh();
        EXPECT_EQ (repaints.take(), 0) << c[0].id;
    }

    // Only what changed: from the first chip that reads differently to the end of the chips, or to
    // the bar's end while a hint shows (it moves with the chips).
    apply ({ { "oversampling", 0 }, { "stereo_mode", 0 }, { "breathe", 30 }, { "auto_gain", 1 } });
    bar.refresh();
    repaints.take();
    const auto before = bar.chipBounds (bar.statusLine());
    // bypass_lm is still 1 from the loop above, hence three chips.
    ASSERT_EQ (before.size(), 3u);   // AUTO GAIN, BREATHE 30 %, BYPASS LM
    rig.set ("breathe", 31.0f);
    bar.refresh();
    ASSERT_EQ (repaints.take(), 1);
    const auto after = bar.chipBounds (bar.statusLine());
    // AUTO GAIN reads the same, so the repaint starts one pixel left of BREATHE, chip 1.
    EXPECT_EQ (repaints.lastArea.getX(), (int) std::floor (before[1].getX()) - 1);
    // "31" can be wider than "30" and push BYPASS LM along, so the right edge must cover both the
    // old and the new end of the last chip, with at most two pixels to spare.
    EXPECT_GE (repaints.lastArea.getRight(), (int) std::ceil (std::max (before[2].getRight(), after[2].getRight())));
    EXPECT_LE (repaints.lastArea.getRight(), (int) std::ceil (std::max (before[2].getRight(), after[2].getRight())) + 2);

    rig.set ("stereo_mode", 1.0f);   // a hint at the right
    bar.refresh();
    repaints.take();
    rig.set ("breathe", 32.0f);
    bar.refresh();
    ASSERT_EQ (repaints.take(), 1);
    EXPECT_EQ (repaints.lastArea.getX(), (int) std::floor (before[1].getX()) - 1);
    // With a hint on the right, chip movement shifts the hint too, so the repaint runs to the
    // bar's right edge.
    EXPECT_EQ (repaints.lastArea.getRight(), bar.getWidth());

    // Values that show nothing new (oversampling 16× after 8×: the same hint) repaint nothing.
    rig.set ("stereo_mode", 0.0f);
    rig.set ("oversampling", 3.0f);
    bar.refresh();
    repaints.take();
    // 8× and 16× share cpuHint and add no chip, so nothing visible changes.
    rig.set ("oversampling", 4.0f);
    bar.refresh();
    EXPECT_EQ (repaints.take(), 0);
}

TEST_F (BarTest, WhatARefreshRepaintsLooksAsAWholePaint)
{
    // Painted whole, then chips change, appear and go and a hint comes and goes; only the areas the
    // bar asks to repaint are painted again over the old pixels: the result is the bar painted anew.
    bar.setVisible (true);
    auto& repaints = tembra::test::RepaintCounter::install (bar);
    // The starting state: three chips and no hint.
    apply ({ { "oversampling", 0 }, { "stereo_mode", 0 }, { "breathe", 30 }, { "auto_gain", 1 } });
    bar.refresh();

    const std::vector<Setting> steps[] = {
        { { "breathe", 31 } },              // a chip reads differently and grows
        { { "breathe", 100 } },
        { { "stereo_mode", 1 } },           // a hint comes
        { { "breathe", 7 } },               // the chips shrink under the hint
        { { "auto_gain", 0 } },             // the first chip goes
        { { "stereo_mode", 0 } },           // the hint goes
        { { "breathe", 0 } },               // and the chip
        { { "oversampling", 3 } },          // another hint
    };

    // Scale 2 checks that the repaint areas still cover every changed physical pixel after
    // scaling.
    for (const float scale : { 1.0f, 2.0f })
    {
        // The image starts as a full paint; afterwards only the requested areas are painted over
        // it.
        auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, scale);

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            // Clears the areas gathered so far so that only this step's requests are replayed.
            repaints.take();
            apply (steps[i]);
            bar.refresh();
            ASSERT_FALSE (repaints.areas.empty()) << scale << " " << i;

            for (const auto& area : repaints.areas)
            {
                // Each area gets its own Graphics, with the clip in component coordinates once the
                // scale transform is set.
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (area);
                bar.paintEntireComponent (g, true);
            }

            // Stale pixels left outside the requested areas would make this differ from a fresh
            // full snapshot.
            EXPECT_TRUE (tembra::test::sameImage (image, bar.createComponentSnapshot (bar.getLocalBounds(), true, scale))) << scale << " " << i;
        }

        // Restores the starting state before the second scale's loop.
        apply ({ { "oversampling", 0 }, { "stereo_mode", 0 }, { "breathe", 30 }, { "auto_gain", 1 } });
        bar.refresh();
    }
}

TEST_F (BarTest, TitleZoneClicksAndHover)
{
    int clicks = 0;
    // Resets the count before each press and returns how many callbacks that press caused.
    const auto press = [&] (float x, float y)
    {
        clicks = 0;
        bar.mouseDown (mouseEventAt (bar, { x, y }));
        return clicks;
    };

    // Without onTitleClick set, a press in the zone is ignored.
    EXPECT_EQ (press (100.0f, 14.0f), 0);   // no callback set: nothing happens
    bar.onTitleClick = [&] { ++clicks; };

    // The edges trace a title zone from x 8 up to but not including 308, and from y 0 up to 29:
    // 307 and 8.0 hit, 308 and 7.9 miss, and 28.9 hits but 29.0 misses.
    const struct { float x, y; int clicks; } cases[] = {
        { 307.0f, 14.0f, 1 }, { 308.0f, 14.0f, 0 }, { 8.0f, 0.0f, 1 }, { 7.9f, 14.0f, 0 },
        { 100.0f, 28.9f, 1 }, { 100.0f, 29.0f, 0 }, { 500.0f, 14.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (press (c.x, c.y), c.clicks) << c.x << ", " << c.y;

    bar.setVisible (true);
    auto& repaints = tembra::test::RepaintCounter::install (bar);

    bar.mouseMove (mouseEventAt (bar, { 100.0f, 14.0f }, {}));
    EXPECT_TRUE (bar.isTitleHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The hover repaint is exactly the title zone, (8, 0, 300, 29).
    EXPECT_EQ (repaints.lastArea, juce::Rectangle<int> (8, 0, 300, 29));

    bar.mouseMove (mouseEventAt (bar, { 400.0f, 14.0f }, {}));
    EXPECT_FALSE (bar.isTitleHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    bar.mouseMove (mouseEventAt (bar, { 100.0f, 14.0f }, {}));
    bar.mouseExit (mouseEventAt (bar, { 100.0f, 40.0f }, {}));
    EXPECT_FALSE (bar.isTitleHovered());
    // Four hover changes (on, off, on, and off on exit), each repainting the title zone once.
    EXPECT_EQ (repaints.take(), 4);
    EXPECT_EQ (repaints.lastArea, juce::Rectangle<int> (8, 0, 300, 29));
}

TEST_F (BarTest, ChipsFollowTheTitleAndTheMark)
{
    const auto titleWidth = olvar::textWidth (olvar::getFont (1, 12.0f, 0.16f), utf8 ("Tembra \xc2\xb7 STEREO VCA BUS COMPRESSOR"));
    // The mark sits 38 pixels after the end of the title text.
    EXPECT_FLOAT_EQ (bar.markX(), titleWidth + 38.0f);

    // The title fits its 260 pixels, so the mark follows the whole title.
    EXPECT_LT (titleWidth, 260.0f);

    const juce::StringArray items { "AUTO GAIN", "EXT SC" };
    const auto chips = bar.chipBounds (items);
    const auto font = olvar::getFont (2, 10.5f, 0.12f);
    ASSERT_EQ (chips.size(), 2u);
    // The layout traced: the first chip starts 20 pixels after the mark, each chip is its text
    // width plus 16, and the next starts 6 pixels after, 17 high from y 6.
    EXPECT_FLOAT_EQ (chips[0].getX(), bar.markX() + 20.0f);
    EXPECT_FLOAT_EQ (chips[0].getWidth(), olvar::textWidth (font, "AUTO GAIN") + 16.0f);
    EXPECT_FLOAT_EQ (chips[1].getX(), chips[0].getRight() + 6.0f);
    EXPECT_EQ (chips[1].getY(), 6.0f);
    EXPECT_EQ (chips[1].getHeight(), 17.0f);
}

TEST_F (BarTest, Snapshots)
{
    tembra::test::ManualClock clock;
    // One clock serves every state, and each advance adds on, so listen-dim comes 500 ms after
    // listen-bright and shows the other phase.
    olvar::UiClock::ScopedOverride useClock (clock);

    const struct { const char* name; std::vector<Setting> settings; bool unit2; int advance; bool hover; } states[] = {
        { "default", {}, false, 0, false },
        { "hover", {}, false, 0, true },
        { "unit2-hint", { { "unit", 2 }, { "dual_unit", 1 }, { "unit_link", 0 }, { "stereo_mode", 1 } }, true, 0, false },
        { "listen-bright", { { "listen", 1 }, { "auto_gain", 1 }, { "oversampling", 4 } }, false, 0, false },
        { "listen-dim", { { "listen", 1 }, { "auto_gain", 1 }, { "oversampling", 4 } }, false, 500, false },
        { "cpu-hint", { { "oversampling", 3 }, { "breathe", 30 } }, false, 0, false },
        { "everything", { { "unit", 3 }, { "dual_unit", 2 }, { "auto_gain", 1 }, { "ext_sc", 1 }, { "listen", 2 },
                          { "breathe", 100 }, { "bypass_lm", 1 } }, false, 0, false },
    };

    for (const auto& s : states)
    {
        // Each state gets its own rig and bar so that parameters and hover do not carry over.
        tembra::test::ViewRig fresh;
        BottomBar freshBar (fresh.controller);
        freshBar.setBounds (0, 0, 960, 29);

        for (const auto& setting : s.settings)
            fresh.set (setting.id, setting.value);

        if (s.unit2)
            fresh.controller.setPanelUnit (1);

        // Advancing before refresh makes the bar read its blink phase at the new time.
        clock.advance (s.advance);
        freshBar.refresh();

        // The hover comes after the refresh so that it shows on top of the refreshed state.
        if (s.hover)
            freshBar.mouseMove (mouseEventAt (freshBar, { 100.0f, 14.0f }, {}));

        // Scales 1 and 2 give file names ending in 100 and 200.
        for (const float scale : { 1.0f, 2.0f })
            tembra::test::writeSnapshot (freshBar.createComponentSnapshot (freshBar.getLocalBounds(), true, scale),
                                         juce::String ("statusbar-") + s.name + "-" + juce::String (juce::roundToInt (scale * 100)));
    }
}
