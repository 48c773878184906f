#include "PrivateKeyFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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

    //==============================================================================
    namespace
    {
        // Bytes from the operating system's random source (never the framework's Random, whose
        // state is 48 bits: a key from it could be guessed).
        juce::MemoryBlock systemRandomBytes (size_t count)
        {
            juce::MemoryBlock bytes (count);
            size_t filled = 0;

            while (filled < count)
            {
                const auto got = getrandom (static_cast<char*> (bytes.getData()) + filled, count - filled, 0);

                if (got < 0 && errno != EINTR)
                    throw std::runtime_error ("no random bytes from the operating system");

                if (got > 0)
                    filled += (size_t) got;
            }

            return bytes;
        }

        // The odd primes below 2000, which sieve the candidates before the costly test.
        std::vector<int> smallOddPrimes()
        {
            std::vector<int> primes;

            for (int n = 3; n < 2000; n += 2)
                if (std::all_of (primes.begin(), primes.end(), [n] (int p) { return n % p != 0; }))
                    primes.push_back (n);

            return primes;
        }

        // A prime of exactly `bits` bits whose top two bits are set (so that a product of two
        // has twice the bits) and for which p - 1 is coprime to the exponent: the first one at
        // or after a random odd start that no small prime divides and that passes Miller-Rabin.
        juce::BigInteger makePrime (int bits, const juce::BigInteger& exponent)
        {
            static const auto sieve = smallOddPrimes();

            for (;;)
            {
                juce::BigInteger start;
                start.loadFromMemoryBlock (systemRandomBytes ((size_t) bits / 8));
                start.setBit (bits - 1);
                start.setBit (bits - 2);
                start.setBit (0);

                std::vector<int> residues;

                for (const int p : sieve)
                    residues.push_back ((int) (start % juce::BigInteger (p)).getBitRangeAsInt (0, 31));

                for (int offset = 0; offset < 100000; offset += 2)
                {
                    bool divisible = false;

                    for (size_t i = 0; i < sieve.size() && ! divisible; ++i)
                        divisible = (residues[i] + offset) % sieve[i] == 0;

                    if (divisible)
                        continue;

                    const auto candidate = start + offset;

                    if (candidate.getHighestBit() != bits - 1)
                        break;

                    if (juce::Primes::isProbablyPrime (candidate, 16)
                         && (candidate - 1).findGreatestCommonDivisor (exponent) == juce::BigInteger (1))
                        return candidate;
                }
            }
        }

        // x with (a * x) mod m == 1, or zero when there is none. (The framework's inverseModulo
        // starts its coefficients wrongly and then adds the modulus to a huge negative number one
        // time after another: it can take hours.)
        juce::BigInteger modularInverse (const juce::BigInteger& a, const juce::BigInteger& m)
        {
            juce::BigInteger r0 (m), r1 (a % m), t0 (0), t1 (1);

            while (! r1.isZero())
            {
                juce::BigInteger quotient (r0), remainder;
                quotient.divideBy (r1, remainder);
                r0 = r1;
                r1 = remainder;
                auto t2 = t0 - quotient * t1;
                t0 = t1;
                t1 = t2;
            }

            if (! r0.isOne())
                return {};

            return t0.isNegative() ? t0 + m : t0;
        }

        // A DER length.
        void writeLength (juce::MemoryOutputStream& out, size_t length)
        {
            if (length < 0x80)
            {
                out.writeByte ((char) length);
                return;
            }

            juce::uint8 bytes[8];
            int count = 0;

            for (auto n = length; n > 0; n >>= 8)
                bytes[count++] = (juce::uint8) (n & 0xff);

            out.writeByte ((char) (0x80 | count));

            while (--count >= 0)
                out.writeByte ((char) bytes[count]);
        }

        // A DER INTEGER of a non-negative number: big-endian, shortest, with a zero byte in
        // front when its top bit is set.
        void writeInteger (juce::MemoryOutputStream& out, const juce::BigInteger& value)
        {
            const auto little = value.toMemoryBlock();
            std::vector<juce::uint8> big;

            for (int i = (int) little.getSize(); --i >= 0;)
                if (! big.empty() || little[(size_t) i] != 0)
                    big.push_back ((juce::uint8) little[(size_t) i]);

            if (big.empty() || (big.front() & 0x80) != 0)
                big.insert (big.begin(), 0);

            out.writeByte ((char) tagInteger);
            writeLength (out, big.size());
            out.write (big.data(), big.size());
        }

        bool isInsideSourceTree (const juce::File& file)
        {
            for (auto folder = file.getParentDirectory();; folder = folder.getParentDirectory())
            {
                if (folder.getChildFile (".git").exists())
                    return true;

                if (folder.isRoot() || folder == folder.getParentDirectory())
                    return false;
            }
        }
    }

    RsaPrivateKey makePrivateKey (int bits)
    {
        jassert (bits >= 2048 && bits % 16 == 0);
        RsaPrivateKey key;
        key.publicExponent = 65537;

        for (;;)
        {
            auto p = makePrime (bits / 2, key.publicExponent);
            auto q = makePrime (bits / 2, key.publicExponent);

            if (p == q)
                continue;

            if (p.compare (q) < 0)
                std::swap (p, q);

            const auto p1 = p - 1, q1 = q - 1;
            const auto phi = p1 * q1;

            key.modulus = p * q;
            key.privateExponent = modularInverse (key.publicExponent, phi);
            key.prime1 = p;
            key.prime2 = q;
            key.exponent1 = key.privateExponent % p1;
            key.exponent2 = key.privateExponent % q1;
            key.coefficient = modularInverse (q, p);

            if (key.modulus.getHighestBit() == bits - 1 && ! key.privateExponent.isZero())
                return key;
        }
    }

    juce::String privateKeyPem (const RsaPrivateKey& key)
    {
        juce::MemoryOutputStream body;

        for (const auto* number : { &key.modulus, &key.publicExponent, &key.privateExponent, &key.prime1,
                                    &key.prime2, &key.exponent1, &key.exponent2, &key.coefficient })
        {
            if (number == &key.modulus)
                writeInteger (body, juce::BigInteger (0)); // version

            writeInteger (body, *number);
        }

        juce::MemoryOutputStream der;
        der.writeByte ((char) tagSequence);
        writeLength (der, body.getDataSize());
        der << body.getMemoryBlock();

        const auto base64 = juce::Base64::toBase64 (der.getData(), der.getDataSize());
        juce::String pem ("-----BEGIN RSA PRIVATE KEY-----\n");

        for (int i = 0; i < base64.length(); i += 64)
            pem << base64.substring (i, i + 64) << "\n";

        return pem + "-----END RSA PRIVATE KEY-----\n";
    }

    juce::Result checkNewPrivateKeyFile (const juce::File& file)
    {
        if (isInsideSourceTree (file))
            return juce::Result::fail (file.getFullPathName() + " lies inside a source tree: keep the private key outside it");

        if (file.exists())
            return juce::Result::fail (file.getFullPathName() + " exists already: it is not overwritten");

        return juce::Result::ok();
    }

    juce::Result writeNewPrivateKeyFile (const juce::File& file, const juce::String& pem)
    {
        if (const auto usable = checkNewPrivateKeyFile (file); usable.failed())
            return usable;

        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory() && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
            return juce::Result::fail ("cannot make the folder " + folder.getFullPathName());

        // Created owner-only from the start: the key is never readable by others, not even for a moment.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);

        if (fd < 0)
            return juce::Result::fail ("cannot create " + file.getFullPathName());

        const auto* bytes = pem.toRawUTF8();
        const auto size = pem.getNumBytesAsUTF8();
        size_t written = 0;

        while (written < size)
        {
            const auto n = ::write (fd, bytes + written, size - written);

            if (n <= 0 && errno != EINTR)
                break;

            if (n > 0)
                written += (size_t) n;
        }

        const bool synced = ::fsync (fd) == 0;
        ::close (fd);

        if (written != size || ! synced)
        {
            file.deleteFile();
            return juce::Result::fail ("cannot write " + file.getFullPathName());
        }

        return juce::Result::ok();
    }
}
