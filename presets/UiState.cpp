#include "presets/UiState.h"
