#include "PrivateKeyFile.h"

namespace tembra::tools
{
    namespace
    {
        constexpr juce::uint8 tagInteger = 0x02;
        constexpr juce::uint8 tagOctetString = 0x04;
        constexpr juce::uint8 tagObjectId = 0x06;
        constexpr juce::uint8 tagSequence = 0x30;

        // 1.2.840.113549.1.1.1, rsaEncryption
        const juce::uint8 rsaEncryptionId[] = { 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01 };

        /** Reads DER elements from a byte range; any malformed element sets failed. */
        struct DerReader
        {
            const juce::uint8* pos;
            const juce::uint8* end;
            bool failed = false;

            // Returns the contents of the next element, which must carry the tag.
            DerReader next (juce::uint8 tag)
            {
                if (failed || end - pos < 2 || *pos != tag)
                    return fail();

                ++pos;
                size_t length = *pos++;

                if (length & 0x80)
                {
                    const auto count = length & 0x7f;

                    if (count == 0 || count > 4 || (size_t) (end - pos) < count)
                        return fail();

                    length = 0;

                    for (size_t i = 0; i < count; ++i)
                        length = (length << 8) | *pos++;
                }

                if ((size_t) (end - pos) < length)
                    return fail();

                DerReader contents { pos, pos + length };
                pos += length;
                return contents;
            }

            juce::BigInteger integer()
            {
                auto contents = next (tagInteger);
                failed = failed || contents.failed;
                juce::BigInteger value;

                // Big-endian, two's complement; key numbers are positive.
                for (auto* p = contents.pos; p < contents.end; ++p)
                {
                    value <<= 8;
                    value += (int) *p;
                }

                return value;
            }

            DerReader fail()
            {
                failed = true;
                return { end, end, true };
            }
        };

        bool readRsaPrivateKey (DerReader der, RsaPrivateKey& key)
        {
            auto body = der.next (tagSequence);
            body.integer(); // version
            key.modulus = body.integer();
            key.publicExponent = body.integer();
            key.privateExponent = body.integer();
            key.prime1 = body.integer();
            key.prime2 = body.integer();
            key.exponent1 = body.integer();
            key.exponent2 = body.integer();
            key.coefficient = body.integer();
            return ! der.failed && ! body.failed && ! key.modulus.isZero() && ! key.privateExponent.isZero();
        }

        bool readPkcs8 (DerReader der, RsaPrivateKey& key)
        {
            auto body = der.next (tagSequence);
            body.integer(); // version
            auto algorithm = body.next (tagSequence);
            auto id = algorithm.next (tagObjectId);
            const auto inner = body.next (tagOctetString);

            if (der.failed || body.failed || algorithm.failed || id.failed
                 || (size_t) (id.end - id.pos) != sizeof (rsaEncryptionId)
                 || std::memcmp (id.pos, rsaEncryptionId, sizeof (rsaEncryptionId)) != 0)
                return false;

            return readRsaPrivateKey (inner, key);
        }
    }

    juce::Result readPrivateKeyFile (const juce::File& file, RsaPrivateKey& key)
    {
        const auto text = file.loadFileAsString();

        for (const juce::String label : { "PRIVATE KEY", "RSA PRIVATE KEY" })
        {
            const auto begin = "-----BEGIN " + label + "-----";
            const auto end = "-----END " + label + "-----";

            if (! text.contains (begin))
                continue;

            const auto base64 = text.fromFirstOccurrenceOf (begin, false, false)
                                    .upToFirstOccurrenceOf (end, false, false)
                                    .removeCharacters (" \t\r\n");
            juce::MemoryOutputStream der;

            if (! juce::Base64::convertFromBase64 (der, base64))
                return juce::Result::fail ("the key file's base64 text is damaged");

            const auto* data = static_cast<const juce::uint8*> (der.getData());
            const DerReader reader { data, data + der.getDataSize() };
            const bool ok = label == "PRIVATE KEY" ? readPkcs8 (reader, key) : readRsaPrivateKey (reader, key);

            return ok ? juce::Result::ok() : juce::Result::fail ("not an RSA private key");
        }

        return juce::Result::fail ("no unencrypted PEM private key in " + file.getFullPathName());
    }

    juce::BigInteger signValue (const RsaPrivateKey& key, const juce::BigInteger& value)
    {
        auto m1 = value;
        m1.exponentModulo (key.exponent1, key.prime1);
        auto m2 = value;
        m2.exponentModulo (key.exponent2, key.prime2);

        // h = coefficient * (m1 - m2) mod p, kept non-negative
        auto difference = m1 - (m2 % key.prime1);

        if (difference.isNegative())
            difference += key.prime1;

        auto h = (key.coefficient * difference) % key.prime1;
        return m2 + h * key.prime2;
    }
}
