#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace olvar
{
    /** A modal frosted layer over its parent: a dimmed, blurred copy of what the parent showed when
        the overlay was made, and in its middle a rounded glass panel that hosts one component at a
        fixed size, with a round close key. A click outside the panel, the close key and Escape call
        onClose; the overlay never closes itself. */
    class GlassOverlay : public juce::Component
    {
    public:
        /** The circular close key; it takes no keyboard focus (the layer keeps Escape). */
        class CloseButton : public juce::Button
        {
        public:
            explicit CloseButton (const juce::String& name) : juce::Button (name) { setWantsKeyboardFocus (false); }
            void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        };

        GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> content,
                      juce::Point<int> contentSize, std::function<void()> onClose);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        const juce::Image& getBackdrop() const noexcept { return backdrop; }
        juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }
        juce::Component* getContent() const noexcept { return content.get(); }
        CloseButton& getCloseButton() noexcept { return closeButton; }

    private:
        // Destroyed in reverse: the callback, the close key, the content, then the backdrop.
        juce::Image backdrop;
        std::unique_ptr<juce::Component> content;
        juce::Point<int> contentSize;
        juce::Rectangle<int> contentBounds;
        CloseButton closeButton { "close" };
        std::function<void()> onClose;

        void requestClose() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassOverlay)
    };
}
