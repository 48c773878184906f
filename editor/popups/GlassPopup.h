#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    class SharedAssets;

    /** What a glass popup needs from the layer that owns and places it (the editor's overlay): the
        panel controller, the shared image cache, where the front panel lies in the layer's
        coordinates (so that the frosted backdrop lines up with the panel behind the glass), and the
        one way to close what is open. Message thread only. */
    class PopupHost
    {
    public:
        virtual ~PopupHost() = default;

        virtual PanelController& getController() = 0;
        virtual SharedAssets& getAssets() = 0;

        /** The front panel's bounds in the host's coordinates. */
        virtual juce::Rectangle<float> getPanelBounds() = 0;

        /** Closes every popup, which deletes the popup that may be calling: a caller copies what it
            still needs first and touches none of its members afterwards. */
        virtual void closeAll() = 0;

        /** True for a press (or its release) that continues a multi-click begun before the popup
            opened, on what lay there before: such a press reaches nothing. */
        virtual bool isLeftOverClick (const juce::MouseEvent&) { return false; }
    };

    //==============================================================================
    /** The frosted glass panel behind popups and the hover help: drop shadow (unless withShadow is
        false), the panel colour, the blurred panel background of the current character stretched
        over the front panel's bounds, a veil, a top highlight and an outline, all inside a rounded
        rectangle of area. g draws in the host's coordinates. */
    void drawGlassPanel (juce::Graphics& g, PopupHost& host, juce::Rectangle<float> area, float cornerRadius,
                         bool withShadow = true);

    /** The drop shadow of a glass popup, for its host to paint under it: a popup cannot paint
        outside its own bounds, where most of its shadow falls, so GlassPopup::paint leaves the
        shadow out. Draws nothing when popup is null, hidden or not a GlassPopup. g draws in the
        host's coordinates. */
    void drawGlassPopupShadow (juce::Graphics& g, const juce::Component* popup);

    /** A popup's button: amber (primary) or faint glass, lighter while hovered, its text upper-cased. */
    void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                          bool primary, bool hovered);

    /** A popup's title: condensed, dim, left-aligned, with an ellipsis when too long. */
    void drawPopupTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

    /** A caption inside a popup, in the title's style at a smaller size. */
    void drawPopupCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

    /** Gives a text field the glass look: Barlow SemiBold at fontHeight, the popup colours, an amber
        outline while focused, amber caret and selection, a left indent and the line (typed text or
        placeholder) in the middle of the field's height. Replaces the field's text font. */
    void styleGlassTextEditor (juce::TextEditor& editor, float fontHeight);

    /** The per-user folder of the product's files (Olvar/Tembra in the user's application-data
        folder), from the platform layer; an invalid File when that folder cannot be resolved. Not
        created here. */
    juce::File productDataFolder();

    //==============================================================================
    /** The keyboard's way to a button that a glass popup draws itself (Save, Cancel, OK, Later,
        Download): it lies over the drawn button, takes the keyboard focus in the popup's Tab cycle,
        shows it as an amber ring around the button, and presses the button on Return or the space
        bar. The pointer passes through it: clicks and hover stay the popup's. Message thread only;
        owned by its popup. */
    class PopupKey : public juce::Component
    {
    public:
        /** buttonArea in the popup's pixels; press runs on Return or the space bar and may delete
            the popup and this key. */
        PopupKey (juce::Rectangle<float> buttonArea, std::function<void()> press);

        /** The drawn button's rectangle, in the popup's pixels. */
        juce::Rectangle<float> getButtonArea() const noexcept { return buttonArea; }

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }

    private:
        juce::Rectangle<float> buttonArea;
        std::function<void()> press;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupKey)
    };

    //==============================================================================
    /** The base of the small dialogs that the overlay shows: a rounded glass panel over the popup's
        whole bounds, and a close glyph at its top right whose zone the popups test in mouseDown.
        The host owns the popup, adds it as its child and places it.

        A popup keeps the keyboard inside it: it is a focus container whose Tab cycle runs through
        its text fields and its popup keys and wraps around, and a click on its glass moves the
        focus nowhere. Message thread only. */
    class GlassPopup : public juce::Component
    {
    public:
        explicit GlassPopup (PopupHost& host);
        ~GlassPopup() override;

        /** The glass panel without its shadow (the host draws that: drawGlassPopupShadow); popups
            call it first and then paint their contents. */
        void paint (juce::Graphics&) override;

        /** The "×" at the top right. */
        void drawCloseGlyph (juce::Graphics&) const;

        /** True inside the close glyph's zone (x from width − 32 to width − 4, y from 4 to 30). */
        bool isInCloseZone (juce::Point<float> position) const noexcept;

        PopupHost& getHost() const noexcept { return host; }

        /** True for a press (or its release) that continues a multi-click begun before this popup
            opened: the popup's handlers let it reach nothing. */
        bool isLeftOverClick (const juce::MouseEvent& e) const { return host.isLeftOverClick (e); }

    protected:
        PopupHost& host;

        /** Adds the keyboard's key for a button this popup draws at buttonArea (see PopupKey). */
        void addPopupKey (juce::Rectangle<float> buttonArea, std::function<void()> press);

    private:
        std::vector<std::unique_ptr<PopupKey>> popupKeys;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassPopup)
    };
}
