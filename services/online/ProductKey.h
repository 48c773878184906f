#pragma once

#include <juce_cryptography/juce_cryptography.h>

namespace olvar::online
{
    /** The public half of the maker's update-signing key, unmasked from its embedded form. Only
        used to check reply signatures; the private half never ships. */
    juce::RSAKey productPublicKey();
}
