// The CLAP glue's editor host: the processor lets go of its editor before the editor is deleted,
// as the framework's own glue has it, so nothing asking the processor for its editor meanwhile
// gets one that is half gone.
#include "plugin/clap/ClapEditorHost.h"

#include <gtest/gtest.h>

namespace
{
    struct ProbeProcessor : juce::AudioProcessor
    {
        const juce::String getName() const override { return "Probe"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override { return true; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        int editorsDeleted = 0;
        juce::AudioProcessorEditor* handedOutWhileDeleting = nullptr;
    };

    struct ProbeEditor : juce::AudioProcessorEditor
    {
        explicit ProbeEditor (ProbeProcessor& p) : AudioProcessorEditor (p), owner (p) { setSize (200, 100); }

        ~ProbeEditor() override
        {
            ++owner.editorsDeleted;
            owner.handedOutWhileDeleting = owner.getActiveEditor();
        }

        ProbeProcessor& owner;
    };

    juce::AudioProcessorEditor* ProbeProcessor::createEditor() { return new ProbeEditor (*this); }
}

TEST (ClapEditorHostDesktop, TheProcessorHandsOutNoEditorThatIsBeingDeleted)
{
    ProbeProcessor processor;
    tembra::clap::ClapEditorHost editorHost (processor, nullptr);

    if (! editorHost.create())
        GTEST_SKIP() << "needs an X display";

    EXPECT_NE (nullptr, processor.getActiveEditor());
    editorHost.destroy();
    EXPECT_EQ (1, processor.editorsDeleted);
    EXPECT_EQ (nullptr, processor.handedOutWhileDeleting);
    EXPECT_EQ (nullptr, processor.getActiveEditor());

    // The next one is handed out again while it lives, and let go of in the same way when the
    // editor host itself goes.
    {
        tembra::clap::ClapEditorHost another (processor, nullptr);
        ASSERT_TRUE (another.create());
        EXPECT_NE (nullptr, processor.getActiveEditor());
    }

    EXPECT_EQ (2, processor.editorsDeleted);
    EXPECT_EQ (nullptr, processor.handedOutWhileDeleting);
}
