// Signs an update feed for the plug-in's update check.
//
//   tembra-feed-signer <private-key.pem> <feed.json> [<signed-feed.json>]
//       Reads the JSON object of feed.json, signs every key but "sig" in the order written and
//       writes the feed with its "sig" (to the output file, or to standard output).
//   tembra-feed-signer --public-key <private-key.pem>
//       Prints the public half as "exponent,modulus" in hex (the form juce::RSAKey reads).
//   tembra-feed-signer --masked-public-key <private-key.pem>
//       Prints the public half masked, as the byte list embedded in services/online/ProductKey.cpp.
//   tembra-feed-signer --new-key <private-key.pem>
//       Makes a new key pair (RSA, 3072 bits, from the operating system's random source): writes
//       the private key to a new file that only its owner can read, outside any source tree,
//       and prints the public half masked, as the byte list to embed in ProductKey.cpp.
//
// The private key file stays with the maker; it is never part of the source tree.
#include "PrivateKeyFile.h"
#include "services/OutsideJson.h"
#include "services/online/CanonicalJson.h"
#include "services/online/KeyMask.h"
#include "services/online/SignedReply.h"

#include <iostream>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "tembra-feed-signer: " << message << std::endl;
        return 1;
    }

    juce::String publicKeyText (const tembra::tools::RsaPrivateKey& key)
    {
        return key.publicExponent.toString (16) + "," + key.modulus.toString (16);
    }

    juce::String maskedKeyList (const juce::String& keyText)
    {
        const auto masked = olvar::online::applyKeyMask (keyText.toRawUTF8(), keyText.getNumBytesAsUTF8());
        juce::String list;

        for (size_t i = 0; i < masked.getSize(); ++i)
        {
            list << (i % 16 == 0 ? (i == 0 ? "" : ",\n") : ", ")
                 << "0x" << juce::String::toHexString ((int) (juce::uint8) masked[i]).paddedLeft ('0', 2);
        }

        return list + "\n";
    }

    constexpr int newKeyBits = 3072;

    int makeKeyPair (const juce::File& keyFile)
    {
        if (const auto usable = tembra::tools::checkNewPrivateKeyFile (keyFile); usable.failed())
            return fail (usable.getErrorMessage());

        tembra::tools::RsaPrivateKey key;

        try
        {
            key = tembra::tools::makePrivateKey (newKeyBits);
        }
        catch (const std::exception& e)
        {
            return fail (e.what());
        }

        const auto pem = tembra::tools::privateKeyPem (key);
        const auto written = tembra::tools::writeNewPrivateKeyFile (keyFile, pem);

        if (written.failed())
            return fail (written.getErrorMessage());

        // The file as written must read back and sign what its public half verifies.
        tembra::tools::RsaPrivateKey reread;
        const auto digest = olvar::online::sha256AsBigInteger ("tembra-feed-signer");
        auto opened = tembra::tools::signValue (key, digest);

        if (tembra::tools::readPrivateKeyFile (keyFile, reread).failed()
             || ! juce::RSAKey (publicKeyText (reread)).applyToValue (opened) || opened != digest)
        {
            keyFile.deleteFile();
            return fail ("the new key does not verify its own signature: nothing was kept");
        }

        std::cerr << "tembra-feed-signer: wrote the private key to " << keyFile.getFullPathName()
                  << " (readable by its owner only). Keep it safe: it is the only way to sign feeds"
                  << " that this public half accepts.\n"
                  << "The public half, masked, to paste into maskedKey in services/online/ProductKey.cpp:" << std::endl;
        std::cout << maskedKeyList (publicKeyText (key)).toRawUTF8();
        return 0;
    }

    int signFeed (const tembra::tools::RsaPrivateKey& key, const juce::File& input, const juce::String& outputPath)
    {
        // Read as the plug-in reads the feed it fetches: what is signed is what the plug-in checks.
        const auto feed = olvar::outside::readJsonFile (input).value;

        if (! feed.isObject())
            return fail (input.getFullPathName() + " does not hold a JSON object");

        const auto digest = olvar::online::sha256AsBigInteger (olvar::online::canonicalJsonWithoutSig (feed));
        const auto signature = tembra::tools::signValue (key, digest);

        // The signed feed: every key but "sig" in its order, then the signature.
        juce::DynamicObject::Ptr signedFeed (new juce::DynamicObject());

        for (const auto& property : feed.getDynamicObject()->getProperties())
            if (property.name.toString() != "sig")
                signedFeed->setProperty (property.name, property.value);

        signedFeed->setProperty ("sig", signature.toString (16));
        const auto text = olvar::online::canonicalJson (juce::var (signedFeed.get())) + "\n";

        // Refuse to hand out a feed that its own public key does not accept.
        const juce::RSAKey publicKey (publicKeyText (key));

        if (! olvar::online::parseSignedReply (text, publicKey).isObject())
            return fail ("the signature does not verify: the key file is inconsistent");

        if (outputPath.isEmpty())
        {
            std::cout << text.toRawUTF8();
            return 0;
        }

        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (outputPath));
        return output.replaceWithText (text, false, false, "\n") ? 0 : fail ("cannot write " + output.getFullPathName());
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const bool keyQuery = args.size() == 2 && (args[0] == "--public-key" || args[0] == "--masked-public-key");
    const bool newKey = args.size() == 2 && args[0] == "--new-key";

    if (! keyQuery && ! newKey && (args.size() < 2 || args.size() > 3 || args[0].startsWith ("-")))
        return fail ("usage: tembra-feed-signer <private-key.pem> <feed.json> [<signed-feed.json>]\n"
                     "       tembra-feed-signer --public-key | --masked-public-key <private-key.pem>\n"
                     "       tembra-feed-signer --new-key <private-key.pem>");

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (newKey)
        return makeKeyPair (cwd.getChildFile (args[1]));

    tembra::tools::RsaPrivateKey key;
    const auto read = tembra::tools::readPrivateKeyFile (cwd.getChildFile (keyQuery ? args[1] : args[0]), key);

    if (read.failed())
        return fail (read.getErrorMessage());

    if (keyQuery)
    {
        const auto text = publicKeyText (key);
        std::cout << (args[0] == "--public-key" ? text + "\n" : maskedKeyList (text)).toRawUTF8();
        return 0;
    }

    return signFeed (key, cwd.getChildFile (args[1]), args[2]);
}
