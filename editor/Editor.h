#pragma once

#include "editor/AdvStrip.h"
#include "editor/BottomBar.h"
#include "editor/EditorChips.h"
#include "editor/Overlay.h"
#include "editor/PanelView.h"
#include "kit/GlassOverlay.h"
#include "kit/Looks.h"
#include "kit/TopBar.h"
#include "presets/PanelController.h"
#include "services/online/EditorLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace olvar
{
    class PresetBrowser;
    class AboutCard;
}

namespace olvar::platform
{
    class MessageLoopTimer;
}

namespace tembra
{
    class TembraProcessor;
}

namespace tembra::ui
{
    class SharedAssets;

    /** A drawable that shows image (nothing for a null or empty picture): the top bar's logos and
        the about card's pictures, taken from the image cache. */
    std::unique_ptr<juce::Drawable> makeDrawableImage (const juce::Image& image);

    /** The plug-in's window, one per open plug-in window, made by the processor's createEditor.

        It owns every view (top bar, chips, front panel, advanced strip, status bar, overlay), the
        panel controller through which they change the processor, the looks, the optional tooltip
        window, the glass panel slot and the link to the update checker. The views are laid out
        once inside `content` in a fixed 960 x 560 design space, which the window scale (setting
        ui.scale, 100 to 200 percent) scales as a whole. A 33 ms timer moves meters and lamps,
        notices state restored by the host and keeps the top bar current. Message thread only,
        except the picture preload it starts, which runs on a thread of its own and touches only
        the shared image cache. */
    class Editor : public juce::AudioProcessorEditor,
                   public juce::Timer
    {
    public:
        using Chips = EditorChips;

        explicit Editor (TembraProcessor& processor);
        ~Editor() override;

        /** The 33 ms tick: host state, output peak and PEAK hold, panel, second unit, chips, undo
            keys; then it paints what waits to be repainted in the process's windows. */
        void timerCallback() override;

        /** F1, Escape, and Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y for undo and redo (used, but doing
            nothing, while a knob or dial is dragged). */
        bool keyPressed (const juce::KeyPress&) override;

        /** Sees presses on the top bar (a mouse listener of it and its keys): a right-click on the
            undo key opens the undo history. */
        void mouseDown (const juce::MouseEvent&) override;

        void paint (juce::Graphics&) override;
        void resized() override {}   // the views are laid out once, in design pixels

        /** Scales the window by factor, clamped to 1 to 2; the window takes 960 x 560 times it. */
        void setScale (float factor);

        /** Brings the top bar up to date: preset name (with " *" while modified) and origin, undo
            and redo keys, A/B slot and copy label, update badge. */
        void refreshStatus();

        /** Closes the glass panel, if one is open, and forgets an about card's waiting check. */
        void closePopups();

        /** Opens the preset browser over the window (show true; nothing while one is open), or
            closes an open one (show false). Opening reads the user presets from the file again. */
        void showPresetBrowser (bool show);

        /** Opens the about card over the window, unless one is open. */
        void showAbout();

        /** The update badge was clicked: closes the glass panel and, while the badge announces an
            update, shows the update notice for the checker's current result. */
        void onBadgeClick();

        //==============================================================================
        float getScale() const noexcept { return scale; }
        PanelController& getController() noexcept { return controller; }
        olvar::TopBar& getTopBar() noexcept { return topBar; }
        Chips& getChips() noexcept { return chips; }
        PanelView& getPanel() noexcept { return panel; }
        AdvStrip& getStrip() noexcept { return strip; }
        BottomBar& getBottomBar() noexcept { return bottomBar; }
        Overlay& getOverlay() noexcept { return overlay; }
        juce::Component& getContent() noexcept { return content; }
        juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
        olvar::MenuLook& getMenuLook() noexcept { return menuLook; }
        olvar::GlassOverlay* getGlass() const noexcept { return glass.get(); }
        olvar::PresetBrowser* getPresetBrowser() const noexcept { return presetBrowser; }
        olvar::AboutCard* getAboutCard() const noexcept { return aboutCard; }
        olvar::online::EditorLink& getLink() noexcept { return link; }

    private:
        TembraProcessor& processor;
        std::shared_ptr<SharedAssets> assets;
        PanelController controller;
        olvar::MenuLook menuLook;
        olvar::TooltipLook tooltipLook;
        std::unique_ptr<juce::TooltipWindow> tooltipWindow;
        juce::Component content;
        olvar::TopBar topBar { "Tembra" };
        Chips chips { &controller };
        PanelView panel;
        AdvStrip strip;
        BottomBar bottomBar;
        Overlay overlay;
        std::unique_ptr<olvar::GlassOverlay> glass;
        olvar::PresetBrowser* presetBrowser = nullptr;   ///< set while the glass panel shows it
        olvar::AboutCard* aboutCard = nullptr;           ///< set while the glass panel shows it
        std::function<void (const juce::String&)> aboutCheckResult;
        olvar::online::EditorLink link;
        float scale = 1.0f;
        int lastStateVersion = -1;
        juce::uint32 lastTickMs = 0;
        juce::uint32 peakUntilMs = 0;
        bool peakHeld = false;   ///< peakUntilMs is a deadline still ahead

        bool wasShowing = false;         ///< on the screen at the previous tick
        bool dragButtonsWereUp = false;  ///< a drag went on at the previous tick with no button held
        std::unique_ptr<olvar::platform::MessageLoopTimer> tickTimer;   ///< brings the 33 ms tick

        std::unique_ptr<juce::MouseListener> pointerWatch;   ///< tells when the pointer comes over or leaves the window
        bool tooltipsAwake = true;

        /** Runs the tooltip window's own timer, and the framework's polling of the pointer for it,
            only while the pointer is over the window: each wakes the process several times a
            second. A tip that shows is hidden when the pointer leaves. */
        void setTooltipsAwake (bool awake);

        void hookUpCallbacks();
        void hookUpUpdateResults();

        /** Undo (or redo) one step, then the top bar and an open undo history follow. Nothing while
            a knob or dial is dragged: the drag's gestures and its undo step stay whole. */
        void undoOrRedo (bool redo);

        /** Ends the panel's and the strip's drags, which no release will end while the window is
            off the screen. */
        void releaseDrags();

        /** Ends a drag that lost its release (the window hidden or taken off the screen, or the
            host's window around it hidden), from the tick. */
        void endOrphanedDrags();

        /** Hosts panel (at size, scaled to fit the window less margin, at most 0.86) in a new glass
            layer over the whole window, closing whatever was open first. */
        void openGlass (std::unique_ptr<juce::Component> panelToHost, juce::Point<int> size, float margin);

        /** Runs action on this editor from the message loop, later, when the editor still exists
            then: for callbacks that close the component that runs them. */
        void closeLater (std::function<void (Editor&)> action);

        /** Hides the glass panel at once, for a close that closeLater runs: the pointer's events
            can come first, and a press that does (the second of a double-click on a preset row)
            then finds what lies below the panel instead of the closing panel. */
        void hideGlass();

        /** The about card's waiting receiver, taken out (empty when none waits). */
        std::function<void (const juce::String&)> takeAboutCheckResult();
        bool canUndo() const;
        bool canRedo() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
    };
}
