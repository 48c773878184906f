// The bounded readers of outside text: they read what the framework's readers read for every
// format the plug-in stores, and refuse what would exhaust the host (deep nesting, huge text,
// entity declarations, too many names) before any of it is built, also on a small stack.
#include "services/OutsideJson.h"
#include "services/OutsideXml.h"
#include "support/HostileInput.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

using namespace olvar::outside;

namespace
{
    // Decodes a byte literal as UTF-8, so the multi-byte sequences in the cases below become
    // single characters.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Turns an outcome into its name so that EXPECT_STREQ failures print a readable word instead
    // of an enum value; a value outside the listed cases falls through the switch to "?".
    const char* outcomeName (Outcome outcome)
    {
        switch (outcome)
        {
            case Outcome::read:          return "read";
            case Outcome::empty:         return "empty";
            case Outcome::missing:       return "missing";
            case Outcome::notOpened:     return "notOpened";
            case Outcome::malformed:     return "malformed";
            case Outcome::tooLarge:      return "tooLarge";
            case Outcome::tooDeep:       return "tooDeep";
            case Outcome::tooComplex:    return "tooComplex";
            case Outcome::declaresTypes: return "declaresTypes";
        }

        return "?";
    }

    // Builds one object with count members, each named prefix plus its index and set to 0:
    // manyMembers (2, "m") gives {"m0": 0, "m1": 0}. Calls with different prefixes produce names
    // no other call shares.
    juce::String manyMembers (int count, const juce::String& prefix)
    {
        juce::StringArray members;

        for (int i = 0; i < count; ++i)
            members.add ("\"" + prefix + juce::String (i) + "\": 0");

        return "{" + members.joinIntoString (", ") + "}";
    }

    // Gives levels opening brackets and then as many closing ones, so nestedArrays (3) is
    // "[[[]]]", with the innermost array three levels down.
    juce::String nestedArrays (int levels)
    {
        return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels);
    }
}

TEST (OutsideJson, ReadsWhatTheFrameworksParserReads)
{
    // The framework's own parser is the reference for every text it can read safely.
    const char* texts[] = {
        R"({"a": 1, "b": [true, false, null], "c": "x", "d": {"e": []}})",
        R"([1, 2.5, -3, 1e3, 12345678901, 0.30000000000000004, -0.0, 007])",
        R"(["\a\b\f\n\r\t\/\\\"\'", "\q", "\u00e9\u20ac", "caf)" "\xc3\xa9" R"("])",
        R"({"a": 'single', "b": [1, 2, ], "c": {"d": 1, }, })",
        "  \n\t[ - 5 , 1.5E2 ]  ",
        R"({"dup": 1, "other": 2, "dup": 3})",
        "[1] text after the value",
        "[]",
        "{}",
    };

    // Each text must be read and must print, on one line, exactly as the framework's parse of the
    // same text prints. This includes lenient forms such as single quotes, trailing commas,
    // leading zeros, a space after the minus, unknown escapes and a repeated member name.
    for (const auto* text : texts)
    {
        const auto ours = readJson (utf8 (text));
        ASSERT_TRUE (ours.isRead()) << text;
        EXPECT_EQ (juce::JSON::toString (ours.value, true), juce::JSON::toString (juce::JSON::parse (utf8 (text)), true)) << text;
    }

    // trailingText is set only when something other than white space follows the value, and the
    // value is still read; 1 fits a 32-bit int while 12345678901 is held as int64, and 1e999
    // overflows a double and reads as infinity instead of being refused.
    EXPECT_TRUE (readJson ("[1] text").trailingText);
    EXPECT_FALSE (readJson ("[1]  \n").trailingText);
    EXPECT_TRUE (readJson ("[1]").value[0].isInt());
    EXPECT_TRUE (readJson ("[12345678901]").value[0].isInt64());
    EXPECT_TRUE (std::isinf ((double) readJson ("[1e999]").value[0]));
}

TEST (OutsideJson, RefusesWhatItCannotReadWithinItsLimits)
{
    struct Case { const char* name; juce::String text; Outcome expected; };

    // The default limits are pinned here. 64 nested arrays read and 65 do not, and 256 members
    // read and 257 do not. On size, "[\"" plus (1 << 20) - 4 x's plus "\"]" is exactly 1 << 20
    // characters and reads, while one more x is refused. A lone number or string at top level is
    // malformed.
    const Case cases[] = {
        { "blank", " \n ", Outcome::empty },
        { "nothing", "", Outcome::empty },
        { "a number", "5", Outcome::malformed },
        { "a string", "\"x\"", Outcome::malformed },
        { "empty member name", R"({"": 1})", Outcome::malformed },
        { "unterminated string", R"(["abc)", Outcome::malformed },
        { "unterminated array", "[1, 2", Outcome::malformed },
        { "missing comma", "[1 2]", Outcome::malformed },
        { "zero character", R"(["a\u0000b"])", Outcome::malformed },
        { "bad unicode escape", R"(["\u12g4"])", Outcome::malformed },
        { "nan is no literal", "[nan]", Outcome::malformed },
        { "unquoted name", "{a: 1}", Outcome::malformed },
        { "64 levels", nestedArrays (64), Outcome::read },
        { "65 levels", nestedArrays (65), Outcome::tooDeep },
        { "300,000 opening brackets", tembra::test::openBrackets (300000), Outcome::tooDeep },
        { "deep objects", juce::String::repeatedString (R"({"a":)", 100000), Outcome::tooDeep },
        { "256 members", manyMembers (256, "m"), Outcome::read },
        { "257 members", manyMembers (257, "m"), Outcome::tooComplex },
        { "one byte past the limit", "[\"" + juce::String::repeatedString ("x", (1 << 20) - 3) + "\"]", Outcome::tooLarge },
        { "at the limit", "[\"" + juce::String::repeatedString ("x", (1 << 20) - 4) + "\"]", Outcome::read },
    };

    for (const auto& c : cases)
    {
        const auto result = readJson (c.text);
        EXPECT_STREQ (outcomeName (result.outcome), outcomeName (c.expected)) << c.name;
        // A refused text must leave value void, so a caller can never pick up a half-built value;
        // a read text must not.
        EXPECT_EQ (result.value.isVoid(), c.expected != Outcome::read) << c.name;
    }

    // Distinct member names go into the framework's name pool for good: a text may use only so many.
    juce::StringArray objects;

    // Each of the twenty objects stays within the per-object limit and uses its own prefix.
    // Together they bring 20 * maxJsonMembers distinct names, which the reader refuses as
    // tooComplex.
    for (int i = 0; i < 20; ++i)
        objects.add (manyMembers (maxJsonMembers, "n" + juce::String (i) + "_"));

    EXPECT_STREQ (outcomeName (readJson ("[" + objects.joinIntoString (",") + "]").outcome), "tooComplex");
    // The first limit bounds the text's size: "[1]" has three characters, one over the limit of 2.
    EXPECT_STREQ (outcomeName (readJson ("[1]", { 2, 64 }).outcome), "tooLarge");
}

TEST (OutsideJson, DecodesSurrogatePairsAsOneCharacter)
{
    struct Case { const char* text; const char* expected; };

    // A high surrogate escape followed by a low one becomes one character. A high one not followed
    // by a low one, or a low one alone, becomes U+FFFD. In the doubled case the first high
    // surrogate is replaced while the next two still pair up. Raw UTF-8 in the text passes through
    // unchanged.
    const Case cases[] = {
        { R"(["\ud83d\ude00"])", "\xf0\x9f\x98\x80" },
        { R"(["\uD83D\uDE00!"])", "\xf0\x9f\x98\x80!" },
        { R"(["\ud83dx"])", "\xef\xbf\xbdx" },
        { R"(["\ude00"])", "\xef\xbf\xbd" },
        { R"(["\ud83d\ud83d\ude00"])", "\xef\xbf\xbd\xf0\x9f\x98\x80" },
        { "[\"\xf0\x9f\x98\x80\"]", "\xf0\x9f\x98\x80" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readJson (utf8 (c.text)).value[0].toString(), utf8 (c.expected)) << c.text;
}

TEST (OutsideJson, DeepTextOnASmallStackIsRefusedInTime)
{
    JsonText result;
    // The size limit of 1 << 22 (4,194,304) is well above the 300,000 brackets. So the depth
    // count, not the size check, must stop the reader, and it must do so before the small stack
    // runs out.
    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { result = readJson (tembra::test::openBrackets (300000), { 1 << 22, 64 }); }));
    EXPECT_STREQ (outcomeName (result.outcome), "tooDeep");
}

TEST (OutsideJson, WritesStrictJsonThatReadsBackUnchanged)
{
    // Mixes control characters below space, which strict JSON must escape, with DEL and multi-byte
    // UTF-8 characters, which may be written as they are.
    const auto text = utf8 ("bell\x07 tab\t nl\n quote\" back\\ del\x7f \xc2\xb7 \xf0\x9f\x98\x80 \x1f");
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("text", text);
    object->setProperty ("numbers", juce::Array<juce::var> { 0.42f, 1.0, -2, (juce::int64) 12345678901, 1.5e-7, 2.0e7 });
    object->setProperty ("truth", true);

    const auto written = writeJson (juce::var (object.get()));
    EXPECT_EQ (written, utf8 (R"({"text": "bell\u0007 tab\t nl\n quote\" back\\ del)" "\x7f \xc2\xb7 \xf0\x9f\x98\x80 " R"(\u001f", )"
                              R"("numbers": [0.419999986886978, 1.0, -2, 12345678901, 1.5e-7, 2.0e7], "truth": true})"));

    const auto reread = readJson (written);
    ASSERT_TRUE (reread.isRead());
    EXPECT_EQ (reread.value["text"].toString(), text);
    // Narrowing the reread double back to float gives exactly 0.42f again, and writing the reread
    // value reproduces the same text, so a save, load and save cycle is stable.
    EXPECT_EQ ((float) (double) reread.value["numbers"][0], 0.42f);
    EXPECT_EQ (writeJson (reread.value), written);

    // What strict JSON cannot hold is written as null, never as a word of the framework's.
    juce::DynamicObject::Ptr inner (new juce::DynamicObject());
    // NaN, infinity, void, undefined and binary data have no strict JSON form.
    const juce::Array<juce::var> odd { std::nan (""), INFINITY, juce::var(), juce::var::undefined(),
                                       juce::var (juce::MemoryBlock ("ab", 2)) };
    EXPECT_EQ (writeJson (odd), "[null, null, null, null, null]");
}

//==============================================================================
TEST (OutsideXml, ReadsWhatTheFrameworksWriterWrites)
{
    // Builds a tree shaped like stored state: three PARAM elements, and a NONPARAM whose attribute
    // holds quotes, angle brackets, ampersands, tab, CR, a control character and multi-byte
    // characters. It also has an empty attribute and a TEXT element with markup characters in its
    // text.
    juce::XmlElement root ("TEMBRA");

    for (int i = 0; i < 3; ++i)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i * 0.5);
    }

    auto* nonParam = root.createNewChildElement ("NONPARAM");
    const auto awkward = utf8 ("{\"pname\": \"<Bus> & 'Glue'\"}\n\ttab\r\x07 \xc2\xb7 \xf0\x9f\x98\x80");
    nonParam->setAttribute ("ui", awkward);
    nonParam->setAttribute ("unit2", "");
    auto* text = root.createNewChildElement ("TEXT");
    text->addTextElement ("some <text> & more");

    // Three outputs must each read back to a tree equal to the original: the default one with its
    // header, the single-line one, and the one without a header. Attribute order must match too,
    // since isEquivalentTo is told not to ignore it.
    for (const auto& document : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine()),
                                  root.toString (juce::XmlElement::TextFormat().withoutHeader()) })
    {
        const auto read = readXml (document);
        ASSERT_TRUE (read.isRead()) << document;
        EXPECT_TRUE (read.root->isEquivalentTo (&root, false)) << document;
        EXPECT_EQ (read.root->getChildByName ("NONPARAM")->getStringAttribute ("ui"), awkward);
    }

    // The framework's binary chunk layout, as copyXmlToBinary makes it.
    juce::MemoryBlock chunk;
    // copyXmlToBinary wraps the same tree in the framework's binary chunk, which readXmlChunk must
    // take apart into an equal tree.
    juce::AudioProcessor::copyXmlToBinary (root, chunk);
    const auto fromChunk = readXmlChunk (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (fromChunk.isRead());
    EXPECT_TRUE (fromChunk.root->isEquivalentTo (&root, false));
}

TEST (OutsideXml, ReadsCommentsInstructionsCdataAndLineEnds)
{
    // The input starts with a byte-order mark, a declaration, a comment and a processing
    // instruction. It mixes quote styles and spaces around '=', uses CRLF, and has named, decimal,
    // hex and upper-case entity references plus CDATA. It ends with text and an unclosed tag after
    // the root, which the reader ignores.
    const auto read = readXml (utf8 ("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- c -->\n<R a='1' b = \"2\"><!-- inside --><?pi x?>\r\n  "
                               "<S>one\r\ntwo &amp; &lt;&#65;&#x42;&QUOT;</S><![CDATA[<raw>&]]><T/></R> trailing <junk"));
    ASSERT_TRUE (read.isRead());
    const auto& r = *read.root;
    EXPECT_EQ (r.getStringAttribute ("a"), "1");
    EXPECT_EQ (r.getStringAttribute ("b"), "2");
    ASSERT_EQ (r.getNumChildElements(), 3);   // white-space-only text is dropped
    // CRLF becomes one newline, &#65; and &#x42; become A and B, and &QUOT; is taken like &quot;.
    EXPECT_EQ (r.getChildElement (0)->getAllSubText(), "one\ntwo & <AB\"");
    // CDATA content is kept literally, markup and ampersand included, as a text child of its own.
    EXPECT_EQ (r.getChildElement (1)->getText(), "<raw>&");
    EXPECT_EQ (r.getChildElement (2)->getTagName(), "T");
}

TEST (OutsideXml, RefusesEntitiesDeepNestingAndWhatItCannotRead)
{
    // (4 << 20) / 6 is 699,050 repeats of the six-character reference, 4,194,300 characters in
    // all.
    const auto quotes = juce::String::repeatedString ("&quot;", (4 << 20) / 6);

    struct Case { const char* name; juce::String text; Outcome expected; };

    // Any DOCTYPE is refused as declaresTypes, with or without entities and also when it only
    // names an external file, so no entity is ever expanded. An entity that was never declared is
    // plain malformed. Under the depth limit of 32 passed below, 32 nested elements read and 33 do
    // not.
    const Case cases[] = {
        { "recursive entity", R"(<!DOCTYPE TEMBRA [<!ENTITY x "x&x;">]><TEMBRA a="&x;"/>)", Outcome::declaresTypes },
        { "spinning entity", R"(<!DOCTYPE TEMBRA [<!ENTITY xa ";x;&">]><TEMBRA a="&xa;"/>)", Outcome::declaresTypes },
        { "external type", R"(<!DOCTYPE TEMBRA SYSTEM "other.dtd"><TEMBRA/>)", Outcome::declaresTypes },
        { "undeclared entity", R"(<TEMBRA a="&x;"/>)", Outcome::malformed },
        { "entity in text", "<TEMBRA>&x;</TEMBRA>", Outcome::malformed },
        { "ampersand alone", "<TEMBRA a=\"a & b\"/>", Outcome::malformed },
        { "reference without digits", "<TEMBRA a=\"&#;\"/>", Outcome::malformed },
        { "reference with letters", "<TEMBRA a=\"&#12a;\"/>", Outcome::malformed },
        { "unclosed", "<TEMBRA><PARAM/>", Outcome::malformed },
        { "wrong closing tag", "<TEMBRA></OTHER>", Outcome::malformed },
        { "duplicate attribute", "<TEMBRA a=\"1\" a=\"2\"/>", Outcome::malformed },
        { "unquoted attribute", "<TEMBRA a=1/>", Outcome::malformed },
        { "element name starting with a digit", "<TEMBRA><1PARAM/></TEMBRA>", Outcome::malformed },
        { "attribute name starting with '-'", "<TEMBRA -a=\"1\"/>", Outcome::malformed },
        { "element name starting with '.'", "<.T/>", Outcome::malformed },
        { "text only", "just text", Outcome::malformed },
        { "blank", "  \n", Outcome::empty },
        { "32 levels", tembra::test::nestedElements (32), Outcome::read },
        { "33 levels", tembra::test::nestedElements (33), Outcome::tooDeep },
        { "100,000 nested elements", tembra::test::nestedElements (100000), Outcome::tooDeep },
        { "4 MB of &quot;", "<TEMBRA a=\"" + quotes + "\"/>", Outcome::tooLarge },
        { "257 attributes", [] { juce::String t ("<T"); for (int i = 0; i < 257; ++i) t << " a" << i << "=\"\""; return t + "/>"; }(), Outcome::tooComplex },
    };

    for (const auto& c : cases)
    {
        XmlText result;
        // Every case runs on a small stack with an 8 MiB size limit and depth 32, so deep texts
        // must be stopped by the depth count before the stack is used up.
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { result = readXml (c.text, { 8 << 20, 32 }); })) << c.name;

        // The 4 MiB attribute is within the 8 MiB limit, so that case is read again under the
        // default limits, which must refuse it by size.
        if (c.expected == Outcome::tooLarge)
            result = readXml (c.text);

        EXPECT_STREQ (outcomeName (result.outcome), outcomeName (c.expected)) << c.name;
        EXPECT_EQ (result.root == nullptr, c.expected != Outcome::read) << c.name;
    }
}

TEST (OutsideXml, CharactersThatTextCannotHoldReadAsReplacementCharacters)
{
    // As the framework writes a lone surrogate (&#55357;), and CESU-8 bytes in the file.
    const auto replacement = utf8 ("\xef\xbf\xbd");
    // Each of these becomes one replacement character: references to zero, to a surrogate, to a
    // lone high surrogate in decimal and past the last code point, and surrogate bytes encoded as
    // CESU-8. A reference to a valid supplementary character is kept. The same surrogate bytes in
    // element text also become one replacement character.
    const auto read = readXml (utf8 ("<R a=\"&#0;|&#xD800;|&#55357;|&#x110000;|\xed\xa0\xbd|&#128512;\">\xed\xa0\xbd</R>"));
    ASSERT_TRUE (read.isRead());
    EXPECT_EQ (read.root->getStringAttribute ("a"), replacement + "|" + replacement + "|" + replacement + "|" + replacement + "|"
                                                    + replacement + "|" + utf8 ("\xf0\x9f\x98\x80"));
    EXPECT_EQ (read.root->getAllSubText(), replacement);

    // The JSON writer never writes one either.
    EXPECT_EQ (writeJson (juce::String::charToString ((juce::juce_wchar) 0xd83d)), "\"" + replacement + "\"");
}

TEST (OutsideXml, TakesAChunkApartAsTheFrameworkDoes)
{
    // chunkOfText builds a valid chunk around the text. The lambda overwrites bytes 4 to 7, the
    // length field, in host byte order.
    const auto good = tembra::test::chunkOfText ("<TEMBRA x=\"1\"/>");

    auto withLength = [&] (juce::int32 length)
    {
        auto block = good;
        std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
        return block;
    };

    EXPECT_TRUE (readXmlChunk (good.getData(), good.getSize()).isRead());
    // A length beyond the data is accepted and the text runs to the end of the block. A length of
    // zero or below, a block of only the 8 header bytes, a null pointer and a changed magic number
    // are all refused.
    EXPECT_TRUE (readXmlChunk (withLength (1000).getData(), good.getSize()).isRead());   // the data ends first
    EXPECT_FALSE (readXmlChunk (withLength (0).getData(), good.getSize()).isRead());
    EXPECT_FALSE (readXmlChunk (withLength (-5).getData(), good.getSize()).isRead());
    EXPECT_FALSE (readXmlChunk (good.getData(), 8).isRead());
    EXPECT_FALSE (readXmlChunk (nullptr, 100).isRead());

    auto otherMagic = good;
    static_cast<char*> (otherMagic.getData())[0] ^= 1;
    EXPECT_FALSE (readXmlChunk (otherMagic.getData(), otherMagic.getSize()).isRead());

    // A chunk whose text is too long is refused before its text is made.
    EXPECT_EQ (readXmlChunk (good.getData(), good.getSize(), { 10, 32 }).outcome, Outcome::tooLarge);

    // Bytes that are no UTF-8 read as U+FFFD, as in a file; the text ends at a zero byte.
    const auto chunkOfBytes = [] (const char* bytes, size_t size)
    {
        // Writes the layout readXmlChunk expects: a 4-byte magic number, a 4-byte byte count, the
        // bytes, and a zero byte after them. writeInt writes little-endian.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (bytes, size);
        out.writeByte (0);
        out.flush();
        return block;
    };

    // Of the 16 bytes, \xff alone and the cut-off start of a three-byte sequence each become one
    // U+FFFD, while the valid two-byte character is kept and repaired is set. The untouched chunk
    // leaves repaired false.
    const auto broken = chunkOfBytes ("<T a=\"\xff|\xe2\x82|\xc3\xa9\"/>", 16);
    const auto repaired = readXmlChunk (broken.getData(), broken.getSize());
    ASSERT_TRUE (repaired.isRead());
    EXPECT_TRUE (repaired.repaired);
    EXPECT_EQ (repaired.root->getStringAttribute ("a"), utf8 ("\xef\xbf\xbd|\xef\xbf\xbd|\xc3\xa9"));
    EXPECT_FALSE (readXmlChunk (good.getData(), good.getSize()).repaired);

    // The count of 11 covers the zero byte after "1", so the text stops at <T a="1, whose
    // attribute value is never closed.
    const auto inside = chunkOfBytes ("<T a=\"1\0\"/>", 11);
    EXPECT_EQ (readXmlChunk (inside.getData(), inside.getSize()).outcome, Outcome::malformed);
}

TEST (OutsideText, FilesAreCheckedForSizeBeforeTheyAreRead)
{
    // The temporary file does not exist yet, so loading it reports missing rather than empty.
    const juce::TemporaryFile file (".json");
    juce::String text;
    juce::MemoryBlock data;

    EXPECT_EQ (loadTextFile (file.getFile(), 100, text), Outcome::missing);

    file.getFile().replaceWithText ("[\"x\"]");
    // The limit is inclusive: the five-character text reads with a limit of 5 and is refused with
    // 4. A refusal leaves text empty rather than holding part of the file.
    EXPECT_EQ (loadTextFile (file.getFile(), 5, text), Outcome::read);
    EXPECT_EQ (text, "[\"x\"]");
    EXPECT_EQ (loadTextFile (file.getFile(), 4, text), Outcome::tooLarge);
    EXPECT_TRUE (text.isEmpty());
    EXPECT_EQ (readJsonFile (file.getFile(), { 4, 64 }).outcome, Outcome::tooLarge);
    // loadFileData applies the same size limit to raw bytes, here the file's 5.
    EXPECT_EQ (loadFileData (file.getFile(), 5, data), Outcome::read);
    EXPECT_EQ (data.getSize(), 5u);

    file.getFile().replaceWithText ("");
    // An existing file with no bytes is empty rather than missing.
    EXPECT_EQ (loadTextFile (file.getFile(), 5, text), Outcome::empty);

    // A byte-order mark is not part of the text.
    file.getFile().replaceWithData ("\xef\xbb\xbf[1]", 6);
    // The file holds six bytes, a three-byte mark and "[1]", and the value still reads as the
    // number 1.
    EXPECT_EQ (readJsonFile (file.getFile()).value[0], juce::var (1));
}

TEST (OutsideText, FilesInBrokenUtf8ReadAsUtf8WithReplacementCharacters)
{
    // Each maximal sequence that is no character reads as U+FFFD, as the standard decodes it; the
    // rest of the text keeps its characters, and repaired says that something was replaced.
    struct Case { const char* bytes; size_t size; const char* expected; bool repaired; };

    // In the overlong pair, the surrogate and the sequence past U+10FFFF, every byte is a maximal
    // invalid part, so each becomes its own replacement character. A sequence cut short by a quote
    // or by the end becomes just one. A zero byte in a file is replaced rather than ending the
    // text, and a leading byte-order mark is dropped without setting repaired.
    const Case cases[] = {
        { "caf\xc3\xa9 \xf0\x9f\x98\x80", 10, "caf\xc3\xa9 \xf0\x9f\x98\x80", false },
        { "\xef\xbb\xbf[\xc2\xb7]", 7, "[\xc2\xb7]", false },
        { "cut \xe2\x82\"", 7, "cut \xef\xbf\xbd\"", true },
        { "end \xf0\x9f\x98", 7, "end \xef\xbf\xbd", true },
        { "overlong \xc0\xaf", 11, "overlong \xef\xbf\xbd\xef\xbf\xbd", true },
        { "surrogate \xed\xa0\x80", 13, "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", true },
        { "past \xf4\x90\x80\x80", 9, "past \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", true },
        { "zero \0 byte", 11, "zero \xef\xbf\xbd byte", true },
        { "latin-1 \xe9t\xe9", 11, "latin-1 \xef\xbf\xbdt\xef\xbf\xbd", true },
    };

    const juce::TemporaryFile file (".json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ASSERT_TRUE (file.getFile().replaceWithData (c.bytes, c.size));
        juce::String text;
        // Starting repaired at the opposite of the expected value shows that loadTextFile writes
        // the flag either way, not only when it sets it.
        bool repaired = ! c.repaired;
        EXPECT_EQ (loadTextFile (file.getFile(), 100, text, &repaired), Outcome::read);
        EXPECT_EQ (text, juce::String::fromUTF8 (c.expected));
        EXPECT_EQ (repaired, c.repaired);
    }

    // The readers of files pass it on.
    ASSERT_TRUE (file.getFile().replaceWithData ("[\"\xe2\x82\"]", 6));
    // The file holds a quoted three-byte sequence cut to two bytes. readJsonFile reads it as one
    // replacement character and reports repaired.
    const auto json = readJsonFile (file.getFile());
    EXPECT_TRUE (json.isRead());
    EXPECT_TRUE (json.repaired);
    EXPECT_EQ (json.value[0], juce::var (juce::String::fromUTF8 ("\xef\xbf\xbd")));
}
