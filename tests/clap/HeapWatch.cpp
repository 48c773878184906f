#include "HeapWatch.h"

#include <cstddef>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
}

namespace
{
    thread_local bool watching = false;
    thread_local long count = 0;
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
