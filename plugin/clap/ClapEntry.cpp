// The exported entry point of Tembra.clap and its one factory.
#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapDescriptor.h"
#include "plugin/clap/ClapWrapper.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
    using namespace tembra::clap;

    uint32_t factoryPluginCount (const clap_plugin_factory* factory)
    {
        return factory != nullptr ? 1 : 0;
    }

    const clap_plugin_descriptor* factoryDescriptor (const clap_plugin_factory* factory, uint32_t index)
    {
        return factory != nullptr && index == 0 ? &descriptor() : nullptr;
    }

    const clap_plugin* factoryCreate (const clap_plugin_factory* factory, const clap_host* host, const char* pluginId)
    {
        if (factory == nullptr || host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor().id) != 0)
            return nullptr;

        return ClapWrapper::create (host);
    }

    const clap_plugin_factory pluginFactory { factoryPluginCount, factoryDescriptor, factoryCreate };

    // Nothing is set up ahead: JUCE starts with the first instance and stops with the last, so
    // init and deinit may come any number of times.
    bool entryInit (const char*)
    {
       #if JUCE_WINDOWS
        // JUCE registers its window classes with the module's own instance, not the host's (any
        // address inside the module names it).
        static const char anchor = 0;
        HMODULE module = nullptr;

        if (GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR> (&anchor), &module))
            juce::Process::setCurrentModuleInstanceHandle (module);
       #endif

        return true;
    }
    void entryDeinit() {}

    const void* entryGetFactory (const char* factoryId)
    {
        return factoryId != nullptr && std::strcmp (factoryId, clapPluginFactoryId) == 0 ? &pluginFactory : nullptr;
    }
}

// The module's one exported symbol (a Windows DLL that marks one export exports nothing else).
#if JUCE_WINDOWS
 #define TEMBRA_CLAP_EXPORT __declspec (dllexport)
#else
 #define TEMBRA_CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

extern "C" TEMBRA_CLAP_EXPORT const clap_plugin_entry clap_entry {
    clapVersion, entryInit, entryDeinit, entryGetFactory
};
