/*
 * Joins one editor to the update checker: the constructor first flushes announcements that are
 * still pending, then listens, and each later announcement becomes the editor's callbacks. The
 * flag set by checkNow() decides whether a result that carries no due critical notice still
 * reaches the editor, either as a status message or as the update notice. The free functions build
 * the texts the editor shows: status line, notice title and body, and badge.
 */
#include "services/online/EditorLink.h"
#include "plugin/ProductInfo.h"

namespace olvar::online
{
    EditorLink::EditorLink (UpdateChecker& checkerToUse)
        : checker (checkerToUse)
    {
        // A result announced before this editor existed is delivered to the editors of then.
        checker.dispatchPendingMessages();
        checker.addChangeListener (this);
    }

    EditorLink::~EditorLink()
    {
        checker.removeChangeListener (this);
    }

    void EditorLink::opened()
    {
        checker.checkIfDue();
    }

    bool EditorLink::checkNow()
    {
        manualCheckPending = true;
        // The flag is set even when the call returns false, so the result of the check that is
        // already running is treated as the answer to this request.
        return checker.checkNow();
    }

    void EditorLink::changeListenerCallback (juce::ChangeBroadcaster* source)
    {
        if (source != &checker)
            return;

        if (onUpdateState)
            onUpdateState();

        // The flag is cleared on every announcement, so only the first result after checkNow()
        // counts as manual.
        const bool manual = manualCheckPending;
        manualCheckPending = false;

        // The notice is recorded as shown only when this editor can show it.
        if (! (onUpdateAvailable && checker.criticalNoticeDue()))
        {
            // An automatic result that brings no notice this editor can show ends here; after a
            // manual check, any state other than available gives the one-line message instead.
            if (! manual)
                return;

            const auto state = checker.getState();

            if (state != updateState::available)
            {
                if (onUpdateMessage)
                    onUpdateMessage (updateStatusText (state));

                return;
            }
        }

        // Reached with a critical notice due, or after a manual check that found an update.
        if (onUpdateAvailable)
            onUpdateAvailable (checker.getInfo());
    }

    juce::String updateStatusText (UpdateState state)
    {
        if (state == updateState::upToDate)
            return juce::String ("You're up to date: ") + tembra::product::name + " " + tembra::product::version
                 + " is the latest version.";

        if (state == updateState::available)
            return {};

        return "Could not check for updates. Check the connection and try again later.";
    }

    juce::String updateNoticeTitle()
    {
        return "Update available";
    }

    juce::String updateNoticeText (const UpdateInfo& info)
    {
        auto text = juce::String (tembra::product::name) + " " + info.latest;

        if (info.released.isNotEmpty())
            text << " (" << info.released << ")";

        text << " is available.";

        if (info.notes.isEmpty())
            return text;

        // Joined in one go: appending note by note looks for the text's end each time, which
        // takes time with the square of the notes' number.
        const auto bullet = juce::String::fromUTF8 ("\n\xc2\xb7 ");
        return text + bullet + info.notes.joinIntoString (bullet);
    }

    juce::String badgeText (bool updateAvailable, const juce::String& version)
    {
        // A true flag with an empty version gives no badge.
        return updateAvailable && version.isNotEmpty() ? "UPDATE " + version : juce::String();
    }

    juce::String currentBadgeText (const UpdateChecker& checker)
    {
        return badgeText (checker.isUpdateAvailable(), checker.getInfo().latest);
    }

    int badgeStyle (const juce::String& badge)
    {
        // Any text that starts with "UPDATE" gets style 3.
        return badge.startsWith ("UPDATE") ? 3 : 0;
    }
}
