#pragma once

#include "editor/popups/GlassPopup.h"

namespace olvar::online
{
    struct UpdateInfo;
}

namespace tembra::ui
{
    /** A short message: a title in upper case, the wrapped text, and OK, or Later and Download when
        it carries a link. 420 popup pixels wide, as high as its text needs up to a cap that keeps
        its buttons inside the window where the host places it. The text of an update notice, a
        check's answer or a failed save.

        Download opens the link in the default web browser through the platform layer, which takes
        https addresses only. Every button and the close glyph ask the host to close the notice
        (which deletes it); Tab reaches the buttons, Return or the space bar presses them. Message
        thread only; owned and placed by its host. */
    class NoticePopup : public GlassPopup
    {
    public:
        /** url: the page Download opens; empty for a notice with only OK. */
        NoticePopup (PopupHost& host, const juce::String& title, const juce::String& text, const juce::String& url);
        ~NoticePopup() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getText() const noexcept { return text; }
        const juce::String& getUrl() const noexcept { return url; }

        /** Height of the text as shown: the laid-out text, cut after the last line that fits the cap. */
        float getTextHeight() const noexcept { return textHeight; }

        /** Where the text is drawn, in popup pixels. */
        juce::Rectangle<float> textBounds() const noexcept { return { 18.0f, 40.0f, 384.0f, textHeight }; }

        /** The buttons, in popup pixels: OK alone, or Later and Download. */
        juce::Rectangle<float> okBounds() const noexcept;
        juce::Rectangle<float> laterBounds() const noexcept;
        juce::Rectangle<float> downloadBounds() const noexcept;

        static constexpr int popupWidth = 420;

        /** The tallest text shown. A notice opens 70 pixels down the 560-pixel window: with the 98
            pixels around its text it then ends at least 4 pixels above the window's bottom. */
        static constexpr float maxTextHeight = 388.0f;

    private:
        juce::String title, text, url;

        /** Opens the link and closes the notice (which deletes it). */
        void download();

        juce::TextLayout layout;
        float textHeight = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticePopup)
    };

    /** The link an update notice offers: the update's download link when it is an https address,
        else empty (the notice then has only OK). */
    juce::String updateNoticeLink (const olvar::online::UpdateInfo& info);
}
