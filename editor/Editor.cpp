#include "editor/Editor.h"

#include "editor/AssetPreload.h"
#include "editor/PointerButtons.h"
#include "editor/SharedAssets.h"
#include "engine/TembraProcessor.h"
#include "kit/UiClock.h"
#include "platform/MessageLoopTimer.h"
#include "platform/WindowEvents.h"
#include "presets/CurrentPreset.h"
#include "presets/UiState.h"
#include "services/SettingsKeys.h"

#include <cmath>

namespace tembra::ui
{
    namespace
    {
        constexpr int designWidth = 960, designHeight = 560;
        constexpr int tickMs = 33;
        constexpr juce::uint32 peakHoldMs = 1000;
        constexpr float peakLevelDb = -0.1f;
        constexpr float floorDb = -120.0f;

        /** Calls onChange with true when the pointer comes over or moves over any of the components
            it listens to, with false when it leaves one. */
        struct PointerWatch : juce::MouseListener
        {
            explicit PointerWatch (std::function<void (bool)> callback) : onChange (std::move (callback)) {}

            void mouseEnter (const juce::MouseEvent&) override { onChange (true); }
            void mouseMove (const juce::MouseEvent&) override { onChange (true); }
            void mouseExit (const juce::MouseEvent&) override { onChange (false); }

            std::function<void (bool)> onChange;
        };

        /** The period of the framework's tooltip window's own timer, which its constructor starts. */
        constexpr int tooltipTimerMs = 123;

        /** A peak sample as a level in dB, floor -120 (also for 0, negative or NaN peaks). */
        float levelInDb (float peak)
        {
            return peak > 0.0f ? std::max (20.0f * std::log10 (peak), floorDb) : floorDb;
        }

        /** Visible up to a window on the screen: Component::isShowing without its question
            whether that window is minimised, which on X11 reads a window manager's property from
            the server (a round trip, and an X error where no window manager ever ran). A window
            embedded in a host's has no such state of its own anyway. */
        bool isOnScreen (const juce::Component& c)
        {
            for (auto* each = &c; each != nullptr; each = each->getParentComponent())
                if (! each->isVisible())
                    return false;

            return c.getPeer() != nullptr;
        }
    }

    std::unique_ptr<juce::Drawable> makeDrawableImage (const juce::Image& image)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (image);
        return drawable;
    }

    //==============================================================================
    Editor::Editor (TembraProcessor& p)
        : AudioProcessorEditor (p),
          processor (p),
          assets (SharedAssets::shared()),
          controller (p),
          panel (controller, *assets),
          strip (controller, *assets),
          bottomBar (controller),
          overlay (controller, *assets, &panel, &strip, &bottomBar, &topBar)
    {
        setLookAndFeel (&menuLook);
        juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);   // every popup menu of the process
        setOpaque (true);

        // Before the window exists: its painting follows this editor's tick (see timerCallback).
        olvar::platform::slowFrameworkRepaintClocks();

        loadUiState (processor);
        lastStateVersion = processor.stateVersion.load();

        addAndMakeVisible (content);
        content.setBounds (0, 0, designWidth, designHeight);

        const struct { juce::Component& child; juce::Rectangle<int> bounds; } layout[] = {
            { topBar,    { 0, 0, 960, 40 } },
            { chips,     { 652, 0, 146, 40 } },
            { panel,     { 0, 40, 960, 443 } },
            { strip,     { 0, 483, 960, 48 } },
            { bottomBar, { 0, 531, 960, 29 } },
            { overlay,   { 0, 0, 960, 560 } },
        };

        for (const auto& place : layout)
        {
            content.addAndMakeVisible (place.child);
            place.child.setBounds (place.bounds);
        }

        topBar.setLogos (makeDrawableImage (assets->image ("tembra-monogram-small@4x.png")),
                         makeDrawableImage (assets->image ("tembra-wordmark@4x.png")));

        hookUpCallbacks();

        if (olvar::settings::tooltips())
        {
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
            tooltipWindow->setLookAndFeel (&tooltipLook);

            // Asleep until the pointer comes over the window.
            setTooltipsAwake (false);
            pointerWatch = std::make_unique<PointerWatch> ([this] (bool over) { setTooltipsAwake (over); });
            content.addMouseListener (pointerWatch.get(), true);
        }

        setWantsKeyboardFocus (true);
        setResizable (false, false);
        setScale ((float) olvar::settings::uiScale() / 100.0f);
        refreshStatus();

        lastTickMs = olvar::UiClock::current().now();
        tickTimer = std::make_unique<olvar::platform::MessageLoopTimer> (*this, tickMs);

        link.opened();
        AssetPreload::launch (assets, controller.getCharacter());
    }

    Editor::~Editor()
    {
        tickTimer.reset();

        // A drag still open (the window closing under the pointer) ends as a mouse-up would:
        // the host sees the end of every gesture it saw begin.
        controller.onChange = nullptr;
        panel.finishDrag();
        controller.endGestures();

        topBar.removeMouseListener (this);
        closePopups();

        if (pointerWatch != nullptr)
            content.removeMouseListener (pointerWatch.get());

        if (tooltipWindow != nullptr)
            tooltipWindow->setLookAndFeel (nullptr);

        tooltipWindow.reset();

        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &menuLook)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        setLookAndFeel (nullptr);
    }

    void Editor::hookUpCallbacks()
    {
        topBar.onPrevious = [this] { overlay.closeAll(); closePopups(); controller.stepPreset (-1); };
        topBar.onNext = [this] { overlay.closeAll(); closePopups(); controller.stepPreset (1); };
        topBar.onLoadDefault = [this]
        {
            overlay.closeAll();

            // Only a preset the top bar truly names: a preset file's record names none of the library.
            if (const int index = presetToLoadAgain (controller.uiRecord(), processor.presetLibrary); index >= 0)
                controller.selectPreset (index);
        };
        topBar.onUndo = [this] { undoOrRedo (false); };
        topBar.onRedo = [this] { undoOrRedo (true); };
        topBar.onSlot = [this] (int slot) { controller.selectSlot (slot); };
        topBar.onCopy = [this] { controller.copyToOtherSlot(); topBar.showCopied(); };
        topBar.onMenu = [this] { closePopups(); overlay.showMainMenu(); };
        topBar.onSave = [this] { overlay.savePreset(); };
        topBar.onSaveAs = [this] { overlay.showSaveAs (-1); };
        topBar.onPresets = [this] { showPresetBrowser (presetBrowser == nullptr); };
        topBar.onBadge = [this] { onBadgeClick(); };

        topBar.addMouseListener (this, true);

        controller.onChange = [this] { refreshStatus(); };

        panel.onHover = [this] (const juce::String& key) { overlay.showHoverHelp (key); };
        panel.onControlMenu = [this] (const juce::String& key, juce::Point<float> position) { overlay.showControlMenu (key, position); };
        panel.onValueEntry = [this] (const juce::String& key) { overlay.showValueEntry (key); };
        panel.onChange = [this] { refreshStatus(); };
        strip.onHover = [this] (const juce::String& key) { overlay.showHoverHelp (key); };
        bottomBar.onTitleClick = [this] { closePopups(); overlay.showUnitPopup(); };

        overlay.onWindowScale = [this] (float factor) { setScale (factor); };
        overlay.onAbout = [this] { showAbout(); };
        overlay.onCloseGlass = [this] { closePopups(); };

        hookUpUpdateResults();
        overlay.onCheckForUpdates = [this] { link.checkNow(); };
    }

    //==============================================================================
    void Editor::timerCallback()
    {
        const auto now = olvar::UiClock::current().now();
        const float dt = std::min (0.1f, (float) (now - lastTickMs) / 1000.0f);   // unsigned: survives the wrap
        lastTickMs = now;

        // A press or key read into the window system's queue by some round trip would otherwise
        // wait there for the next event from the server.
        olvar::platform::deliverQueuedWindowEvents();
        endOrphanedDrags();

        if (const int version = processor.stateVersion.load(); version != lastStateVersion)
        {
            lastStateVersion = version;
            loadUiState (processor);
            refreshStatus();
        }

        const float levelDb = levelInDb (controller.takeOutputPeak());

        if (levelDb >= peakLevelDb)
        {
            peakUntilMs = now + peakHoldMs;
            peakHeld = true;
        }
        else if (peakHeld && ! olvar::UiClock::isAfter (peakUntilMs, now))
        {
            peakHeld = false;
        }

        panel.outputLevelDb = levelDb;
        panel.tick (dt);
        strip.refresh();
        bottomBar.refresh();
        controller.publishUnit2();

        const bool peakLit = peakHeld && controller.getParameterValue ("power") > 0.5f;
        const bool bypassOn = controller.getParameterValue ("bypass_lm") > 0.5f;

        if (peakLit != chips.peakLit || bypassOn != chips.bypassOn)
        {
            chips.peakLit = peakLit;
            chips.bypassOn = bypassOn;
            chips.repaint();
        }

        topBar.setUndoRedoEnabled (canUndo(), canRedo());

        // The framework's own repaint clocks barely run: what this tick, the pointer or a popup's own
        // timer invalidated is painted now, once per tick.
        olvar::platform::slowFrameworkRepaintClocks();
        olvar::platform::paintPendingWindows();
    }

    void Editor::setTooltipsAwake (bool awake)
    {
        if (tooltipWindow == nullptr || awake == tooltipsAwake)
            return;

        // The window only runs its timer and listens to the pointer where the pointer can hover.
        if (awake && ! juce::Desktop::getInstance().getMainMouseSource().canHover())
            return;

        tooltipsAwake = awake;
        auto& desktop = juce::Desktop::getInstance();
        auto* timer = (juce::Timer*) tooltipWindow.get();   // a private base of it

        if (awake)
        {
            desktop.addGlobalMouseListener (tooltipWindow.get());
            timer->startTimer (tooltipTimerMs);
        }
        else
        {
            tooltipWindow->hideTip();
            desktop.removeGlobalMouseListener (tooltipWindow.get());
            timer->stopTimer();
        }
    }

    bool Editor::canUndo() const { return controller.canUndo(); }
    bool Editor::canRedo() const { return controller.canRedo(); }

    void Editor::refreshStatus()
    {
        const auto& record = processor.uiRecord;
        const auto& presets = processor.presetLibrary.presets;
        const bool modified = record.presetStatus == presetStatus::modified;

        juce::String origin = presetStatus::factory;

        if (record.presetStatus == presetStatus::file)
            origin = presetStatus::file;
        else if (juce::isPositiveAndBelow (record.presetIndex, presets.size()) && presets.getReference (record.presetIndex).isUser)
            origin = presetStatus::user;

        topBar.setPreset (modified ? record.presetName + " *" : record.presetName, origin);
        topBar.setUndoRedoEnabled (canUndo(), canRedo());

        const auto copyLabel = juce::String::fromUTF8 (record.activeSlot != 0 ? "B \xe2\x86\x92 A" : "A \xe2\x86\x92 B");
        topBar.setActiveSlot (juce::jlimit (0, 1, record.activeSlot), copyLabel);
        topBar.setBadgeText (olvar::online::currentBadgeText());
    }

    void Editor::setScale (float factor)
    {
        scale = std::isfinite (factor) ? juce::jlimit (1.0f, 2.0f, factor) : 1.0f;
        content.setTransform (juce::AffineTransform::scale (scale));
        setSize (juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
    }

    void Editor::closePopups()
    {
        if (glass != nullptr)
        {
            content.removeChildComponent (glass.get());
            glass.reset();
            overlay.noteTopLayerChanged();
        }

        presetBrowser = nullptr;
        aboutCard = nullptr;
        aboutCheckResult = nullptr;
    }

    //==============================================================================
    bool Editor::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();

        if (key.getKeyCode() == juce::KeyPress::F1Key)
        {
            closePopups();
            overlay.toggleControlDescriptions();
            return true;
        }

        if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        {
            if (glass != nullptr)
            {
                closePopups();
                return true;
            }

            if (overlay.isSomethingOpen())
            {
                overlay.closeAll();
                return true;
            }
        }

        if (mods.isCtrlDown())
        {
            const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

            if (letter == 'Z' || letter == 'Y')
            {
                undoOrRedo (letter == 'Y' || mods.isShiftDown());
                return true;
            }
        }

        return false;
    }

    void Editor::undoOrRedo (bool redo)
    {
        // Undoing under a held knob would apply a snapshot inside the drag's open gestures (the
        // host would see gestures begun twice) and leave the drag's step to be committed on top.
        if (panel.isDragging() || strip.isDragging())
            return;

        if (redo)
            controller.redo();
        else
            controller.undo();

        refreshStatus();
        overlay.refreshUndoHistory();
    }

    void Editor::releaseDrags()
    {
        panel.releaseDrag();
        strip.releaseDrag();
    }

    void Editor::endOrphanedDrags()
    {
        // Hidden in the middle of a drag (some hosts only hide the window when the user closes it),
        // or taken off the screen: the release will go elsewhere, so the drag ends here.
        const bool showing = isOnScreen (*this);

        if (wasShowing && ! showing)
            releaseDrags();

        wasShowing = showing;

        // A host that hides its own window around ours leaves the editor on the screen as far as
        // it can tell, and the release goes elsewhere too: the buttons are asked while a drag goes
        // on. Up at two ticks in a row, the drag ends (a release of our own has been handled by
        // then: the question itself reads it into the queue that the next tick hands over).
        const bool buttonsUp = (panel.isDragging() || strip.isDragging()) && ! isMouseButtonStillDown (*this);

        if (buttonsUp && dragButtonsWereUp)
            releaseDrags();

        dragButtonsWereUp = buttonsUp;
    }

    void Editor::mouseDown (const juce::MouseEvent& e)
    {
        const bool onUndoRedo = e.eventComponent == &topBar.key (olvar::TopBar::undoKey)
                             || e.eventComponent == &topBar.key (olvar::TopBar::redoKey);

        if (e.mods.isRightButtonDown() && onUndoRedo)
        {
            closePopups();
            overlay.showUndoHistory();
        }
    }

    void Editor::paint (juce::Graphics& g)
    {
        // The front panel, the strip and the status bar are opaque and cover everything below the
        // top bar: what they repaint needs no fill beneath it.
        const auto views = getLocalArea (&content, juce::Rectangle<float> (0.0f, 40.0f, (float) designWidth, (float) designHeight - 40.0f));
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (views.getX()), (int) std::ceil (views.getY()),
                                                                      (int) std::floor (views.getRight()), (int) std::floor (views.getBottom())));
        g.fillAll (juce::Colour (0xff05070b));
    }
}
