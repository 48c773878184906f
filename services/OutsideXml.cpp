/*
 * Builds a tree of the framework's XML elements from text without recursion. readXml checks the
 * byte size, then XmlReader walks the text with one cursor. Its helpers throw a Refusal on
 * anything they reject, and only read() catches it, so every refusal ends the whole read with a
 * null root. Depth, attributes per element and distinct names are bounded while the tree is built.
 * readXmlFile and readXmlChunk only turn bytes into text and hand it to readXml, passing on the
 * repaired flag of the decoding.
 */
#include "services/OutsideXml.h"

#include <cstring>
#include <vector>

namespace olvar::outside
{
    namespace
    {
        // It is marked noreturn so callers can treat it as the end of a path; the Refusal is
        // caught only in read().
        [[noreturn]] void malformed()
        {
            throw Refusal { Outcome::malformed };
        }

        bool isBlank (juce::juce_wchar c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        }

        // The framework's rule for names of elements and attributes.
        bool isNameChar (juce::juce_wchar c) noexcept
        {
            // The c > 0 test keeps the text's terminating zero out of names, so a name at the very
            // end stops there.
            return c == '_' || c == '-' || c == ':' || c == '.' || (c > 0 && juce::CharacterFunctions::isLetterOrDigit (c));
        }

        /*  Reads the elements with an explicit stack instead of recursion. An open element keeps
            its children in a vector until it closes; they are then put in front of each other in
            reverse order, since the framework appends a child by walking the whole list. */
        class XmlReader
        {
        public:
            XmlReader (juce::String::CharPointerType text, int depthLimit)
                : p (text), maxDepth (depthLimit)
            {
            }

            XmlText read()
            {
                XmlText result;

                try
                {
                    if (*p == 0xfeff)
                        ++p;

                    skipMisc (true);

                    // Text of nothing but white space, comments and processing instructions keeps
                    // the default outcome, empty, with no root.
                    if (*p == 0)
                        return result;

                    if (*p != '<')
                        malformed();

                    // Reading stops at the end of the root element; whatever follows is never
                    // looked at.
                    result.root = readDocumentElement();
                    result.outcome = Outcome::read;
                }
                catch (const Refusal& refused)
                {
                    // root stays null on every refusal.
                    result.root.reset();
                    result.outcome = refused.outcome;
                }

                return result;
            }

        private:
            // An element whose end tag has not been read yet, holding its finished children in the
            // order they appeared.
            struct Open
            {
                std::unique_ptr<juce::XmlElement> element;
                std::vector<std::unique_ptr<juce::XmlElement>> children;
            };

            // This compares without moving the cursor. The text's terminating zero differs from
            // every character of a pattern, so the loop never reads past the end.
            bool startsWith (const char* text) const noexcept
            {
                auto q = p;

                for (; *text != 0; ++text, ++q)
                    if (*q != (juce::juce_wchar) *text)
                        return false;

                return true;
            }

            void skipPast (const char* terminator)
            {
                const auto length = (int) std::strlen (terminator);
                // found counts characters, and += on the pointer moves by characters, so p lands
                // just past the terminator: at a-->b it moves five characters to b.
                const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

                // An unterminated comment, instruction or CDATA section makes the whole text
                // malformed.
                if (found < 0)
                    malformed();

                p += found + length;
            }

            // White space, comments and processing instructions (the XML declaration among them)
            // between elements; a document type declaration is refused.
            void skipMisc (bool beforeRoot)
            {
                for (;;)
                {
                    while (isBlank (*p))
                        ++p;

                    if (startsWith ("<!--"))
                    {
                        p += 4;
                        skipPast ("-->");
                    }
                    else if (startsWith ("<?"))
                    {
                        p += 2;
                        skipPast ("?>");
                    }
                    else if (beforeRoot && startsWith ("<!"))
                    {
                        // Any other <! markup before the root, such as <!ELEMENT, is refused
                        // rather than skipped.
                        throw Refusal { startsWith ("<!DOCTYPE") ? Outcome::declaresTypes : Outcome::malformed };
                    }
                    else
                    {
                        return;
                    }
                }
            }

            // A name as the framework's parser reads it, which must also be one that its elements
            // and attributes take (XML's rule: none starts with a digit, '-' or '.', for one).
            juce::String readName()
            {
                const auto start = p;

                // The loop is greedy: every name character is taken and then the whole name is
                // checked. So 1a or -x is read in full and then refused, and an empty name, as in
                // < a>, is refused too.
                while (isNameChar (*p))
                    ++p;

                juce::String name (start, p);

                if (! juce::XmlElement::isValidXmlName (name))
                    malformed();

                // End tag names pass through here too; a name already noted costs nothing more.
                names.note (name);
                return name;
            }

            // One entity or character reference, after its ampersand.
            juce::juce_wchar readReference()
            {
                const auto start = p;
                int length = 0;

                // At most 10 characters may come before the semicolon, so a stray & in long text
                // fails within a few characters instead of scanning to a far-off semicolon.
                while (*p != ';')
                {
                    if (*p == 0 || ++length > 10)
                        malformed();

                    ++p;
                }

                const juce::String name (start, p);
                ++p;

                // The five names match in any case, so &AMP; reads as &.
                if (name.equalsIgnoreCase ("amp"))   return '&';
                if (name.equalsIgnoreCase ("lt"))    return '<';
                if (name.equalsIgnoreCase ("gt"))    return '>';
                if (name.equalsIgnoreCase ("quot"))  return '"';
                if (name.equalsIgnoreCase ("apos"))  return '\'';

                // This also refuses a bare &#;.
                if (! name.startsWithChar ('#') || name.length() < 2)
                    malformed();   // an entity that only a document type could declare

                // &#x41; and &#65; both give 0x41: the digits are hex after #x or #X and decimal
                // after #.
                const bool hex = name[1] == 'x' || name[1] == 'X';
                const auto digits = name.substring (hex ? 2 : 1);

                // With at most 10 characters there are at most 9 decimal or 8 hex digits, so the
                // value always fits in 64 bits and the range check sees it whole.
                if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                    malformed();

                // A reference to no character (zero, a surrogate, past U+10FFFF) reads as U+FFFD.
                return validCharacter (hex ? digits.getHexValue64() : digits.getLargeIntValue());
            }

            // A character that text can hold: a surrogate (from CESU-8 bytes in the file) or a
            // number that is no character becomes U+FFFD, which every writer writes back.
            static juce::juce_wchar validCharacter (juce::int64 code)
            {
                // 0, 0xD800 and 0x110000 all become 0xFFFD, while 0x10FFFF is kept.
                return code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? (juce::juce_wchar) 0xfffd
                                                                                           : (juce::juce_wchar) code;
            }

            juce::String readAttributeValue()
            {
                // The closing quote must match the opening one, so the other kind may appear
                // inside: 'say "hi"' holds two double quotes.
                const auto quote = p.getAndAdvance();

                if (quote != '"' && quote != '\'')
                    malformed();

                juce::MemoryOutputStream value (64);

                for (;;)
                {
                    const auto c = p.getAndAdvance();

                    if (c == 0)
                        malformed();

                    if (c == quote)
                        return value.toUTF8();

                    // Raw characters go through validCharacter too. Line ends are kept as written
                    // here, unlike in element text.
                    value.appendUTF8Char (c == '&' ? readReference() : validCharacter (c));
                }
            }

            // The start tag after its '<': the new element, and whether it is already closed.
            std::unique_ptr<juce::XmlElement> readStartTag (bool& closed)
            {
                auto element = std::make_unique<juce::XmlElement> (readName());
                int attributes = 0;

                for (;;)
                {
                    // Each attribute must be preceded by white space, so <a b="1"c="2"> is
                    // malformed at c.
                    const bool spaced = isBlank (*p);

                    while (isBlank (*p))
                        ++p;

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        closed = true;
                        return element;
                    }

                    if (*p == '>')
                    {
                        ++p;
                        closed = false;
                        return element;
                    }

                    if (! spaced)
                        malformed();

                    const auto name = readName();

                    while (isBlank (*p))
                        ++p;

                    if (p.getAndAdvance() != '=')
                        malformed();

                    while (isBlank (*p))
                        ++p;

                    // Attributes are counted before the duplicate check, so the 257th is
                    // tooComplex even when it repeats a name.
                    if (++attributes > maxXmlAttributes)
                        throw Refusal { Outcome::tooComplex };

                    // A repeated name is malformed rather than overwriting the first value.
                    if (element->hasAttribute (name))
                        malformed();

                    element->setAttribute (juce::Identifier (name), readAttributeValue());
                }
            }

            void readEndTag (const juce::XmlElement& element)
            {
                // The match is case-sensitive, so <a></A> is malformed. White space may follow the
                // name, as in </a >, but nothing else may.
                if (readName() != element.getTagName())
                    malformed();

                while (isBlank (*p))
                    ++p;

                if (p.getAndAdvance() != '>')
                    malformed();
            }

            static void finish (Open& open)
            {
                // Children A, B and C are prepended as C, then B, then A, which leaves them in the
                // order A, B, C; release hands each one to the element.
                for (auto child = open.children.rbegin(); child != open.children.rend(); ++child)
                    open.element->prependChildElement (child->release());

                open.children.clear();
            }

            // Character data up to the next markup or the end, with its references; a line end
            // written as CR LF or CR is read as LF, as the framework's parser does.
            void readText (juce::MemoryOutputStream& text)
            {
                // This stops before < or the end without consuming it, leaving the caller to
                // decide what the markup is.
                for (;;)
                {
                    auto c = *p;

                    if (c == '<' || c == 0)
                        return;

                    ++p;

                    if (c == '&')
                    {
                        // A reference bypasses the line-end rule, so &#13; gives a CR that stays.
                        c = readReference();
                    }
                    else if (c != '\r')
                    {
                        c = validCharacter (c);
                    }
                    else if (c == '\r')
                    {
                        // CR LF and a lone CR each become a single LF.
                        if (*p == '\n')
                            ++p;

                        c = '\n';
                    }

                    text.appendUTF8Char (c);
                }
            }

            static void addText (Open& open, juce::MemoryOutputStream& text)
            {
                // The stream collects text across comments and instructions, so a<!--x-->b becomes
                // one text element, ab. It is emptied here.
                if (text.getDataSize() == 0)
                    return;

                auto content = text.toUTF8();
                text.reset();

                // Text with any non-white character is kept whole, including its leading and
                // trailing white space.
                if (content.containsNonWhitespaceChars())
                    open.children.emplace_back (juce::XmlElement::createTextElement (content));
            }

            std::unique_ptr<juce::XmlElement> readDocumentElement()
            {
                // The stack owns every open element, so any throw below frees the partly built
                // tree.
                std::vector<Open> stack;
                juce::MemoryOutputStream text;

                for (;;)
                {
                    // At a '<' that starts an element: the document element or a child of the top.
                    ++p;

                    // stack.size() + 1 is the depth of the new element. With maxDepth 2, the root
                    // and its children pass, but a grandchild is refused before its tag is read,
                    // even one that closes itself.
                    if ((int) stack.size() + 1 > maxDepth)
                        throw Refusal { Outcome::tooDeep };

                    bool closed = false;
                    auto element = readStartTag (closed);

                    if (closed)
                    {
                        // A self-closing root, as in <a/>, is the whole document.
                        if (stack.empty())
                            return element;

                        // A closed child goes straight to the top element, and the inner loop
                        // reads on in that element's content.
                        stack.back().children.push_back (std::move (element));
                    }
                    else
                    {
                        stack.push_back ({ std::move (element), {} });
                    }

                    // Content of the top element until a child element starts.
                    for (;;)
                    {
                        readText (text);

                        // The text ended while an element was still open, as in <a>text.
                        if (*p == 0)
                            malformed();

                        if (startsWith ("</"))
                        {
                            p += 2;
                            auto& top = stack.back();
                            // Pending text goes in before the end tag is checked, which keeps it
                            // after the earlier children.
                            addText (top, text);
                            readEndTag (*top.element);
                            finish (top);
                            auto done = std::move (top.element);
                            stack.pop_back();

                            // Closing the root ends the read. Otherwise the parent takes the
                            // element, and the parent's content loop goes on.
                            if (stack.empty())
                                return done;

                            stack.back().children.push_back (std::move (done));
                        }
                        else if (startsWith ("<!--"))
                        {
                            p += 4;
                            skipPast ("-->");
                        }
                        else if (startsWith ("<?"))
                        {
                            p += 2;
                            skipPast ("?>");
                        }
                        else if (startsWith ("<![CDATA["))
                        {
                            // Pending text goes in first, so the children keep document order.
                            addText (stack.back(), text);
                            p += 9;
                            const auto start = p;
                            skipPast ("]]>");
                            // CDATA content is taken as it stands, including white space alone,
                            // and references in it are not read: <![CDATA[a&lt;]]> gives a&lt;.
                            stack.back().children.emplace_back (juce::XmlElement::createTextElement (juce::String (start, p - 3)));
                        }
                        else if (startsWith ("<!"))
                        {
                            // Inside content, too, any other <! markup is refused.
                            throw Refusal { startsWith ("<!DOCTYPE") ? Outcome::declaresTypes : Outcome::malformed };
                        }
                        else
                        {
                            // Anything else after < is a child's start tag; the outer loop steps
                            // over the < and reads it.
                            addText (stack.back(), text);
                            break;
                        }
                    }
                }
            }

            // The single cursor: every helper reads from here and leaves it just past what it
            // took.
            juce::String::CharPointerType p;
            const int maxDepth;
            // There is one budget per reader, so the count covers the whole document.
            NameBudget names { maxXmlNames };
        };
    }

    XmlText readXml (const juce::String& text, Limits limits)
    {
        // The size is measured in UTF-8 bytes before any parsing.
        if (isTooLarge (text, limits))
            return refusedWith<XmlText> (Outcome::tooLarge);

        return XmlReader (text.getCharPointer(), limits.maxDepth).read();
    }

    XmlText readXmlFile (const juce::File& file, Limits limits)
    {
        // loadTextFile checks the file's size and readXml checks the decoded text's, which can be
        // longer. A stray byte grows to the three bytes of U+FFFD, so a file of exactly maxBytes
        // holding one such byte is refused as tooLarge.
        return readTextFile<XmlText> (file, limits, [] (const juce::String& text, Limits l) { return readXml (text, l); });
    }

    XmlText readXmlChunk (const void* data, size_t size, Limits limits)
    {
        constexpr juce::uint32 magic = 0x21324356;

        // The chunk must be more than 8 bytes, because the magic number and the length fill the
        // first 8; this way at least one text byte follows.
        if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return refusedWith<XmlText> (Outcome::malformed);

        // The length is read as signed, so a stored length with its top bit set is negative and
        // refused below.
        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return refusedWith<XmlText> (Outcome::malformed);

        // A length that runs past the data is cut to what is there: 20 bytes with a length of 100
        // give 12.
        const auto bytes = std::min ((juce::int64) size - 8, (juce::int64) length);

        if (bytes > limits.maxBytes)
            return refusedWith<XmlText> (Outcome::tooLarge);

        // The text ends at a zero byte, as the framework's own reader of the layout takes it; bytes
        // that are no UTF-8 read as U+FFFD, as a file's do.
        const auto* text = static_cast<const char*> (data) + 8;
        // Without a zero byte, the whole span is text.
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) bytes));
        bool repaired = false;
        auto result = readXml (decodeUtf8 (text, zero != nullptr ? (size_t) (zero - text) : (size_t) bytes, repaired), limits);
        result.repaired = repaired;
        return result;
    }
}
