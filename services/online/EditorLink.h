#pragma once

#include "services/online/UpdateChecker.h"

#include <functional>

namespace olvar::online
{
    /** One open editor's view of the update checker: turns every announced result into the
        editor's callbacks (state refresh, update notice, one-line message after a manual check).
        Message thread only. */
    class EditorLink : public juce::ChangeListener
    {
    public:
        /** Registers with the checker (the product's own unless tests name another). */
        explicit EditorLink (UpdateChecker& checkerToUse = UpdateChecker::instance());
        ~EditorLink() override;

        /** The editor has opened: starts the daily check when it is due. */
        void opened();

        /** The user asked for a check; false when a check was already running (its result then
            answers this request). */
        bool checkNow();

        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        std::function<void()> onUpdateState;
        std::function<void (const UpdateInfo&)> onUpdateAvailable;
        std::function<void (const juce::String&)> onUpdateMessage;

        bool manualCheckPending = false;

    private:
        UpdateChecker& checker;

        JUCE_DECLARE_NON_COPYABLE (EditorLink)
    };

    /** The message for a checker state: up to date (1), none (2), could not check (0, 3). */
    juce::String updateStatusText (UpdateState state);

    juce::String updateNoticeTitle();

    /** "Tembra 1.2.0 (2026-01-10) is available." and a "· " line per release note. */
    juce::String updateNoticeText (const UpdateInfo& info);

    /** "UPDATE 1.2.0" when an update with a version text is available, otherwise empty. */
    juce::String badgeText (bool updateAvailable, const juce::String& version);

    /** The badge text for the checker's current result. */
    juce::String currentBadgeText (const UpdateChecker& checker = UpdateChecker::instance());

    /** 3 for an update badge, 0 for none. */
    int badgeStyle (const juce::String& badge);
}
