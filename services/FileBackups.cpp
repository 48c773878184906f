/*
 * Keeps numbered backup copies beside a file. numberedBackups lists the sibling files named
 * NAME.<n>.bak in order of n. keepNumberedBackup uses that list to pick the next number and to
 * delete the oldest copies beyond backupCopiesKept. copyNumber is the one parser of these names;
 * any other name, NAME.0.bak included, counts as 0 and is left alone.
 */
#include "services/FileBackups.h"

#include <algorithm>

namespace olvar
{
    namespace
    {
        // The number of NAME.<n>.bak, or 0 for any other name.
        int copyNumber (const juce::File& original, const juce::File& candidate)
        {
            const auto prefix = original.getFileName() + ".";
            const auto name = candidate.getFileName();

            if (! name.startsWith (prefix) || ! name.endsWith (".bak"))
                return 0;

            const auto digits = name.substring (prefix.length(), name.length() - 4);
            // The digit run must be 1 to 8 digits long, so getIntValue cannot overflow:
            // "NAME.12.bak" gives 12, while "NAME.x.bak" and "NAME.123456789.bak" give 0.
            return digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() < 9 ? digits.getIntValue() : 0;
        }
    }

    juce::Array<juce::File> numberedBackups (const juce::File& file)
    {
        juce::Array<juce::File> copies;

        if (file == juce::File())
            return copies;

        for (const auto& candidate : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName() + ".*.bak"))
            if (copyNumber (file, candidate) > 0)
                copies.add (candidate);

        // The sort is by number, not by name, because as text "NAME.10.bak" would come before
        // "NAME.2.bak".
        std::sort (copies.begin(), copies.end(), [&file] (const juce::File& a, const juce::File& b)
        {
            return copyNumber (file, a) < copyNumber (file, b);
        });

        return copies;
    }

    juce::File keepNumberedBackup (const juce::File& file, bool moveAway)
    {
        if (! file.existsAsFile())
            return {};

        auto copies = numberedBackups (file);
        // One past the highest number present, so gaps are not filled: with copies 3 and 7 on disk
        // the new copy is 8.
        const int next = copies.isEmpty() ? 1 : copyNumber (file, copies.getLast()) + 1;
        const auto copy = file.getSiblingFile (file.getFileName() + "." + juce::String (next) + ".bak");

        if (! (moveAway ? file.moveFileTo (copy) : file.copyFileTo (copy)))
            return {};

        copies.add (copy);

        // The list is oldest first, so the lowest numbers go; an entry leaves the list even when
        // deleting its file fails.
        while (copies.size() > backupCopiesKept)
        {
            copies.getFirst().deleteFile();
            copies.remove (0);
        }

        return copy;
    }
}
