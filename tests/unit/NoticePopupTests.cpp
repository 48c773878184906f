// Notices: their size from the text (capped, so the buttons stay in the window), OK alone or Later
// and Download, Download opening only https pages through the platform layer, what closes them, and
// the link an update notice offers; with snapshots to look at.
#include "editor/popups/NoticePopup.h"
#include "platform/ShellOpen.h"
#include "services/online/EditorLink.h"
#include "support/KitTestSupport.h"
#include "support/ViewTestSupport.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using tembra::ui::NoticePopup;
using tembra::test::mouseEventAt;

namespace
{
    struct Notices : ::testing::Test
    {
        NoticePopup& open (const juce::String& title, const juce::String& text, const juce::String& url)
        {
            host.show (std::make_unique<NoticePopup> (host, title, text, url), { 270, 70 });
            return notice();
        }

        NoticePopup& notice() { return *dynamic_cast<NoticePopup*> (host.popup.get()); }

        void click (juce::Point<float> at) { notice().mouseDown (mouseEventAt (notice(), at)); }

        tembra::test::ViewRig rig;
        tembra::test::PopupHostComponent host { rig };
        juce::StringArray started;
        olvar::platform::ScopedProgramStarter starter { [this] (const juce::StringArray& command)
        {
            started.add (command.joinIntoString (" "));
            return true;
        } };
    };

    olvar::online::UpdateInfo updateTo (const juce::String& version, const juce::String& download)
    {
        olvar::online::UpdateInfo info;
        info.latest = version;
        info.released = "2026-01-10";
        info.download = download;
        info.notes = { "Faster meters", "A new character" };
        return info;
    }
}

TEST_F (Notices, SizeFollowsTheTextUpToACap)
{
    auto& shortOne = open ("Updates", "You're up to date: Tembra 1.1.1 is the latest version.", {});
    EXPECT_EQ (shortOne.getWidth(), 420);
    EXPECT_GT (shortOne.getTextHeight(), 10.0f);
    EXPECT_EQ (shortOne.getHeight(), (int) shortOne.getTextHeight() + 98);
    EXPECT_EQ (shortOne.okBounds(), juce::Rectangle<float> (316.0f, (float) shortOne.getHeight() - 42.0f, 86.0f, 28.0f));

    // Three hundred release notes: the text is cut after its last whole line that fits, and the
    // notice, placed 70 pixels down, ends inside the 560-pixel window with its buttons.
    juce::StringArray lines;

    for (int i = 0; i < 300; ++i)
        lines.add (juce::String::fromUTF8 ("\xc2\xb7 ") + "Release note number " + juce::String (i));

    auto& longOne = open ("Update available", lines.joinIntoString ("\n"), "https://www.olvar.example/get");
    EXPECT_LE (longOne.getTextHeight(), NoticePopup::maxTextHeight);
    EXPECT_GT (longOne.getTextHeight(), NoticePopup::maxTextHeight - 30.0f);
    EXPECT_LE (70 + longOne.getHeight(), 556);
    EXPECT_LE (70.0f + longOne.downloadBounds().getBottom(), 560.0f);
}

TEST_F (Notices, ButtonsAndWhatTheyDo)
{
    // Without a link: OK only; OK and the close glyph close, a click on the text does nothing.
    auto& plain = open ("Save preset", "Type a name.", {});
    const auto ok = plain.okBounds().getCentre();
    const auto later = plain.laterBounds().getCentre();
    click (later);
    EXPECT_EQ (host.closeCalls, 0);
    click ({ 100.0f, 50.0f });
    EXPECT_EQ (host.closeCalls, 0);
    click (ok);
    EXPECT_EQ (host.closeCalls, 1);
    open ("Save preset", "Type a name.", {});
    click ({ 400.0f, 16.0f });
    EXPECT_EQ (host.closeCalls, 2);
    EXPECT_TRUE (started.isEmpty());

    // With a link: Later closes without opening it, Download opens it and closes.
    open ("Update available", "Tembra 1.2.0 is available.", "https://www.olvar.example/get");
    click (notice().laterBounds().getCentre());
    EXPECT_EQ (host.closeCalls, 3);
    EXPECT_TRUE (started.isEmpty());

    open ("Update available", "Tembra 1.2.0 is available.", "https://www.olvar.example/get");
    click (notice().downloadBounds().getCentre());
    EXPECT_EQ (host.closeCalls, 4);
    EXPECT_EQ (started, juce::StringArray (tembra::test::platformFacts::shellCommand ("https://www.olvar.example/get").joinIntoString (" ")));

    // A link that is no https page is never opened, even when a notice carries one.
    started.clear();
    open ("Update available", "Tembra 1.2.0 is available.", "http://www.olvar.example/get");
    click (notice().downloadBounds().getCentre());
    EXPECT_TRUE (started.isEmpty());
}

TEST_F (Notices, AnUpdateNoticeOffersOnlyHttpsLinks)
{
    const struct { const char* download; const char* link; } cases[] = {
        { "https://www.olvar.example/get/tembra-1.2.0.exe", "https://www.olvar.example/get/tembra-1.2.0.exe" },
        { "http://www.olvar.example/get/tembra-1.2.0.exe", "" },
        { "https://", "" },                       // 8 characters: no address
        { "https://a", "https://a" },
        { "HTTPS://www.olvar.example/", "" },
        { "file:///etc/passwd", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tembra::ui::updateNoticeLink (updateTo ("1.2.0", c.download)), c.link) << c.download;
}

TEST_F (Notices, Snapshots)
{
    const auto info = updateTo ("1.2.0", "https://www.olvar.example/get");
    const struct { const char* name; juce::String title, text, url; } notices[] = {
        { "update", olvar::online::updateNoticeTitle(), olvar::online::updateNoticeText (info), info.download },
        { "message", "Updates", "Could not check for updates. Check the connection and try again later.", {} },
    };

    for (const auto& n : notices)
    {
        auto& shown = open (n.title, n.text, n.url);

        for (const float scale : { 1.0f, 2.0f })
            tembra::test::writeSnapshot (host.createComponentSnapshot (shown.getBounds().expanded (16), true, scale),
                                         juce::String ("notice-") + n.name + "-" + juce::String (juce::roundToInt (scale * 100)));
    }
}
