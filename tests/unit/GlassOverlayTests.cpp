// The glass overlay: its backdrop, geometry, and what closes it.
#include "kit/GlassOverlay.h"
#include "support/KitTestSupport.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

namespace
{
    struct Parent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }
    };

    struct Fixture
    {
        Parent parent;
        int closes = 0;
        juce::Component* content = nullptr;
        std::unique_ptr<olvar::GlassOverlay> overlay;

        Fixture (int w, int h, juce::Point<int> contentSize, bool withCallback = true)
        {
            parent.setSize (w, h);
            auto hosted = std::make_unique<juce::Component>();
            content = hosted.get();
            overlay = std::make_unique<olvar::GlassOverlay> (parent, std::move (hosted), contentSize,
                                                             withCallback ? std::function<void()> ([this] { ++closes; }) : nullptr);
            parent.addAndMakeVisible (*overlay);
            overlay->setBounds (parent.getLocalBounds());
        }
    };
}

TEST (GlassOverlay, BackdropIsAQuarterOfTheParent)
{
    Fixture big (960, 560, { 600, 400 });
    EXPECT_EQ (big.overlay->getBackdrop().getBounds(), juce::Rectangle<int> (0, 0, 240, 140));
    // The parent's own paint is in it.
    EXPECT_EQ (big.overlay->getBackdrop().getPixelAt (120, 70), juce::Colours::darkred);

    Fixture tiny (7, 7, { 4, 4 });
    EXPECT_EQ (tiny.overlay->getBackdrop().getBounds(), juce::Rectangle<int> (0, 0, 1, 1));

    Fixture empty (0, 0, { 4, 4 });
    EXPECT_FALSE (empty.overlay->getBackdrop().isValid());
}

TEST (GlassOverlay, ContentIsCentredWithTheCloseKeyInItsCorner)
{
    const struct { int w, h, cw, ch; juce::Rectangle<int> content, close; } cases[] = {
        { 960, 560, 600, 400, { 180, 80, 600, 400 }, { 738, 94, 28, 28 } },
        { 961, 561, 601, 401, { 180, 80, 601, 401 }, { 739, 94, 28, 28 } },   // each half divided separately
        { 500, 300, 700, 400, { -100, -50, 700, 400 }, { 558, -36, 28, 28 } }, // larger than the overlay
    };

    for (const auto& c : cases)
    {
        Fixture f (c.w, c.h, { c.cw, c.ch });
        EXPECT_EQ (f.overlay->getContentBounds(), c.content);
        EXPECT_EQ (f.content->getBounds(), c.content);
        EXPECT_EQ (f.overlay->getCloseButton().getBounds(), c.close);
        EXPECT_EQ (f.overlay->getCloseButton().getTooltip(), "Close");
        EXPECT_TRUE (f.overlay->getWantsKeyboardFocus());
    }
}

TEST (GlassOverlay, OutsideClicksAndTheCloseKeyClose)
{
    Fixture f (960, 560, { 600, 400 });
    auto& overlay = *f.overlay;

    overlay.mouseDown (tembra::test::mouseEventAt (overlay, { 100.0f, 100.0f }));
    EXPECT_EQ (f.closes, 1);
    overlay.mouseDown (tembra::test::mouseEventAt (overlay, { 400.0f, 300.0f }));
    EXPECT_EQ (f.closes, 1);

    // Clicks on the content and on the close key land on those components, never on the overlay.
    EXPECT_EQ (overlay.getComponentAt (juce::Point<int> (400, 300)), f.content);
    EXPECT_EQ (overlay.getComponentAt (juce::Point<int> (750, 105)), &overlay.getCloseButton());
    EXPECT_EQ (overlay.getComponentAt (juce::Point<int> (100, 100)), &overlay);

    overlay.getCloseButton().triggerClick();
    EXPECT_TRUE (tembra::test::pumpUntil ([&] { return f.closes == 2; }));
}

TEST (GlassOverlay, EscapeClosesOnlyWithoutModifiersAndWithACallback)
{
    const auto escape = [] (juce::ModifierKeys mods) { return juce::KeyPress (juce::KeyPress::escapeKey, mods, 0); };

    Fixture f (300, 200, { 100, 100 });
    EXPECT_TRUE (f.overlay->keyPressed (escape ({})));
    EXPECT_EQ (f.closes, 1);

    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (f.overlay->keyPressed (escape (mods)));

    EXPECT_FALSE (f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (f.closes, 1);

    Fixture silent (300, 200, { 100, 100 }, false);
    EXPECT_FALSE (silent.overlay->keyPressed (escape ({})));
    silent.overlay->mouseDown (tembra::test::mouseEventAt (*silent.overlay, { 5.0f, 5.0f })); // nothing to call
}
