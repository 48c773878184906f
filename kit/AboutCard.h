#pragma once

#include "kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace olvar
{
    /** The maker's web site, the address the about card links to unless told otherwise. */
    juce::String makerWebAddress();

    /** The state of the update check as the about card shows it. */
    struct AboutUpdate
    {
        int state = 0;        ///< 0 no result yet, 1 up to date, 2 a newer version (below), 3 the check failed
        juce::String version; ///< the newer version, with state 2
    };

    /** What the about card shows of a product, and how it reaches its owner. */
    struct AboutInfo
    {
        juce::String productName;                   ///< drawn only without a wordmark
        juce::String tagline;
        std::shared_ptr<juce::Drawable> monogram;   ///< square mark at the top of the left column
        std::shared_ptr<juce::Drawable> wordmark;   ///< the product name as a picture
        std::shared_ptr<juce::Drawable> makerLogo;  ///< in the footer
        juce::String version;
        int build = 0;                              ///< shown when above 0
        juce::String trademark;                     ///< second footer line
        juce::String manualUrl;                     ///< opened by MANUAL without openManual
        juce::String webUrl = makerWebAddress();
        juce::Colour accent = accentAmber;          ///< the CHECK FOR UPDATES key's fill
        std::function<AboutUpdate()> updateState;
        std::function<void()> openManual;
        /** Starts a check now; the owner later calls the given function once, on the message thread,
            with a status message (may be empty). */
        std::function<void (std::function<void (const juce::String&)>)> checkNow;
    };

    /** The kit's about panel: a branded column on the left (pictures and tagline), and on the right
        a table of facts (version, update status), the keys CHECK FOR UPDATES, MANUAL and the maker's
        web address, and a footer with the maker's logo and the legal lines. The owner calls refresh()
        whenever its update state changes. Message thread only. */
    class AboutCard : public juce::Component
    {
    public:
        /** One line of the fact table. */
        struct Row
        {
            juce::String label;
            juce::String value;
            bool highlight = false;
        };

        /** A key of the card: glass, or filled with the colour accentColour points to. A pointer
            control: it takes no keyboard focus. */
        class Key : public juce::Button
        {
        public:
            explicit Key (const juce::String& label) : juce::Button (label) { setWantsKeyboardFocus (false); }

            const juce::Colour* accentColour = nullptr; ///< null for a plain glass key

            void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        };

        explicit AboutCard (AboutInfo info);

        /** Rebuilds the facts and the key states from the owner's update state, lays out and repaints. */
        void refresh();

        /** The top of the fact table, for the card's height and n rows. */
        static int rowsTop (int height, int numRows) noexcept;

        /** Width of the right column at the card's width. */
        static float rightColumnWidth (int width) noexcept;

        /** Where the value of fact row i is drawn (whole pixels). */
        juce::Rectangle<int> valueBounds (int i) const noexcept;

        const std::vector<Row>& getFacts() const noexcept { return facts; }
        bool isChecking() const noexcept { return checking; }
        const juce::String& getStatusMessage() const noexcept { return statusMessage; }
        const AboutInfo& getInfo() const noexcept { return info; }

        Key& getCheckKey() noexcept { return checkKey; }
        Key& getManualKey() noexcept { return manualKey; }
        Key& getWebKey() noexcept { return webKey; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        AboutInfo info;
        int updateStatus = 0;
        juce::String availableVersion;
        bool checking = false;
        juce::String statusMessage;
        std::vector<Row> facts;
        Key checkKey { "CHECK FOR UPDATES" }, manualKey { "MANUAL" }, webKey { {} };

        void startCheck();
        void paintBrandColumn (juce::Graphics&);
        void paintFooter (juce::Graphics&, float right);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutCard)
    };
}
