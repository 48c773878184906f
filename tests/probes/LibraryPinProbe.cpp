// A stand-in for the plug-in's shared library in the library pin test: the pin linked into a module
// that, like Tembra.clap, binds everything inside itself and exports one function.
#include "platform/LibraryPin.h"

extern "C" __attribute__ ((visibility ("default"))) int tembraPinLibrary()
{
    return olvar::platform::keepLibraryLoaded() ? 1 : 0;
}
