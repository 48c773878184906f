// A seeded fuzz run over the five readers of outside data: state chunks, user_presets.json, UI
// state texts, settings.xml and signed update replies. Each reader gets a few hundred inputs
// mutated from valid ones (bytes flipped, cut, repeated, spliced, and hostile pieces put in:
// deep nesting, entity declarations, huge texts, broken escapes), every one read in a child
// process of its own on a small stack with a 2 s limit. A child that crashes, hangs or finds a
// broken rule fails the test, which keeps the input; every JSON file a child wrote is then checked
// by an independent strict reader (tests/support/strict_json_check.py). The seed is fixed;
// TEMBRA_FUZZ_SEED sets another.
#include "engine/TembraProcessor.h"
#include "platform/ProductFolder.h"
#include "presets/PresetLibrary.h"
#include "presets/UiState.h"
#include "services/OutsideXml.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/online/SignedReply.h"
#include "services/online/UpdateChecker.h"
#include "support/HostileInput.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

using namespace tembra;

namespace
{
    // Each reader gets 240 inputs, run as 60 batches of 4 children.
    constexpr int inputsPerReader = 240;
    // The limit passed to startChildProcess for each child; a child still running then is reported
    // as taking more than 2 s.
    constexpr int childTimeLimitMs = 2000;
    // Children in one batch run side by side. The next batch starts only after every child of this
    // one has been waited for.
    constexpr int childrenAtATime = 4;

    // Child exit codes for broken rules (a crash or hang shows by itself).
    enum Broken
    {
        // A child returns one of these codes. Zero is the only result run accepts from a child
        // that finished.
        fine = 0,
        // The codes after this count up from 10: chunkNotReadBack is 11, and so on up to
        // checkerStateless at 16. The failure message prints the number as "broke rule N".
        valueNotFinite = 10,
        chunkNotReadBack,
        presetNotSaved,
        presetNotReadBack,
        textNotReadBack,
        settingNotReadBack,
        checkerStateless
    };

    // Makes a String from UTF-8 bytes, so the multibyte sequences in the literals below are read
    // as UTF-8.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // The text each child gives a writer: control characters, an emoji, quotes, a backslash.
    juce::String givenText (int index)
    {
        // The index is appended, so each child writes its own text. For example, child 7's text
        // ends in "#7", and a listed file can be matched to its input.
        return utf8 ("Fuzz \x07 \x1f \xf0\x9f\x98\x80 \"q\" \\ \xc2\xb7 #") + juce::String (index);
    }

    // Copies the text's UTF-8 bytes without the terminating zero, so a seed holds exactly the
    // bytes a file would.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Turns raw bytes back into a String, so mutated bytes reach the JSON and reply readers as a
    // file's contents would.
    juce::String textOf (const juce::MemoryBlock& bytes)
    {
        return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    }

    //==============================================================================
    class Mutator
    {
    public:
        // The seed fixes the whole sequence of inputs, so the same seed and reader give the same
        // 240 inputs again.
        Mutator (juce::int64 seed, std::vector<juce::MemoryBlock> validInputs)
            : random (seed), seeds (std::move (validInputs))
        {
        }

        // Picks a valid input at random and copies it, so the originals in seeds stay unchanged
        // for later picks and splices.
        juce::MemoryBlock next()
        {
            auto data = seeds[(size_t) random.nextInt ((int) seeds.size())];

            // Applies 1 to 3 mutations: nextInt (3) gives 0 to 2, and the pre-decrement loop runs
            // that plus one times.
            for (int n = 1 + random.nextInt (3); --n >= 0;)
                mutate (data);

            return data;
        }

    private:
        // Half the draws, cases 0 to 7 of nextInt (16), build a long or repeated piece. The other
        // half fall through to one short piece from the table.
        juce::MemoryBlock hostilePiece()
        {
            // Repeat counts for the nesting and repetition pieces: a few, many, or very many.
            static const int counts[] = { 3, 1000, 300000 };
            const int count = counts[random.nextInt (3)];

            switch (random.nextInt (16))
            {
                case 0:  return bytesOf (juce::String::repeatedString ("[", count));
                case 1:  return bytesOf (juce::String::repeatedString ("{\"a\":", count));
                // The count is divided by 3 so the element pieces stay about the same byte length
                // as the others. This gives 2, 334 or 100001 repeats.
                case 2:  return bytesOf (juce::String::repeatedString ("<a>", count / 3 + 1));
                case 3:  return bytesOf (R"(<!DOCTYPE TEMBRA [<!ENTITY x "x&x;">]>)");
                case 4:  return bytesOf (R"(<!DOCTYPE TEMBRA [<!ENTITY xa ";x;&">]>)");
                case 5:  return bytesOf (juce::String::repeatedString ("&quot;", count));
                case 6:  return bytesOf (juce::String::repeatedString ("f", count));
                // Either 2 << 20 = 2097152 bytes of one letter, or 64.
                case 7:  return bytesOf (juce::String::repeatedString ("x", random.nextBool() ? 2 << 20 : 64));
                default: break;
            }

            static const char* const pieces[] = {
                "&x;", "&#0;", "&#xD800;", "&#1114112;", "\\ud83d", "\\ude00", "\\u0000", "\\a", "\x07",
                "\xf0\x9f\x98\x80", "\xff\xfe", "\xc0\x80", "\xed\xa0\xbd", "nan", "1e999", "-1e999", "\"nan\"",
                "null", "true", "-", ",", "]", "}", "[", "{", "\"", "'", ":", "<", ">", "/>", "</a>", "<!--",
                "<![CDATA[", "<?", "]]>", "{\"o\": 1}", "[1, 2]", "\n", "\0",
            };

            // Each piece has the same chance, whatever the table's length.
            const auto* piece = pieces[random.nextInt ((int) std::size (pieces))];
            // strlen gives 0 for the "\0" piece, so the max makes it one zero byte instead of
            // nothing. Every other piece keeps its own length.
            return { piece, std::max ((size_t) 1, std::strlen (piece)) };
        }

        // size is taken before any change. Each position() gives 0 to size, so it is a valid
        // offset for the remove and insert calls that follow.
        void mutate (juce::MemoryBlock& data)
        {
            const auto size = (int) data.getSize();
            const auto position = [&] { return random.nextInt (size + 1); };

            switch (random.nextInt (8))
            {
                case 0:
                    // Overwrites 1 to 8 random bytes with random values. With an empty block the
                    // size check stops the loop before any write.
                    for (int k = 1 + random.nextInt (8); --k >= 0 && size > 0;)
                        data[(size_t) random.nextInt (size)] = (char) random.nextInt (256);
                    break;

                case 1:
                    // Cuts the block at a random length from 0 to size. Position 0 empties it, and
                    // size leaves it whole.
                    data.setSize ((size_t) position());
                    break;

                case 2:
                {
                    const auto piece = hostilePiece();
                    // Inserts a piece at any offset, the end included.
                    data.insert (piece.getData(), piece.getSize(), (size_t) position());
                    break;
                }

                case 3:
                {
                    const int start = position();
                    // Removes up to the rest of the block from start. When start equals size,
                    // nextInt (1) removes nothing.
                    data.removeSection ((size_t) start, (size_t) random.nextInt (size - start + 1));
                    break;
                }

                case 4:
                {
                    const int start = position();
                    // Copies a slice of this block and inserts it elsewhere. The second position
                    // uses the old size, which is still inside the grown block.
                    const juce::MemoryBlock slice (data.begin() + start, (size_t) random.nextInt (size - start + 1));
                    data.insert (slice.getData(), slice.getSize(), (size_t) position());
                    break;
                }

                case 5:
                {
                    // Splices a slice of a random valid input over a removed section of this one.
                    // This mixes structures from different seeds.
                    const auto& other = seeds[(size_t) random.nextInt ((int) seeds.size())];
                    const int from = random.nextInt ((int) other.getSize() + 1);
                    const juce::MemoryBlock slice (other.begin() + from, (size_t) random.nextInt ((int) other.getSize() - from + 1));
                    const int start = position();
                    data.removeSection ((size_t) start, (size_t) random.nextInt (size - start + 1));
                    data.insert (slice.getData(), slice.getSize(), (size_t) start);
                    break;
                }

                // Replaces a random section with a hostile piece. A zero-length removal makes it a
                // plain insert.
                case 6:
                {
                    const auto piece = hostilePiece();
                    const int start = position();
                    data.removeSection ((size_t) start, (size_t) random.nextInt (size - start + 1));
                    data.insert (piece.getData(), piece.getSize(), (size_t) start);
                    break;
                }

                default:
                {
                    // Where a value or an element may start (after a colon, an opening bracket, a
                    // comma or a closing angle bracket), so that nesting put there is read as such.
                    int start = position();

                    // Stops at the first of the four characters at or after start. If none
                    // follows, start reaches size and the piece is appended at the end.
                    while (start < size && juce::String (":[,>").indexOfChar ((juce::juce_wchar) data[(size_t) start]) < 0)
                        ++start;

                    const auto piece = hostilePiece();
                    // min keeps the insert offset at size when the scan ran to the end. Otherwise
                    // the piece goes just after the character found.
                    data.insert (piece.getData(), piece.getSize(), (size_t) std::min (start + 1, size));
                    break;
                }
            }
        }

        juce::Random random;
        std::vector<juce::MemoryBlock> seeds;
    };

    //==============================================================================
    class OutsideTextFuzz : public ::testing::Test
    {
    protected:
        // Uses the environment's seed when it is set, and the fixed one otherwise. Each run gets a
        // fresh work folder under the temporary directory.
        void SetUp() override
        {
            const auto* fromEnvironment = std::getenv ("TEMBRA_FUZZ_SEED");
            seed = fromEnvironment != nullptr ? juce::String (fromEnvironment).getLargeIntValue() : 20260110;
            work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-fuzz", "", false);
            work.createDirectory();
        }

        // On failure the work folder stays, so the kept inputs and the files the children wrote
        // can be looked at.
        void TearDown() override
        {
            if (! HasFailure())
                work.deleteRecursively();
        }

        /** Runs every input of one reader in its own child, whose HOME (and so product folder) is
            a fresh folder of its own; then checks the JSON files the children listed. */
        void run (const char* reader, const std::vector<juce::MemoryBlock>& seeds,
                  const std::function<int (const juce::MemoryBlock&, int index, const juce::File& folder)>& readInChild)
        {
            // Adding the reader's name hash gives each reader its own input stream from the one
            // seed.
            Mutator mutator (seed + juce::String (reader).hashCode64(), seeds);
            // Collects the written.list lines of every child of this reader, so the strict checker
            // is started once per reader.
            const auto manifest = work.getChildFile (juce::String (reader) + ".manifest");
            manifest.create();

            // A few children at a time, each with its own 2 s.
            for (int first = 0; first < inputsPerReader; first += childrenAtATime)
            {
                // The input is kept beside its child, so a failing one can be written out after
                // the child ends.
                struct Running { int index; juce::MemoryBlock input; juce::File folder; tembra::test::Child child; };
                std::vector<Running> running;

                for (int i = first; i < std::min (first + childrenAtATime, inputsPerReader); ++i)
                {
                    auto input = mutator.next();
                    const auto folder = work.getChildFile (reader).getChildFile (juce::String (i));
                    folder.createDirectory();

                    // Each child points HOME at its own numbered folder, so files written through
                    // the product folder land there and not in a shared place.
                    const auto child = tembra::test::startChildProcess ([&, i, folder]
                    {
                        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
                        delete new olvar::settings::Releaser();   // the settings of this child's own folder
                        return readInChild (input, i, folder);
                    }, childTimeLimitMs);

                    // The child handle is stored so the batch can be waited for after all four
                    // have started.
                    running.push_back ({ i, std::move (input), folder, child });
                }

                for (const auto& r : running)
                {
                    // Waits for each child in start order. A slow first child does not shorten the
                    // limit of the others, since each has its own.
                    const auto end = tembra::test::waitForChildProcess (r.child);

                    // A time-out, a signal and a non-zero rule code all land here. The message
                    // checks them in that order.
                    if (! end.finished || end.exitCode != fine)
                    {
                        // The kept file name holds the reader and index, for example
                        // "chunk-17.bin". With the printed seed it can be read again.
                        const auto kept = work.getChildFile ("failures").getChildFile (juce::String (reader) + "-" + juce::String (r.index) + ".bin");
                        kept.getParentDirectory().createDirectory();
                        kept.replaceWithData (r.input.getData(), r.input.getSize());
                        ADD_FAILURE() << reader << " input " << r.index << " (seed " << seed << ", kept as " << kept.getFullPathName() << "): "
                                      << (end.timedOut ? "took more than 2 s" : end.signal != 0 ? "crashed with signal " + std::to_string (end.signal)
                                                                                               : "broke rule " + std::to_string (end.exitCode));
                    }

                    const auto listed = r.folder.getChildFile ("written.list");

                    // A child's listed files are checked even when it broke a rule, as long as it
                    // wrote its list.
                    if (listed.existsAsFile())
                        manifest.appendText (listed.loadFileAsString(), false, false, "\n");
                }
            }

            // When no child listed a file, no checker process is started.
            if (manifest.getSize() == 0)
                return;

            juce::ChildProcess checker;
            const auto script = juce::File (TEMBRA_SOURCE_DIR).getChildFile ("tests/support/strict_json_check.py");
            // The checker gets the manifest's path. Its whole output is read before waiting, and
            // is shown when its exit code is not zero.
            ASSERT_TRUE (checker.start (juce::StringArray { "python3", script.getFullPathName(), manifest.getFullPathName() }));
            const auto complaints = checker.readAllProcessOutput();
            checker.waitForProcessToFinish (-1);
            EXPECT_EQ (checker.getExitCode(), 0u) << complaints;
        }

        /** Lists a written file for the strict check, with the text its writer was given. */
        static void listWritten (const juce::File& folder, const char* kind, const juce::File& written, const juce::String& given)
        {
            // Copies the written file to a name from its kind, such as "ui.json". Later writes in
            // the same folder then cannot change what is checked.
            const auto copy = folder.getChildFile (juce::String (kind) + ".json");
            written.copyFileTo (copy);
            // One tab-separated line per file: the kind, the copy's path, and the given text as
            // hex UTF-8 with no spaces. For example, the text "ab" is listed as 6162.
            folder.getChildFile ("written.list").appendText (juce::String (kind) + "\t" + copy.getFullPathName() + "\t"
                                                               + juce::String::toHexString (given.toRawUTF8(), (int) given.getNumBytesAsUTF8(), 0) + "\n",
                                                             false, false, "\n");
        }

        juce::int64 seed = 0;
        juce::File work;
    };

    // Every parameter's normalised value must be finite and between 0 and 1, however broken the
    // loaded chunk was.
    bool parametersAreFinite (TembraProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (const auto v = parameter->getValue(); ! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return false;

        return true;
    }
}

TEST_F (OutsideTextFuzz, StateChunks)
{
    TembraProcessor processor;   // made before the children, which only load into their copy
    std::vector<juce::MemoryBlock> seeds;

    for (int variant = 0; variant < 3; ++variant)
    {
        // Three variants: variant 0 fills neither slot 1, variant 1 fills the plain slot, and
        // variant 2 fills both. This gives the chunk reader differently shaped state to start
        // from.
        TembraProcessor source;
        source.uiRecord.presetName = givenText (variant);
        source.uiRecord.slots[1] = { Snapshot::makeDefault(), variant > 0 };
        source.uiRecord.unitSlots[1] = { Snapshot::makeDefault(), variant > 1 };
        saveUiState (source);
        source.setUnit2State (R"([{"thr": -20, "ratio": 3, "hpf": 1}, {"freq": 120, "sys": 0}])");
        juce::MemoryBlock chunk;
        source.getStateInformation (chunk);
        seeds.push_back (chunk);
    }

    run ("chunk", seeds, [&processor] (const juce::MemoryBlock& input, int index, const juce::File& folder)
    {
        // The fuzzed chunk is loaded first, then the UI state it carried. The parameters are
        // checked after both.
        processor.setStateInformation (input.getData(), (int) input.getSize());
        loadUiState (processor);

        if (! parametersAreFinite (processor))
            return (int) valueNotFinite;

        juce::MemoryBlock written;
        processor.getStateInformation (written);

        // Whatever was loaded, the chunk written back must be one the outside XML reader accepts.
        if (! olvar::outside::readXmlChunk (written.getData(), written.getSize()).isRead())
            return (int) chunkNotReadBack;

        // A new name is saved into the UI state and written to ui.txt. Its JSON then goes through
        // the strict check with the text it was given.
        processor.uiRecord.presetName = givenText (index);
        saveUiState (processor);
        const auto ui = folder.getChildFile ("ui.txt");
        ui.replaceWithText (processor.getUiState());
        listWritten (folder, "ui", ui, givenText (index));
        return (int) fine;
    });
}

TEST_F (OutsideTextFuzz, UserPresetFiles)
{
    std::vector<juce::MemoryBlock> seeds;
    seeds.push_back (bytesOf (utf8 (R"([{"n": "Drum \u00b7 Glue", "cat": "Drums", "v": {"threshold": 0.42, "ratio": 2, "c": 1}, "d": "two\nlines", )"
                                    R"("tags": ["glue", "\ud83d\ude00"], "a": "me"}, {"n": "Mix", "cat": "Davul", "v": {"mix": 0.5}, "d": "", "tags": [], "a": ""}])")));
    seeds.push_back (bytesOf (utf8 ("[{\"n\": \"Raw \xf0\x9f\x98\x80\", \"v\": {\"mix\": 1e-7, \"output\": 0.5}, \"tags\": \"x\", \"d\": {\"o\": 1}}]")));
    seeds.push_back (bytesOf ("[]"));

    run ("presets", seeds, [] (const juce::MemoryBlock& input, int index, const juce::File& folder)
    {
        // The fuzzed bytes replace the user presets file before a library is made, so the
        // library's constructor reads them.
        const auto file = PresetLibrary::getUserPresetsFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (input.getData(), input.getSize());

        PresetLibrary library;

        // Every value read from the fuzzed file must be finite, or the child reports
        // valueNotFinite.
        for (const auto& preset : library.presets)
            for (const auto& value : preset.values)
                if (! std::isfinite ((double) value.value))
                    return (int) valueNotFinite;

        // Typed texts are stored without their control characters: the name, the description.
        const auto storedName = cleanUserName (givenText (index));
        // A preset with the given text in its name and description, and tags holding a multibyte
        // emoji and a control byte. It must save and be found again.
        Preset preset;
        preset.name = givenText (index);
        preset.description = givenText (index) + "\n";
        preset.tags = { utf8 ("\xf0\x9f\x94\xa5"), "\x01" };
        preset.values.set ("mix", 0.25);
        juce::String error;

        if (! library.saveUserPreset (preset, -1, error))
            return (int) presetNotSaved;

        // A second library reads the file just saved. The preset must be found under its cleaned
        // name, with its cleaned description.
        const PresetLibrary reread;
        const int found = reread.indexOf (storedName, true);

        if (found < 0 || reread.presets.getReference (found).description != cleanUserName (preset.description))
            return (int) presetNotReadBack;

        listWritten (folder, "presets", file, storedName);
        return (int) fine;
    });
}

TEST_F (OutsideTextFuzz, UiStateTexts)
{
    std::vector<juce::MemoryBlock> seeds;
    // A UiState with several fields and slots set, so its JSON exercises most of what the reader
    // handles.
    UiState full;
    full.presetIndex = 44;
    full.presetName = givenText (0);
    full.presetStatus = "MODIFIED";
    full.slots[0] = { Snapshot::makeDefault(), true };
    full.slots[3] = { Snapshot::makeDefault(), true };
    full.unitSlots[1] = { Snapshot::makeDefault(), true };
    full.panelUnit = 1;
    seeds.push_back (bytesOf (full.toJson()));
    seeds.push_back (bytesOf (R"({"v": 1, "pi": 3, "pname": "Old \u00b7 style \ud83d\ude00", "pdirty": "USER", "ab": 1, "AB": [null, null, null, null], "US": [null, null], "ed": 0})"));

    run ("ui", seeds, [] (const juce::MemoryBlock& input, int index, const juce::File& folder)
    {
        UiState state;
        // The fuzzed text is read first. The name is then replaced, so the written JSON always
        // carries the given text.
        state.fromJson (textOf (input));
        state.presetName = givenText (index);
        const auto written = folder.getChildFile ("ui.txt");
        written.replaceWithText (state.toJson());

        // Reading back the written JSON checks that the writer's output parses, whatever the
        // fuzzed input left in the other fields.
        UiState back;
        back.fromJson (state.toJson());

        // The writer carries every character; the name is read back without control characters.
        if (back.presetName != withoutControlCharacters (givenText (index)))
            return (int) textNotReadBack;

        listWritten (folder, "ui", written, givenText (index));
        return (int) fine;
    });
}

TEST_F (OutsideTextFuzz, SettingsFiles)
{
    juce::XmlElement settings ("PROPERTIES");

    // Seed settings in the PROPERTIES/VALUE shape, with name and val attributes. The author value
    // holds the given text.
    for (const auto& [name, value] : std::vector<std::pair<const char*, juce::String>> {
             { "ui.scale", "150" }, { "tooltips", "0" }, { "ui.favourites", "U:Mine\nF:Init" },
             { "ui.author", givenText (0) }, { "updateUrl", "https://www.olvar.example/updates/tembra.json" },
             { "criticalShown_1.2.0", "1" } })
    {
        auto* element = settings.createNewChildElement ("VALUE");
        element->setAttribute ("name", name);
        element->setAttribute ("val", value);
    }

    // The same settings twice, indented and on a single line, so mutations meet both layouts.
    const std::vector<juce::MemoryBlock> seeds { bytesOf (settings.toString()),
                                                 bytesOf (settings.toString (juce::XmlElement::TextFormat().singleLine())) };

    run ("settings", seeds, [] (const juce::MemoryBlock& input, int index, const juce::File&)
    {
        const auto file = olvar::platform::productFolder().getChildFile ("settings.xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (input.getData(), input.getSize());

        // Calls two settings getters, so the fuzzed file is read before the author is set.
        olvar::settings::uiScale();
        olvar::settings::favourites();
        olvar::settings::getSettings().setValue (olvar::settings::keys::author, givenText (index));

        // Written as the store reads it, and read back with the text it was given.
        delete new olvar::settings::Releaser();

        // After the Releaser, the author must read back exactly as given, control characters
        // included.
        if (olvar::settings::author() != givenText (index))
            return (int) settingNotReadBack;

        return (int) fine;
    });
}

TEST_F (OutsideTextFuzz, SignedUpdateReplies)
{
    const auto testKey = tembra::test::testPublicKey();
    const juce::String feed = R"({"product": "Tembra", "latest": "1.2.0", "released": "2026-01-10", "critical": true,
                                  "download": {"win": "https://www.olvar.example/get/tembra-1.2.0.exe"}, "notes": ["a", "b"]})";
    // Two signed feeds, the second with an extra "channel" field, so unknown fields appear among
    // the seeds.
    const std::vector<juce::MemoryBlock> seeds { bytesOf (tembra::test::signFeed (feed)),
                                                 bytesOf (tembra::test::signFeed (feed.replace ("{", "{\"channel\": \"stable\", "))) };

    run ("reply", seeds, [&testKey] (const juce::MemoryBlock& input, int index, const juce::File& folder)
    {
        // The fetch returns the fuzzed bytes as text, so the checker sees them as the server's
        // reply.
        olvar::online::UpdateChecker checker (testKey, [&] (const juce::URL&, const juce::String&, int) { return textOf (input); });
        checker.check (true);

        // Whatever the reply holds, the checker's state must have moved from notChecked after a
        // check.
        if (checker.getState() == olvar::online::updateState::notChecked)
            return (int) checkerStateless;

        // The check's own bookkeeping is written as the settings store reads it.
        olvar::settings::getSettings().setValue (olvar::settings::keys::author, givenText (index));
        // The author is set, then the Releaser is deleted; the author must then read back as
        // given.
        delete new olvar::settings::Releaser();
        juce::ignoreUnused (folder);
        return olvar::settings::author() == givenText (index) ? (int) fine : (int) settingNotReadBack;
    });
}
