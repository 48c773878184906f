#pragma once

#include "editor/HelpText.h"
#include "editor/MultiClickGuard.h"
#include "editor/popups/GlassPopup.h"
#include "editor/popups/MenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace olvar
{
    class TopBar;

    namespace online
    {
        struct UpdateInfo;
    }
}

namespace tembra
{
    class PanelController;
}

namespace tembra::ui
{
    class AdvStrip;
    class BottomBar;
    class PanelView;
    class SharedAssets;

    /** The editor's top layer, over the whole 960 x 560 content: it holds, one at a time, a popup
        (a menu, a form, a notice or the unit popup), the value editor of a knob, or the
        control-descriptions layer (F1), and draws the hover-help bubble.

        Shows: the open popup or value editor (its children), the descriptions layer over the front
        panel, and, while nothing is open, the help bubble of the control the pointer has rested on.
        Reads: the views' control rectangles (panel first, then strip), the panel's art scale, the
        setting tooltips and, for its menus, the controller, the settings and the processor's undo
        manager. Reports: value changes through the controller, and what belongs to the editor through
        its hooks (about card, closing the glass panel, the update check, the window scale); an unset
        hook is skipped.

        While nothing is open it lets every click through to the views below; while something is
        open it catches every click outside its child, which closes what is open. It keeps the
        keyboard with what is open: Tab cycles a popup's fields and keys and never leaves it.

        It also keeps the rest of a multi-click off what it did not begin on (MultiClickGuard):
        when a popup, the value editor, the descriptions layer or a glass panel opens or closes,
        the further presses of a multi-click begun before reach nothing, neither what opened nor
        what the closing laid bare (a double-click on a preset row loads the preset and changes
        nothing behind the list). Where nothing is open it catches those presses itself.

        Message thread only; the editor owns it and sets its hooks. The views it is given are not
        owned and may be null (that view then has no controls). */
    class Overlay : public juce::Component,
                    public juce::Timer,
                    public PopupHost
    {
    public:
        Overlay (PanelController& controller, SharedAssets& assets, PanelView* panel, AdvStrip* strip,
                 BottomBar* statusBar, olvar::TopBar* topBar);
        ~Overlay() override;

        std::function<void()> onAbout;                 ///< open the about card
        std::function<void()> onCloseGlass;            ///< close an open glass panel
        std::function<void()> onCheckForUpdates;       ///< run the update check now
        std::function<void (float)> onWindowScale;     ///< apply a window scale factor

        //==============================================================================
        /** A view reports the control under the pointer (empty for none): after more than 520 ms of
            rest its help bubble shows; while one shows, the next control's shows at once. */
        void showHoverHelp (const juce::String& key);

        /** Opens the value editor on a knob's value (nothing for a key that is no knob). */
        void showValueEntry (const juce::String& key);

        /** Turns the descriptions layer on, closing what else is open, or off. */
        void toggleControlDescriptions();

        /** The one way to show a popup: closes what is open and the glass panel, takes the popup as
            its child (its bounds set by the opener) and takes the keyboard focus. */
        void openPopup (std::unique_ptr<juce::Component> newPopup);

        /** Closes the popup, the value editor and the descriptions layer. Deletes the popup that may
            be calling: a caller copies what it still needs first. */
        void closeAll() override;

        /** Notes that what lies on top changed: a glass panel opened or closed. The overlay notes
            its own popups, value editor and descriptions layer itself. */
        void noteTopLayerChanged();

        /** True for a press, or its release, that continues a multi-click begun before the top
            layer last changed. */
        bool isLeftOverClick (const juce::MouseEvent& e) override;

        /** The same for the press the mouse holds now, for a handler that is given no event (a
            glass panel asking to close); false while no button is down. */
        bool isLeftOverPress() const;

        /** A control's rectangle in the overlay's coordinates (the panel's, else the strip's), or an
            empty rectangle when neither view has it. */
        juce::Rectangle<float> controlBounds (const juce::String& key) const;

        /** The help row of a control key, or null. */
        const helpText::HelpRow* helpFor (const juce::String& key) const { return helpText::helpFor (key); }

        /** Opens the unit popup above the status bar's left end. */
        void showUnitPopup();

        //==============================================================================
        /** Builds, places and opens a menu next to anchor: below it (above when it would not fit),
            its right edge on the anchor's when alignRight, kept 6 pixels from the sides. */
        void showMenu (juce::Array<MenuItem>&& rows, juce::Rectangle<float> anchor, bool alignRight, float minWidth);

        /** The main menu, under the top bar's MENU key. */
        void showMainMenu();

        /** The menu of a front-panel control (the character's choices, or a knob's value entry and
            reset) at position in the panel's coordinates; nothing for other controls. */
        void showControlMenu (const juce::String& key, juce::Point<float> position);

        /** The undo history, under the top bar's undo key. */
        void showUndoHistory();

        /** Undo or redo happened while the menus stayed open (the keys): an open undo history is
            built again, so that each row still names the step it returns to. */
        void refreshUndoHistory();

        /** Opens the installed user manual, or the maker's web page of it. */
        void openUserManual();

        //==============================================================================
        /** The preset form for a user preset's index, or -1 for a new preset: centred, 12 pixels
            below the front panel's top, its name field holding the keyboard. */
        void showSaveAs (int presetIndex);

        /** The top bar's SAVE: overwrites the current user preset with the live values when the
            record names it (the index and the name agree), otherwise opens the form for a new preset.
            A refused save shows a notice. */
        void savePreset();

        /** A notice (an empty url: OK only), centred, 30 pixels below the front panel's top. */
        void showNotice (const juce::String& title, const juce::String& text, const juce::String& url);

        /** The notice of an update, offering its download link when that is an https address. */
        void showUpdateNotice (const olvar::online::UpdateInfo& info);

        /** Opens the dialog that loads (save false) or saves a preset file, starting in the product
            folder's Presets, and returns at once; presetFileChosen gets the answer. */
        void presetFile (bool save);

        /** What the preset-file dialog answered (an empty path: cancelled): loads the file, or saves
            to it and shows a notice when nothing could be written. */
        void presetFileChosen (bool save, const juce::File& file);

        /** The dialog of the last preset-file command; null before the first. */
        juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

        //==============================================================================
        bool isSomethingOpen() const noexcept { return popup != nullptr || valueEditor != nullptr || descriptionsOn; }
        juce::Component* getPopup() const noexcept { return popup.get(); }
        juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }
        bool areDescriptionsOn() const noexcept { return descriptionsOn; }
        bool isUndoHistoryOpen() const noexcept { return popup != nullptr && undoHistoryShown; }
        const juce::String& getHoverShown() const noexcept { return hoverShown; }
        const juce::String& getHoverPending() const noexcept { return hoverPending; }

        // PopupHost
        PanelController& getController() override { return controller; }
        SharedAssets& getAssets() override { return assets; }
        juce::Rectangle<float> getPanelBounds() override;

        // Component and timer
        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void timerCallback() override;

    private:
        PanelController& controller;
        SharedAssets& assets;
        PanelView* panel;
        AdvStrip* strip;
        BottomBar* statusBar;
        olvar::TopBar* topBar;

        std::unique_ptr<juce::Component> popup;
        std::unique_ptr<juce::TextEditor> valueEditor;
        std::unique_ptr<juce::FileChooser> fileChooser;   ///< kept until the next dialog: it outlives its asynchronous dialog
        juce::String valueKey;
        bool descriptionsOn = false;
        bool undoHistoryShown = false;   ///< the open popup is the undo history
        MultiClickGuard clickGuard;
        juce::String hoverShown, hoverPending;
        juce::uint32 hoverSince = 0;

        // The overlay paints again over every needle and lamp that moves below it: the help texts
        // are laid out when they first show (a layout depends on its text alone), the bubble's
        // again only for another control.
        juce::String bubbleKey;                           ///< the control bubbleText was laid out for
        juce::TextLayout bubbleText;
        std::vector<juce::TextLayout> descriptionTexts;   ///< one per description row, or none yet

        /** Tab inside what is open: on through the popup's focus cycle, or into it from the overlay
            itself; anything else open keeps the focus where it is. */
        void moveFocusInside (bool forwards);

        void paintDescriptions (juce::Graphics&);
        void paintHoverBubble (juce::Graphics&);
        juce::Rectangle<float> topBarKeyBounds (int index) const;
        juce::Array<MenuItem> mainMenuRows();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
    };
}
