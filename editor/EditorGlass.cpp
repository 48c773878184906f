// The editor's glass panels (the preset browser and the about card) and what it does with update
// results: the badge, the about card's update row and its own check, the update notices.
#include "editor/AboutHookup.h"
#include "editor/Editor.h"
#include "editor/PresetBrowserHookup.h"
#include "editor/SharedAssets.h"
#include "engine/TembraProcessor.h"
#include "kit/AboutCard.h"
#include "kit/PresetBrowser.h"


namespace tembra::ui
{
    namespace
    {
        constexpr float designWidth = 960.0f, designHeight = 560.0f;
        constexpr float largestGlassScale = 0.86f;
    }

    void Editor::openGlass (std::unique_ptr<juce::Component> panelToHost, juce::Point<int> size, float margin)
    {
        closePopups();
        overlay.closeAll();

        glass = std::make_unique<olvar::GlassOverlay> (content, std::move (panelToHost), size, [this]
        {
            // The second press of a double-click whose first opened the panel (on the preset name)
            // does not close it again.
            if (overlay.isLeftOverPress())
                return;

            // The layer's own close key, a click beside the panel or Escape: the layer is running
            // this, so it goes later.
            hideGlass();
            closeLater ([] (Editor& editor)
            {
                editor.closePopups();

                if (editor.isShowing())
                    editor.grabKeyboardFocus();
            });
        });

        content.addAndMakeVisible (*glass);
        overlay.noteTopLayerChanged();

        const float s = std::min ({ (designWidth - margin) / (float) size.x, (designHeight - margin) / (float) size.y,
                                    largestGlassScale });

        // The layer covers exactly the design space while the panel inside is drawn at s times its
        // size, in the middle of the whole window: the top bar shows through the frosted layer above
        // it (and the browser's top edge just reaches it).
        glass->setBounds (0, 0, juce::roundToInt (designWidth / s), juce::roundToInt (designHeight / s));
        glass->setTransform (juce::AffineTransform::scale (s));

        glass->toFront (false);

        if (glass->isShowing())
            glass->grabKeyboardFocus();
    }

    void Editor::hideGlass()
    {
        if (glass == nullptr || ! glass->isVisible())
            return;

        glass->setVisible (false);
        overlay.noteTopLayerChanged();
    }

    void Editor::closeLater (std::function<void (Editor&)> action)
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Editor> (this), action = std::move (action)]
        {
            if (auto* editor = safe.getComponent())
                action (*editor);
        });
    }

    void Editor::showPresetBrowser (bool show)
    {
        if (! show)
        {
            if (presetBrowser != nullptr)
                closePopups();

            return;
        }

        if (presetBrowser != nullptr)
            return;

        // Presets that another instance saved, renamed or deleted show up now.
        browserHookup::reloadUserPresets (controller);

        browserHookup::EditorActions actions;
        actions.editPreset = [this] (int index)
        {
            closeLater ([index] (Editor& editor)
            {
                editor.closePopups();
                editor.overlay.showSaveAs (index);
            });
        };
        actions.saveAs = [this]
        {
            closeLater ([] (Editor& editor)
            {
                editor.closePopups();
                editor.overlay.showSaveAs (-1);
            });
        };
        actions.close = [this]
        {
            hideGlass();
            closeLater ([] (Editor& editor)
            {
                if (editor.presetBrowser != nullptr)
                    editor.closePopups();
            });
        };

        auto browser = std::make_unique<olvar::PresetBrowser> (browserHookup::makeCallbacks (controller, std::move (actions)));
        auto* shown = browser.get();
        openGlass (std::move (browser), { 1020, 560 }, 16.0f);
        presetBrowser = shown;

        if (shown->isShowing())
            shown->grabKeyboardFocus();
    }

    void Editor::showAbout()
    {
        if (aboutCard != nullptr)
            return;

        auto info = aboutHookup::makeAboutInfo (*assets, [this] { overlay.openUserManual(); }, [this] (std::function<void (const juce::String&)> receiver)
        {
            aboutCheckResult = std::move (receiver);
            link.checkNow();
        });

        auto card = std::make_unique<olvar::AboutCard> (std::move (info));
        auto* shown = card.get();
        openGlass (std::move (card), { 960, 420 }, 24.0f);
        aboutCard = shown;
    }

    //==============================================================================
    std::function<void (const juce::String&)> Editor::takeAboutCheckResult()
    {
        auto receiver = std::move (aboutCheckResult);
        aboutCheckResult = nullptr;
        return receiver;
    }

    void Editor::hookUpUpdateResults()
    {
        link.onUpdateState = [this]
        {
            refreshStatus();

            if (aboutCard != nullptr)
                aboutCard->refresh();
        };

        link.onUpdateAvailable = [this] (const olvar::online::UpdateInfo& info)
        {
            if (auto receiver = takeAboutCheckResult())
                receiver (aboutHookup::updateFoundText (info));
            else
                overlay.showUpdateNotice (info);
        };

        link.onUpdateMessage = [this] (const juce::String& text)
        {
            if (auto receiver = takeAboutCheckResult())
                receiver (text);
            else
                overlay.showNotice ("Updates", text, {});
        };
    }

    void Editor::onBadgeClick()
    {
        closePopups();

        // The notice shows the checker's current result: no new check.
        if (topBar.getBadgeText().startsWith ("UPDATE"))
            overlay.showUpdateNotice (olvar::online::UpdateChecker::instance().getInfo());
    }
}
