// Prints how long the readers of outside text take on one huge text field, and on the lists that
// such a text can hold, within each reader's size limit:
//  - user_presets.json (at most 8 MiB) with one preset whose description, name or single tag is
//    1 MB or 8 MB of "«A»": the library's load, and a save of one more preset (the file read
//    again, merged and written);
//  - settings.xml (at most 1 MiB) with one value of 1 MB less a little (of ASCII letters, as the
//    limits of XML texts hold the written text, in which any other character is a reference three
//    times as long): opening the store, and a change written;
//  - a state chunk (at most 1 MiB of XML) whose UI state names its preset with 1 MB less a
//    little (ASCII letters), as a host hands it back or a preset file holds it: the processor's restore, and the
//    UI state read from it; and a chunk of some 55,000 parameter elements that carry no value;
//  - an update reply (at most 1 MiB) with one release note of 1 MB less a little: parsed and its
//    signature checked; and one with 200,000 short notes: the notice text made of them.
// The figures depend on the machine and its load: nothing is asserted about them.
#include "editor/PresetFiles.h"
#include "engine/TembraProcessor.h"
#include "platform/ProductFolder.h"
#include "presets/PanelController.h"
#include "presets/PresetLibrary.h"
#include "presets/UiState.h"
#include "services/SettingsFile.h"
#include "services/SettingsStore.h"
#include "services/online/EditorLink.h"
#include "services/online/ProductKey.h"
#include "services/online/SignedReply.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
    using Clock = std::chrono::steady_clock;

    double msOf (const std::function<void()>& work)
    {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    void print (const char* what, double ms)
    {
        std::printf ("  %-64s %10.1f ms\n", what, ms);
        std::fflush (stdout);
    }

    /** "«A»" repeated to bytes bytes of UTF-8 (5 bytes each). */
    juce::String guillemets (int bytes)
    {
        return juce::String::repeatedString (juce::String::fromUTF8 (u8"«A»"), bytes / 5);
    }

    /** Plain letters: XML writes every character past ASCII as a character reference, three times
        as long, so texts that go through XML are kept to ASCII to stay within the limits. */
    juce::String letters (int bytes)
    {
        return juce::String::repeatedString ("A", bytes);
    }

    juce::String jsonString (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    juce::File presetsFile()
    {
        return tembra::PresetLibrary::getUserPresetsFile();
    }

    void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
    }

    /** One user preset with the field (n, d or a tag) holding the text, then a small one. */
    void presetFileWith (const char* field, const juce::String& text)
    {
        const auto name = juce::String (field) == "n" ? jsonString (text) : jsonString ("Huge");
        const auto description = juce::String (field) == "d" ? jsonString (text) : jsonString ("");
        const auto tags = juce::String (field) == "tags" ? "[" + jsonString (text) + "]" : juce::String ("[]");

        writeFile (presetsFile(), "[{\"n\": " + name + ", \"cat\": \"User\", \"v\": {\"mix\": 0.5}, \"d\": " + description
                                    + ", \"tags\": " + tags + ", \"a\": \"\"}, "
                                    + "{\"n\": \"Small\", \"cat\": \"User\", \"v\": {\"mix\": 0.25}, \"d\": \"\", \"tags\": [], \"a\": \"\"}]");
    }

    void presetCases (const juce::Array<int>& sizes)
    {
        const struct { const char* field; const char* label; } fields[] = {
            { "d", "description" }, { "n", "name" }, { "tags", "tag" }
        };

        for (const int megabytes : sizes)
        {
            for (const auto& field : fields)
            {
                // 8 MB of text and the rest of the file stay within the file's 8 MiB limit.
                presetFileWith (field.field, guillemets (megabytes * 1000 * 1000));
                std::unique_ptr<tembra::PresetLibrary> library;

                const auto label = juce::String ("user_presets.json, ") + juce::String (megabytes) + " MB " + field.label + ": ";
                print ((label + "load").toRawUTF8(), msOf ([&] { library = std::make_unique<tembra::PresetLibrary>(); }));

                if (library->presets.size() != library->factoryCount + 2)
                    std::printf ("    (the file was not read: %d user presets)\n", library->presets.size() - library->factoryCount);

                tembra::Preset extra;
                extra.name = "One more";
                extra.category = "User";
                extra.values.set ("mix", 0.75);
                juce::String error;
                bool saved = false;
                print ((label + "save one more").toRawUTF8(), msOf ([&] { saved = library->saveUserPreset (extra, -1, error); }));

                if (! saved)
                    std::printf ("    (the save failed: %s)\n", error.toRawUTF8());
            }
        }

        presetsFile().deleteFile();
    }

    void settingsCase()
    {
        const auto file = olvar::platform::productFolder().getChildFile ("settings.xml");
        writeFile (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"ui.author\" val=\""
                             + letters (1000 * 1000 - 200) + "\"/></PROPERTIES>");

        std::unique_ptr<olvar::settings::SettingsFile> store;
        print ("settings.xml, 1 MB value: open", msOf ([&] { store = std::make_unique<olvar::settings::SettingsFile> (file, olvar::settings::makeOptions()); }));

        if (store->getValue ("ui.author").isEmpty())
            std::printf ("    (the value was not read)\n");

        print ("settings.xml, 1 MB value: one change written", msOf ([&] { store->setValue ("ui.scale", 150); }));
        store.reset();
        file.deleteFile();
    }

    juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    void chunkCases()
    {
        tembra::TembraProcessor processor;

        {
            juce::XmlElement xml ("TEMBRA");
            auto* nonParam = xml.createNewChildElement ("NONPARAM");
            nonParam->setAttribute ("unit2", "");
            nonParam->setAttribute ("ui", "{\"v\": 1, \"pi\": 0, \"pname\": " + jsonString (letters (1000 * 1000 - 2000)) + "}");
            const auto chunk = chunkOf (xml);

            print ("state chunk, 1 MB preset name: restore", msOf ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }));
            print ("state chunk, 1 MB preset name: UI state read", msOf ([&] { tembra::loadUiState (processor); }));

            if (processor.uiRecord.presetName.length() < 1000)
                std::printf ("    (the name was not read)\n");

            const auto file = olvar::platform::productFolder().getChildFile ("huge.tembra");
            file.getParentDirectory().createDirectory();
            file.replaceWithData (chunk.getData(), chunk.getSize());
            tembra::PanelController controller (processor);
            print ("preset file, 1 MB preset name: load", msOf ([&] { tembra::ui::presetFiles::load (controller, file); }));
            file.deleteFile();
        }

        {
            juce::XmlElement xml ("TEMBRA");

            // Put in front of each other: appending walks the whole list each time.
            for (int i = 0; i < 55000; ++i)
            {
                auto* element = new juce::XmlElement ("PARAM");
                element->setAttribute ("id", "mix");
                xml.prependChildElement (element);
            }

            const auto chunk = chunkOf (xml);
            print ("state chunk, 55,000 parameter elements without a value: restore",
                   msOf ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }));
        }
    }

    void replyCases()
    {
        // A signature of the right length that is not the right one: the reply is written in its
        // canonical form and hashed before it is refused.
        const auto sig = juce::String::repeatedString ("7", 3072 / 4 - 1);
        const auto reply = "{\"product\": \"Tembra\", \"latest\": \"9.0.0\", \"notes\": [" + jsonString (guillemets (1000 * 1000 - 2000))
                         + "], \"sig\": \"" + sig + "\"}";
        print ("update reply, 1 MB release note: parse and check the signature",
               msOf ([&] { olvar::online::parseSignedReply (reply, olvar::online::productPublicKey()); }));

        olvar::online::UpdateInfo info;
        info.latest = "9.0.0";

        for (int i = 0; i < 200000; ++i)
            info.notes.add ("x");

        print ("update reply, 200,000 release notes: the notice text", msOf ([&] { olvar::online::updateNoticeText (info); }));
    }
}

int main (int argc, char** argv)
{
    // The library reads the user's presets: a home of its own keeps the user's files out of it.
    char home[] = "/tmp/tembra-reader-bench-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    // "--sizes 1" runs the preset cases with 1 MB fields only (the default is 1 and 8), "--presets"
    // the preset cases only.
    juce::Array<int> sizes { 1, 8 };
    bool presetsOnly = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--presets")
            presetsOnly = true;
        else if (argument == "--sizes" && i + 1 < argc)
        {
            sizes.clear();

            for (const auto& size : juce::StringArray::fromTokens (argv[++i], ",", {}))
                sizes.add (size.getIntValue());
        }
    }

    std::printf ("Readers of outside text on huge fields:\n");

    {
        juce::ScopedJuceInitialiser_GUI framework;
        presetCases (sizes);

        if (! presetsOnly)
        {
            settingsCase();
            chunkCases();
            replyCases();
        }
    }

    juce::File (home).deleteRecursively();
    return 0;
}
