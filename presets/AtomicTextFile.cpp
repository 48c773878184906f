#include "presets/AtomicTextFile.h"

namespace tembra
{
    bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
    {
        if (target == juce::File())
            return false;

        target.getParentDirectory().createDirectory();

        const auto bytes = text.replace ("\r\n", "\n").replace ("\n", "\r\n").toStdString();

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile(), 16384);

            if (! out.openedOk())
                return false;

            // A short write (disk full, size limit) does not always show in the stream's status:
            // the written size is checked as well.
            if (! out.write (bytes.data(), bytes.size()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        if (temporary.getFile().getSize() != (juce::int64) bytes.size())
            return false;

        return temporary.overwriteTargetFileWithTemporary();
    }
}
