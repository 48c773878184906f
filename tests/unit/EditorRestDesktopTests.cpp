// The editor in a window of its own on the X display, with the X server's own pointer (xdotool):
// while the pointer is away the tooltip window rests (its timer stopped), and once the pointer comes
// over a top bar key it runs again and shows the key's tip, which goes when the pointer leaves.
// tools/test.sh runs these under Xvfb with openbox; they share the display and run one at a time.
#include "kit/TopBar.h"
#include "support/EditorHarness.h"
#include "support/HostedDesktop.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using tembra::test::EditorHarness;
using tembra::test::pumpUntil;

namespace
{
    /** Moves the X server's pointer to (x, y) of the screen, keeping the event loop going. */
    void movePointer (int x, int y)
    {
        tembra::test::Xdotool run (tembra::test::Xdotool::moveTo (x, y));
        ASSERT_TRUE (pumpUntil ([&] { return run.finished(); }));
        EXPECT_EQ (run.result(), 0);
    }
}

TEST (EditorRestDesktop, TheTooltipWindowRestsWhileThePointerIsAwayAndShowsTipsOverTheWindow)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

    if (! tembra::test::Xdotool::available())
        GTEST_SKIP() << "needs xdotool";

    EditorHarness h ({ std::nullopt, true });
    auto& editor = *h.editor;
    editor.setTopLeftPosition (60, 60);
    editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing(); }));

    auto* tips = editor.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    const auto& tipTimer = *(const juce::Timer*) tips;   // a private base of the tooltip window
    const auto tipShows = [&] { return tips->isVisible() && tips->getTipFor (editor.getTopBar().key (olvar::TopBar::nextKey)).isNotEmpty(); };

    movePointer (5, 5);
    pumpUntil ([] { return false; }, 300);
    EXPECT_FALSE (tipTimer.isTimerRunning());

    // Over the next-preset key: the tooltip window wakes and, after its delay, shows the key's tip.
    auto& next = editor.getTopBar().key (olvar::TopBar::nextKey);
    const auto at = next.localPointToGlobal (next.getLocalBounds().getCentre());
    movePointer (at.x, at.y);
    EXPECT_TRUE (pumpUntil ([&] { return tipTimer.isTimerRunning(); }));
    EXPECT_TRUE (pumpUntil (tipShows));

    // Away again: the tip goes and the window rests.
    movePointer (5, 5);
    EXPECT_TRUE (pumpUntil ([&] { return ! tips->isVisible() && ! tipTimer.isTimerRunning(); }));

    editor.removeFromDesktop();
}
