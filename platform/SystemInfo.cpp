/*
 * Reads the processor's brand string and the total physical memory, each through the platform's
 * own interface. On Windows it uses the CPUID intrinsic and GlobalMemoryStatusEx; elsewhere it
 * uses cpuid.h on x86 and sysinfo. processorBrand goes through the local cpuid helper, which fails
 * off x86, so the brand comes back empty there.
 */
#include "platform/SystemInfo.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <intrin.h>
 #include <windows.h>
#else
 #include <sys/sysinfo.h>
 #if defined (__x86_64__) || defined (__i386__)
  #include <cpuid.h>
 #endif
#endif

namespace olvar::platform
{
    namespace
    {
        constexpr unsigned int highestExtendedLeaf = 0x80000000u;
        constexpr unsigned int firstBrandLeaf = 0x80000002u;
        constexpr unsigned int lastBrandLeaf = 0x80000004u;

        // Fills regs with EAX, EBX, ECX, EDX of a CPUID leaf; false where CPUID is not available.
        bool cpuid (unsigned int leaf, unsigned int (&regs)[4])
        {
           #if JUCE_WINDOWS
            int values[4] {};
            __cpuid (values, (int) leaf);
            std::memcpy (regs, values, sizeof (regs));
            return true;
           #elif defined (__x86_64__) || defined (__i386__)
            __cpuid (leaf, regs[0], regs[1], regs[2], regs[3]);
            return true;
           #else
            juce::ignoreUnused (leaf, regs);
            return false;
           #endif
        }
    }

    juce::String processorBrand()
    {
        unsigned int regs[4] {};

        // Leaf 0x80000000 reports in EAX the highest extended leaf. Below 0x80000004 not all three
        // brand leaves exist, so nothing is read.
        if (! cpuid (highestExtendedLeaf, regs) || regs[0] < lastBrandLeaf)
            return {};

        // Three leaves of 16 bytes give 48 characters, and the zero-initialised 49th byte ends the
        // string even when all 48 are used.
        char brand[49] {};

        for (unsigned int leaf = firstBrandLeaf; leaf <= lastBrandLeaf; ++leaf)
        {
            cpuid (leaf, regs);
            std::memcpy (brand + 16 * (leaf - firstBrandLeaf), regs, sizeof (regs));
        }

        return juce::String (juce::CharPointer_UTF8 (brand)).trim();
    }

    juce::uint64 totalMemoryBytes()
    {
       #if JUCE_WINDOWS
        MEMORYSTATUSEX status {};
        status.dwLength = sizeof (status);
        return GlobalMemoryStatusEx (&status) ? (juce::uint64) status.ullTotalPhys : 0;
       #else
        struct sysinfo info {};
        // totalram counts units of mem_unit bytes, so 1000 units of 4096 bytes give 4096000.
        return sysinfo (&info) == 0 ? (juce::uint64) info.totalram * (juce::uint64) info.mem_unit : 0;
       #endif
    }
}
