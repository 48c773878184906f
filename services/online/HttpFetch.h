#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace olvar::online
{
    /** A fetch operation: reply body of a GET (empty body) or POST, or empty text on failure. */
    using FetchFunction = std::function<juce::String (const juce::URL& url, const juce::String& body, int timeoutMs)>;

    /** Bounds of one fetch: a larger reply, or one still unread at the deadline, is a failure. */
    struct FetchLimits
    {
        juce::int64 maxBytes = 1024 * 1024;
        int deadlineMs = 20000;
    };

    /** The longest address that is fetched or followed, in characters. The framework takes
        seconds to parse an address with a query of a hundred KiB, time in which a fetch can be
        neither cancelled nor held to its deadline; no feed or redirect needs more than this. */
    inline constexpr int maxAddressLength = 4096;

    /** "Tembra/1.1.1 (<OS name>)". */
    juce::String userAgent();

    /** The program's one HTTP operation (http and https only), with the default limits. Up to
        five redirects are followed, one by one, and every address on the way must be http or
        https too, and no longer than maxAddressLength. A reply counts when the stream opened and reported status 200 (or none);
        everything else, and a fetch cancelled because its thread was asked to exit, returns
        empty text. */
    juce::String httpFetch (const juce::URL& url, const juce::String& body, int timeoutMs);

    juce::String httpFetchWithLimits (const juce::URL& url, const juce::String& body, int timeoutMs, FetchLimits limits);
}
