#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    Carries a program change that a host asks for on some other thread over to the message
    thread, where every bank and preset operation runs, so a load never overlaps one of them.
    The latest request wins.

    The asking thread only stores the index in an atomic: no message is posted, so a host that
    changes programs from its audio thread is never blocked and nothing is allocated there. A
    timer on the message thread picks the request up. The processor owns this object and the
    timer stops with it, so a processor deleted before the timer fires is never touched.
*/
class ProgramChangeHandOff  : private juce::Timer
{
public:
    /** Construct on the message thread. */
    explicit ProgramChangeHandOff (_velunSynthAudioProcessor& processorToLoad);
    ~ProgramChangeHandOff() override;

    /** Remembers the program to load. Any thread; lock-free and allocation-free. */
    void requestProgram (int index) noexcept     { pendingIndex.store (index); }

    /** The program waiting to be loaded, or -1. */
    int getPendingProgram() const noexcept  { return pendingIndex.load(); }

    /** Forgets a waiting program: a change made on the message thread is newer. Message thread. */
    void discardPendingProgram();

    /** Loads a waiting program now. Message thread only. */
    void loadPendingProgram();

    /** How often the message thread looks for a waiting request. */
    static constexpr int pollIntervalMs = 20;

private:
    void timerCallback() override  { loadPendingProgram(); }

    _velunSynthAudioProcessor& processor;
    std::atomic<int> pendingIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeHandOff)
};
