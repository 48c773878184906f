// The preset browser's desktop windows: the delete and rename dialogs and the right-click menu, opened
// on a real X display with a window manager (tools/test.sh runs the tests under Xvfb with openbox),
// and closed with the browser when it goes first. These tests share the display: ctest runs them one
// at a time.
#include "kit/Looks.h"
#include "support/KitTestSupport.h"
#include "support/PresetBrowserFixture.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using olvar::PresetBrowser;
using tembra::test::BrowserHost;
using Log = std::vector<juce::String>;

namespace
{
    class PresetBrowserDesktop : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

            host.items = tembra::test::sampleRows();
            window.setLookAndFeel (&look);
            window.setBounds (100, 100, 1020, 560);
            window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            window.setVisible (true);

            browser = host.makeBrowser();
            window.addAndMakeVisible (*browser);
        }

        void TearDown() override
        {
            browser.reset();
            pump();
            window.setLookAndFeel (nullptr);
        }

        static void pump (int ms = 50)
        {
            tembra::test::pumpUntil ([] { return false; }, ms);
        }

        /** The modal window on top, once there is one that is not before. */
        template <typename WindowType>
        static WindowType* waitForModal (juce::Component* before = nullptr)
        {
            WindowType* found = nullptr;
            tembra::test::pumpUntil ([&]
            {
                auto* modal = juce::Component::getCurrentlyModalComponent();
                found = modal != before ? dynamic_cast<WindowType*> (modal) : nullptr;
                return found != nullptr;
            }, 5000);
            return found;
        }

        static juce::Button* buttonOf (juce::AlertWindow& alert, const juce::String& text)
        {
            for (auto* child : alert.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
                    return b;
            return nullptr;
        }

        /** Clicks the dialog's button and lets the dialog finish. */
        static void answer (juce::AlertWindow& alert, const juce::String& text)
        {
            auto* button = buttonOf (alert, text);
            ASSERT_NE (button, nullptr) << text;
            const juce::Component::SafePointer<juce::AlertWindow> safe (&alert);
            button->triggerClick();
            tembra::test::pumpUntil ([&] { return safe == nullptr; }, 5000);
            pump();
        }

        static int modalCount()
        {
            return juce::ModalComponentManager::getInstance()->getNumModalComponents();
        }

        juce::AlertWindow* openRename (const juce::String& key)
        {
            for (const auto& row : browser->getRows())
            {
                if (row.key() != key)
                    continue;

                const auto menu = browser->rowMenu (row);
                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    if (it.getItem().text == "Rename...")
                        it.getItem().action();
                break;
            }

            return waitForModal<juce::AlertWindow>();
        }

        olvar::MenuLook look;
        juce::Component window;
        BrowserHost host;
        std::unique_ptr<PresetBrowser> browser;
    };
}

TEST_F (PresetBrowserDesktop, DeleteDialogSaysWhatHappens)
{
    // A factory row cannot be deleted: DELETE is off and does nothing.
    browser->setSelectedKey ("F:Punch");
    browser->button (PresetBrowser::deleteButton).onClick();
    pump();
    EXPECT_EQ (modalCount(), 0);

    browser->setSelectedKey ("U:Mine");
    browser->button (PresetBrowser::deleteButton).triggerClick();
    auto* alert = waitForModal<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);

    EXPECT_EQ (alert->getName(), "Delete preset");
    EXPECT_EQ (alert->getDescription(), "Delete preset. Delete \"Mine\"? This cannot be undone.");
    EXPECT_EQ (alert->getNumButtons(), 2);
    EXPECT_NE (buttonOf (*alert, "Delete"), nullptr);
    EXPECT_EQ (&alert->getLookAndFeel(), &look); // the browser's look, found through its parent
    tembra::test::writeSnapshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 2.0f), "presetbrowser_delete_dialog");

    // Escape cancels.
    EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    tembra::test::pumpUntil ([] { return modalCount() == 0; }, 5000);
    pump();
    EXPECT_TRUE (host.take().empty());
    EXPECT_EQ (browser->getRows().size(), 7u);

    browser->button (PresetBrowser::deleteButton).triggerClick();
    alert = waitForModal<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    answer (*alert, "Cancel");
    EXPECT_TRUE (host.take().empty());

    browser->button (PresetBrowser::deleteButton).triggerClick();
    alert = waitForModal<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    answer (*alert, "Delete");
    EXPECT_EQ (host.take(), Log { "remove U:Mine" });

    // The rows were refreshed; the selection names no row now.
    EXPECT_EQ (browser->getRows().size(), 6u);
    EXPECT_EQ (browser->selectedItem(), nullptr);
    EXPECT_FALSE (browser->button (PresetBrowser::deleteButton).isEnabled());
}

TEST_F (PresetBrowserDesktop, ReturnAndSpaceInTheDeleteDialogCancel)
{
    browser->setSelectedKey ("U:Mine");

    // The dialog opened by the DELETE button, once its window has the keyboard.
    const auto openDelete = [&] () -> juce::AlertWindow*
    {
        browser->button (PresetBrowser::deleteButton).triggerClick();
        auto* alert = waitForModal<juce::AlertWindow>();

        if (alert != nullptr)
            tembra::test::pumpUntil ([&] { return alert->isParentOf (juce::Component::getCurrentlyFocusedComponent()); }, 5000);

        return alert;
    };

    // A key as the window system hands it over: to the focused component, then up its parents.
    const auto press = [] (juce::AlertWindow& alert, int keyCode)
    {
        alert.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        pump();
    };

    for (const int key : { (int) juce::KeyPress::returnKey, (int) juce::KeyPress::spaceKey })
    {
        auto* alert = openDelete();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), buttonOf (*alert, "Cancel"));

        press (*alert, key);
        tembra::test::pumpUntil ([] { return modalCount() == 0; }, 5000);
        EXPECT_EQ (modalCount(), 0) << key;
        EXPECT_TRUE (host.take().empty()) << key;
        EXPECT_EQ (browser->getRows().size(), 7u) << key;
    }

    // Tab moves to Delete, and Return there deletes.
    auto* alert = openDelete();
    ASSERT_NE (alert, nullptr);
    press (*alert, juce::KeyPress::tabKey);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), buttonOf (*alert, "Delete"));
    press (*alert, juce::KeyPress::returnKey);
    tembra::test::pumpUntil ([] { return modalCount() == 0; }, 5000);
    EXPECT_EQ (host.take(), Log { "remove U:Mine" });
}

TEST_F (PresetBrowserDesktop, RenameStoresTheTrimmedName)
{
    browser->setSelectedKey ("U:Mine");

    auto* alert = openRename ("U:Mine");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename preset");
    EXPECT_EQ (alert->getDescription(), "Rename preset. New name:");
    ASSERT_NE (alert->getTextEditor ("name"), nullptr);
    EXPECT_EQ (alert->getTextEditorContents ("name"), "Mine");
    tembra::test::writeSnapshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 2.0f), "presetbrowser_rename_dialog");

    alert->getTextEditor ("name")->setText ("  Mine Two  ");
    answer (*alert, "Rename");
    EXPECT_EQ (host.take(), Log { "rename U:Mine -> Mine Two" });
    EXPECT_EQ (browser->getSelectedKey(), "U:Mine Two");
    ASSERT_NE (browser->selectedItem(), nullptr);
    EXPECT_EQ (browser->selectedItem()->name, "Mine Two");

    // Renaming another row leaves the selection alone.
    alert = openRename ("U:Vox");
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("name")->setText ("Lead Vox");
    answer (*alert, "Rename");
    EXPECT_EQ (host.take(), Log { "rename U:Vox -> Lead Vox" });
    EXPECT_EQ (browser->getSelectedKey(), "U:Mine Two");

    // An empty or unchanged name asks nothing; Return answers "Rename".
    for (const char* name : { "   ", "Lead Vox", " Lead Vox " })
    {
        alert = openRename ("U:Lead Vox");
        ASSERT_NE (alert, nullptr);
        alert->getTextEditor ("name")->setText (name);
        answer (*alert, "Rename");
        EXPECT_TRUE (host.take().empty()) << name;
    }

    // The owner refuses: the selection stays, the rows are refreshed all the same.
    host.renameResult = {};
    host.items[2].name = "Punch (edited elsewhere)";
    alert = openRename ("U:Mine Two");
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("name")->setText ("Taken");
    EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    tembra::test::pumpUntil ([] { return modalCount() == 0; }, 5000);
    pump();
    EXPECT_EQ (host.take(), Log { "rename U:Mine Two -> Taken" });
    EXPECT_EQ (browser->getSelectedKey(), "U:Mine Two");
    EXPECT_EQ (browser->getRows()[2].name, "Punch (edited elsewhere)");
}

TEST_F (PresetBrowserDesktop, RightClickSelectsAndOpensTheRowMenu)
{
    const auto rightClick = [&] (int n)
    {
        auto* before = juce::Component::getCurrentlyModalComponent();
        browser->mouseDown (tembra::test::mouseEventAt (*browser, browser->rowBounds (n).getCentre(),
                                                        juce::ModifierKeys::rightButtonModifier));
        return waitForModal<juce::Component> (before);
    };

    auto* menu = rightClick (2);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getName(), "menu");
    EXPECT_TRUE (menu->isOnDesktop());
    EXPECT_EQ (&menu->getLookAndFeel(), &look);
    EXPECT_EQ (browser->getSelectedKey(), "F:Punch");
    EXPECT_TRUE (host.take().empty()); // nothing loads, nothing closes
    tembra::test::writeSnapshot (menu->createComponentSnapshot (menu->getLocalBounds(), true, 2.0f), "presetbrowser_row_menu");

    // Choosing nothing leaves the row selected.
    juce::PopupMenu::dismissAllActiveMenus();
    tembra::test::pumpUntil ([] { return modalCount() == 0; }, 5000);
    pump();
    EXPECT_EQ (browser->getSelectedKey(), "F:Punch");
    EXPECT_TRUE (host.take().empty());
}

TEST_F (PresetBrowserDesktop, APointersDoubleClickLoadsOnce)
{
    // The pointer's events go through the window as the display sends them; the framework counts
    // the clicks and calls the browser's handlers. With keep-open on the row loads once and the
    // double click closes the list.
    host.keepOpen = true;
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto position = browser->rowBounds (2).getCentre();
    const auto start = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::ModifierKeys mods, int atMs)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                start + atMs);
        pump (10);
    };

    send ({}, 0);
    send (juce::ModifierKeys::leftButtonModifier, 20);
    send ({}, 80);
    send (juce::ModifierKeys::leftButtonModifier, 160);
    send ({}, 220);

    EXPECT_EQ (host.take(), (Log { "load F:Punch", "close" }));
    EXPECT_EQ (browser->getSelectedKey(), "F:Punch");
}

TEST_F (PresetBrowserDesktop, DeletingTheBrowserClosesItsWindowsWithoutActing)
{
    // An open delete dialog: the answer would have deleted the preset.
    browser->setSelectedKey ("U:Mine");
    browser->button (PresetBrowser::deleteButton).triggerClick();
    juce::Component::SafePointer<juce::AlertWindow> alert (waitForModal<juce::AlertWindow>());
    ASSERT_NE (alert, nullptr);
    alert->exitModalState (1); // "Delete" was pressed; its answer is on its way when the browser goes

    browser.reset();
    EXPECT_EQ (alert, nullptr); // gone at once, not on some later message
    pump (200);
    EXPECT_TRUE (host.take().empty());
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (host.items.size(), 7u);

    // An open rename dialog.
    browser = host.makeBrowser();
    window.addAndMakeVisible (*browser);
    alert = openRename ("U:Vox");
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("name")->setText ("Never");
    browser.reset();
    EXPECT_EQ (alert, nullptr);
    pump (200);
    EXPECT_TRUE (host.take().empty());

    // An open row menu.
    browser = host.makeBrowser();
    window.addAndMakeVisible (*browser);
    browser->mouseDown (tembra::test::mouseEventAt (*browser, browser->rowBounds (5).getCentre(),
                                                    juce::ModifierKeys::rightButtonModifier));
    juce::Component::SafePointer<juce::Component> menu (waitForModal<juce::Component>());
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getName(), "menu");

    browser.reset();
    EXPECT_FALSE (menu != nullptr && menu->isVisible()); // off the screen at once
    tembra::test::pumpUntil ([&] { return menu == nullptr; }, 5000);
    EXPECT_EQ (menu, nullptr);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (host.take().empty());
}
