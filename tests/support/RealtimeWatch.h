#pragma once

// Counts heap allocations and mutex lock attempts made by the current thread while a
// RealtimeWatch is alive, to prove that audio-thread code neither allocates nor locks. Lock
// attempts are counted on Linux only (see RealtimeWatch.cpp).
struct RealtimeWatch
{
    RealtimeWatch();
    ~RealtimeWatch();

    long allocations() const;
    long lockAttempts() const;

    RealtimeWatch (const RealtimeWatch&) = delete;
    RealtimeWatch& operator= (const RealtimeWatch&) = delete;
};
