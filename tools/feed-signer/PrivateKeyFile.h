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

    /** A new RSA key with public exponent 65537 and a modulus of exactly `bits` bits (at least
        2048), its primes drawn from the operating system's random source. */
    RsaPrivateKey makePrivateKey (int bits);

    /** The key as an unencrypted PEM "RSA PRIVATE KEY" (PKCS #1), the form readPrivateKeyFile
        reads. */
    juce::String privateKeyPem (const RsaPrivateKey& key);

    /** Writes the PEM text to a new file that only its owner may read or write. Refuses a file
        that exists, and one inside a source tree (a folder above it holds ".git"): the private
        key never goes where it could be committed. The folder is made (owner-only) when missing. */
    juce::Result writeNewPrivateKeyFile (const juce::File& file, const juce::String& pem);

    /** The checks of writeNewPrivateKeyFile, made before a key is generated for the file. */
    juce::Result checkNewPrivateKeyFile (const juce::File& file);
}
