#include "services/online/SignedReply.h"
#include "services/online/CanonicalJson.h"
#include "services/OutsideJson.h"

namespace olvar::online
{
    namespace
    {
        const juce::Identifier sigKey { "sig" };
    }

    juce::String canonicalJsonWithoutSig (const juce::var& reply)
    {
        auto* source = reply.getDynamicObject();

        if (source == nullptr)
            return {};

        juce::DynamicObject::Ptr copy (new juce::DynamicObject());

        for (const auto& property : source->getProperties())
            if (property.name != sigKey)
                copy->setProperty (property.name, property.value);

        return canonicalJson (juce::var (copy.get()));
    }

    juce::BigInteger sha256AsBigInteger (const juce::String& text)
    {
        const juce::SHA256 digest (text.toRawUTF8(), text.getNumBytesAsUTF8());
        juce::BigInteger value;
        value.loadFromMemoryBlock (digest.getRawData());
        return value;
    }

    std::pair<juce::BigInteger, juce::BigInteger> keyParts (const juce::RSAKey& key)
    {
        // The framework keeps the parts to itself; its text form is "part1,part2" in hex.
        const auto text = key.toString();
        juce::BigInteger first, second;
        first.parseString (text.upToFirstOccurrenceOf (",", false, false), 16);
        second.parseString (text.fromFirstOccurrenceOf (",", false, false), 16);
        return { first, second };
    }

    bool verifySignedJson (const juce::var& reply, const juce::RSAKey& key)
    {
        if (! reply.isObject())
            return false;

        const auto sig = reply[sigKey].toString();
        const auto [exponent, modulus] = keyParts (key);

        if (sig.isEmpty() || exponent.isZero() || modulus.isZero())
            return false;

        // A signature is a number below the modulus. The arithmetic takes time that grows with
        // the cube of its length, so a longer text is refused before any of it is done.
        if (sig.length() > (modulus.getHighestBit() + 4) / 4)
            return false;

        juce::BigInteger value;
        value.parseString (sig, 16);

        // The framework's key refuses (and asserts on) a value of zero.
        if (value.isZero() || value.isNegative() || value.compareAbsolute (modulus) >= 0)
            return false;

        if (! key.applyToValue (value))
            return false;

        return value == sha256AsBigInteger (canonicalJsonWithoutSig (reply));
    }

    juce::var parseSignedReply (const juce::String& text, const juce::RSAKey& key)
    {
        // Parsed before the signature is checked, so anyone on the way may have written it.
        const auto reply = outside::readJson (text).value;

        if (reply.isObject() && verifySignedJson (reply, key))
            return reply;

        return {};
    }
}
