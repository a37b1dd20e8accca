#include "engine/VelunSynthesiser.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    struct AnySound  : public juce::SynthesiserSound
    {
        bool appliesToNote (int) override    { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    /** A silent voice with a release tail a few blocks long, so voices can be found held,
        released and free.
    */
    class TailVoice  : public juce::SynthesiserVoice
    {
    public:
        bool canPlaySound (juce::SynthesiserSound*) override    { return true; }
        void startNote (int, float, juce::SynthesiserSound*, int) override   { tailBlocks = -1; }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}

        void stopNote (float, bool allowTailOff) override
        {
            if (allowTailOff)
                tailBlocks = 3;
            else
                clearCurrentNote();
        }

        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
        {
            if (tailBlocks > 0 && --tailBlocks == 0)
                clearCurrentNote();
        }

        using SynthesiserVoice::renderNextBlock;

    private:
        int tailBlocks = -1;
    };

    template <typename SynthType>
    void setUp (SynthType& synth, int numVoices)
    {
        synth.setCurrentPlaybackSampleRate (48000.0);
        synth.addSound (new AnySound());

        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new TailVoice());
    }

    bool allVoicesSounding (juce::Synthesiser& synth)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (! synth.getVoice (i)->isVoiceActive())
                return false;

        return true;
    }

    /** Which note each voice plays, and whether its key is down: what a takeover changes. */
    std::vector<std::pair<int, bool>> voiceStates (juce::Synthesiser& synth)
    {
        std::vector<std::pair<int, bool>> states;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            states.emplace_back (synth.getVoice (i)->getCurrentlyPlayingNote(), synth.getVoice (i)->isKeyDown());

        return states;
    }
}

TEST (VelunSynthesiserTests, TakesOverTheVoiceTheFrameworkTakesOver)
{
    // The same random playing, with sustain pedal and release tails, into both synthesisers;
    // after every event each voice must play the same note in both.
    for (const int numVoices : { 1, 2, 6 })
    {
        for (const int seed : { 1, 2, 3, 4 })
        {
            SCOPED_TRACE (testing::Message() << numVoices << " voices, seed " << seed);

            juce::Synthesiser framework;
            VelunSynthesiser ours;
            setUp (framework, numVoices);
            setUp (ours, numVoices);

            juce::Random random (seed);
            juce::AudioBuffer<float> buffer (2, 16);
            std::vector<int> held;
            int takeovers = 0;

            for (int event = 0; event < 3000; ++event)
            {
                const auto choice = random.nextInt (100);

                if (choice < 50 || held.empty())
                {
                    // notes from a narrow range, so a new note often repeats a sounding one
                    const auto note = 48 + random.nextInt (14);
                    const auto velocity = 0.1f + 0.8f * random.nextFloat();
                    takeovers += allVoicesSounding (framework) ? 1 : 0;
                    framework.noteOn (1, note, velocity);
                    ours.noteOn (1, note, velocity);
                    held.push_back (note);
                }
                else if (choice < 85)
                {
                    const auto index = (size_t) random.nextInt ((int) held.size());
                    framework.noteOff (1, held[index], 0.5f, true);
                    ours.noteOff (1, held[index], 0.5f, true);
                    held.erase (held.begin() + (long) index);
                }
                else if (choice < 92)
                {
                    const bool pedalDown = random.nextBool();
                    framework.handleSustainPedal (1, pedalDown);
                    ours.handleSustainPedal (1, pedalDown);
                }
                else
                {
                    // let release tails run, freeing voices
                    const juce::MidiBuffer noMidi;
                    framework.renderNextBlock (buffer, noMidi, 0, 16);
                    ours.renderNextBlock (buffer, noMidi, 0, 16);
                }

                ASSERT_EQ (voiceStates (ours), voiceStates (framework)) << "after event " << event;
            }

            EXPECT_GT (takeovers, 300);   // the comparison covered many takeovers
        }
    }
}

TEST (VelunSynthesiserTests, TakingOverAVoiceTouchesNoHeapWhereTheFrameworksDoes)
{
    juce::Synthesiser framework;
    VelunSynthesiser ours;
    setUp (framework, 6);
    setUp (ours, 6);

    const auto playTwelveNotes = [] (juce::Synthesiser& synth)
    {
        ScopedAllocationCounter counter;

        for (int note = 40; note < 52; ++note)   // the last six each take over a voice
            synth.noteOn (1, note, 0.8f);

        return counter.getCount();
    };

    EXPECT_EQ (playTwelveNotes (ours), 0u);
    EXPECT_GT (playTwelveNotes (framework), 0u);   // what this class is for, and what the counter must see
}

TEST (VelunSynthesiserTests, ReplacedVoicesArriveWholeWithTheSampleRateAndTheOldOnesComeBack)
{
    VelunSynthesiser synth;
    setUp (synth, 6);
    synth.noteOn (1, 60, 0.8f);

    juce::OwnedArray<juce::SynthesiserVoice> voices;
    auto* newVoice = voices.add (new TailVoice());

    synth.replaceVoices (voices);

    ASSERT_EQ (synth.getNumVoices(), 1);
    EXPECT_EQ (synth.getVoice (0), newVoice);
    EXPECT_EQ (newVoice->getSampleRate(), 48000.0);
    EXPECT_FALSE (newVoice->isVoiceActive());

    // the previous six, one of them still playing, for the caller to delete off the lock
    ASSERT_EQ (voices.size(), 6);
    EXPECT_EQ (voices[0]->getCurrentlyPlayingNote(), 60);
}
