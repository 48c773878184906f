#include "services/online/HttpFetch.h"
#include "plugin/ProductInfo.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace olvar::online
{
    namespace
    {
        constexpr int redirectsFollowed = 5;
        constexpr int readChunkBytes = 4096;

        /*  Cancels an open web stream when the fetch passes its deadline, or when the thread that
            runs the fetch is asked to exit (so a stopping job never waits inside libcurl). A
            cancelled stream makes a blocking connect or read return.

            The cancel itself always runs on the watch's own thread: libcurl may wait in it, for
            as long as a name lookup that gets no answer takes (seconds), and the thread that asks
            the job to exit (the host's, when the last plug-in goes) must not wait for that. The
            exit signal only wakes the watch. */
        class FetchWatch : private juce::Thread::Listener
        {
        public:
            FetchWatch (juce::WebInputStream& streamToWatch, int deadlineMs)
                : stream (streamToWatch),
                  owner (juce::Thread::getCurrentThread())
            {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);

                // Started before the listener is added: when no thread can be made, the exception
                // leaves nothing registered behind.
                watchdog = std::thread ([this, deadline]
                {
                    std::unique_lock<std::mutex> guard (lock);
                    wake.wait_until (guard, deadline, [this] { return finished || exitRequested; });

                    if (finished)
                        return;

                    cancelled = true;
                    guard.unlock();
                    stream.cancel(); // the stream outlives this thread: the destructor joins it
                });

                if (owner != nullptr)
                    owner->addListener (this);

                // An exit request made before the listener was added has already been signalled.
                if (owner != nullptr && owner->threadShouldExit())
                    requestCancel();
            }

            ~FetchWatch() override
            {
                // Removing the listener waits for an exit signal being delivered right now.
                if (owner != nullptr)
                    owner->removeListener (this);

                {
                    const std::lock_guard<std::mutex> guard (lock);
                    finished = true;
                }

                wake.notify_all();
                watchdog.join();
            }

            bool wasCancelled() const
            {
                const std::lock_guard<std::mutex> guard (lock);
                return cancelled;
            }

        private:
            // On the thread that asks the job to exit: wakes the watch and returns.
            void exitSignalSent() override { requestCancel(); }

            void requestCancel()
            {
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    exitRequested = true;
                }

                wake.notify_all();
            }

            juce::WebInputStream& stream;
            juce::Thread* const owner;
            mutable std::mutex lock;
            std::condition_variable wake;
            bool finished = false;
            bool exitRequested = false;
            bool cancelled = false;
            std::thread watchdog;
        };

        bool isWebAddress (const juce::URL& url)
        {
            const auto scheme = url.getScheme().toLowerCase();
            return scheme == "http" || scheme == "https";
        }

        bool isRedirect (int status)
        {
            return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        }

        // The address a Location header names, seen from the address that answered with it: an
        // absolute address, one without a scheme (//host/path), a path from the host's root, or a
        // path beside the current one.
        juce::String resolveLocation (const juce::URL& from, const juce::String& location)
        {
            const auto colon = location.indexOfChar (':');
            const auto schemePart = colon > 0 ? location.substring (0, colon) : juce::String();

            if (schemePart.isNotEmpty() && juce::CharacterFunctions::isLetter (schemePart[0])
                 && schemePart.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
                return location;

            const auto current = from.toString (false);
            const auto scheme = from.getScheme();

            if (location.startsWith ("//"))
                return scheme + ":" + location;

            const auto hostStart = current.indexOf ("://") + 3;
            const auto pathStart = current.indexOfChar (hostStart, '/');
            const auto origin = pathStart < 0 ? current : current.substring (0, pathStart);

            if (location.startsWithChar ('/'))
                return origin + location;

            const auto path = pathStart < 0 ? juce::String ("/") : current.substring (pathStart);
            return origin + path.upToLastOccurrenceOf ("/", true, false) + location;
        }
    }

    juce::String userAgent()
    {
        return juce::String (tembra::product::name) + "/" + tembra::product::version
             + " (" + juce::SystemStats::getOperatingSystemName() + ")";
    }

    juce::String httpFetch (const juce::URL& url, const juce::String& body, int timeoutMs)
    {
        return httpFetchWithLimits (url, body, timeoutMs, {});
    }

    juce::String httpFetchWithLimits (const juce::URL& url, const juce::String& body, int timeoutMs, FetchLimits limits)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limits.deadlineMs);
        auto address = url;
        auto postBody = body;

        // Redirects are followed here, one hop at a time, so that every address the request goes
        // to is checked: the web stream would follow a redirect to ftp:// as well.
        for (int hop = 0; hop <= redirectsFollowed; ++hop)
        {
            if (! isWebAddress (address))
                return {};

            const auto remainingMs = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();

            if (remainingMs <= 0)
                return {};

            const bool isPost = postBody.isNotEmpty();
            const auto target = isPost ? address.withPOSTData (juce::MemoryBlock (postBody.toRawUTF8(), postBody.getNumBytesAsUTF8()))
                                       : address;

            auto headers = "User-Agent: " + userAgent();

            if (isPost)
                headers << "\r\nContent-Type: application/json";

            juce::WebInputStream stream (target, isPost);
            stream.withExtraHeaders (headers);
            stream.withNumRedirectsToFollow (0);

            if (timeoutMs != 0)
                stream.withConnectionTimeout (timeoutMs);

            std::optional<FetchWatch> watch;

            try
            {
                watch.emplace (stream, (int) remainingMs);
            }
            catch (const std::system_error&)
            {
                return {}; // no thread for the deadline: a failure like any other, never an exception
            }

            // A thread already asked to exit makes no request: the watch cancels on its own thread,
            // which can come after a quick connect (WinINet's to a local server).
            if (juce::Thread::currentThreadShouldExit())
                return {};

            if (! stream.connect (nullptr) || stream.isError() || watch->wasCancelled())
                return {};

            const auto status = stream.getStatusCode();

            if (isRedirect (status))
            {
                const auto location = stream.getResponseHeaders()["Location"].trim();

                if (location.isEmpty())
                    return {};

                const auto next = resolveLocation (address, location);

                if (next.length() > maxAddressLength)
                    return {};

                address = juce::URL (next);

                // Only a 307 or 308 repeats a POST; the others continue with a GET.
                if (status != 307 && status != 308)
                    postBody.clear();

                continue;
            }

            if (status != 0 && status != 200)
                return {};

            if (stream.getTotalLength() > limits.maxBytes)
                return {};

            juce::MemoryOutputStream reply;
            char chunk[readChunkBytes];

            for (;;)
            {
                const auto count = stream.read (chunk, (int) sizeof (chunk));

                if (count <= 0)
                    break;

                if ((juce::int64) reply.getDataSize() + count > limits.maxBytes)
                    return {};

                reply.write (chunk, (size_t) count);
            }

            // A cancelled or broken transfer ends the reads early: its text is not the reply.
            if (watch->wasCancelled() || stream.isError())
                return {};

            return reply.toString();
        }

        return {}; // more redirects than are followed
    }
}
