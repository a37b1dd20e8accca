// Opens the editor at 1150 x 600 in a real window, renders a held six-note chord in real time on
// an audio thread, and prints the CPU time per second of the message thread (the editor's timers
// and painting) beside the audio thread's.

#include "editor/PluginEditor.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/GuiHarness.h"
#include "presets/BankFiles.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <vector>
#include <pthread.h>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    // At 48000 Hz a block lasts 256 / 48000 s, about 5.33 ms, which is the audio thread's time
    // budget per block.
    constexpr int blockSize = 256;
    constexpr double measuredSeconds = 4.0;

    // Reads a CPU clock, which advances while its thread runs and not while it sleeps. A single
    // reading means little; callers subtract two readings of the same clock.
    double cpuSecondsOf (clockid_t clock)
    {
        timespec ts {};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }
}

int main()
{
    if (! GuiHarness::hasDisplay())
    {
        std::cerr << "needs a display: run under xvfb-run\n";
        return 1;
    }

    GuiHarness::prepareDisplay();
    // Declared outside the inner block so that it outlives the processor, editor and window, which
    // need JUCE running while they are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Banks go to a folder of their own, not beside this program.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velun-editor-cost-" + juce::Uuid().toString());
    folder.createDirectory();
    // Set before the processor is built and reset after it is destroyed, so the processor spends
    // its whole life with this folder.
    setPluginFolderOverride (folder);

    {
        _velunSynthAudioProcessor processor;
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->setSize (1150, 600);
        GuiHarness::DesktopWindow window (*editor);
        GuiHarness::pump (500);

        std::atomic<bool> running { true };
        // Written by the audio thread and read by the main thread when it prints, hence atomic,
        // like the running flag.
        std::atomic<int> voicesSounding { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1024);

            // All six notes start at sample 0 of the first block. No note-off is ever sent, so the
            // chord stays held.
            for (int note : { 36, 48, 55, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

            const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
            // Deadlines advance from the previous deadline, not from the current time, so late
            // wake-ups don't add up. After a block that overruns, sleep_until returns at once
            // until the loop has caught up.
            auto deadline = std::chrono::steady_clock::now();

            while (running)
            {
                processor.processBlock (buffer, midi);
                // Without this the same note-ons would be played again in the next block.
                midi.clear();

                int sounding = 0;

                // Voices are counted here, between blocks on the thread that renders them, so the
                // main thread needn't touch them during rendering. The small cost of counting is
                // part of the audio figure.
                for (int i = 0; i < processor.synth.getNumVoices(); ++i)
                    sounding += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;

                voicesSounding = sounding;
                deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
                std::this_thread::sleep_until (deadline);
            }
        });

        clockid_t audioClock {};
        // Gives the main thread a clock for the audio thread's CPU time. It is valid while that
        // thread lives, so it is read before the join below.
        pthread_getcpuclockid (audio.native_handle(), &audioClock);

        // Let the chord settle, then measure: everything, then with one visualiser stopped at a
        // time, so that each one's share shows.
        GuiHarness::pump (500);

        auto* editorWindow = dynamic_cast<_velunSynthAudioProcessorEditor*> (editor.get());
        // A phase lists the timers to stop while it is measured. An empty list measures the whole
        // editor, and the drop from that figure to another phase's is the share of what was
        // stopped.
        struct Phase { const char* name; std::vector<juce::Timer*> stopped; };
        juce::Timer* const spectrum = editorWindow->spectrum.get();
        juce::Timer* const scope = &editorWindow->visualiser.visualiser;
        juce::Timer* const meter = &editorWindow->levelMeter;
        const Phase phases[] { { "whole editor", {} },
                               { "without the spectrum view", { spectrum } },
                               { "without the oscilloscope", { scope } },
                               { "without the level meter", { meter } },
                               { "without the three visualisers (the rest, and this program's message loop)", { spectrum, scope, meter } } };

        std::cout << "editor 1150 x 600, " << sampleRate << " Hz, blocks of " << blockSize << "\n";

        for (auto& phase : phases)
        {
            std::vector<int> intervals;

            for (auto* timer : phase.stopped)
            {
                // The interval is saved first because a stopped timer reports 0.
                intervals.push_back (timer->getTimerInterval());
                timer->stopTimer();
            }

            // This clock belongs to the calling thread, here the message thread, since main pumps
            // the messages itself.
            const auto messageStart = cpuSecondsOf (CLOCK_THREAD_CPUTIME_ID);
            const auto audioStart = cpuSecondsOf (audioClock);
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            GuiHarness::pump ((int) (measuredSeconds * 1000.0));
            const auto messageCpu = cpuSecondsOf (CLOCK_THREAD_CPUTIME_ID) - messageStart;
            const auto audioCpu = cpuSecondsOf (audioClock) - audioStart;
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;

            // Restarts the timers at their saved intervals, matched by index, so the next phase
            // begins with the whole editor running again.
            for (size_t i = 0; i < phase.stopped.size(); ++i)
                phase.stopped[i]->startTimer (intervals[i]);

            // Dividing by the measured wall time keeps the figure right when pumping takes longer
            // than asked: 0.2 s of CPU over 4 s gives 50 ms per second.
            const auto messagePerSecond = 1000.0 * messageCpu / wall;
            const auto audioPerSecond = 1000.0 * audioCpu / wall;

            std::cout << phase.name << ", " << voicesSounding.load() << " voices sounding: message thread "
                      << messagePerSecond << " ms CPU per second, audio thread " << audioPerSecond
                      << (messagePerSecond < audioPerSecond ? " (the editor costs less)\n" : " (the editor costs more)\n");
        }

        // The thread uses the processor and the atomics by reference, so it must be joined before
        // the block ends and destroys them. It leaves its loop at the next check of the flag,
        // after the current block and sleep.
        running = false;
        audio.join();

        // The processor keeps a pointer to its active editor, so it has to be told before the
        // editor is deleted.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    setPluginFolderOverride ({});
    folder.deleteRecursively();
    return 0;
}
