#pragma once

#include "services/OutsideText.h"

#include <memory>

// XML from outside: the one reader of XML that the plug-in did not make itself (the state chunk
// a host hands back, preset files, settings.xml). It takes the place of the framework's XML
// parser, which recurses once per nested element without a limit and expands the entities of an
// inline document type declaration recursively without a limit (a few bytes can make it recurse
// for ever or spin for ever).
//
// The reader is iterative, refuses text longer than the limit before reading it and elements
// nested deeper than the limit, refuses any document type declaration (so no entity is ever
// declared or expanded: only &amp; &lt; &gt; &quot; &apos; and character references are read;
// a reference to no character, or a surrogate in the text, reads as U+FFFD)
// and bounds the attributes of an element and the distinct names of a document (attribute names
// go into the framework's global name pool for good). Element and attribute names are read as the
// framework's parser reads them (letters, digits, _ - : .) and must be names that its elements
// take (XML's rule), or the text is malformed; a closing tag must name the element it closes;
// white-space-only text is dropped, as the framework's parser does by default; anything after
// the root element is ignored.
namespace olvar::outside
{
    /** The limits of XML texts unless the caller names others: 1 MiB, 32 levels. The state chunk
        and settings.xml nest 2 levels. */
    inline constexpr Limits xmlLimits { 1 << 20, 32 };

    /** An element with more attributes than this is refused (tooComplex). */
    inline constexpr int maxXmlAttributes = 256;

    /** A document that uses more distinct element and attribute names than this is refused. */
    inline constexpr int maxXmlNames = 4096;

    /** The result of reading an XML text. */
    struct XmlText
    {
        std::unique_ptr<juce::XmlElement> root;   ///< the document element; null unless read
        Outcome outcome = Outcome::empty;
        bool repaired = false;                    ///< bytes of a file or chunk that were no text read as U+FFFD (decodeUtf8)

        bool isRead() const noexcept  { return outcome == Outcome::read; }
    };

    /** Reads the document element of an XML text. Any thread. */
    XmlText readXml (const juce::String& text, Limits limits = xmlLimits);

    /** readXml of a whole file (loadTextFile): the size is checked before it is read. */
    XmlText readXmlFile (const juce::File& file, Limits limits = xmlLimits);

    /** Reads the XML of a state chunk in the framework's binary layout (copyXmlToBinary: the
        magic number 0x21324356, a little-endian length, the UTF-8 text): as the framework's
        getXmlFromBinary takes it apart (more than 8 bytes, the magic number, a length above 0,
        the shorter of the length and the rest of the data, up to a zero byte), but decoded as a
        file's text is (decodeUtf8) and read with readXml. A chunk whose text passes
        limits.maxBytes is refused before it is converted. */
    XmlText readXmlChunk (const void* data, size_t size, Limits limits = xmlLimits);
}
