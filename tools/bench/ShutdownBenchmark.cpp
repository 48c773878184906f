// Prints how long the last plug-in's shutdown holds the calling thread (the host's) while an update
// check is in flight and the network does not answer:
//  - a local server that accepts the connection and never answers;
//  - a name lookup that never answers. For that one the program moves itself into a private
//    network and mount namespace (root only; otherwise the case is skipped), where
//    /etc/resolv.conf names 127.0.0.1 and a local name server takes every query and answers none.
//    No packet leaves the machine.
// For each case it also prints when the fetch itself returned on the job's thread. Then the same
// shutdown with a job that does not heed the request to exit and an editor's picture preload that
// does not heed the request to stop, both in flight (they are let go once it has returned). The figures
// depend on the machine and its load: nothing is asserted about them. The exit code is 0 when every
// fetch returned in the end, 1 otherwise.
#include "editor/AssetPreload.h"
#include "engine/TembraProcessor.h"
#include "services/online/HttpFetch.h"
#include "services/online/OnlineJobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    bool waitFor (const std::function<bool()>& done, int ceilingMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (ceilingMs);

        while (! done())
        {
            if (Clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }

    /** A socket on 127.0.0.1 whose peers get no answer: TCP connections are accepted and held,
        UDP datagrams are read and dropped. Counts what arrived. */
    class SilentPeer
    {
    public:
        SilentPeer (int type, int port)
        {
            fd = ::socket (AF_INET, type, 0);
            const int on = 1;
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons ((uint16_t) port);
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

            if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
                 || (type == SOCK_STREAM && ::listen (fd, 16) != 0))
            {
                close();
                return;
            }

            socklen_t length = sizeof (address);
            ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
            boundPort = ntohs (address.sin_port);

            worker = std::thread ([this, type]
            {
                char buffer[2048];

                while (! stopping)
                {
                    if (type == SOCK_STREAM)
                    {
                        const int peer = ::accept (fd, nullptr, nullptr);

                        if (peer < 0)
                            break;

                        held.push_back (peer);   // never answered, closed at the end
                        ++arrivals;
                    }
                    else if (::recv (fd, buffer, sizeof (buffer), 0) >= 0)
                    {
                        ++arrivals;
                    }
                    else
                    {
                        break;
                    }
                }
            });
        }

        ~SilentPeer()
        {
            stopping = true;

            if (fd >= 0)
                ::shutdown (fd, SHUT_RDWR);

            if (worker.joinable())
                worker.join();

            for (int peer : held)
                ::close (peer);

            close();
        }

        bool isOpen() const { return boundPort > 0; }
        int port() const { return boundPort; }

        std::atomic<int> arrivals { 0 };

    private:
        void close()
        {
            if (fd >= 0)
                ::close (fd);

            fd = -1;
        }

        int fd = -1;
        int boundPort = 0;
        std::atomic<bool> stopping { false };
        std::vector<int> held;
        std::thread worker;
    };

    /** Moves this process into a network namespace of its own (only the loopback device, up) and
        a mount namespace in which /etc/resolv.conf names 127.0.0.1. Call before any thread starts.
        False when that is not possible here (no root, no namespaces). */
    bool isolateNameLookups (const juce::File& folder)
    {
        if (::unshare (CLONE_NEWNS | CLONE_NEWNET) != 0)
            return false;

        if (::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;

        const int control = ::socket (AF_INET, SOCK_DGRAM, 0);
        ifreq loopback {};
        std::strncpy (loopback.ifr_name, "lo", IFNAMSIZ - 1);
        const bool up = control >= 0 && ::ioctl (control, SIOCGIFFLAGS, &loopback) == 0
                     && (loopback.ifr_flags |= IFF_UP, ::ioctl (control, SIOCSIFFLAGS, &loopback) == 0);

        if (control >= 0)
            ::close (control);

        const auto resolvConf = folder.getChildFile ("resolv.conf");

        return up && resolvConf.replaceWithText ("nameserver 127.0.0.1\n")
            && ::mount (resolvConf.getFullPathName().toRawUTF8(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    }

    struct Outcome
    {
        double shutdownMs = 0;     // on the calling thread
        double fetchMs = -1;       // from the start of the fetch until it returned; -1: never
        bool leftRunning = false;  // the shutdown returned while the job still ran
    };

    /** One plug-in processor with an update-style fetch in flight, then its shutdown. */
    Outcome shutdownDuringFetch (const juce::String& url, const std::function<bool()>& fetchIsWaiting)
    {
        auto processor = std::make_unique<tembra::TembraProcessor>();
        auto fetchReturnedMs = std::make_shared<std::atomic<double>> (-1.0);

        olvar::online::runJob (olvar::online::updateJob, [url, fetchReturnedMs]
        {
            const auto start = Clock::now();
            olvar::online::httpFetch (juce::URL (url), {}, 5000);   // the update check's time-out
            fetchReturnedMs->store (msSince (start));
        });

        Outcome outcome;

        if (! waitFor (fetchIsWaiting, 10000))
        {
            std::printf ("    (the request never reached the silent peer)\n");
            outcome.fetchMs = -2;
        }

        const auto start = Clock::now();
        processor.reset();   // the last processor: shutdownOnlineThreads
        outcome.shutdownMs = msSince (start);
        outcome.leftRunning = fetchReturnedMs->load() < 0;

        waitFor ([&] { return fetchReturnedMs->load() >= 0; }, 60000);
        outcome.fetchMs = fetchReturnedMs->load();
        return outcome;
    }

    /** The last processor goes while a job and a picture preload run that do not stop when asked:
        how long the calling thread is held. Both are let go once the shutdown has returned. */
    double shutdownWithWorkThatDoesNotStop()
    {
        auto processor = std::make_unique<tembra::TembraProcessor>();
        auto release = std::make_shared<juce::WaitableEvent> (true);
        std::atomic<int> started { 0 };

        olvar::online::runJob (olvar::online::updateJob, [release, &started]
        {
            ++started;
            release->wait (60000);
        });

        tembra::ui::AssetPreload::launchTask ([release, &started] (const std::function<bool()>&)
        {
            ++started;
            release->wait (60000);
        });

        waitFor ([&] { return started.load() == 2; }, 10000);

        const auto start = Clock::now();
        processor.reset();   // the last processor: shutdownOnlineThreads
        const auto ms = msSince (start);

        release->signal();
        waitFor ([] { return tembra::ui::AssetPreload::running() == 0 && olvar::online::abandonedJobsRunning() == 0; }, 60000);
        olvar::online::shutdownAllJobs();   // deletes the job that has ended
        return ms;
    }

    void print (const char* what, const Outcome& o)
    {
        std::printf ("  %-44s %8.1f ms on the calling thread; ", what, o.shutdownMs);

        if (o.fetchMs < 0)
            std::printf ("the fetch never returned\n");
        else if (o.leftRunning)
            std::printf ("job left running, its fetch returned after %.1f s\n", o.fetchMs / 1000.0);
        else
            std::printf ("the fetch was cancelled and returned after %.1f s\n", o.fetchMs / 1000.0);
    }
}

int main()
{
    // The processor reads the user presets: a home of its own keeps the user's files out of it.
    char home[] = "/tmp/tembra-shutdown-bench-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("no_proxy", "*", 1);
    const juce::File folder (home);

    const bool isolated = isolateNameLookups (folder);
    bool allReturned = true;

    std::printf ("Shutdown of the last processor with an update fetch in flight:\n");

    {
        const SilentPeer server (SOCK_STREAM, 0);
        const auto url = "http://127.0.0.1:" + juce::String (server.port()) + "/updates/tembra.json";

        for (int run = 0; run < 5 && server.isOpen(); ++run)
        {
            const int before = server.arrivals.load();
            const auto o = shutdownDuringFetch (url, [&] { return server.arrivals.load() > before; });
            print ("server that accepts and never answers:", o);
            allReturned = allReturned && o.fetchMs >= 0;
        }
    }

    for (int run = 0; run < 3; ++run)
        std::printf ("  %-44s %8.1f ms on the calling thread\n", "a job and a preload that do not stop:", shutdownWithWorkThatDoesNotStop());

    if (isolated)
    {
        const SilentPeer nameServer (SOCK_DGRAM, 53);
        const SilentPeer nameServerTcp (SOCK_STREAM, 53);

        if (nameServer.isOpen())
        {
            const auto o = shutdownDuringFetch ("http://feed.example.test/updates/tembra.json",
                                                [&] { return nameServer.arrivals.load() > 0; });
            print ("name lookup that never answers:", o);
            allReturned = allReturned && o.fetchMs >= 0;
        }
    }
    else
    {
        std::printf ("  name lookup that never answers: skipped (a private network namespace needs root)\n");
    }

    folder.deleteRecursively();
    return allReturned ? 0 : 1;
}
