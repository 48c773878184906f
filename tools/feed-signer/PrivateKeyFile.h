#pragma once

#include <juce_core/juce_core.h>

namespace tembra::tools
{
    /** The numbers of an RSA private key. */
    struct RsaPrivateKey
    {
        juce::BigInteger modulus, publicExponent, privateExponent;
        juce::BigInteger prime1, prime2, exponent1, exponent2, coefficient;
    };

    /** Reads an unencrypted PEM private key as openssl writes it ("PRIVATE KEY", PKCS #8, or
        "RSA PRIVATE KEY", PKCS #1). Fails with a message for anything else. */
    juce::Result readPrivateKeyFile (const juce::File& file, RsaPrivateKey& key);

    /** s = h^d mod n, computed through the two primes. */
    juce::BigInteger signValue (const RsaPrivateKey& key, const juce::BigInteger& value);
}
