/*
 * Appends timestamped lines to a log file in a "logs" folder inside the settings folder and
 * rotates the file by size. One process-wide mutex serialises logLine, so for each line the folder
 * check, the size test, the rotation and the append happen as one step across threads. On rotation
 * the current file becomes generation 1 and the old generation 1 becomes generation 2, which
 * replaces the previous generation 2.
 */
#include "services/LogWriter.h"
#include "services/SettingsStore.h"

#include <mutex>

namespace olvar
{
    namespace
    {
        // A function-local static is built on its first use, so the lock exists before any caller
        // reaches it.
        std::mutex& logLock()
        {
            static std::mutex lock;
            return lock;
        }

        constexpr size_t writeBufferSize = 16384;
    }

    juce::File logFolder()
    {
        const auto folder = settings::defaultFolder();
        return folder == juce::File() ? juce::File() : folder.getChildFile ("logs");
    }

    juce::String rotatedLogName (int n)
    {
        const juce::String base (log::baseName);
        const auto dot = base.lastIndexOfChar ('.');
        // The number goes before the last dot: for "tembra.log" and n = 2 this gives "tembra" +
        // ".2." + "log".
        return base.substring (0, dot) + "." + juce::String (n) + "." + base.substring (dot + 1);
    }

    void logLine (const juce::String& message)
    {
        const auto cleaned = message.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');
        const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S ") + cleaned + "\n";
        // Size is counted in UTF-8 bytes, the same unit the file grows by, so the limit test
        // compares like with like.
        const auto bytes = (juce::int64) line.getNumBytesAsUTF8();

        const std::lock_guard<std::mutex> guard (logLock());

        const auto folder = logFolder();

        if (folder == juce::File() || ! folder.createDirectory().wasOk())
            return;

        const auto current = folder.getChildFile (log::baseName);
        const auto size = current.existsAsFile() ? current.getSize() : 0;

        // Only what exists is rotated: an older generation is deleted only when a newer one
        // takes its place.
        if (bytes + size > log::sizeLimit && current.existsAsFile())
        {
            const auto first = folder.getChildFile (rotatedLogName (1));

            if (first.existsAsFile())
            {
                const auto second = folder.getChildFile (rotatedLogName (2));
                second.deleteFile();
                first.moveFileTo (second);
            }

            current.moveFileTo (first);
        }

        // A juce::FileOutputStream on an existing file writes at its end, so each call appends to
        // what is there.
        juce::FileOutputStream out (current, writeBufferSize);

        if (! out.openedOk())
            return;

        const auto* data = line.toRawUTF8();

        // Writes one byte at a time from the UTF-8 buffer; the first failed write ends the line at
        // that point.
        for (juce::int64 i = 0; i < bytes; ++i)
            if (! out.writeByte (data[i]))
                break;

        out.flush();
    }
}
