#include "services/OutsideText.h"

namespace olvar::outside
{
    Outcome loadFileData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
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

    Outcome loadTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
    {
        text.clear();
        juce::MemoryBlock data;
        const auto outcome = loadFileData (file, maxBytes, data);

        if (outcome == Outcome::read)
            text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

        return outcome;
    }
}
