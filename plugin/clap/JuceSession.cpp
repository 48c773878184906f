#include "plugin/clap/JuceSession.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
 #include <cerrno>
 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

namespace juce
{
    // JUCE's own dispatch step on Linux: polls its descriptors once and runs the ready callbacks.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace tembra::clap
{
#if JUCE_LINUX || JUCE_BSD
    struct JuceSession::Watcher : private juce::LinuxEventLoopInternal::Listener
    {
        explicit Watcher (std::atomic<int>& descriptorsGeneration)
            : generation (descriptorsGeneration)
        {
            wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
            juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
            fdCallbacksChanged();
            thread = std::thread ([this] { run(); });
        }

        ~Watcher() override
        {
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
            stopping = true;
            wake();
            thread.join();

            if (wakeFd >= 0)
                ::close (wakeFd);
        }

        void addClient (Client& c)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            clients.push_back (&c);
        }

        void removeClient (Client& c)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                clients.erase (std::remove (clients.begin(), clients.end(), &c), clients.end());
            }

            // A callback asked of this client's host may never come: let another client ask.
            callPending = false;
            wake();
        }

        void dispatched()
        {
            // Only a watcher waiting for its requested call has anything to do now (watch JUCE's
            // descriptors again); waking it on every dispatch of a host's loop would cost a
            // wakeup each time for nothing.
            if (callPending.exchange (false))
                wake();
        }

        void standBy (bool shouldStandBy)
        {
            standingBy = shouldStandBy;
            wake();
        }

    private:
        void fdCallbacksChanged() override
        {
            auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
            {
                const std::lock_guard<std::mutex> lock (mutex);
                fds = std::move (current);
                fdsChanged = true;
            }
            ++generation;
            wake();
        }

        static bool anyReadable (std::vector<pollfd>& pfds)
        {
            if (pfds.empty() || ::poll (pfds.data(), (nfds_t) pfds.size(), 0) <= 0)
                return false;

            return std::any_of (pfds.begin(), pfds.end(), [] (const pollfd& p) { return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0; });
        }

        void wake()
        {
            if (wakeFd >= 0)
            {
                const uint64_t one = 1;
                [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
            }
        }

        void requestCall()
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (! clients.empty())
            {
                callPending = true;
                clients.front()->requestMainThreadCall();
            }
        }

        void run()
        {
            std::vector<int> watched;
            std::vector<pollfd> pfds;

            while (! stopping)
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);

                    if (fdsChanged)
                    {
                        watched = fds;
                        fdsChanged = false;
                    }
                }

                // While a host's own loop dispatches, there is nothing to ask for. While a callback
                // is on its way, the descriptors stay readable until the main thread has
                // dispatched: only wait for that (or ask again after a while, in case the host
                // dropped the request).
                const bool idle = standingBy;
                const bool pending = callPending && ! idle;
                pfds.assign (1, pollfd { wakeFd, POLLIN, 0 });

                if (! pending && ! idle)
                    for (auto fd : watched)
                        pfds.push_back ({ fd, POLLIN, 0 });

                const int result = ::poll (pfds.data(), (nfds_t) pfds.size(), pending ? 250 : -1);

                if (result < 0)
                {
                    if (errno == EINTR)
                        continue;

                    break;
                }

                if ((pfds[0].revents & POLLIN) != 0)
                {
                    uint64_t count = 0;
                    [[maybe_unused]] auto got = ::read (wakeFd, &count, sizeof (count));
                }

                if (stopping)
                    break;

                bool ready = false;

                // A request still unanswered after a while: ask again while JUCE has work waiting.
                if (pending && result == 0)
                {
                    std::vector<pollfd> waiting;

                    for (auto fd : watched)
                        waiting.push_back ({ fd, POLLIN, 0 });

                    ready = anyReadable (waiting);

                    if (! ready)
                        callPending = false;
                }

                for (size_t i = 1; i < pfds.size(); ++i)
                {
                    if ((pfds[i].revents & POLLNVAL) != 0)
                        watched.erase (std::remove (watched.begin(), watched.end(), pfds[i].fd), watched.end());
                    else if ((pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                        ready = true;
                }

                if (ready && ! standingBy)
                    requestCall();
            }
        }

        std::mutex mutex;             // guards clients, fds and fdsChanged
        std::vector<Client*> clients;
        std::vector<int> fds;
        bool fdsChanged = false;

        std::atomic<int>& generation;
        std::atomic<bool> stopping { false };
        std::atomic<bool> callPending { false };
        std::atomic<bool> standingBy { false };
        int wakeFd = -1;
        std::thread thread;
    };
#else
    // Elsewhere the host's own system message loop dispatches JUCE's messages.
    struct JuceSession::Watcher
    {
        explicit Watcher (std::atomic<int>&) {}
        void addClient (Client&) {}
        void removeClient (Client&) {}
        void dispatched() {}
        void standBy (bool) {}
    };
#endif

    JuceSession::JuceSession()
        : watcher (std::make_unique<Watcher> (generation))
    {
    }

    JuceSession::~JuceSession()
    {
        // The watcher goes before JUCE's message manager and its descriptors.
        watcher.reset();
    }

    std::shared_ptr<JuceSession> JuceSession::acquire()
    {
        static std::mutex mutex;
        static std::weak_ptr<JuceSession> current;

        const std::lock_guard<std::mutex> lock (mutex);

        if (auto session = current.lock())
            return session;

        std::shared_ptr<JuceSession> session (new JuceSession());
        current = session;
        return session;
    }

    void JuceSession::addClient (Client& c) { watcher->addClient (c); }
    void JuceSession::removeClient (Client& c) { watcher->removeClient (c); }

    std::vector<int> JuceSession::descriptors() const
    {
       #if JUCE_LINUX || JUCE_BSD
        return juce::LinuxEventLoopInternal::getRegisteredFds();
       #else
        return {};
       #endif
    }

    void JuceSession::hostLoopStarted()
    {
        if (hostLoops++ == 0)
            watcher->standBy (true);
    }

    void JuceSession::hostLoopStopped()
    {
        if (hostLoops > 0 && --hostLoops == 0)
            watcher->standBy (false);
    }

    void JuceSession::dispatch()
    {
       #if JUCE_LINUX || JUCE_BSD
        // A bounded number of rounds, so a message that keeps posting itself cannot hold the
        // host's main thread; what is left makes the watcher ask again.
        for (int round = 0; round < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++round)
        {
        }
       #endif

        watcher->dispatched();
    }
}
