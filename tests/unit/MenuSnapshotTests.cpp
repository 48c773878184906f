// A real popup menu drawn by MenuLook, hosted inside a component instead of a desktop window, so
// that it lays out and paints exactly as the framework shows it without opening a window.
#include "kit/Looks.h"
#include "kit/Palette.h"
#include "support/KitTestSupport.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

namespace
{
    juce::Component* findMenuWindow (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }
}

TEST (MenuLook, RealMenuLayoutAndSnapshots)
{
    // The framework places every menu against a display's area, even one inside a component.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

    // As in the editor: the menu look is the process-wide default, so every menu draws with it.
    olvar::MenuLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    juce::Component parent;
    parent.setSize (420, 420);

    juce::PopupMenu sizes;
    for (const char* size : { "100 %", "125 %", "150 %", "200 %" })
        sizes.addItem (size, true, juce::String (size) == "150 %", [] {});

    juce::PopupMenu menu;
    menu.addSectionHeader ("Presets");
    menu.addItem ("Save preset as file...", [] {});
    menu.addItem ("Load preset file...", [] {});
    menu.addItem ("Load default", false, false, [] {});
    menu.addSeparator();
    menu.addSectionHeader ("View");
    menu.addSubMenu ("Window size", sizes);
    juce::PopupMenu::Item tooltips ("Tooltips");
    tooltips.shortcutKeyDescription = "ON";
    tooltips.action = [] {};
    menu.addItem (tooltips);
    menu.addItem ("Check for updates", true, true, [] {});
    menu.addSeparator();
    menu.addItem ("About Tembra", [] {});

    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&parent)
                                                  .withTargetScreenArea ({ 20, 20, 1, 1 }));
    juce::Component* window = nullptr;
    ASSERT_TRUE (tembra::test::pumpUntil ([&] { return (window = findMenuWindow (parent)) != nullptr; }, 5000));

    // Items are 21 high and separators 9, inside a border of 10; headers get the framework's extra half.
    EXPECT_EQ (window->getHeight(), 2 * 10 + 2 * (21 + 10) + 7 * 21 + 2 * 9);
    // See-through where the window system can show it (not on a bare X server such as Xvfb).
    const bool seeThrough = juce::Desktop::canUseSemiTransparentWindows();
    EXPECT_EQ (window->isOpaque(), ! seeThrough);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
        tembra::test::writeSnapshot (image, "menu_scale" + juce::String ((int) scale));

        // The rounded corners stay see-through, or dark where windows are opaque; the outer edge is
        // the dark rim.
        const auto corner = image.getPixelAt (0, 0);
        if (seeThrough)
            EXPECT_EQ (corner.getAlpha(), 0);
        else
            EXPECT_TRUE (corner.isOpaque() && corner.getBrightness() < 0.1f) << corner.toString();
        const auto edge = image.getPixelAt (image.getWidth() / 2, 0);
        EXPECT_LT (edge.getBrightness(), 0.1f);
        EXPECT_GT (edge.getAlpha(), 0);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    tembra::test::pumpUntil ([&] { return findMenuWindow (parent) == nullptr; }, 5000);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
