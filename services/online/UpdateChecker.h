#pragma once

#include "services/online/HttpFetch.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <mutex>

namespace olvar::online
{
    /** What an accepted update reply says about the newest version. */
    struct UpdateInfo
    {
        juce::String latest;
        juce::String released;
        juce::String download;
        juce::StringArray notes;
        bool critical = false;
    };

    /** State of the update check in this process. */
    using UpdateState = int;

    namespace updateState
    {
        inline constexpr UpdateState notChecked = 0;
        inline constexpr UpdateState upToDate = 1;
        inline constexpr UpdateState available = 2;
        inline constexpr UpdateState failed = 3;
    }

    /** -1, 0 or 1 as version a is older than, equal to or newer than b, comparing dot-separated
        parts as integers (leading digits only; a missing part is 0). */
    int compareVersions (const juce::String& a, const juce::String& b);

    /** Asks the maker's web site, on the online job thread, whether a newer version exists: once
        per process when an editor opens and at most once a day, or at once on demand. Accepts
        only signed replies that name this product, and announces every result to its listeners
        on the message thread. */
    class UpdateChecker : public juce::ChangeBroadcaster
    {
    public:
        /** The product's checker: embedded public key, HTTP fetch. */
        UpdateChecker();

        /** A checker with its own key and fetch (tests). It must outlive its checks and their
            announcements. */
        UpdateChecker (juce::RSAKey key, FetchFunction fetchFunction);

        ~UpdateChecker() override;

        static UpdateChecker& instance();

        /** The daily check: when enabled and not yet requested in this process. Message thread. */
        void checkIfDue();

        /** A forced check; false when a check was already running. Message thread. */
        bool checkNow();

        /** One whole check on the calling thread: true when an update is available afterwards.
            A feed address (settings key updateUrl) longer than maxAddressLength fails the check
            without a request. When the calling job thread was asked to exit during the fetch,
            the check returns false without touching the result or the state. checkIfDue and
            checkNow split it: the settings part runs on the message thread before the job
            starts, the fetch and its result on the job's thread. */
        bool check (bool force);

        bool isUpdateAvailable() const;
        UpdateInfo getInfo() const;
        UpdateState getState() const;

        /** True once per version for a critical update (recorded in the settings). */
        bool criticalNoticeDue();

        static juce::String updateUrl();
        static bool isEnabled();

        /** Announces the current result to the listeners on the message thread. */
        void notifyListeners();

        const FetchFunction fetch;
        const juce::RSAKey publicKey;
        const juce::String currentVersion;

        /** Milliseconds since 1970 UTC; replaceable for tests of the daily gate. */
        std::function<juce::int64()> clock;

        static constexpr juce::int64 checkIntervalMs = 86400000;
        static constexpr int fetchTimeoutMs = 5000;

    private:
        /** What a check asks for, decided from the settings. */
        struct Request
        {
            bool due = false;       ///< the check makes a request (forced, or a day has passed)
            juce::String address;   ///< the feed address (settings key updateUrl)
        };

        /** What came of a request. */
        struct Outcome
        {
            bool requested = false; ///< a request was due
            bool cancelled = false; ///< the fetch ended because its job was asked to exit
            juce::var reply;        ///< the verified reply; void when there was none
        };

        bool startCheck (bool force);

        /** Reads the daily gate and, when a request is due, writes lastUpdateCheck and reads the
            feed address. Touches the settings: never on a job that may be left running. */
        Request prepareRequest (bool force);

        /** Fetches and verifies the reply; touches nothing but this checker's key and fetch. */
        Outcome fetchReply (const Request& request) const;

        /** Takes an outcome into the result and the state; true when an update is available. */
        bool record (const Outcome& outcome);

        mutable std::mutex lock;
        UpdateInfo info;
        bool updateAvailable = false;
        std::atomic<bool> checkedThisProcess { false };
        std::atomic<UpdateState> state { updateState::notChecked };

        JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
    };
}
