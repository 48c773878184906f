/*
 * Reads bytes from outside as text within a byte limit. loadFileData reads a whole file, refusing
 * it when it is or grows too large. loadTextFile builds on it: a UTF-16 byte-order mark selects
 * the framework's UTF-16 conversion, and otherwise the bytes go through the UTF-8 decoder that
 * decodeUtf8 also exposes. The decoder turns each ill-formed sequence into U+FFFD and reports that
 * through a flag the caller owns.
 */
#include "services/OutsideText.h"

namespace olvar::outside
{
    namespace
    {
        // UTF-8 as the standard decodes it, every maximal sequence that is no character (and a
        // zero byte, which a text cannot hold) read as U+FFFD.
        juce::String decodeUtf8Bytes (const juce::uint8* p, const juce::uint8* end, bool& repaired)
        {
            // The capacity is only a starting size. Each replaced byte grows to the three bytes of
            // U+FFFD, and the stream grows to fit.
            juce::MemoryOutputStream out ((size_t) (end - p) + 1);

            while (p < end)
            {
                const auto lead = *p++;

                // A zero lead byte fails this test and falls through with extra 0, so it is
                // replaced like any stray byte.
                if (lead > 0 && lead < 0x80)
                {
                    out.writeByte ((char) lead);
                    continue;
                }

                // The sequences the lead byte may start, and the range of its second byte that
                // keeps out overlong forms, surrogates and numbers past U+10FFFF.
                int extra = 0;
                juce::juce_wchar c = 0;
                juce::uint8 low = 0x80, high = 0xbf;

                if (lead >= 0xc2 && lead <= 0xdf)       { extra = 1; c = lead & 0x1f; }
                else if (lead >= 0xe0 && lead <= 0xef)  { extra = 2; c = lead & 0x0f; low = lead == 0xe0 ? 0xa0 : 0x80; high = lead == 0xed ? 0x9f : 0xbf; }
                else if (lead >= 0xf0 && lead <= 0xf4)  { extra = 3; c = lead & 0x07; low = lead == 0xf0 ? 0x90 : 0x80; high = lead == 0xf4 ? 0x8f : 0xbf; }

                int taken = 0;

                // Only the first continuation byte has the narrowed range; later ones take 80 to
                // BF. A byte that fails is not consumed, so it starts the next sequence: E2 82 41
                // gives U+FFFD and then A.
                for (; taken < extra && p < end && *p >= low && *p <= high; ++taken, ++p)
                {
                    // For E2 82 AC, c starts as 2, becomes 0x82, then 0x20AC.
                    c = (c << 6) | (*p & 0x3f);
                    low = 0x80;
                    high = 0xbf;
                }

                if (extra > 0 && taken == extra)
                {
                    out.appendUTF8Char (c);
                }
                else
                {
                    // One U+FFFD covers the lead byte and the continuation bytes it took. E0 80
                    // gives two, since 80 is below E0's low of A0 and is then read on its own.
                    out.appendUTF8Char (0xfffd);
                    // This is only ever set to true, so the caller must clear it first.
                    repaired = true;
                }
            }

            return out.toUTF8();
        }
    }

    juce::String decodeUtf8 (const void* data, size_t size, bool& repaired)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        return decodeUtf8Bytes (bytes, bytes + size, repaired);
    }

    Outcome loadFileData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        // The block is cleared first, so no outcome but read leaves bytes behind.
        data.reset();

        if (! file.existsAsFile())
            return Outcome::missing;

        if (file.getSize() > maxBytes)
            return Outcome::tooLarge;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return Outcome::notOpened;

        // The file may grow between the size check and the read: one byte past the limit is
        // enough to know.
        juce::MemoryOutputStream out (data, false);
        const auto copied = out.writeFromInputStream (in, maxBytes + 1);
        // Flushing trims the block to the bytes written, which the isEmpty test below relies on.
        out.flush();

        if (in.getStatus().failed())
        {
            data.reset();
            return Outcome::notOpened;
        }

        if (copied > maxBytes)
        {
            data.reset();
            return Outcome::tooLarge;
        }

        return data.isEmpty() ? Outcome::empty : Outcome::read;
    }

    Outcome loadTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text, bool* repaired)
    {
        text.clear();
        juce::MemoryBlock data;
        const auto outcome = loadFileData (file, maxBytes, data);
        bool anyRepaired = false;

        if (outcome == Outcome::read)
        {
            const auto* bytes = static_cast<const juce::uint8*> (data.getData());
            const auto size = data.getSize();

            if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                               || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
                text = juce::String::createStringFromData (bytes, (int) size);
            else if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
                text = decodeUtf8Bytes (bytes + 3, bytes + size, anyRepaired);
            else
                text = decodeUtf8Bytes (bytes, bytes + size, anyRepaired);
        }

        // This is set on every outcome. It is false unless UTF-8 decoding replaced something; the
        // UTF-16 branch never sets it.
        if (repaired != nullptr)
            *repaired = anyRepaired;

        return outcome;
    }
}
