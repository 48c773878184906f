/*
 * Replaces the global operator new and delete, and on Linux interposes pthread_mutex_lock and
 * trylock, so every allocation and lock attempt passes through code that bumps a thread-local
 * counter while this thread's watching flag is set. A RealtimeWatch sets the flag and zeroes both
 * counters when built, and clears the flag when destroyed, so counts cover only its lifetime on
 * its own thread. Nested watches share the counters, and the inner one's end stops counting for
 * both. Freeing is never counted.
 */
#include "support/RealtimeWatch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if ! defined (_WIN32)
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
    thread_local bool watching = false;
    thread_local long allocationCount = 0;
    thread_local long lockCount = 0;

    void* allocate (std::size_t size)
    {
        if (watching)
            ++allocationCount;

        // A zero-size request still gets its own one-byte block, since operator new must return a
        // distinct non-null pointer.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (watching)
            ++allocationCount;

       #if defined (_WIN32)
        // Alignment is raised to at least a pointer's size, which posix_memalign requires; for
        // example, 4 becomes 8 on a 64-bit build.
        if (auto* p = _aligned_malloc (size == 0 ? 1 : size, std::max (sizeof (void*), (std::size_t) alignment)))
            return p;
       #else
        void* p = nullptr;

        if (posix_memalign (&p, std::max (sizeof (void*), (std::size_t) alignment), size == 0 ? 1 : size) == 0)
            return p;
       #endif

        throw std::bad_alloc();
    }

    void releaseAligned (void* p) noexcept
    {
       #if defined (_WIN32)
        // Memory from _aligned_malloc must go back through _aligned_free, which is why the aligned
        // deletes route here and not to free.
        _aligned_free (p);
       #else
        std::free (p);
       #endif
    }

   #if ! defined (_WIN32)
    // Resolved lazily without a guard variable: a race only looks the symbol up twice.
    template <typename Fn>
    Fn nextSymbol (Fn& cache, const char* name)
    {
        if (cache == nullptr)
            cache = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));

        return cache;
    }
   #endif
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn bad_alloc into a null pointer.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }

// Lock attempts are counted where the plug-in's locks end in pthread_mutex_lock and the next
// definition can be found (Linux). On Windows JUCE's locks are critical sections, which no program
// can interpose: there the count stays 0, and the Linux run of the same code checks it.
#if ! defined (_WIN32)
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        // One cached pointer per wrapper, found with RTLD_NEXT, so the call reaches the library's
        // definition behind this one.
        static Fn real = nullptr;

        if (watching)
            ++lockCount;

        return nextSymbol (real, "pthread_mutex_lock") (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        static Fn real = nullptr;

        if (watching)
            ++lockCount;

        return nextSymbol (real, "pthread_mutex_trylock") (m);
    }
}
#endif

RealtimeWatch::RealtimeWatch()
{
    allocationCount = 0;
    lockCount = 0;
    watching = true;
}

RealtimeWatch::~RealtimeWatch()
{
    watching = false;
}

long RealtimeWatch::allocations() const { return allocationCount; }
long RealtimeWatch::lockAttempts() const { return lockCount; }
