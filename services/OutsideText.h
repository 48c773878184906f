#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_set>

// Shared pieces of the readers of outside text (services/OutsideJson.h, services/OutsideXml.h):
// the limits they read within and what they report. Outside text is anything the plug-in did not
// just make itself: files in the product folder, a host's state chunk, preset files, update
// replies. Every reader of such text goes through these readers, so that no text, however it
// was made, can exhaust the stack, the memory or the time of the host that loads the plug-in.
namespace olvar::outside
{
    /** How far a reader goes before it refuses a text. Chosen by the caller per kind of text. */
    struct Limits
    {
        juce::int64 maxBytes;   ///< the longest text accepted, in bytes (UTF-8)
        int maxDepth;           ///< the deepest nesting accepted: arrays and objects, or elements
    };

    /** What became of a text. Everything but `read` means that the text was not used: callers
        treat every other outcome as they treat text they cannot read. */
    enum class Outcome
    {
        read,          ///< read completely
        empty,         ///< nothing but white space (a file: empty)
        missing,       ///< a file that does not exist
        notOpened,     ///< a file that exists but could not be opened or read
        malformed,     ///< not in the format
        tooLarge,      ///< longer than the limit: refused before it was read
        tooDeep,       ///< nested deeper than the limit: refused before going deeper
        tooComplex,    ///< more members, attributes or distinct names than a reader accepts
        declaresTypes  ///< XML with a document type declaration (entities are never expanded)
    };

    /** Reads a whole file of at most maxBytes bytes as text: UTF-16 with its byte-order mark, or
        else UTF-8 (a byte-order mark is dropped) in which every byte sequence that is no
        character a text can hold (a broken or cut sequence, a surrogate, a zero byte) reads as
        U+FFFD, never the whole file as text of another encoding. When any did, repaired (when
        given) is set: writing the text back would not give the file's bytes. The size is
        checked before anything is read. */
    Outcome loadTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text, bool* repaired = nullptr);

    /** Reads a whole file of at most maxBytes bytes, unchanged (preset files are read so before
        the processor is handed their bytes). */
    Outcome loadFileData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    /** Bytes read as UTF-8 as loadTextFile reads a file's (without a byte-order mark): every byte
        sequence that is no character a text can hold reads as U+FFFD, and repaired is then set. */
    juce::String decodeUtf8 (const void* data, size_t size, bool& repaired);

    //==============================================================================
    // Shared by the readers.

    /** A reader's result that holds nothing but the outcome. */
    template <typename Result>
    Result refusedWith (Outcome outcome)
    {
        Result result;
        result.outcome = outcome;
        return result;
    }

    /** True when the text is longer than the limit allows. */
    inline bool isTooLarge (const juce::String& text, Limits limits)
    {
        return (juce::int64) text.getNumBytesAsUTF8() > limits.maxBytes;
    }

    /** Thrown inside a reader to end the reading with an outcome other than `read`. */
    struct Refusal
    {
        Outcome outcome;
    };

    /** The distinct names a text may use: each new name costs the framework's global name pool
        time and memory for good. */
    class NameBudget
    {
    public:
        explicit NameBudget (int maximum) : maxNames ((size_t) maximum) {}

        /** Counts the name; throws a tooComplex Refusal when it is one new name too many. */
        void note (const juce::String& name)
        {
            auto key = name.toStdString();

            if (names.size() < maxNames)
                names.insert (std::move (key));
            else if (names.count (key) == 0)
                throw Refusal { Outcome::tooComplex };
        }

    private:
        const size_t maxNames;
        std::unordered_set<std::string> names;
    };

    /** The file's text (loadTextFile) read by read (text, limits), with its `repaired` flag. */
    template <typename Result, typename Reader>
    Result readTextFile (const juce::File& file, Limits limits, Reader read)
    {
        juce::String text;
        bool repaired = false;
        const auto loaded = loadTextFile (file, limits.maxBytes, text, &repaired);
        auto result = loaded == Outcome::read ? read (text, limits) : refusedWith<Result> (loaded);
        result.repaired = repaired;
        return result;
    }
}
