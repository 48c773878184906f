// The preset browser's rename and delete dialogs in the editor's look: the product's typefaces for
// the title, the message, the name field and the buttons. Opened on a real X display (tools/test.sh
// runs the tests under Xvfb with openbox).
#include "kit/Looks.h"
#include "kit/Typefaces.h"
#include "support/PresetBrowserFixture.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

namespace
{
    // Passes only when the font's typeface and the one olvar::typefaceAt returns for the index are
    // the same object, so a font that merely looks alike fails.
    bool isStyle (const juce::Font& font, int style)
    {
        return font.getTypefacePtr().get() == olvar::typefaceAt (style).get();
    }

    // Walks the menu's items and runs the first whose text matches exactly and that has an action;
    // items without an action are passed over, and no match records a failure without stopping the
    // test.
    void runMenuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                return it.getItem().action();

        ADD_FAILURE() << "no menu item " << text;
    }
}

TEST (PresetBrowserDialogsDesktop, RenameAndDeleteUseTheProductTypefaces)
{
    // A dialog needs a desktop peer, so without a primary display the test is skipped rather than
    // failed.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb)";

    olvar::MenuLook look;
    juce::Component window;
    window.setLookAndFeel (&look);
    window.setBounds (100, 100, 1020, 560);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);

    tembra::test::BrowserHost host;
    host.items = tembra::test::sampleRows();
    auto browser = host.makeBrowser();
    window.addAndMakeVisible (*browser);

    EXPECT_TRUE (isStyle (look.getAlertWindowTitleFont(), 2));
    EXPECT_TRUE (isStyle (look.getAlertWindowMessageFont(), 4));
    EXPECT_TRUE (isStyle (look.getAlertWindowFont(), 4));

    // sampleRows must hold a user row, since the result of find_if is dereferenced without a
    // check; only user rows offer Rename and Delete.
    const auto& mine = *std::find_if (host.items.begin(), host.items.end(), [] (const auto& row) { return row.isUser; });

    for (const auto* command : { "Rename...", "Delete..." })
    {
        runMenuItem (browser->rowMenu (mine), command);

        juce::AlertWindow* dialog = nullptr;
        // The dialog may appear only after the message loop runs, so the loop is pumped until the
        // modal component is an AlertWindow, stored in dialog as a side effect.
        tembra::test::pumpUntil ([&] { return (dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent())) != nullptr; });
        ASSERT_NE (dialog, nullptr) << command;
        EXPECT_EQ (&dialog->getLookAndFeel(), &look) << command;

        // A dialog with no text editor named "name" skips this check.
        if (auto* field = dialog->getTextEditor ("name"))
        {
            EXPECT_TRUE (isStyle (field->getFont(), 4)) << command;
        }

        for (auto* child : dialog->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_TRUE (isStyle (look.getTextButtonFont (*button, button->getHeight()), 1)) << button->getButtonText();
            }
        }

        // The SafePointer turns null once the dialog is deleted; pumping until then makes sure the
        // next command starts with no modal dialog left.
        const juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
        dialog->exitModalState (0);
        tembra::test::pumpUntil ([&] { return safe == nullptr; });
    }

    // The browser is destroyed and the look detached first, so no component still refers to the
    // look when the locals go.
    browser.reset();
    window.setLookAndFeel (nullptr);
}
