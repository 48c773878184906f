// The feed signer's new key pair: the private half written outside the source tree for its owner
// only, the public half printed masked; a feed signed with the new key verifies against the
// printed half, and against no other key.
#include "services/online/KeyMask.h"
#include "services/online/ProductKey.h"
#include "services/online/SignedReply.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
    // The key that the printed byte list stands for, as ProductKey.cpp unmasks it.
    juce::RSAKey keyFromMaskedList (const juce::String& list)
    {
        juce::MemoryOutputStream bytes;

        for (const auto& token : juce::StringArray::fromTokens (list, ", \n", ""))
            if (token.startsWith ("0x"))
                bytes.writeByte ((char) token.substring (2).getHexValue32());

        return juce::RSAKey (olvar::online::applyKeyMask (bytes.getData(), bytes.getDataSize()).toString());
    }

    int permissionsOf (const juce::File& file)
    {
        struct stat info {};
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    juce::String signedWith (const juce::File& keyFile, const juce::String& feed)
    {
        const juce::TemporaryFile input (".json");
        input.getFile().replaceWithText (feed);
        int exitCode = -1;
        const auto text = tembra::test::runFeedSigner ({ keyFile.getFullPathName(), input.getFile().getFullPathName() }, &exitCode);
        return exitCode == 0 ? text : juce::String();
    }
}

TEST (FeedSigner, ANewKeySignsFeedsThatOnlyItsPrintedHalfAccepts)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-keys", "", false);
    const auto keyFile = folder.getChildFile ("feed-signing.pem");

    int exitCode = -1;
    const auto printed = tembra::test::runFeedSigner ({ "--new-key", keyFile.getFullPathName() }, &exitCode);
    ASSERT_EQ (exitCode, 0);
    ASSERT_TRUE (keyFile.existsAsFile());
    EXPECT_EQ (permissionsOf (keyFile), 0600);
    EXPECT_EQ (permissionsOf (folder), 0700);
    EXPECT_TRUE (keyFile.loadFileAsString().startsWith ("-----BEGIN RSA PRIVATE KEY-----"));

    // The printed list is the key's public half, masked as ProductKey.cpp embeds it.
    const auto embedded = keyFromMaskedList (printed);
    const auto [exponent, modulus] = olvar::online::keyParts (embedded);
    EXPECT_EQ (exponent, juce::BigInteger (65537));
    EXPECT_EQ (modulus.getHighestBit() + 1, 3072);

    int queryExit = -1;
    EXPECT_EQ (tembra::test::runFeedSigner ({ "--masked-public-key", keyFile.getFullPathName() }, &queryExit), printed);

    const juce::String feed = R"({"product": "Tembra", "latest": "1.2.0", "critical": false, "notes": ["New key"]})";
    const auto signedFeed = signedWith (keyFile, feed);
    ASSERT_TRUE (signedFeed.isNotEmpty());

    EXPECT_TRUE (olvar::online::parseSignedReply (signedFeed, embedded).isObject());
    EXPECT_FALSE (olvar::online::parseSignedReply (signedFeed, tembra::test::testPublicKey()).isObject());
    EXPECT_FALSE (olvar::online::parseSignedReply (signedFeed, olvar::online::productPublicKey()).isObject());
    EXPECT_FALSE (olvar::online::parseSignedReply (tembra::test::signFeed (feed), embedded).isObject());

    // An existing key is never overwritten, and no key is written into a source tree.
    const auto before = keyFile.loadFileAsString();
    tembra::test::runFeedSigner ({ "--new-key", keyFile.getFullPathName() }, &exitCode);
    EXPECT_NE (exitCode, 0);
    EXPECT_EQ (keyFile.loadFileAsString(), before);

    const auto inTree = juce::File (TEMBRA_SOURCE_DIR).getChildFile ("tools").getNonexistentChildFile ("key", ".pem", false);
    tembra::test::runFeedSigner ({ "--new-key", inTree.getFullPathName() }, &exitCode);
    EXPECT_NE (exitCode, 0);
    EXPECT_FALSE (inTree.exists());

    folder.deleteRecursively();
}
