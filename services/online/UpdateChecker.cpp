#include "services/online/UpdateChecker.h"
#include "services/online/OnlineJobs.h"
#include "services/online/ProductKey.h"
#include "services/online/SignedReply.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "plugin/ProductInfo.h"

namespace olvar::online
{
    int compareVersions (const juce::String& a, const juce::String& b)
    {
        juce::StringArray partsA, partsB;
        partsA.addTokens (a.trim(), ".", "");
        partsB.addTokens (b.trim(), ".", "");

        for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
        {
            const auto x = i < partsA.size() ? partsA[i].getIntValue() : 0;
            const auto y = i < partsB.size() ? partsB[i].getIntValue() : 0;

            if (x != y)
                return x < y ? -1 : 1;
        }

        return 0;
    }

    UpdateChecker::UpdateChecker()
        : UpdateChecker (productPublicKey(), httpFetch)
    {
    }

    UpdateChecker::UpdateChecker (juce::RSAKey key, FetchFunction fetchFunction)
        : fetch (std::move (fetchFunction)),
          publicKey (std::move (key)),
          currentVersion (tembra::product::version),
          clock ([] { return juce::Time::currentTimeMillis(); })
    {
    }

    UpdateChecker::~UpdateChecker() = default;

    UpdateChecker& UpdateChecker::instance()
    {
        static UpdateChecker checker;
        return checker;
    }

    juce::String UpdateChecker::updateUrl() { return settings::updateUrl(); }
    bool UpdateChecker::isEnabled()         { return settings::checkForUpdates(); }

    void UpdateChecker::checkIfDue()
    {
        if (! isEnabled())
            return;

        // At most one daily-check request per process, even when it was dropped.
        if (checkedThisProcess.exchange (true))
            return;

        startCheck (false);
    }

    bool UpdateChecker::checkNow()
    {
        return startCheck (true);
    }

    bool UpdateChecker::startCheck (bool force)
    {
        // A request while a check runs is dropped before it touches the settings.
        if (isJobRunning (updateJob))
            return false;

        // The settings are read and written here, on the message thread: the job itself touches
        // only this checker, which outlives every job, and a job asked to exit touches nothing.
        const auto request = prepareRequest (force);

        return runJob (updateJob, [this, request]
        {
            const auto outcome = fetchReply (request);

            // A job asked to exit (the last plug-in is going) records and announces nothing: it
            // may outlive the message thread's objects (see shutdownAllJobs).
            unlessAskedToExit ([&]
            {
                record (outcome);
                notifyListeners();
            });
        });
    }

    void UpdateChecker::notifyListeners()
    {
        juce::MessageManager::callAsync ([this] { sendChangeMessage(); });
    }

    bool UpdateChecker::check (bool force)
    {
        return record (fetchReply (prepareRequest (force)));
    }

    UpdateChecker::Request UpdateChecker::prepareRequest (bool force)
    {
        Request request;
        const auto now = clock();

        if (! force && now - settings::lastUpdateCheck() < checkIntervalMs)
            return request;

        // Written before the request, so a failed request also waits a day.
        auto& store = settings::getSettings();
        store.setValue (settings::keys::lastUpdateCheck, juce::String (now));
        store.saveIfNeeded();

        request.due = true;
        request.address = updateUrl();
        return request;
    }

    UpdateChecker::Outcome UpdateChecker::fetchReply (const Request& request) const
    {
        Outcome outcome;

        if (! request.due)
            return outcome;

        outcome.requested = true;

        // Refused before the framework parses it, as the fetch refuses a redirect to such an address.
        if (request.address.length() > maxAddressLength)
            return outcome;

        const auto reply = fetch (juce::URL (request.address), {}, fetchTimeoutMs);

        // A fetch cancelled because the job was asked to exit is no answer from the web site.
        if (juce::Thread::currentThreadShouldExit())
        {
            outcome.cancelled = true;
            return outcome;
        }

        outcome.reply = parseSignedReply (reply, publicKey);
        return outcome;
    }

    bool UpdateChecker::record (const Outcome& outcome)
    {
        // A cancelled fetch leaves the result as it was, and returns false, as the job stops.
        if (outcome.cancelled)
            return false;

        if (! outcome.requested)
            return isUpdateAvailable();

        const auto& v = outcome.reply;

        if (! v.isObject() || v["product"].toString() != tembra::product::name)
        {
            state = updateState::failed;
            return isUpdateAvailable();
        }

        UpdateInfo fresh;
        fresh.latest = v["latest"].toString();
        fresh.released = v["released"].toString();
        fresh.critical = static_cast<bool> (v["critical"]);
        fresh.download = v["download"]["win"].toString();

        if (auto* notes = v["notes"].getArray())
            for (const auto& note : *notes)
                fresh.notes.add (note.toString());

        const bool available = fresh.latest.isNotEmpty() && compareVersions (fresh.latest, currentVersion) > 0;

        {
            const std::lock_guard<std::mutex> guard (lock);
            updateAvailable = available;
            info = available ? std::move (fresh) : UpdateInfo();
        }

        state = available ? updateState::available : updateState::upToDate;
        return available;
    }

    bool UpdateChecker::isUpdateAvailable() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return updateAvailable;
    }

    UpdateInfo UpdateChecker::getInfo() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return info;
    }

    UpdateState UpdateChecker::getState() const
    {
        return state.load();
    }

    bool UpdateChecker::criticalNoticeDue()
    {
        const auto copy = getInfo();

        if (isUpdateAvailable() && copy.critical)
        {
            const auto key = settings::criticalShownKey (copy.latest);
            auto& store = settings::getSettings();

            if (! settings::readBool (key, false))
            {
                store.setValue (key, true);
                store.saveIfNeeded();
                return true;
            }
        }

        return false;
    }
}
