// The unit popup's hover highlights, which follow the real pointer at paint time: the popup on a real
// X display (tools/test.sh runs the tests under Xvfb), the X pointer moved over it.
#include "editor/popups/UnitPopup.h"
#include "support/ServiceFixtures.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

using tembra::ui::UnitPopup;

TEST (UnitPopupDesktop, HoverFollowsThePointer)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

    tembra::test::ViewRig rig;
    tembra::test::PopupHostComponent host (rig);
    host.setTopLeftPosition (60, 60);
    host.addToDesktop (0);
    host.setVisible (true);
    host.show (std::make_unique<UnitPopup> (host), { 12, 189 });
    auto& popup = *host.popup;

    // The X pointer itself is moved, so the window's own motion events agree with it.
    const auto pointAt = [&] (juce::Point<float> inPopup)
    {
        const auto target = popup.localPointToGlobal (inPopup);
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (target);
        tembra::test::pumpUntil ([&]
        {
            return popup.isMouseOver (true) && popup.getMouseXYRelative().toFloat().getDistanceFrom (inPopup) < 1.5f;
        });
    };

    const auto pixel = [&] (juce::Point<float> inPopup)
    {
        const auto image = popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
        return image.getPixelAt ((int) inPopup.x, (int) inPopup.y);
    };

    // A corner of row 2 clear of its text, and the top of the SER cell.
    const auto rowCorner = UnitPopup::unitRow (2).getTopRight().translated (-8.0f, 5.0f);
    const auto serTop = UnitPopup::dualCell (1).getTopLeft().translated (10.0f, 2.0f);

    pointAt ({ 200.0f, 320.0f });   // the footer: nothing hovered
    const auto rowPlain = pixel (rowCorner), serPlain = pixel (serTop);

    pointAt (UnitPopup::unitRow (2).getCentre());
    EXPECT_GT (pixel (rowCorner).getBrightness(), rowPlain.getBrightness());
    EXPECT_EQ (pixel (serTop), serPlain);

    pointAt (UnitPopup::dualCell (1).getCentre());
    EXPECT_EQ (pixel (rowCorner), rowPlain);
    EXPECT_GT (pixel (serTop).getBrightness(), serPlain.getBrightness());

    // The selected row keeps its amber look under the pointer.
    const auto selectedCorner = UnitPopup::unitRow (0).getTopRight().translated (-8.0f, 5.0f);
    const auto selected = pixel (selectedCorner);
    pointAt (UnitPopup::unitRow (0).getCentre());
    EXPECT_EQ (pixel (selectedCorner), selected);

    host.removeFromDesktop();
}
