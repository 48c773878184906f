#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

// The signature scheme of update replies: the reply object without "sig", written as canonical
// JSON, hashed with SHA-256 and read as a little-endian integer h. "sig" is the hexadecimal
// integer s with s^e mod n == h for the product's public key (e, n): raw RSA over the digest.
namespace olvar::online
{
    /** The canonical text of every property but "sig", in reply order; empty for a non-object. */
    juce::String canonicalJsonWithoutSig (const juce::var& reply);

    /** SHA-256 of the text's UTF-8 bytes, first digest byte least significant. */
    juce::BigInteger sha256AsBigInteger (const juce::String& text);

    /** True exactly when the reply's "sig" opens, under the key, to the digest of its canonical
        text. A missing or zero signature, one with more hex digits than the modulus or not below
        it, or a key with a zero part, is rejected before any key arithmetic. */
    bool verifySignedJson (const juce::var& reply, const juce::RSAKey& key);

    /** The parsed reply (read by the bounded reader of outside JSON) when it is an object with a
        valid signature, otherwise void. */
    juce::var parseSignedReply (const juce::String& text, const juce::RSAKey& key);

    /** Both parts of a key (exponent, modulus); zero when the key holds none. */
    std::pair<juce::BigInteger, juce::BigInteger> keyParts (const juce::RSAKey& key);
}
