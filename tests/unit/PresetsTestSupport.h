#pragma once

// Shared pieces of the presets tests: a processor whose parameter traffic is recorded, and a
// clean product folder for every test that touches the user preset file.
#include "engine/TembraProcessor.h"
#include "platform/ProductFolder.h"
#include "presets/Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tembra::testing
{
    /** Records what the host would see: "begin:id", "set:id", "end:id". */
    struct ParameterEvents : juce::AudioProcessorListener
    {
        explicit ParameterEvents (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~ParameterEvents() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set:", index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin:", index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end:", index); }

        /** The events that mention one parameter. */
        std::vector<std::string> of (const std::string& id) const
        {
            std::vector<std::string> result;

            for (const auto& e : events)
                if (e.substr (e.find (':') + 1) == id)
                    result.push_back (e);

            return result;
        }

        /** The parameters that were written, in order. */
        std::vector<std::string> written() const
        {
            std::vector<std::string> result;

            for (const auto& e : events)
                if (e.rfind ("set:", 0) == 0)
                    result.push_back (e.substr (4));

            return result;
        }

        std::vector<std::string> events;

    private:
        void add (const char* kind, int index)
        {
            auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
            events.push_back (kind + (p != nullptr ? p->paramID.toStdString() : std::to_string (index)));
        }

        juce::AudioProcessor& processor;
    };

    /** Removes the product folder before and after each test. */
    class ProductFolderTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { olvar::platform::productFolder().deleteRecursively(); }
        void TearDown() override { olvar::platform::productFolder().deleteRecursively(); }
    };

    /** Sets one parameter from its plain value (choice parameters: the index). */
    inline void setPlain (TembraProcessor& processor, const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    inline float plainOf (TembraProcessor& processor, const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
}
