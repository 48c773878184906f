#include "presets/PresetLibrary.h"

namespace tembra
{
    PresetLibrary::PresetLibrary() = default;
}
