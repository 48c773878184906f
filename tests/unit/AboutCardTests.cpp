// The about card: its fact rows for every update state, the check-now state machine, its keys,
// layout and painting, and snapshots to look at.
#include "editor/SharedAssets.h"
#include "kit/AboutCard.h"
#include "kit/ResourceIndex.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "platform/ShellOpen.h"
#include "support/KitTestSupport.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using olvar::AboutCard;
using olvar::AboutInfo;
using olvar::AboutUpdate;

namespace
{
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    /** An owner of the card: its update state, and the answer functions the card handed over. */
    struct UpdateHost
    {
        AboutUpdate update;
        std::vector<std::function<void (const juce::String&)>> answers;
        int manuals = 0;

        AboutInfo info()
        {
            AboutInfo i;
            i.productName = "Tembra";
            i.tagline = "STEREO VCA BUS COMPRESSOR";
            i.version = "1.1.1";
            i.trademark = "Tembra and Olvar are trademarks of Olvar.";
            i.updateState = [this] { return update; };
            i.checkNow = [this] (std::function<void (const juce::String&)> answer) { answers.push_back (std::move (answer)); };
            return i;
        }
    };

    std::shared_ptr<juce::Drawable> picture (const char* fileName)
    {
        auto drawable = std::make_shared<juce::DrawableImage>();
        drawable->setImage (tembra::ui::SharedAssets::loadImage (fileName));
        return drawable;
    }

    std::shared_ptr<juce::Drawable> makerLogo()
    {
        const auto svg = olvar::makerLogoDrawing();
        return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageData (svg.data, (size_t) svg.size));
    }

    /** A solid block of colour, so that a test can find where the card drew it. */
    std::shared_ptr<juce::Drawable> block (juce::Colour colour, float w, float h)
    {
        auto path = std::make_shared<juce::DrawablePath>();
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, w, h);
        path->setPath (p);
        path->setFill (colour);
        return path;
    }
}

TEST (AboutCard, UpdateRowForEveryState)
{
    UpdateHost host;
    AboutCard card (host.info());
    card.setSize (960, 420);

    const struct { int state; const char* version; const char* message; const char* shown; bool highlight; } cases[] = {
        { 0, "", "", "Not checked", false },
        { 1, "", "", "Up to date", false },
        { 2, "1.2.0", "", "Version 1.2.0 available", true },
        { 3, "", "", "Could not check", false },
        { 7, "", "", "Not checked", false },
        { 0, "", "No connection", "No connection", false },  // a check's message shows while the state is 0
        { 1, "", "No connection", "Up to date", false },     // a state wins over the message
        { 2, "2.0", "No connection", "Version 2.0 available", true },
        { 3, "", "No connection", "Could not check", false },
    };

    for (const auto& c : cases)
    {
        host.update = { c.state, c.version };
        card.getCheckKey().onClick();
        ASSERT_FALSE (host.answers.empty());
        host.answers.back() (c.message);

        ASSERT_EQ (card.getFacts().size(), 2u);
        EXPECT_EQ (card.getFacts()[1].label, "Updates");
        EXPECT_EQ (card.getFacts()[1].value, c.shown) << c.state << " " << c.message;
        EXPECT_EQ (card.getFacts()[1].highlight, c.highlight) << c.state;
    }

    // Without an updateState callback the state is 0.
    auto info = host.info();
    info.updateState = nullptr;
    AboutCard blind (std::move (info));
    EXPECT_EQ (blind.getFacts()[1].value, "Not checked");
}

TEST (AboutCard, VersionRowShowsTheBuildWhenThereIsOne)
{
    UpdateHost host;

    for (const auto& [build, shown] : { std::pair { 0, "1.1.1" }, std::pair { 12, "1.1.1 (build 12)" }, std::pair { -3, "1.1.1" } })
    {
        auto info = host.info();
        info.build = build;
        AboutCard card (std::move (info));
        EXPECT_EQ (card.getFacts()[0].label, "Version");
        EXPECT_EQ (card.getFacts()[0].value, shown + dot + "64-bit");
        EXPECT_FALSE (card.getFacts()[0].highlight);
    }
}

TEST (AboutCard, CheckNowRunsOneCheckAtATime)
{
    UpdateHost host;
    auto card = std::make_unique<AboutCard> (host.info());
    auto& key = card->getCheckKey();
    EXPECT_TRUE (key.isEnabled());

    // Two quick presses start one check; meanwhile the row says so and the key is off.
    key.onClick();
    key.onClick();
    EXPECT_EQ (host.answers.size(), 1u);
    EXPECT_TRUE (card->isChecking());
    EXPECT_FALSE (key.isEnabled());
    EXPECT_EQ (card->getFacts()[1].value, "Checking...");

    // The owner's own refreshes keep "Checking..." until the answer comes.
    host.update = { 1, {} };
    card->refresh();
    EXPECT_EQ (card->getFacts()[1].value, "Checking...");

    host.answers[0] ("");
    EXPECT_FALSE (card->isChecking());
    EXPECT_TRUE (key.isEnabled());
    EXPECT_EQ (card->getFacts()[1].value, "Up to date");

    // The next press clears the last message first.
    host.update = {};
    key.onClick();
    host.answers[1] ("Server busy");
    EXPECT_EQ (card->getStatusMessage(), "Server busy");
    key.onClick();
    EXPECT_EQ (card->getStatusMessage(), "");
    EXPECT_EQ (card->getFacts()[1].value, "Checking...");

    // An answer that arrives after the card is gone is dropped.
    card.reset();
    host.answers[2] ("late");

    // Without checkNow the key stays on and does nothing.
    auto info = host.info();
    info.checkNow = nullptr;
    AboutCard idle (std::move (info));
    idle.getCheckKey().onClick();
    EXPECT_FALSE (idle.isChecking());
    EXPECT_TRUE (idle.getCheckKey().isEnabled());
    EXPECT_EQ (idle.getFacts()[1].value, "Not checked");
}

TEST (AboutCard, KeysAndWhatTheyOpen)
{
    std::vector<juce::StringArray> started;
    const olvar::platform::ScopedProgramStarter starter ([&] (const juce::StringArray& command)
    {
        started.push_back (command);
        return true;
    });

    UpdateHost host;
    auto info = host.info();
    info.manualUrl = olvar::makerWebAddress() + "/tembra/manual";
    AboutCard card (std::move (info));

    EXPECT_EQ (card.getCheckKey().getButtonText(), "CHECK FOR UPDATES");
    EXPECT_EQ (card.getCheckKey().getTooltip(), "Look for a newer version now");
    EXPECT_EQ (card.getManualKey().getButtonText(), "MANUAL");
    EXPECT_EQ (card.getManualKey().getTooltip(), "Open the user manual");
    EXPECT_EQ (card.getWebKey().getButtonText(), "WWW.OLVAR.EXAMPLE");
    EXPECT_EQ (card.getWebKey().getTooltip(), "Open www.olvar.example in your browser");
    EXPECT_EQ (card.getInfo().webUrl, "https://www.olvar.example");

    // The check key follows the accent of the record the card owns; the others are plain glass.
    EXPECT_EQ (card.getCheckKey().accentColour, &card.getInfo().accent);
    EXPECT_EQ (*card.getCheckKey().accentColour, olvar::accentAmber.colour());
    EXPECT_EQ (card.getManualKey().accentColour, nullptr);

    // Without openManual, MANUAL opens the manual's address; the web key the maker's site.
    card.getManualKey().onClick();
    card.getWebKey().onClick();
    ASSERT_EQ (started.size(), 2u);
    EXPECT_EQ (started[0], tembra::test::platformFacts::shellCommand ("https://www.olvar.example/tembra/manual"));
    EXPECT_EQ (started[1], tembra::test::platformFacts::shellCommand ("https://www.olvar.example"));

    // With openManual it is the owner's; with neither, nothing; an empty web address opens nothing.
    started.clear();
    info = host.info();
    info.openManual = [&host] { ++host.manuals; };
    info.webUrl = {};
    AboutCard owned (std::move (info));
    owned.getManualKey().onClick();
    owned.getWebKey().onClick();
    AboutCard bare (host.info());
    bare.getManualKey().onClick();
    EXPECT_EQ (host.manuals, 1);
    EXPECT_TRUE (started.empty());
}

TEST (AboutCard, LayoutAtThePanelSizeAndWhenNarrow)
{
    UpdateHost host;
    AboutCard card (host.info());
    card.setSize (960, 420);

    EXPECT_EQ (AboutCard::rowsTop (420, 2), 117);
    EXPECT_EQ (AboutCard::rightColumnWidth (960), 544.0f);
    EXPECT_NEAR (0.34f * AboutCard::rightColumnWidth (960), 184.96f, 0.001f);
    EXPECT_EQ (card.valueBounds (0), juce::Rectangle<int> (565, 117, 359, 36));
    EXPECT_EQ (card.valueBounds (1), juce::Rectangle<int> (565, 153, 359, 36));

    const auto font = olvar::getFont (2, 14.0f, 0.08f);
    int x = 380;
    for (auto* key : { &card.getCheckKey(), &card.getManualKey(), &card.getWebKey() })
    {
        const auto width = (int) std::ceil (olvar::textWidth (font, key->getButtonText())) + 40;
        EXPECT_EQ (key->getBounds(), juce::Rectangle<int> (x, 217, width, 36)) << key->getButtonText();
        x += width + 10;
    }

    // Short cards put the rows at 52; a narrow one has no right column, and the keys still start at 380.
    EXPECT_EQ (AboutCard::rowsTop (290, 2), 52);
    EXPECT_EQ (AboutCard::rowsTop (285, 2), 52);
    EXPECT_EQ (AboutCard::rowsTop (295, 1), 52 + 20); // halves truncated
    card.setSize (400, 420);
    EXPECT_EQ (AboutCard::rightColumnWidth (400), 0.0f);
    EXPECT_EQ (AboutCard::rightColumnWidth (100), 0.0f);
    EXPECT_EQ (card.valueBounds (0).getWidth(), 0);
    EXPECT_EQ (card.getCheckKey().getX(), 380);
    EXPECT_TRUE (card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f).isValid());
}

TEST (AboutCard, BrandColumnPlacesItsPictures)
{
    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00);
    const auto colourAt = [] (AboutCard& card, int x, int y)
    {
        return card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    };

    // The wordmark fills its 268 x 40 box at cy - 38 without a monogram (cy = 210), at cy + 39 below
    // one; the monogram is fitted, centred, into (36, cy - 115, 268, 128): 106 to 234 across.
    UpdateHost host;

    for (const auto& [withMonogram, wordmarkTop] : { std::pair { false, 172 }, std::pair { true, 249 } })
    {
        auto info = host.info();
        info.wordmark = block (red, 268.0f, 40.0f);
        if (withMonogram)
            info.monogram = block (green, 128.0f, 128.0f);

        AboutCard card (std::move (info));
        card.setSize (960, 420);
        EXPECT_EQ (colourAt (card, 170, wordmarkTop + 1), red) << withMonogram;
        EXPECT_EQ (colourAt (card, 170, wordmarkTop + 39), red) << withMonogram;
        EXPECT_NE (colourAt (card, 170, wordmarkTop - 2), red) << withMonogram;
        EXPECT_NE (colourAt (card, 170, wordmarkTop + 41), red) << withMonogram;
        EXPECT_EQ (colourAt (card, 170, 96) == green, withMonogram);
        EXPECT_EQ (colourAt (card, 170, 222) == green, withMonogram);
        EXPECT_NE (colourAt (card, 100, 150), green);
    }

    // The accent key is filled with the card's accent, at 40 % while a check runs.
    auto info = host.info();
    info.accent = olvar::accentBlue;
    AboutCard accent (std::move (info));
    accent.setSize (960, 420);
    auto& key = accent.getCheckKey();
    const auto keyPixel = [&] { return key.createComponentSnapshot (key.getLocalBounds(), true, 1.0f).getPixelAt (6, 18); };
    EXPECT_EQ (keyPixel(), olvar::accentBlue.colour());
    key.onClick();
    const auto faded = keyPixel();
    EXPECT_EQ (faded.getAlpha(), 102);
    EXPECT_NEAR (faded.getRed(), olvar::accentBlue.colour().getRed(), 2);
    EXPECT_NEAR (faded.getGreen(), olvar::accentBlue.colour().getGreen(), 2);
    EXPECT_NEAR (faded.getBlue(), olvar::accentBlue.colour().getBlue(), 2);
}

TEST (AboutCard, SnapshotsToLookAt)
{
    UpdateHost host;
    auto info = host.info();
    info.monogram = picture ("tembra-monogram@4x.png");
    info.wordmark = picture ("tembra-wordmark@4x.png");
    info.makerLogo = makerLogo();
    info.accent = olvar::accentBlue;
    host.update = { 2, "1.2.0" };

    tembra::test::PanelBackdrop editor ("bg_on_2.jpg");
    auto owned = std::make_unique<AboutCard> (std::move (info));
    auto* card = owned.get();
    const auto overlay = tembra::test::showInGlass (editor, std::move (owned), { 960, 420 });

    ASSERT_NE (card->getInfo().makerLogo, nullptr);
    tembra::test::writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f), "aboutcard_update_scale2");

    // While checking, and without any pictures.
    card->getCheckKey().onClick();
    tembra::test::writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "aboutcard_checking_scale1");

    tembra::test::PanelBackdrop bare ("bg_on_2.jpg");
    host.update = { 1, {} };
    const auto plain = tembra::test::showInGlass (bare, std::make_unique<AboutCard> (host.info()), { 960, 420 });
    tembra::test::writeSnapshot (bare.createComponentSnapshot (bare.getLocalBounds(), true, 1.0f), "aboutcard_plain_scale1");
}
