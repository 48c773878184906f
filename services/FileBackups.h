#pragma once

#include <juce_core/juce_core.h>

namespace olvar
{
    /** How many numbered copies of a file are kept. */
    inline constexpr int backupCopiesKept = 5;

    /** Keeps the file's present content beside it as the next numbered copy, NAME.1.bak,
        NAME.2.bak, ..., never overwriting an earlier copy; of the copies only the newest
        backupCopiesKept stay. With moveAway the file itself is moved there (it is gone
        afterwards); otherwise it is copied. Returns the copy, or an invalid File when nothing
        could be kept (the file is then untouched). Message thread or any thread that owns the
        file's writes. */
    juce::File keepNumberedBackup (const juce::File& file, bool moveAway);

    /** The numbered copies of a file, oldest first. */
    juce::Array<juce::File> numberedBackups (const juce::File& file);
}
