// A real popup menu drawn by MenuLook, hosted inside a component instead of a desktop window, so
// that it lays out and paints exactly as the framework shows it without opening a window.
#include "kit/Looks.h"
#include "kit/Palette.h"
#include "support/KitTestSupport.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

namespace
{
    /** The leftmost column from firstColumn on, in rows [top, bottom), in which text stands out from the panel: a pixel
        clearly brighter than the same row's pixel at the middle of the item band's empty right part (emptyColumn). */
    int firstInkColumn (const juce::Image& image, int top, int bottom, int firstColumn, int emptyColumn)
    {
        for (int x = firstColumn; x < image.getWidth() / 2; ++x)
            for (int y = top; y < bottom; ++y)
                if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (emptyColumn, y).getBrightness() + 0.2f)
                    return x;
        return -1;
    }

    /** The menu look as a menu window on the desktop shows it: the framework draws a resizable
        window's frame (a rectangle of black at alpha 0x50 along the edges) over a menu only when
        it is hosted inside a component, as here; the program's menus are desktop windows. */
    struct DesktopMenuLook : olvar::MenuLook
    {
        void drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}
    };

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
    DesktopMenuLook look;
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
    ASSERT_TRUE (tembra::test::pumpUntil ([&] { return (window = findMenuWindow (parent)) != nullptr; }));

    // Items are 21 high and separators 9, inside a border of 10; headers get the framework's extra half.
    EXPECT_EQ (window->getHeight(), 2 * 10 + 2 * (21 + 10) + 7 * 21 + 2 * 9);
    // See-through where the window system can show it (not on a bare X server such as Xvfb).
    const bool seeThrough = juce::Desktop::canUseSemiTransparentWindows();
    EXPECT_EQ (window->isOpaque(), ! seeThrough);

    // Rows from the top: border 10, header 31, three items, separator 9, header 31, three items
    // (the third, ticked, at 186), separator 9, one item.
    const struct { const char* what; int top, bottom; } bands[] = {
        { "PRESETS header", 10, 41 }, { "SAVE PRESET AS FILE item", 41, 62 }, { "VIEW header", 113, 144 },
        { "WINDOW SIZE item", 144, 165 }, { "CHECK FOR UPDATES item", 186, 207 }, { "ABOUT TEMBRA item", 216, 237 },
    };

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
            && std::abs (a.getBlue() - b.getBlue()) <= 6 && std::abs (a.getAlpha() - b.getAlpha()) <= 6;
    };

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
        tembra::test::writeSnapshot (image, "menu_scale" + juce::String ((int) scale));
        const auto px = [scale] (int v) { return juce::roundToInt ((float) v * scale); };

        // Section headers start where the item labels start (the letters' own side bearings differ
        // by a pixel at most); the search starts right of a ticked row's amber bar.
        const int emptyColumn = image.getWidth() - px (40);
        const int labelColumn = firstInkColumn (image, px (bands[1].top), px (bands[1].bottom), px (5), emptyColumn);
        ASSERT_GT (labelColumn, 0);

        for (const auto& band : bands)
            EXPECT_NEAR (firstInkColumn (image, px (band.top), px (band.bottom), px (5), emptyColumn), labelColumn, 1.5 * scale)
                << band.what;

        // The ticked row's amber bar and dark fill leave the panel's dark edge and inner highlight
        // (the outer two pixels) as they are in the unticked row above it.
        const int tickedRow = px (196), plainRow = px (176);
        const int right = image.getWidth() - 1;
        for (int i = 0; i < px (2); ++i)
        {
            EXPECT_TRUE (near (image.getPixelAt (i, tickedRow), image.getPixelAt (i, plainRow))) << "column " << i;
            EXPECT_TRUE (near (image.getPixelAt (right - i, tickedRow), image.getPixelAt (right - i, plainRow))) << "column " << right - i;
        }
        EXPECT_EQ (image.getPixelAt (px (2), tickedRow), olvar::accentAmber.colour());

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
    tembra::test::pumpUntil ([&] { return findMenuWindow (parent) == nullptr; });
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
