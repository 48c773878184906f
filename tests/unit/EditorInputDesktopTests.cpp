// The editor in a window of its own on the X display, worked by the X server's own pointer and
// keyboard (xdotool) as a user works it: Return after a click on the panel or a top bar key reaches
// no key; the rest of a double-click whose first press opened or closed a glass panel or a popup
// reaches nothing (a double-click on a preset row loads the preset and changes nothing behind the
// list); Tab keeps to the open form, notice or menu and Return presses the key Tab reached; the
// wheel and the undo keys wait while a knob is dragged; a drag whose window (or the host's window
// around it) is hidden or taken off the screen ends, its value bubble gone; and a press that a
// round trip left in Xlib's queue is still handled.
// tools/test.sh runs these under Xvfb with openbox; they share the display and run one at a time.
#include "editor/UndoHistory.h"
#include "editor/popups/MenuLayout.h"
#include "editor/popups/MenuPopup.h"
#include "editor/popups/SaveAsPopup.h"
#include "kit/PresetBrowser.h"
#include "kit/TopBar.h"
#include "platform/WindowErrors.h"
#include "presets/Snapshot.h"
#include "support/EditorHarness.h"
#include "support/HostedDesktop.h"
#include "support/ServiceFixtures.h"
#include "support/WindowManagerWait.h"
#include "support/WindowQueue.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;
using tembra::test::pumpUntil;

namespace
{
    juce::Point<int> onScreen (const juce::Component& c, juce::Point<float> local)
    {
        return c.localPointToGlobal (local).roundToInt();
    }

    constexpr int scAToggle = 2;   // SC HPF A in the toggle index table

    /** A control that any click changes: a switch other than power, or the character knob. */
    bool clickChanges (const juce::String& key)
    {
        return key == "sys_a" || key == "sys_b" || key == "sc_a" || key == "sc_b" || key == "stereo" || key == "character";
    }

    class EditorInputDesktop : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The window manager started with the display may still be on its way: the framework
            // learns its atoms when it first connects.
            tembra::test::awaitWindowManager();

            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

            if (! tembra::test::Xdotool::available())
                GTEST_SKIP() << "needs xdotool";

            // As the plug-in does when a host asks for its editor: a window the window manager
            // destroyed under the framework raises no X error in the process.
            olvar::platform::dropOwnWindowErrors();
            h = std::make_unique<EditorHarness> (EditorHarness::Options { std::nullopt, false });
            auto& editor = *h->editor;
            editor.setTopLeftPosition (60, 60);
            editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor.setVisible (true);
            editor.toFront (true);
            ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));
            settle (500);   // the window manager places the window
        }

        void TearDown() override
        {
            if (h != nullptr && h->editor != nullptr && h->editor->isOnDesktop())
                h->editor->removeFromDesktop();

            h.reset();
            settle (100);
        }

        ui::Editor& editor() const { return *h->editor; }
        ui::Overlay& overlay() const { return h->editor->getOverlay(); }
        PanelController& controller() const { return h->editor->getController(); }

        /** Runs xdotool with arguments and waits until it has finished, keeping the event loop going. */
        void xdotool (const juce::String& arguments)
        {
            tembra::test::Xdotool run (arguments);
            ASSERT_TRUE (pumpUntil ([&] { return run.finished(); })) << arguments;
            EXPECT_EQ (run.result(), 0) << arguments;
        }

        /** Lets the editor handle what the X server delivered meanwhile. */
        static void settle (int milliseconds = 400)
        {
            pumpUntil ([] { return false; }, milliseconds);
        }

        void click (juce::Point<int> at, int button = 1)
        {
            xdotool (tembra::test::Xdotool::moveTo (at.x, at.y) + " sleep 0.1 click " + juce::String (button));
            settle();
        }

        /** Two presses 120 ms apart at one place: a double-click by the framework's count. */
        void doubleClick (juce::Point<int> at)
        {
            xdotool (tembra::test::Xdotool::moveTo (at.x, at.y) + " sleep 0.1 click --repeat 2 --delay 120 1");
            settle();
        }

        void key (const juce::String& name)
        {
            xdotool ("key " + name);
            settle (200);
        }

        juce::Point<int> panelPoint (const juce::String& control) const
        {
            return onScreen (h->panel(), h->panel().controlBounds (control).getCentre());
        }

        juce::Point<int> topBarKey (int index) const
        {
            auto& k = editor().getTopBar().key (index);
            return onScreen (k, k.getLocalBounds().getCentre().toFloat());
        }

        std::unique_ptr<EditorHarness> h;
    };
}

TEST_F (EditorInputDesktop, ReturnAfterAClickReachesNoKey)
{
    // A click on an empty spot of the panel, then Return: the main menu stays shut.
    const auto empty = h->atDesign (700.0f, 320.0f);
    ASSERT_TRUE (h->panel().controlAt (empty).isEmpty());
    click (onScreen (h->panel(), empty));
    EXPECT_TRUE (editor().hasKeyboardFocus (true));   // the editor's own keys (Ctrl+Z, F1) still reach it
    key ("Return");
    EXPECT_EQ (overlay().getPopup(), nullptr);

    // A click on the next-preset key steps once; Return and the space bar step no further.
    click (topBarKey (olvar::TopBar::nextKey));
    ASSERT_TRUE (pumpUntil ([&] { return h->processor->uiRecord.presetIndex == 1; }));
    key ("Return");
    key ("space");
    EXPECT_EQ (h->processor->uiRecord.presetIndex, 1);
    EXPECT_EQ (overlay().getPopup(), nullptr);
    EXPECT_EQ (dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
}

TEST_F (EditorInputDesktop, APressThatWaitsInTheWindowSystemsQueueIsHandled)
{
    // A press read into Xlib's queue by a round trip (the editor asks where the pointer is, say)
    // leaves nothing on the connection to wake the event loop: it is still handled, without
    // waiting for the next event from the server.
    auto& desktop = juce::Desktop::getInstance();
    const int pressesBefore = desktop.getMouseButtonClickCounter();
    const auto empty = editor().getLocalPoint (&h->panel(), h->atDesign (700.0f, 320.0f)).roundToInt();
    ASSERT_TRUE (tembra::test::queuePressBehindARoundTrip (*editor().getPeer(), empty));
    EXPECT_TRUE (pumpUntil ([&] { return desktop.getMouseButtonClickCounter() == pressesBefore + 1; }, 2000));
}

TEST_F (EditorInputDesktop, DoubleClicksAcrossAGlassPanelActOnlyWhereTheyBegan)
{
    // A double-click on the preset name opens the list, and the second press leaves it open.
    doubleClick (onScreen (editor().getTopBar(), olvar::TopBar::wellBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return editor().getPresetBrowser() != nullptr; }));
    settle();
    auto* browser = editor().getPresetBrowser();
    ASSERT_NE (browser, nullptr) << "the second press closed the list";

    // A row of the list that lies over a control of the panel that a click would change.
    auto& panel = h->panel();
    juce::Point<float> onRow;
    juce::String behind;

    for (int n = 0; n < browser->visibleRowCount() && behind.isEmpty(); ++n)
    {
        const auto row = browser->rowBounds (n);

        for (float x = row.getX() + 60.0f; x < row.getRight() - 10.0f && behind.isEmpty(); x += 6.0f)
        {
            const juce::Point<float> p (x, row.getCentreY());
            const auto key = panel.controlAt (panel.getLocalPoint (browser, p));

            if (browser->rowAt (p) >= 0 && ! browser->isOnStar (p) && clickChanges (key))
            {
                onRow = p;
                behind = key;
            }
        }
    }

    ASSERT_TRUE (behind.isNotEmpty()) << "no row lies over a switch or the character knob";

    // The first press loads the row's preset and closes the list; the second press reaches nothing.
    const int stepsBefore = h->undoSteps();
    doubleClick (onScreen (*browser, onRow));
    ASSERT_TRUE (pumpUntil ([&] { return editor().getPresetBrowser() == nullptr; }));
    settle();

    const auto& record = h->processor->uiRecord;
    EXPECT_EQ (h->undoSteps(), stepsBefore + 1);
    EXPECT_TRUE (h->processor->undoManager.getUndoDescriptions()[0].startsWith ("Preset: "));
    EXPECT_TRUE (Snapshot::capture (h->processor->parameters) == h->processor->presetLibrary.resolveSnapshot (record.presetIndex))
        << behind << " changed behind the list";
    EXPECT_FALSE (overlay().isSomethingOpen());
}

TEST_F (EditorInputDesktop, DoubleClicksAcrossAPopupActOnlyWhereTheyBegan)
{
    // Twelve undo steps: the undo history then reaches down past the main menu's row that opens it.
    for (int i = 0; i < 12; ++i)
    {
        controller().captureBaseline();
        controller().setKnob (10, 0.2f + 0.05f * (float) i);
        controller().commitUndoStep (true);
    }

    const int steps = h->undoSteps();
    ASSERT_EQ (steps, 12);

    // The main menu, then a double-click on "Undo history…": the history opens, and the second
    // click, on one of its rows, undoes nothing.
    click (topBarKey (olvar::TopBar::menuKey));
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<ui::MenuPopup*> (overlay().getPopup()) != nullptr; }));
    auto* menu = dynamic_cast<ui::MenuPopup*> (overlay().getPopup());

    int row = -1;

    for (int i = 0; i < menu->getItems().size(); ++i)
        if (menu->getItems()[i].label == juce::String::fromUTF8 (u8"Undo history…"))
            row = i;

    ASSERT_GE (row, 0);
    const auto band = ui::menuLayout::bands (menu->getItems(), menu->getRowHeight())[row];
    doubleClick (onScreen (*menu, { 40.0f, band.getStart() + band.getLength() / 2.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return overlay().isUndoHistoryOpen(); }));
    settle();
    EXPECT_TRUE (overlay().isUndoHistoryOpen());
    EXPECT_EQ (h->undoSteps(), steps);
    EXPECT_FALSE (h->processor->undoManager.canRedo());

    // A double-click beside the open history, on a switch of the panel: the first press closes the
    // history, the second reaches nothing.
    const bool scOn = controller().getToggle (scAToggle);
    const auto sc = panelPoint ("sc_a");
    ASSERT_FALSE (overlay().getPopup()->getScreenBounds().contains (sc));
    doubleClick (sc);
    EXPECT_TRUE (pumpUntil ([&] { return ! overlay().isSomethingOpen(); }));
    EXPECT_EQ (controller().getToggle (scAToggle), scOn);
    EXPECT_EQ (h->undoSteps(), steps);

    // A press after the interval reaches the switch again.
    settle (600);
    click (sc);
    EXPECT_TRUE (pumpUntil ([&] { return controller().getToggle (scAToggle) != scOn; }));
}

TEST_F (EditorInputDesktop, TabKeepsToTheOpenPopupAndReturnPressesItsKeys)
{
    // SAVE AS: the form opens with its name field holding the keyboard.
    click (topBarKey (olvar::TopBar::saveAsKey));
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<ui::SaveAsPopup*> (overlay().getPopup()) != nullptr; }));
    auto* form = dynamic_cast<ui::SaveAsPopup*> (overlay().getPopup());
    ASSERT_TRUE (pumpUntil ([&] { return form->getNameField().hasKeyboardFocus (false); }));

    xdotool ("type --delay 40 'Glue Bus'");
    settle (200);

    std::vector<juce::Component*> cycle { &form->getNameField(), &form->getAuthorField(), &form->getTagsField(),
                                          &form->getDescriptionField() };

    for (auto* child : form->getChildren())
        if (auto* k = dynamic_cast<ui::PopupKey*> (child))
            cycle.push_back (k);

    ASSERT_EQ (cycle.size(), 6u);   // four fields, Cancel and Save
    EXPECT_EQ (dynamic_cast<ui::PopupKey*> (cycle[4])->getButtonArea(), ui::SaveAsPopup::cancelBounds());

    // Tab goes round the fields and keys and back to the name, never out of the form.
    for (size_t i = 1; i <= cycle.size(); ++i)
    {
        key ("Tab");
        EXPECT_TRUE (pumpUntil ([&] { return cycle[i % cycle.size()]->hasKeyboardFocus (false); })) << "after Tab " << i;
        ASSERT_EQ (overlay().getPopup(), form);

        if (i == 3)
            xdotool ("type --delay 40 'for the drum bus'");
    }

    key ("shift+Tab");
    EXPECT_TRUE (pumpUntil ([&] { return cycle[5]->hasKeyboardFocus (false); }));

    // The key with the focus shows an amber ring just outside its button; the others none.
    const auto ringPixel = [form] (juce::Rectangle<float> button)
    {
        const auto image = form->createComponentSnapshot (form->getLocalBounds(), true, 1.0f);
        return image.getPixelAt ((int) (button.getX() - 2.5f), (int) button.getCentreY());
    };
    const auto onSave = ringPixel (ui::SaveAsPopup::saveBounds()), onCancel = ringPixel (ui::SaveAsPopup::cancelBounds());
    EXPECT_GT (onSave.getRed(), onSave.getBlue() + 60) << onSave.toDisplayString (true);
    EXPECT_LT (onCancel.getRed(), onCancel.getBlue() + 30) << onCancel.toDisplayString (true);

    for (const float scale : { 1.0f, 2.0f })
        tembra::test::writeSnapshot (editor().createComponentSnapshot (editor().getLocalBounds(), true, scale),
                                     "form-save-key-focused-" + juce::String (juce::roundToInt (scale * 100)));

    // Return on Save stores the form as typed.
    key ("Return");
    EXPECT_TRUE (pumpUntil ([&] { return overlay().getPopup() == nullptr; }));
    const auto& library = h->processor->presetLibrary;
    const int saved = library.indexOf ("Glue Bus", true);
    ASSERT_GE (saved, 0);
    EXPECT_EQ (library.presets[saved].description, "for the drum bus");
    EXPECT_EQ (h->processor->uiRecord.presetName, "Glue Bus");

    // A notice: Tab reaches its OK, and Return there closes it.
    overlay().showNotice ("Save preset", "Something went wrong.", {});
    settle (200);
    key ("Tab");
    ASSERT_NE (overlay().getPopup(), nullptr);
    key ("Return");
    EXPECT_TRUE (pumpUntil ([&] { return overlay().getPopup() == nullptr; }));

    // A menu has no keys: Tab keeps the keyboard with the overlay, and Return does nothing.
    click (topBarKey (olvar::TopBar::menuKey));
    ASSERT_TRUE (pumpUntil ([&] { return overlay().getPopup() != nullptr; }));
    key ("Tab");
    key ("Return");
    EXPECT_NE (overlay().getPopup(), nullptr);
    EXPECT_TRUE (overlay().hasKeyboardFocus (false));
    EXPECT_EQ (h->processor->uiRecord.presetName, "Glue Bus");
}

TEST_F (EditorInputDesktop, TheWheelAndTheUndoKeysWaitWhileAKnobIsDragged)
{
    // One undo step to begin with, so that an undo during the drag would have something to undo.
    controller().captureBaseline();
    controller().setKnob (10, 0.3f);
    controller().commitUndoStep (true);

    const float before = controller().getKnob (0);
    const int steps = h->undoSteps();
    const auto knob = panelPoint ("threshold_a");
    h->host->events.clear();

    // Press THRESHOLD A, drag up, turn the wheel, press Ctrl+Z and Ctrl+Y, drag on, release.
    juce::String drag = tembra::test::Xdotool::moveTo (knob.x, knob.y) + " sleep 0.1 mousedown 1 sleep 0.1";

    for (int i = 1; i <= 4; ++i)
        drag << " mousemove --sync " << knob.x << " " << (knob.y - 6 * i) << " sleep 0.05";

    drag << " click 4 sleep 0.05 click 4 sleep 0.05 click 5 sleep 0.1 key ctrl+z sleep 0.1 key ctrl+y sleep 0.1";

    for (int i = 5; i <= 8; ++i)
        drag << " mousemove --sync " << knob.x << " " << (knob.y - 6 * i) << " sleep 0.05";

    xdotool (drag + " sleep 0.1 mouseup 1");
    ASSERT_TRUE (pumpUntil ([&] { return ! h->panel().isDragging() && h->undoSteps() == steps + 1; }));
    const float after = controller().getKnob (0);
    EXPECT_GT (after, before);

    // One gesture per knob (the linked row partner has its own), every one ended, none begun twice.
    const auto log = h->host->condensed();
    juce::StringArray open;

    for (const auto& e : log)
    {
        const auto id = e.fromFirstOccurrenceOf (" ", false, false);

        if (e.startsWith ("begin"))
        {
            EXPECT_FALSE (open.contains (id)) << "a gesture on " << id << " begun twice";
            open.add (id);
        }
        else if (e.startsWith ("end"))
        {
            open.removeString (id);
        }
    }

    EXPECT_TRUE (open.isEmpty()) << open.joinIntoString (", ");
    EXPECT_EQ (h->host->openGestures(), 0);

    // The drag is one undo step, and one undo returns to the value before it.
    EXPECT_EQ (h->undoSteps(), steps + 1);
    EXPECT_TRUE (editor().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_NEAR (controller().getKnob (0), before, 1.0e-5f);
}

TEST_F (EditorInputDesktop, ADragEndsWhenItsWindowIsHiddenOrTakenOffTheScreen)
{
    // A host may hide its own window mid-drag instead of ours (Ardour hides the window it embeds
    // the editor in when the user closes it): the editor still shows to the framework, the
    // release goes elsewhere, and the drag must end with it, its value bubble gone before the
    // window shows again.
    juce::Component hostWindow;
    const juce::ScopeGuard leaveHostWindow { [&]
    {
        // The editor's window goes before the host's, as a host closes an editor.
        if (editor().getPeer() != nullptr && hostWindow.isOnDesktop())
            editor().removeFromDesktop();
    } };

    const auto embedInHostWindow = [&] (ui::Editor& e)
    {
        e.removeFromDesktop();
        hostWindow.setBounds (60, 60, e.getWidth(), e.getHeight());
        hostWindow.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        hostWindow.setVisible (true);
        e.setTopLeftPosition (0, 0);
        e.addToDesktop (0, hostWindow.getWindowHandle());
        e.setVisible (true);
    };

    const struct
    {
        const char* name;
        std::function<void (ui::Editor&)> prepare, hide, show;
        bool endsWhenHidden;
    } cases[] = {
        { "hidden", {}, [] (ui::Editor& e) { e.setVisible (false); }, [] (ui::Editor& e) { e.setVisible (true); }, true },
        { "off the screen", {}, [] (ui::Editor& e) { e.removeFromDesktop(); },
          [] (ui::Editor& e) { e.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar); e.toFront (true); }, true },
        { "its host's window hidden", embedInHostWindow, [&] (ui::Editor&) { hostWindow.setVisible (false); },
          [&] (ui::Editor&) { hostWindow.setVisible (true); hostWindow.toFront (true); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.prepare)
        {
            c.prepare (editor());
            ASSERT_TRUE (pumpUntil ([&] { return editor().isShowing() && editor().getPeer() != nullptr; }));
            settle (500);
        }

        const auto knob = panelPoint ("makeup_a");
        const int steps = h->undoSteps();
        const float before = controller().getKnob (4);
        h->host->events.clear();

        // Press MAKE-UP A and drag it up, holding the button.
        juce::String drag = tembra::test::Xdotool::moveTo (knob.x, knob.y) + " sleep 0.1 mousedown 1 sleep 0.1";

        for (int i = 1; i <= 4; ++i)
            drag << " mousemove --sync " << knob.x << " " << (knob.y - 8 * i) << " sleep 0.05";

        xdotool (drag);
        ASSERT_TRUE (pumpUntil ([&] { return h->panel().isDragging() && controller().getKnob (4) > before; }));
        ASSERT_FALSE (h->panel().getBubbleKey().isEmpty());

        // The window goes while the button is held: the drag ends within a tick of the editor,
        // or, where the editor cannot tell, once the button is let go.
        c.hide (editor());

        if (c.endsWhenHidden)
        {
            ASSERT_TRUE (pumpUntil ([&] { return ! h->panel().isDragging(); }));
        }
        else
        {
            settle (300);
            EXPECT_TRUE (h->panel().isDragging());
        }

        xdotool ("mouseup 1");
        ASSERT_TRUE (pumpUntil ([&] { return ! h->panel().isDragging(); }));
        EXPECT_EQ (h->host->openGestures(), 0);
        EXPECT_EQ (h->undoSteps(), steps + 1);
        EXPECT_TRUE (h->panel().getBubbleKey().isEmpty());
        const float ended = controller().getKnob (4);
        EXPECT_GT (ended, before);

        // Released elsewhere, shown again, the pointer moved over the panel: nothing moves.
        c.show (editor());
        ASSERT_TRUE (pumpUntil ([&] { return editor().isShowing() && editor().getPeer() != nullptr; }));
        settle (500);
        EXPECT_TRUE (h->panel().getBubbleKey().isEmpty());
        const auto again = panelPoint ("makeup_a");
        xdotool (tembra::test::Xdotool::moveTo (again.x, again.y - 40) + " sleep 0.1 mousemove --sync "
                 + juce::String (again.x) + " " + juce::String (again.y + 40));
        settle();
        EXPECT_FLOAT_EQ (controller().getKnob (4), ended);
        EXPECT_EQ (h->host->openGestures(), 0);

        // The next press is a click of its own again.
        const bool scOn = controller().getToggle (scAToggle);
        click (panelPoint ("sc_a"));
        EXPECT_TRUE (pumpUntil ([&] { return controller().getToggle (scAToggle) != scOn; }));
    }
}
