/*
 * Builds the about panel from an AboutInfo it owns. The constructor wires the three keys to the
 * owner's callbacks and calls refresh(), which rebuilds the fact rows from updateState, the
 * checking flag and the last status message, then lays out and repaints. startCheck() sets the
 * checking flag, shows it, and hands checkNow a callback that clears the flag, stores the message
 * and refreshes again; the callback leaves a card deleted meanwhile untouched. Layout and painting
 * share rowsTop(), rightColumnWidth() and the fixed column constants, so the table, the keys below
 * it and the footer stay aligned at any size.
 */
#include "kit/AboutCard.h"

#include "kit/GlassVisuals.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "platform/ShellOpen.h"
#include "plugin/ProductInfo.h"

#include <cmath>

namespace olvar
{
    namespace
    {
        // Left edge of the fact table, the keys and the footer, 40 pixels right of the 340-pixel
        // brand column.
        constexpr int rightColumnX = 380;
        constexpr float leftColumnWidth = 340.0f;
        // Step between fact rows; each row's rule is drawn on its last pixel.
        constexpr int rowHeight = 36;

        // Domain of the maker address, used for the web key's label and its tooltip.
        juce::String webHost()
        {
            return juce::URL (makerWebAddress()).getDomain();
        }
    }

    juce::String makerWebAddress()
    {
        return tembra::product::makerWebSite;
    }

    //==============================================================================
    AboutCard::AboutCard (AboutInfo infoToShow)
        : info (std::move (infoToShow))
    {
        checkKey.setTooltip ("Look for a newer version now");
        manualKey.setTooltip ("Open the user manual");
        // The label comes from makerWebAddress(), not info.webUrl, so a custom webUrl still shows
        // the maker's domain while the click opens webUrl.
        webKey.setButtonText (webHost().toUpperCase());
        webKey.setTooltip ("Open " + webHost().toLowerCase() + " in your browser");

        // Only the check key gets the accent fill. The pointer aims into the card's own info,
        // which is declared before the keys and so outlives them.
        checkKey.accentColour = &info.accent;

        checkKey.onClick = [this] { startCheck(); };
        // An openManual callback wins over manualUrl; with neither, a click does nothing.
        manualKey.onClick = [this]
        {
            if (info.openManual)
                info.openManual();
            else if (info.manualUrl.isNotEmpty())
                platform::openWebPage (info.manualUrl);
        };
        webKey.onClick = [this] { platform::openWebPage (info.webUrl); };

        for (auto* key : { &checkKey, &manualKey, &webKey })
            addAndMakeVisible (*key);

        // Fills the facts before the first layout, so resized() can place the keys under the
        // table.
        refresh();
    }

    void AboutCard::refresh()
    {
        // Without an updateState callback the state is 0, which falls through to the last status
        // message or "Not checked".
        const auto update = info.updateState ? info.updateState() : AboutUpdate();
        updateStatus = update.state;
        availableVersion = update.version;

        facts.clear();

        // Example: version 1.4.0 with build 212 reads "1.4.0 (build 212)"; a build of 0 or less
        // adds nothing.
        auto version = info.version;
        if (info.build > 0)
            version << " (build " << info.build << ")";
        facts.push_back ({ "Version", version + juce::String::fromUTF8 (" \xc2\xb7 64-bit"), false });

        Row updates { "Updates", {}, false };

        // Branch order matters: a running check hides any older state. State 2 also marks the row
        // highlighted, so it is drawn in cream. State 0, or any value not listed, shows the last
        // status message, else "Not checked".
        if (checking)
            updates.value = "Checking...";
        else if (updateStatus == 2)
            updates = { "Updates", "Version " + availableVersion + " available", true };
        else if (updateStatus == 1)
            updates.value = "Up to date";
        else if (updateStatus == 3)
            updates.value = "Could not check";
        else
            updates.value = statusMessage.isNotEmpty() ? statusMessage : juce::String ("Not checked");

        facts.push_back (updates);

        // Greyed while a check runs, matching the early return in startCheck().
        checkKey.setEnabled (! checking);
        // The row count moves the keys below the table, so the layout is redone here.
        resized();
        repaint();
    }

    void AboutCard::startCheck()
    {
        // Ignored when the owner gave no checkNow or a check is already running, so repeated
        // clicks start only one check.
        if (! info.checkNow || checking)
            return;

        checking = true;
        statusMessage = {};
        // Shows "Checking..." before the owner is called. If the owner answers synchronously, the
        // callback clears the flag straight away.
        refresh();

        // The SafePointer makes a late answer harmless: if the card was deleted first,
        // getComponent() is null and nothing is touched.
        info.checkNow ([safe = juce::Component::SafePointer<AboutCard> (this)] (const juce::String& message)
        {
            if (auto* card = safe.getComponent())
            {
                card->checking = false;
                card->statusMessage = message;
                card->refresh();
            }
        });
    }

    //==============================================================================
    int AboutCard::rowsTop (int height, int numRows) noexcept
    {
        // Centres the table and the 218 pixels below it vertically, never above 52. Example:
        // height 500 with 2 rows gives (500 - 72 - 218) / 2 = 105, so the top is 157. At height
        // 300 it is 57, and at 290 or less it stays 52.
        return 52 + std::max (0, (height - rowHeight * numRows - 218) / 2);
    }

    float AboutCard::rightColumnWidth (int width) noexcept
    {
        // Space right of the table's left edge, less a 36-pixel margin, clamped at 0. Example:
        // width 900 gives 900 - 380 - 36 = 484, and width 400 gives 0.
        return (float) std::max (0, std::max (0, width - rightColumnX) - 36);
    }

    juce::Rectangle<int> AboutCard::valueBounds (int i) const noexcept
    {
        const auto right = rightColumnWidth (getWidth());
        // The label takes 34 per cent of the column and the value the rest. Example: a 484-pixel
        // column starts the value at 380 + 164.56 with 319.44 left, then rounds to whole pixels.
        const auto labelWidth = 0.34f * right;
        const auto y = (float) (rowsTop (getHeight(), (int) facts.size()) + rowHeight * i);
        return juce::Rectangle<float> ((float) rightColumnX + labelWidth, y, right - labelWidth, (float) rowHeight).toNearestInt();
    }

    void AboutCard::resized()
    {
        const auto n = (int) facts.size();
        // Keys sit 28 pixels below the last row, so they follow rowsTop() and the row count.
        const auto y = rowsTop (getHeight(), n) + rowHeight * n + 28;
        const auto font = getFont (2, 14.0f, 0.08f);
        auto x = rightColumnX;

        for (auto* key : { &checkKey, &manualKey, &webKey })
        {
            // Hidden keys take no space, so the visible ones close up from the left.
            if (! key->isVisible())
                continue;

            // Each key is its label's width plus 40 pixels. Example: a label 100.2 wide gives 141,
            // and the next key starts at 380 + 141 + 10 = 531.
            const auto width = (int) std::ceil (textWidth (font, key->getButtonText())) + 40;
            key->setBounds (x, y, width, 36);
            x += width + 10;
        }
    }

    //==============================================================================
    void AboutCard::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto right = rightColumnWidth (getWidth());

        // The left column, clipped to the card's rounded outline; the glass panel behind shows
        // through everywhere else.
        {
            // Restoring the state after the block lifts the rounded clip for the rest of paint().
            juce::Graphics::ScopedSaveState state (g);
            juce::Path outline;
            outline.addRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
            g.reduceClipRegion (outline);

            const juce::Rectangle<float> column (0.0f, 0.0f, leftColumnWidth, h);
            g.setGradientFill (juce::ColourGradient (tintedBgWidget.withAlpha (0.92f), 0.0f, 0.0f,
                                                     tintedBgMenu.withAlpha (0.55f), leftColumnWidth, h, false));
            g.fillRect (column);
            // A faint top highlight fading out by half height, laid over the base gradient.
            g.setGradientFill (juce::ColourGradient (glassInk.withAlpha (0.06f), 0.0f, 0.0f,
                                                     glassInk.withAlpha (0.0f), 0.0f, h / 2.0f, false));
            g.fillRect (column);
            g.setColour (glassInk.withAlpha (0.1f));
            // One-pixel divider on the column's right edge.
            g.fillRect (juce::Rectangle<float> (leftColumnWidth - 1.0f, 0.0f, 1.0f, h));
        }

        paintBrandColumn (g);

        // The fact table.
        const auto labelWidth = 0.34f * right;
        const auto top = rowsTop (getHeight(), (int) facts.size());

        for (size_t i = 0; i < facts.size(); ++i)
        {
            const auto& row = facts[i];
            const auto y = (float) (top + rowHeight * (int) i);

            g.setFont (getFont (1, 15.0f, 0.04f));
            g.setColour (tintedTextFaint);
            g.drawText (row.label, juce::Rectangle<float> ((float) rightColumnX, y, labelWidth, (float) rowHeight),
                        juce::Justification::centredLeft, false);

            g.setFont (getFont (1, 16.0f, 0.03f));
            g.setColour (row.highlight ? textCream.colour() : tintedTextLight.colour());
            // Drawn in valueBounds(), the same rectangle the public accessor reports. It stays on
            // one line and may be squeezed to 90 per cent width before being cut.
            g.drawFittedText (row.value, valueBounds ((int) i), juce::Justification::centredLeft, 1, 0.9f);

            g.setColour (glassInk.withAlpha (0.09f));
            // Rule on the last pixel of the 36-pixel row, across the whole right column.
            g.fillRect (juce::Rectangle<float> ((float) rightColumnX, y + 35.0f, right, 1.0f));
        }

        paintFooter (g, right);
    }

    void AboutCard::paintBrandColumn (juce::Graphics& g)
    {
        // The brand stack is centred on the card's mid-height.
        const auto cy = (float) getHeight() / 2.0f;
        auto y = cy - 38.0f;

        // With a monogram, its 128-pixel box spans cy - 115 to cy + 13 and the name moves down to
        // cy + 39. Without one, the name sits at cy - 38.
        if (info.monogram != nullptr)
        {
            info.monogram->drawWithin (g, { 36.0f, cy - 115.0f, 268.0f, 128.0f }, juce::RectanglePlacement::centred, 1.0f);
            y = cy + 39.0f;
        }

        const juce::Rectangle<float> nameArea (36.0f, y, 268.0f, 40.0f);

        // A wordmark picture replaces the drawn product name.
        if (info.wordmark != nullptr)
        {
            info.wordmark->drawWithin (g, nameArea, juce::RectanglePlacement::centred, 1.0f);
        }
        else
        {
            g.setFont (getFont (3, 40.0f, 0.06f));
            g.setColour (tintedTextLight);
            g.drawText (info.productName, nameArea, juce::Justification::centred, false);
        }

        g.setFont (getFont (1, 15.0f, 0.16f));
        g.setColour (tintedTextDim);
        // The tagline is wider than the name area (12 to 328) and starts 56 pixels below the
        // name's top.
        g.drawText (info.tagline, juce::Rectangle<float> (12.0f, y + 56.0f, 316.0f, 20.0f), juce::Justification::centred, false);
    }

    void AboutCard::paintFooter (juce::Graphics& g, float right)
    {
        const auto h = (float) getHeight();
        const auto x = (float) rightColumnX;

        g.setColour (glassInk.withAlpha (0.1f));
        // Rule above the footer, 96 pixels from the bottom.
        g.fillRect (juce::Rectangle<float> (x, h - 96.0f, right, 1.0f));

        float logoWidth = 0.0f;

        if (info.makerLogo != nullptr)
        {
            const auto bounds = info.makerLogo->getDrawableBounds();

            // Scales the logo to 22 pixels high, keeping its aspect: bounds of 100 by 50 give a
            // width of 44, flush with the column's right edge. A zero-height drawable keeps width
            // 0.
            if (bounds.getHeight() > 0.0f)
                logoWidth = 22.0f * bounds.getWidth() / bounds.getHeight();

            info.makerLogo->drawWithin (g, { x + right - logoWidth, h - 68.0f, logoWidth, 22.0f },
                                        juce::RectanglePlacement::centred, 0.85f);
        }

        const juce::String lines[] = {
            juce::String::fromUTF8 ("\xc2\xa9 2026 ") + tembra::product::maker + ". All rights reserved.",
            info.trademark,
            "All other trademarks are the property of their owners.",
        };

        g.setFont (getFont (1, 13.0f, 0.03f));

        for (int i = 0; i < 3; ++i)
        {
            g.setColour (i == 0 ? tintedTextDim.colour() : tintedTextFaint.colour());
            // Lines are 18 pixels apart from 84 above the bottom. Their width leaves room for the
            // logo plus a 20-pixel gap, and text that is too long is shortened with an ellipsis.
            g.drawText (lines[i], juce::Rectangle<float> (x, h - 84.0f + 18.0f * (float) i, std::max (0.0f, right - logoWidth - 20.0f), 18.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    //==============================================================================
    void AboutCard::Key::paintButton (juce::Graphics& g, bool isOver, bool isDown)
    {
        // Insets the face one pixel on each side, clamped at zero for tiny keys.
        const juce::Rectangle<float> bounds (1.0f, 1.0f, std::max (0.0f, (float) getWidth() - 2.0f),
                                             std::max (0.0f, (float) getHeight() - 2.0f));

        // Only keys given an accent pointer, here the check key, get the filled face; the others
        // are glass.
        if (accentColour != nullptr)
            drawAccentFace (g, bounds, getButtonText(), isOver, isDown, isEnabled(), *accentColour, 14.0f);
        else
            drawGlassFace (g, bounds, getButtonText(), isOver, isDown, isEnabled(), false, false, 14.0f);
    }
}
