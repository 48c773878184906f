#include "engine/UnitKernel.h"
#include "engine/CompressorUnit.h"

#include <atomic>

#if defined (__SSE2__) || defined (_M_X64)
 #include <immintrin.h>

 #if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
  #define TEMBRA_KERNEL_HAS_AVX2 1
 #else
  #define TEMBRA_KERNEL_HAS_AVX2 0
 #endif

// The passes, compiled once for the SSE2 baseline and once for processors with AVX2 and FMA; the
// second set is used only where the processor has them. Each set has internal linkage, so no code
// built for AVX2 can stand in for the baseline's.
namespace tembra::unitkernel
{
    namespace sse2
    {
        namespace
        {
           #define TEMBRA_KERNEL_AVX2 0
           #include "engine/UnitKernelLanes.inl"
           #include "engine/UnitKernelPasses.inl"
           #undef TEMBRA_KERNEL_AVX2
        }
    }

   #if TEMBRA_KERNEL_HAS_AVX2
    #pragma GCC push_options
    #pragma GCC target ("avx2,fma")

    namespace avx2
    {
        namespace
        {
           #define TEMBRA_KERNEL_AVX2 1
           #include "engine/UnitKernelLanes.inl"
           #include "engine/UnitKernelPasses.inl"
           #undef TEMBRA_KERNEL_AVX2
        }
    }

    #pragma GCC pop_options
   #endif

    namespace
    {
        const Kernels sse2Set { sse2::gainPass, sse2::filterPass, sse2::expInPlace, sse2::logInPlace, "SSE2" };

       #if TEMBRA_KERNEL_HAS_AVX2
        const Kernels avx2Set { avx2::gainPass, avx2::filterPass, avx2::expInPlace, avx2::logInPlace, "AVX2" };

        bool processorHasAvx2() noexcept
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        }

        // Chosen while the library loads, so the audio thread only reads it.
        const Kernels* const avx2Available = processorHasAvx2() ? &avx2Set : nullptr;
       #else
        const Kernels* const avx2Available = nullptr;
       #endif

        const Kernels& automatic = avx2Available != nullptr ? *avx2Available : sse2Set;
        std::atomic<const Kernels*> inUse { &automatic };
    }

    const Kernels& kernels() noexcept { return *inUse.load (std::memory_order_relaxed); }
    void useKernels (const Kernels* set) noexcept { inUse.store (set != nullptr ? set : &automatic, std::memory_order_relaxed); }
    const Kernels& sse2Kernels() noexcept { return sse2Set; }
    const Kernels* avx2Kernels() noexcept { return avx2Available; }
}
#endif
