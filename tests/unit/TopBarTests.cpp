// The top bar: key layout, callbacks, tooltips, the copy label's timing, its background cache and
// snapshots to look at.
#include "editor/SharedAssets.h"
#include "kit/TextDrawing.h"
#include "kit/TopBar.h"
#include "kit/Typefaces.h"
#include "support/KitTestSupport.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using olvar::TopBar;

namespace
{
    // Built with fromUTF8 because the literal holds non-ASCII UTF-8 bytes, which juce::String's
    // plain const char* constructor expects to be ASCII; every expected tooltip is a title, then
    // this separator, then a description.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // Compared exactly, not by prefix, both for key 0 and for the preset well, so any change to
    // this wording in TopBar must be made here too.
    const juce::String presetsTip = "PRESETS" + dot + "Click the name for the list; the arrows step through.";

    // Records which callback fired and in what order, so one vector comparison checks the whole
    // sequence of clicks.
    struct Calls
    {
        // Names are appended in firing order; the release helper below clears it before each
        // single event.
        std::vector<juce::String> log;

        // The lambdas hold this object's address, so the Calls object must stay alive for as long
        // as the bar can deliver a click.
        void wire (TopBar& bar)
        {
            // Returns a fresh no-argument lambda for each name; the names are string literals, so
            // the captured pointer stays valid for the whole program.
            const auto record = [this] (const char* name) { return [this, name] { log.push_back (name); }; };
            bar.onPrevious = record ("previous");
            bar.onNext = record ("next");
            bar.onLoadDefault = record ("default");
            bar.onSave = record ("save");
            bar.onSaveAs = record ("saveAs");
            bar.onUndo = record ("undo");
            bar.onRedo = record ("redo");
            bar.onCopy = record ("copy");
            bar.onMenu = record ("menu");
            bar.onPresets = record ("presets");
            bar.onBadge = record ("badge");
            // The slot callback gets the slot index, so key 7 logs "slot0" and key 8 logs "slot1",
            // as the expected list in the click test shows.
            bar.onSlot = [this] (int slot) { log.push_back ("slot" + juce::String (slot)); };
        }
    };

    // Wraps a bundled image in a DrawableImage so that setLogos can take ownership of a Drawable.
    std::unique_ptr<juce::Drawable> logo (const char* fileName)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (tembra::ui::SharedAssets::loadImage (fileName));
        return drawable;
    }

    // Returns the highest alpha of any pixel, or 0 for an empty image because neither loop runs;
    // the disabled-key test uses it to tell a full-strength glyph from a faint one.
    int maxAlpha (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    }
}

// Keys 0 to 6 stay at fixed places from the left, and keys 7 to 10 keep their distance from the
// right edge. Widening from 960 to 1000 moves each of them 40 px, e.g. 799 to 839, and key 10
// always ends 12 px from the edge (919 + 29 = 948, 959 + 29 = 988).
TEST (TopBar, KeysSitAtTheirPlacesAtTwoWidths)
{
    TopBar bar ("Tembra");
    const juce::Rectangle<int> fixed[] = { { 114, 8, 22, 23 }, { 424, 8, 22, 23 }, { 452, 8, 24, 23 }, { 482, 8, 40, 23 },
                                           { 528, 8, 54, 23 }, { 588, 8, 28, 24 }, { 622, 8, 28, 24 } };
    // Left x of keys 7 to 10 for each bar width; y and sizes do not depend on the width.
    const struct { int width; int right[4]; } widths[] = { { 960, { 799, 829, 859, 919 } }, { 1000, { 839, 869, 899, 959 } } };

    for (const auto& w : widths)
    {
        bar.setSize (w.width, 40);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (bar.key (i).getBounds(), fixed[i]) << i;

        EXPECT_EQ (bar.key (7).getBounds(), juce::Rectangle<int> (w.right[0], 8, 24, 23));
        EXPECT_EQ (bar.key (8).getBounds(), juce::Rectangle<int> (w.right[1], 8, 24, 23));
        EXPECT_EQ (bar.key (9).getBounds(), juce::Rectangle<int> (w.right[2], 8, 52, 23));
        // The last key is one pixel higher and two pixels taller than the others.
        EXPECT_EQ (bar.key (10).getBounds(), juce::Rectangle<int> (w.right[3], 7, 29, 25));
    }

    // Indices above or below the range both return the object for key 10.
    EXPECT_EQ (&bar.key (11), &bar.key (10));
    EXPECT_EQ (&bar.key (-1), &bar.key (10));
}

TEST (TopBar, KeysCarryNamesGlyphsAndTooltips)
{
    TopBar bar ("Tembra");
    // Entries are in key index order. Tooltips are checked only by prefix, so the menu tip's text
    // after its separator and the full prev/next tip are not pinned here; nullptr marks the keys
    // that show text instead of a glyph.
    const struct { const char* name; const char* glyph; float height; const char* tip; } keys[] = {
        { "prev", "\xe2\x80\xb9", 17.0f, "PRESETS" },
        { "next", "\xe2\x80\xba", 17.0f, "PRESETS" },
        { "default", "\xe2\x9f\xb2", 14.0f, "LOAD DEFAULT \xc2\xb7 Back to the default preset." },
        { "SAVE", nullptr, 15.0f, "SAVE \xc2\xb7 Save over your user preset, or as a new one." },
        { "SAVE AS", nullptr, 15.0f, "SAVE AS \xc2\xb7 Save the current settings as a new user preset." },
        { "undo", "\xe2\x86\xb6", 15.0f, "UNDO \xc2\xb7 Undo the last change (Ctrl/Cmd+Z)." },
        { "redo", "\xe2\x86\xb7", 15.0f, "REDO \xc2\xb7 Redo the last undone change (Ctrl/Cmd+Y)." },
        { "A", nullptr, 15.0f, "A \xc2\xb7 Settings slot A. Click to switch." },
        { "B", nullptr, 15.0f, "B \xc2\xb7 Settings slot B. Click to switch." },
        { "A > B", nullptr, 15.0f, "COPY \xc2\xb7 Copy the current settings to the other slot." },
        { "menu", "\xe2\x98\xb0", 15.0f, "MENU \xc2\xb7 " },
    };

    for (int i = 0; i < TopBar::numKeys; ++i)
    {
        auto& key = bar.key (i);
        EXPECT_EQ (key.getName(), keys[i].name);
        EXPECT_EQ (juce::String::fromUTF8 (key.glyph), juce::String::fromUTF8 (keys[i].glyph)) << i;
        EXPECT_EQ (key.glyphHeight, keys[i].height);
        // Only the two slot keys, 7 and 8, carry the slot flag.
        EXPECT_EQ (key.isSlotKey, i == 7 || i == 8);
        EXPECT_TRUE (key.getTooltip().startsWith (juce::String::fromUTF8 (keys[i].tip))) << i;
        EXPECT_TRUE (key.isVisible());
    }

    EXPECT_EQ (bar.key (0).getTooltip(), presetsTip);
    // The copy key's visible text differs from its component name "A > B" in the table above.
    EXPECT_EQ (bar.key (9).getButtonText(), juce::String::fromUTF8 ("A \xe2\x86\x92 B"));
    EXPECT_EQ (bar.key (3).getButtonText(), "SAVE");
}

TEST (TopBar, KeyClicksCallTheirMembers)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);

    // With no callbacks set, clicks do nothing.
    for (int i = 0; i < TopBar::numKeys; ++i)
        bar.key (i).triggerClick();
    // The predicate never holds, so this pumps the message loop for the full timeout of 50, giving
    // any deferred click a chance to arrive before the callbacks are wired.
    tembra::test::pumpUntil ([] { return false; }, 50);

    Calls calls;
    calls.wire (bar);
    for (int i = 0; i < TopBar::numKeys; ++i)
        bar.key (i).triggerClick();

    const std::vector<juce::String> expected { "previous", "next", "default", "save", "saveAs", "undo", "redo",
                                               "slot0", "slot1", "copy", "menu" };
    // triggerClick delivers the click asynchronously, so the loop is pumped until every expected
    // entry has arrived; the log must then match key order 0 to 10 exactly.
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return calls.log.size() >= expected.size(); }));
    EXPECT_EQ (calls.log, expected);
}

TEST (TopBar, OnlyTheLeftButtonPressesAKey)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);
    Calls calls;
    calls.wire (bar);

    // undoKey is the same key as index 5 in the tables above.
    auto& undo = bar.key (TopBar::undoKey);
    const auto centre = undo.getLocalBounds().getCentre().toFloat();
    // Sends the raw mouse events instead of triggerClick, so the key's own button check decides.
    // The log is checked right after without pumping, so the left-button click must fire
    // synchronously.
    const auto click = [&] (juce::ModifierKeys mods)
    {
        undo.mouseDown (tembra::test::mouseEventAt (undo, centre, mods));
        undo.mouseUp (tembra::test::mouseEventAt (undo, centre, mods));
    };

    click (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (calls.log.empty());
    // A right press must not leave the key drawn as pressed either.
    EXPECT_FALSE (undo.isDown());

    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (calls.log, std::vector<juce::String> { "undo" });
}

TEST (TopBar, WellAndBadgeClicks)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);
    Calls calls;
    calls.wire (bar);

    // Sends only a mouseUp, because the bar acts on release; each call clears the log first and
    // returns just what that one release fired.
    const auto release = [&] (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false)
    {
        calls.log.clear();
        bar.mouseUp (tembra::test::mouseEventAt (bar, at, mods, dragged));
        return calls.log;
    };
    using Log = std::vector<juce::String>;

    // Without a badge, its place belongs to the well.
    EXPECT_EQ (bar.badgeBounds(), juce::Rectangle<float>());
    // With no badge, its rectangle is empty and x = 400 still belongs to the preset well.
    EXPECT_EQ (release ({ 400.0f, 19.0f }), Log { "presets" });

    bar.setBadgeText ("UPDATE");
    const auto badge = bar.badgeBounds();
    // The badge is the text width plus 16 px of padding, and its right edge stays at 412.9, so its
    // x is 412.9 minus that width. It spans y 11.5 to 27.5.
    const auto badgeWidth = olvar::textWidth (olvar::getFont (2, 10.0f, 0.12f), "UPDATE") + 16.0f;
    EXPECT_FLOAT_EQ (badge.getWidth(), badgeWidth);
    EXPECT_FLOAT_EQ (badge.getX(), 412.9f - badgeWidth);
    EXPECT_EQ (badge.getY(), 11.5f);
    EXPECT_EQ (badge.getHeight(), 16.0f);

    EXPECT_EQ (release (badge.getCentre()), Log { "badge" });
    EXPECT_EQ (release ({ 200.0f, 19.0f }), Log { "presets" });
    // The well runs from x 141.9 to 417.9 and from y 6.5 to 32.5, half-open like
    // juce::Rectangle::contains.
    EXPECT_EQ (release ({ 141.9f, 6.5f }), Log { "presets" });   // the well's edges: left and top inside,
    EXPECT_EQ (release ({ 417.9f, 19.0f }), Log {});             // right and bottom outside
    EXPECT_EQ (release ({ 200.0f, 32.5f }), Log {});
    // x = 60 lies left of the well, so nothing fires.
    EXPECT_EQ (release ({ 60.0f, 19.0f }), Log {});

    // Right-button releases and dragged left-button releases are ignored over both the well and
    // the badge.
    EXPECT_EQ (release ({ 200.0f, 19.0f }, juce::ModifierKeys::rightButtonModifier), Log {});
    EXPECT_EQ (release (badge.getCentre(), juce::ModifierKeys::rightButtonModifier), Log {});
    EXPECT_EQ (release ({ 200.0f, 19.0f }, juce::ModifierKeys::leftButtonModifier, true), Log {});

    // Empty members switch the clicks off.
    bar.onPresets = nullptr;
    bar.onBadge = nullptr;
    // With both members empty, releases over the well and the badge must not call them; calling an
    // empty std::function would throw std::bad_function_call.
    EXPECT_EQ (release ({ 200.0f, 19.0f }), Log {});
    EXPECT_EQ (release (badge.getCentre()), Log {});
}

TEST (TopBar, TooltipsAndHover)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);

    EXPECT_EQ (bar.tooltipAt ({ 200.0f, 19.0f }), presetsTip);
    // Left of the well and in the gap before key 7 there is no tooltip.
    EXPECT_EQ (bar.tooltipAt ({ 60.0f, 19.0f }), juce::String());
    EXPECT_EQ (bar.tooltipAt ({ 700.0f, 19.0f }), juce::String());

    bar.setBadgeText ("UPDATE");
    // The badge lies inside the well's area (its right edge is 412.9, the well's is 417.9), yet at
    // its centre the badge's tooltip wins.
    EXPECT_EQ (bar.tooltipAt (bar.badgeBounds().getCentre()),
               "UPDATE" + dot + "A newer version is available: what is new, and the download link.");
    EXPECT_EQ (bar.tooltipAt ({ 200.0f, 19.0f }), presetsTip);

    // Hovering the name area switches to the pointing-hand cursor, and leaving it switches back.
    // mouseExit clears the hover even though the last move was over the name.
    bar.mouseMove (tembra::test::mouseEventAt (bar, { 200.0f, 19.0f }, {}));
    EXPECT_TRUE (bar.isNameHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    bar.mouseMove (tembra::test::mouseEventAt (bar, { 60.0f, 19.0f }, {}));
    EXPECT_FALSE (bar.isNameHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    bar.mouseMove (tembra::test::mouseEventAt (bar, { 200.0f, 19.0f }, {}));
    bar.mouseExit (tembra::test::mouseEventAt (bar, { 200.0f, 19.0f }, {}));
    EXPECT_FALSE (bar.isNameHovered());
}

TEST (TopBar, SlotsAndUndoRedoState)
{
    TopBar bar ("Tembra");
    // A new bar starts on slot 0, so key 7 is toggled on.
    EXPECT_TRUE (bar.key (7).getToggleState());
    EXPECT_FALSE (bar.key (8).getToggleState());

    bar.setActiveSlot (1, juce::String::fromUTF8 ("B \xe2\x86\x92 A"));
    EXPECT_FALSE (bar.key (7).getToggleState());
    EXPECT_TRUE (bar.key (8).getToggleState());
    EXPECT_EQ (bar.key (9).getButtonText(), juce::String::fromUTF8 ("B \xe2\x86\x92 A"));

    // Values other than 0 and 1 turn both slot keys off, but getActiveSlot still returns the value
    // unchanged, e.g. 3 or -1.
    for (const int slot : { 2, 3, -1 })
    {
        bar.setActiveSlot (slot, "X");
        EXPECT_FALSE (bar.key (7).getToggleState());
        EXPECT_FALSE (bar.key (8).getToggleState());
        EXPECT_EQ (bar.getActiveSlot(), slot);
    }

    // The first flag governs key 5 (undo) and the second governs key 6 (redo).
    bar.setUndoRedoEnabled (false, true);
    EXPECT_FALSE (bar.key (5).isEnabled());
    EXPECT_TRUE (bar.key (6).isEnabled());
}

TEST (TopBar, DisabledKeyDrawsItsGlyphFaint)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);
    auto& undo = bar.key (5);

    const auto enabled = undo.createComponentSnapshot (undo.getLocalBounds(), true, 2.0f);
    // Rendered at scale 2, the enabled glyph reaches full opacity somewhere.
    EXPECT_EQ (maxAlpha (enabled), 255);

    bar.setUndoRedoEnabled (false, false);
    const auto disabled = undo.createComponentSnapshot (undo.getLocalBounds(), true, 2.0f);
    EXPECT_GT (maxAlpha (disabled), 0);
    // 255 × 0.35 = 89.25, so no pixel may exceed 89; it must still be above 0, so the glyph stays
    // visible.
    EXPECT_LE (maxAlpha (disabled), 89); // 35 % of the label's alpha
}

TEST (TopBar, CopiedShowsFor900MsThenTheCurrentLabel)
{
    // The override routes the bar's delayed restore through this manual clock, so advance() fires
    // due calls at exact times instead of waiting on real time.
    tembra::test::ManualClock clock;
    const olvar::UiClock::ScopedOverride useClock (clock);
    const auto aToB = juce::String::fromUTF8 ("A \xe2\x86\x92 B"), bToA = juce::String::fromUTF8 ("B \xe2\x86\x92 A");

    TopBar bar ("Tembra");
    auto& copy = bar.key (9);
    bar.showCopied();
    EXPECT_EQ (copy.getButtonText(), "COPIED");

    // A slot change meanwhile keeps "COPIED" and is shown by the restore.
    clock.advance (300);
    bar.setActiveSlot (1, bToA);
    EXPECT_EQ (copy.getButtonText(), "COPIED");
    // 300 + 599 = 899 ms is one short of the 900 ms delay. The restore at 900 then shows the label
    // set at 300, not the one current when copying.
    clock.advance (599);
    EXPECT_EQ (copy.getButtonText(), "COPIED");
    clock.advance (1);
    EXPECT_EQ (copy.getButtonText(), bToA);

    // Two copies in a row: each restore shows the label of its time.
    bar.showCopied();
    // Copies at T and T + 500 schedule restores at T + 900 and T + 1400. A later copy does not
    // cancel an earlier restore, so at T + 900 the label returns to aToB.
    clock.advance (500);
    bar.showCopied();
    bar.setActiveSlot (0, aToB);
    clock.advance (400);
    EXPECT_EQ (copy.getButtonText(), aToB);
    bar.showCopied();
    clock.advance (500);
    // At T + 1400 the second copy's restore puts aToB back even though the third copy, made at T +
    // 900, is still pending until T + 1800.
    EXPECT_EQ (copy.getButtonText(), aToB);
    EXPECT_EQ (clock.pendingCalls(), 1);
    clock.advance (400);
    EXPECT_EQ (clock.pendingCalls(), 0);
}

// The restore stays queued after the bar is destroyed; when it comes due it must run without
// touching the deleted bar and leave the queue empty.
TEST (TopBar, RestoreAfterTheBarIsGoneDoesNothing)
{
    tembra::test::ManualClock clock;
    const olvar::UiClock::ScopedOverride useClock (clock);

    auto bar = std::make_unique<TopBar> ("Tembra");
    bar->showCopied();
    bar.reset();
    EXPECT_EQ (clock.pendingCalls(), 1);
    clock.advance (900);
    EXPECT_EQ (clock.pendingCalls(), 0);
}

TEST (TopBar, OriginReservesItsWidthAndTheNameTheRest)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);
    EXPECT_EQ (bar.getPresetName(), "Default");
    EXPECT_EQ (bar.getOrigin(), "FACTORY");

    // The origin ends at 407.9 and is as wide as its text plus 8 px. The name ends 4 px before it
    // and starts at 154.9.
    const auto factoryWidth = olvar::textWidth (olvar::getFont (1, 10.0f, 0.12f), "FACTORY") + 8.0f;
    EXPECT_FLOAT_EQ (bar.originBounds().getRight(), 407.9f);
    EXPECT_FLOAT_EQ (bar.originBounds().getWidth(), factoryWidth);
    EXPECT_FLOAT_EQ (bar.nameBounds().getRight(), 407.9f - factoryWidth - 4.0f);
    EXPECT_FLOAT_EQ (bar.nameBounds().getX(), 154.9f);

    bar.setPreset ("Init", {});
    // With an empty origin its width is 0, but the 4 px gap remains: 407.9 − 0 − 4 = 403.9.
    EXPECT_FLOAT_EQ (bar.originBounds().getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (bar.nameBounds().getRight(), 403.9f);

    // With a badge, the origin moves left of it.
    bar.setPreset ("Init", "USER");
    bar.setBadgeText ("UPDATE");
    // The badge pushes the origin left, keeping 8 px between the origin and the badge.
    EXPECT_FLOAT_EQ (bar.originBounds().getRight(), bar.badgeBounds().getX() - 8.0f);
}

TEST (TopBar, BackgroundIsCachedPerPixelScale)
{
    TopBar bar ("Tembra");
    bar.setSize (960, 40);

    bar.createComponentSnapshot (bar.getLocalBounds(), true, 2.0f);
    const auto atTwo = bar.getBackgroundCache();
    // At scale 2, a 960 × 40 bar gives a 1920 × 80 pixel image.
    EXPECT_EQ (atTwo.getBounds(), juce::Rectangle<int> (0, 0, 1920, 80));
    EXPECT_FLOAT_EQ (bar.getBackgroundCacheScale(), 2.0f);

    // The glow covers the top 78 rows; the rule below keeps its plain dark colour.
    for (const int x : { 10, 960, 1440, 1800 })
    {
        // Rows 78 and 79 are the bottom logical pixel at scale 2.
        EXPECT_EQ (atTwo.getPixelAt (x, 78).getARGB(), 0xff070f17u) << x;
        EXPECT_EQ (atTwo.getPixelAt (x, 79).getARGB(), 0xff070f17u) << x;
    }
    // Light streaks at 66 to 80 % and 83.5 to 98.5 % of the width, darker at the left.
    const auto brightness = [&] (int x) { return atTwo.getPixelAt (x, 10).getBrightness(); };
    EXPECT_GT (brightness (1400), brightness (1230));
    EXPECT_GT (brightness (1800), brightness (1230));
    EXPECT_LT (brightness (10), brightness (1230));

    // The same scale and width reuse it, also after a change of height alone.
    bar.createComponentSnapshot (bar.getLocalBounds(), true, 2.0f);
    bar.setSize (960, 44);
    bar.createComponentSnapshot (bar.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (bar.getBackgroundCache() == atTwo);

    // Another scale or width makes a new one, once.
    bar.setSize (960, 40);
    // Scale 1 rebuilds it at 960 × 40; the next snapshot at the same scale reuses it.
    bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    const auto atOne = bar.getBackgroundCache();
    EXPECT_EQ (atOne.getBounds(), juce::Rectangle<int> (0, 0, 960, 40));
    bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (bar.getBackgroundCache() == atOne);

    // Changing the width alone also rebuilds it.
    bar.setSize (1000, 40);
    bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (bar.getBackgroundCache().getWidth(), 1000);
}

TEST (TopBar, SnapshotsToLookAt)
{
    tembra::test::ManualClock clock;
    // The clock is never advanced, so the pending restore cannot replace "COPIED" before the
    // snapshot is taken.
    const olvar::UiClock::ScopedOverride useClock (clock);

    TopBar bar ("Tembra");
    bar.setSize (960, 40);
    // The bar takes ownership of both drawables.
    bar.setLogos (logo ("tembra-monogram-small@4x.png"), logo ("tembra-wordmark@4x.png"));
    bar.setPreset ("Mix Bus Glue", "FACTORY");
    bar.setBadgeText ("UPDATE 1.2");

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, scale);
        // The only assertion is the pixel width, round(960 × scale); the written images are for
        // inspecting by eye, named by the integer scale.
        EXPECT_EQ (image.getWidth(), juce::roundToInt (960 * scale));
        tembra::test::writeSnapshot (image, "topbar_scale" + juce::String ((int) scale));
    }

    // The drawn mark and name, a long modified name, slot B, undo unavailable, just copied.
    TopBar plain ("Tembra");
    plain.setSize (960, 40);
    plain.setPreset ("Drum Bus Parallel Smash With Extra Long Name *", "MODIFIED");
    plain.setActiveSlot (1, juce::String::fromUTF8 ("B \xe2\x86\x92 A"));
    plain.setUndoRedoEnabled (false, true);
    // Stays "COPIED" in the written image because the manual clock never advances.
    plain.showCopied();
    tembra::test::writeSnapshot (plain.createComponentSnapshot (plain.getLocalBounds(), true, 2.0f), "topbar_plain_scale2");
}
