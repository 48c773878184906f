// tembra-artgen: renders every picture of the resource index into resources/art (or checks that the
// files there are exactly what it renders), and the review previews of the whole front panel.
//
//   tembra-artgen [--out DIR] [--check DIR] [--preview DIR] [--jobs N]
//
// The output depends only on this program and the embedded typefaces: running it again gives the
// same bytes.

#include "Geometry.h"
#include "Hardware.h"
#include "Knobs.h"
#include "Logos.h"
#include "Panel.h"
#include "Preview.h"
#include "PngWriter.h"
#include "kit/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace
{
    using Files = std::map<juce::String, juce::MemoryBlock>;

    constexpr float jpegQuality = 0.84f;
    // The byte length makerLogoSvg pads the maker logo to; it reaches it only when the drawing
    // itself is at least 8 bytes shorter.
    constexpr size_t makerLogoBytes = 2933;

    using artgen::encodePng;

    // Knob frames are grey, and stored rounded a little: the soft shadows and shading otherwise cost
    // several times the bytes for no visible difference.
    juce::MemoryBlock encodeKnob (juce::Image image)
    {
        artgen::makeGrey (image);
        artgen::posterise (image, 2, 6);
        return encodePng (image);
    }

    juce::MemoryBlock encodeJpeg (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat format;
        format.setQuality (jpegQuality);
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    struct Job
    {
        // Returns every file the job makes, keyed by name, so one job can yield several files.
        std::function<Files()> render;
    };

    // The jobs are independent and may run in any order. The knob and overlay lambdas keep
    // references into knobTable() and overlayTable(), so those entries must outlive the rendering.
    std::vector<Job> allJobs()
    {
        std::vector<Job> jobs;

        // Backgrounds first: they take longest.
        for (int c = 0; c < 4; ++c)
            jobs.push_back ({ [c]
            {
                const auto bg = artgen::renderBackgrounds (c);
                return Files { { "bg_on_" + juce::String (c) + ".jpg", encodeJpeg (bg.powerOn) },
                               { "bg_off_" + juce::String (c) + ".jpg", encodeJpeg (bg.powerOff) } };
            } });

        for (auto& knob : artgen::knobTable())
            for (int f = 0; f < knob.frames(); ++f)
                jobs.push_back ({ [&knob, f]
                {
                    // Frames are padded to two digits, so frame 7 is named k_<name>_07.png and
                    // names sort in frame order.
                    const auto name = juce::String ("k_") + knob.name + "_" + juce::String (f).paddedLeft ('0', 2) + ".png";
                    return Files { { name, encodeKnob (artgen::renderKnobFrame (knob, f)) } };
                } });

        for (auto& o : artgen::overlayTable())
            jobs.push_back ({ [&o] { return Files { { juce::String (o.name) + ".png", encodePng (artgen::renderOverlay (o)) } }; } });

        jobs.push_back ({ []
        {
            return Files { { "tembra-monogram-small@4x.png", encodePng (artgen::renderMonogram (96)) },
                           { "tembra-monogram@4x.png", encodePng (artgen::renderMonogram (256)) },
                           { "tembra-wordmark@4x.png", encodePng (artgen::renderWordmark (481, 120)) },
                           { "olvar-horizontal-reversed.svg", artgen::makerLogoSvg (makerLogoBytes) } };
        } });

        return jobs;
    }

    Files renderAll (int threads)
    {
        // Glyphs are loaded lazily and without a lock: load every one the art uses before the threads start.
        for (int style = 0; style < olvar::numTypeStyles; ++style)
            olvar::getFont (style, 10.0f).getStringWidthFloat (artgen::panelCharacters());

        const auto jobs = allJobs();
        Files files;
        std::mutex lock;
        // Each worker takes the next index from the atomic counter, so every job runs once.
        // Rendering happens outside the lock, and only the merge into files is locked. Because
        // Files is an ordered map, the result does not depend on which thread finished first, as
        // long as names are unique.
        std::atomic<size_t> next { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&]
            {
                for (size_t i; (i = next++) < jobs.size();)
                {
                    auto produced = jobs[i].render();
                    const std::lock_guard<std::mutex> guard (lock);
                    for (auto& [name, data] : produced)
                        files[name] = std::move (data);
                }
            });

        // files is complete and no longer shared only after every worker has joined.
        for (auto& w : workers)
            w.join();
        return files;
    }

    // Checks both ways: each rendered file must exist in dir with identical bytes, and each file
    // directly in dir, .gitattributes excepted, must be one the generator makes. Returns 1 on any
    // mismatch, else 0.
    int check (const Files& files, const juce::File& dir)
    {
        int problems = 0;
        for (auto& [name, data] : files)
        {
            juce::MemoryBlock existing;
            if (! dir.getChildFile (name).loadFileAsData (existing))
            {
                std::cerr << "missing: " << name << "\n";
                ++problems;
            }
            else if (existing != data)
            {
                std::cerr << "differs: " << name << "\n";
                ++problems;
            }
        }

        for (auto& file : dir.findChildFiles (juce::File::findFiles, false))
            if (file.getFileName() != ".gitattributes" && files.find (file.getFileName()) == files.end())
            {
                std::cerr << "not made by the generator: " << file.getFileName() << "\n";
                ++problems;
            }

        std::cout << files.size() << " files rendered, " << problems << " differ from " << dir.getFullPathName() << "\n";
        return problems == 0 ? 0 : 1;
    }

    void write (const Files& files, const juce::File& dir)
    {
        dir.createDirectory();
        int written = 0;
        juce::int64 total = 0;
        // Only files whose bytes differ are rewritten; the total still counts every file and is
        // reported in whole KiB.
        for (auto& [name, data] : files)
        {
            total += (juce::int64) data.getSize();
            const auto file = dir.getChildFile (name);
            juce::MemoryBlock existing;
            if (file.loadFileAsData (existing) && existing == data)
                continue; // unchanged files keep their time stamps
            file.replaceWithData (data.getData(), data.getSize());
            ++written;
        }
        std::cout << files.size() << " files (" << total / 1024 << " KiB) in " << dir.getFullPathName() << ", " << written << " changed\n";
    }

    void writePreviews (const Files& files, const juce::File& dir)
    {
        dir.createDirectory();
        std::map<juce::String, juce::Image> decoded;
        // Decodes each named picture once and caches it; files.at throws if no file of that name
        // was rendered.
        auto picture = [&] (const juce::String& name) -> juce::Image
        {
            auto it = decoded.find (name);
            if (it == decoded.end())
            {
                const auto& data = files.at (name);
                it = decoded.emplace (name, juce::ImageFileFormat::loadFrom (data.getData(), data.getSize())).first;
            }
            return it->second;
        };

        // Four characters, on and off, at 100% and 200%: sixteen previews named like
        // panel_<character>_on_200.png.
        for (int c = 0; c < 4; ++c)
            for (bool on : { true, false })
                for (int scale : { 1, 2 })
                {
                    const auto image = artgen::renderPanelPreview (picture, c, on, (float) scale);
                    const auto file = dir.getChildFile ("panel_" + juce::String (artgen::characterNames[c]).toLowerCase()
                                                        + (on ? "_on_" : "_off_") + juce::String (scale * 100) + ".png");
                    file.replaceWithData (encodePng (image).getData(), encodePng (image).getSize());
                }
        // The logos on the top bar's dark ground, the maker's drawing as the about card loads it.
        juce::Image logos (juce::Image::RGB, 900, 300, true);
        {
            juce::Graphics g (logos);
            g.fillAll (juce::Colour (0xff202226));
            g.drawImageAt (picture ("tembra-monogram@4x.png"), 20, 22);
            g.drawImageAt (picture ("tembra-monogram-small@4x.png"), 290, 22);
            g.drawImageAt (picture ("tembra-wordmark@4x.png"), 400, 22);
            const auto& svg = files.at ("olvar-horizontal-reversed.svg");
            // The SVG goes through JUCE's XML and Drawable parsers; if either fails, the maker
            // logo is left off the sheet without an error.
            if (auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) svg.getData(), (int) svg.getSize())))
                if (auto drawable = juce::Drawable::createFromSVG (*xml))
                    drawable->drawWithin (g, { 400.0f, 170.0f, 400.0f, 93.0f }, juce::RectanglePlacement::xLeft, 1.0f);
        }
        const auto logoFile = dir.getChildFile ("logos.png");
        logoFile.replaceWithData (encodePng (logos).getData(), encodePng (logos).getSize());
        std::cout << "previews in " << dir.getFullPathName() << "\n";
    }
}

int main (int argc, char** argv)
{
    // The framework shuts down at the end, freeing its shared objects (the typefaces among them).
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::File out, checkDir, previewDir;
    // hardware_concurrency may report 0, so at least one thread is used.
    int threads = (int) std::max (1u, std::thread::hardware_concurrency());

    // Every option takes a value. An unknown argument, or an option with nothing after it, prints
    // usage and exits with 2. A --jobs value that is not a number reads as 0 and is raised to 1.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)          out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--check" && hasValue)   checkDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--preview" && hasValue) previewDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--jobs" && hasValue)    threads = std::max (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::cerr << "usage: tembra-artgen [--out DIR] [--check DIR] [--preview DIR] [--jobs N]\n";
            return 2;
        }
    }

    // A default juce::File means the option was not given.
    if (out == juce::File() && checkDir == juce::File() && previewDir == juce::File())
    {
        std::cerr << "nothing to do: give --out, --check or --preview\n";
        return 2;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto files = renderAll (threads);
    std::cout << "rendered in " << juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1) << " s on " << threads << " threads\n";

    // Writing runs before checking, so a check of the same directory sees the freshly written
    // files; only check sets the exit code.
    int result = 0;
    if (out != juce::File())
        write (files, out);
    if (checkDir != juce::File())
        result = check (files, checkDir);
    if (previewDir != juce::File())
        writePreviews (files, previewDir);
    return result;
}
