#include "presets/AtomicTextFile.h"

#include <string>

namespace tembra
{
    bool writeDataFileAtomically (const juce::File& target, const void* data, size_t size)
    {
        // A folder in the target's place is never replaced (Wine's file replacement would remove
        // a folder that holds files, where Windows refuses).
        if (target == juce::File() || target.isDirectory() || (data == nullptr && size > 0))
            return false;

        target.getParentDirectory().createDirectory();

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile(), 16384);

            if (! out.openedOk())
                return false;

            // A short write (disk full, size limit) does not always show in the stream's status:
            // the written size is checked as well.
            if (size > 0 && ! out.write (data, size))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        if (temporary.getFile().getSize() != (juce::int64) size)
            return false;

        return temporary.overwriteTargetFileWithTemporary();
    }

    bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
    {
        // One pass over the bytes: a line feed gets a carriage return unless it has one.
        const auto* utf8 = text.toRawUTF8();
        const auto size = text.getNumBytesAsUTF8();
        std::string bytes;
        bytes.reserve (size);

        for (size_t i = 0; i < size; ++i)
        {
            if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
                bytes.push_back ('\r');

            bytes.push_back (utf8[i]);
        }

        return writeDataFileAtomically (target, bytes.data(), bytes.size());
    }
}
