#pragma once

#include "kit/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace olvar
{
    /** The strip across the top of an editor, 40 design pixels high: the maker's mark and the
        product's name or wordmark, the preset name well with the preset's origin and an optional
        update badge, and eleven keys (previous, next, load default, SAVE, SAVE AS, undo, redo, slot A,
        slot B, copy, menu). It decides nothing: every key and click calls one of the std::function
        members below (an empty one does nothing), and the owner pushes the state to show. */
    class TopBar : public juce::Component,
                   public juce::TooltipClient
    {
    public:
        enum KeyIndex { previousKey, nextKey, defaultKey, saveKey, saveAsKey, undoKey, redoKey,
                        slotAKey, slotBKey, copyKey, menuKey, numKeys };

        explicit TopBar (const juce::String& productName);
        ~TopBar() override;

        std::function<void()> onPrevious, onNext, onLoadDefault, onSave, onSaveAs, onUndo, onRedo,
                               onCopy, onMenu, onPresets, onBadge;
        std::function<void (int slot)> onSlot; ///< 0 for A, 1 for B

        /** Shows a preset's name and origin (such as "FACTORY"). */
        void setPreset (const juce::String& name, const juce::String& origin);

        /** Lights slot key A (0) or B (1), or neither for any other slot, and sets the copy key's text
            (kept for later while the key shows "COPIED"). */
        void setActiveSlot (int slot, const juce::String& copyLabel);

        /** Shows "COPIED" on the copy key for 900 ms. */
        void showCopied();

        /** The update badge's text; no badge while it is empty. */
        void setBadgeText (const juce::String& text);

        /** Pictures that replace the drawn mark and the product name (either may be null). */
        void setLogos (std::unique_ptr<juce::Drawable> monogram, std::unique_ptr<juce::Drawable> wordmark);

        void setUndoRedoEnabled (bool canUndo, bool canRedo);

        /** Keys 0 to 9 by index; any other index gives the menu key. */
        parts::ToolKey& key (int index);

        /** Where the badge is drawn and clicked; empty while there is no badge. */
        juce::Rectangle<float> badgeBounds() const;

        /** The preset name well, in which a click opens the preset list. */
        static juce::Rectangle<float> wellBounds() noexcept { return { 141.9f, 6.5f, 276.0f, 26.0f }; }

        /** Where the origin and the preset name are drawn inside the well. */
        juce::Rectangle<float> originBounds() const;
        juce::Rectangle<float> nameBounds() const;

        /** The tooltip shown with the pointer at position (empty where the bar itself has none). */
        juce::String tooltipAt (juce::Point<float> position) const;

        const juce::String& getPresetName() const noexcept { return presetName; }
        const juce::String& getOrigin() const noexcept { return origin; }
        const juce::String& getBadgeText() const noexcept { return badgeText; }
        int getActiveSlot() const noexcept { return activeSlot; }
        bool isNameHovered() const noexcept { return nameHover; }

        /** The rendered background and the pixel scale it was made for. */
        const juce::Image& getBackgroundCache() const noexcept { return background; }
        float getBackgroundCacheScale() const noexcept { return backgroundScale; }

        juce::String getTooltip() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        const juce::String productName;
        juce::String presetName { "Default" };
        juce::String origin { "FACTORY" };
        juce::String badgeText;
        juce::String copyLabel;
        int activeSlot = 0;
        bool nameHover = false;
        std::unique_ptr<juce::Drawable> monogram, wordmark;
        juce::Image background;
        float backgroundScale = 0.0f;
        std::array<std::unique_ptr<parts::ToolKey>, numKeys> keys;

        void setNameHover (bool hover);
        void renderBackground (float scale);
        float originWidth() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
    };
}
