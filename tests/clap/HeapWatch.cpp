#include "HeapWatch.h"

#include <cstddef>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TEMBRA_SANITIZER_HEAP 1
#else
 #define TEMBRA_SANITIZER_HEAP 0
#endif

namespace
{
    thread_local bool watching = false;
    thread_local long count = 0;
}

#if TEMBRA_SANITIZER_HEAP
// Under a sanitizer the heap is the sanitizer's own, which must see every allocation (and is in
// use before main): instead of replacing malloc, the watch counts through the sanitizer's hook,
// which it calls for every block it hands out, malloc, calloc and realloc as well as operator new.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t), void (*) (const volatile void*));

namespace
{
    void countAllocation (const volatile void*, size_t)
    {
        if (watching)
            ++count;
    }

    void ignoreRelease (const volatile void*) {}

    // The sanitizer takes a pair of hooks only (it refuses a null one).
    [[maybe_unused]] const int hookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreRelease);
}
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
}

extern "C"
{
    void* malloc (size_t size)
    {
        if (watching)
            ++count;

        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        if (watching)
            ++count;

        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        if (watching)
            ++count;

        return __libc_realloc (p, size);
    }
}
#endif

HeapWatch::HeapWatch()
{
    count = 0;
    watching = true;
}

HeapWatch::~HeapWatch()
{
    watching = false;
}

long HeapWatch::allocations() const { return count; }
