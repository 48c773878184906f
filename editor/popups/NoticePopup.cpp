/*
 * Shows a notice whose text is laid out once, at construction, wrapped to 380 pixels. When the
 * laid-out text is taller than maxTextHeight, its height is cut back to the bottom of the last
 * whole line that fits, and the popup is sized from that height. Paint draws the title, the close
 * glyph, the text clipped to that cut height, and then OK alone or Later and Download. mouseDown
 * maps a press to the same buttons. Download sits where OK would, with Later to its left.
 */
#include "editor/popups/NoticePopup.h"

#include "kit/Palette.h"
#include "kit/TextCase.h"
#include "kit/Typefaces.h"
#include "platform/ShellOpen.h"
#include "services/online/UpdateChecker.h"

#include <cmath>

namespace tembra::ui
{
    NoticePopup::NoticePopup (PopupHost& h, const juce::String& titleText, const juce::String& messageText,
                              const juce::String& link)
        : GlassPopup (h), title (titleText), text (messageText), url (link)
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::left);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.setLineSpacing (2.0f);
        attributed.append (text, olvar::getFont (4, 12.5f), olvar::tintedTextSoft);
        layout.createLayout (attributed, 380.0f);

        // A long text is cut after its last whole line that fits, so the buttons stay in the window.
        textHeight = layout.getHeight();

        if (textHeight > maxTextHeight)
        {
            // Restarts at zero and keeps the bottom of each line that fits: with lines ending at
            // 380 and 396 under the cap of 388, the text height becomes 380. If even the first
            // line is too tall, the height stays 0.
            textHeight = 0.0f;

            for (int i = 0; i < layout.getNumLines(); ++i)
            {
                const auto bottom = layout.getLine (i).getLineBoundsY().getEnd();

                if (bottom > maxTextHeight)
                    break;

                textHeight = bottom;
            }
        }

        // 98 pixels hold the title above and the buttons below: a text 100 high gives a notice 198
        // high.
        setSize (popupWidth, std::max (0, (int) textHeight + 98));
        setRepaintsOnMouseActivity (true);

        if (url.isNotEmpty())
        {
            // The button rectangles are derived from the height, so the keys can only be added
            // after setSize.
            addPopupKey (laterBounds(), [this] { host.closeAll(); });
            addPopupKey (downloadBounds(), [this] { download(); });
        }
        else
        {
            addPopupKey (okBounds(), [this] { host.closeAll(); });
        }
    }

    NoticePopup::~NoticePopup() = default;

    juce::Rectangle<float> NoticePopup::okBounds() const noexcept
    {
        return { (float) getWidth() - 104.0f, (float) getHeight() - 42.0f, 86.0f, 28.0f };
    }

    juce::Rectangle<float> NoticePopup::downloadBounds() const noexcept
    {
        // Download takes OK's place at the right; Later sits 92 pixels further left.
        return okBounds();
    }

    juce::Rectangle<float> NoticePopup::laterBounds() const noexcept
    {
        return { (float) getWidth() - 196.0f, (float) getHeight() - 42.0f, 86.0f, 28.0f };
    }

    void NoticePopup::paint (juce::Graphics& g)
    {
        GlassPopup::paint (g);

        drawPopupTitle (g, olvar::toUpperCase (title), { 18.0f, 10.0f, 330.0f, 22.0f });
        drawCloseGlyph (g);

        {
            juce::Graphics::ScopedSaveState state (g);
            // The layout draws at full height, so the clip is what hides the lines cut off in the
            // constructor.
            g.reduceClipRegion (textBounds().getSmallestIntegerContainer());
            layout.draw (g, { 18.0f, 40.0f, 384.0f, layout.getHeight() });
        }

        const auto mouse = getMouseXYRelative().toFloat();
        const bool over = isMouseOver (true);

        if (url.isNotEmpty())
        {
            drawGlassButton (g, laterBounds(), "Later", false, over && laterBounds().contains (mouse));
            drawGlassButton (g, downloadBounds(), "Download", true, over && downloadBounds().contains (mouse));
        }
        else
        {
            drawGlassButton (g, okBounds(), "OK", true, over && okBounds().contains (mouse));
        }
    }

    void NoticePopup::mouseDown (const juce::MouseEvent& e)
    {
        if (isLeftOverClick (e))
            return;

        const auto p = e.position;

        if (url.isNotEmpty() && downloadBounds().contains (p))
        {
            download();
            return;
        }

        // With a link, Download was handled above, so only Later remains to test.
        const bool onButton = url.isEmpty() ? okBounds().contains (p) : laterBounds().contains (p);

        if (onButton || isInCloseZone (p))
            host.closeAll();   // deletes this notice
    }

    void NoticePopup::download()
    {
        olvar::platform::openWebPage (url);
        host.closeAll();   // deletes this notice
    }

    juce::String updateNoticeLink (const olvar::online::UpdateInfo& info)
    {
        return info.download.startsWith ("https://") && info.download.length() >= 9 ? info.download : juce::String();
    }
}
