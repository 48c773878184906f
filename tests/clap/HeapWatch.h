#pragma once

// Counts calls of malloc, calloc and realloc made by the current thread while a HeapWatch is
// alive (operator new is counted by RealtimeWatch). The test executable exports these functions,
// so the plug-in module loaded with dlopen calls them too. In a sanitizer build it counts every
// block the sanitizer's heap hands out to the thread instead (operator new's as well).
struct HeapWatch
{
    HeapWatch();
    ~HeapWatch();

    long allocations() const;

    HeapWatch (const HeapWatch&) = delete;
    HeapWatch& operator= (const HeapWatch&) = delete;
};
