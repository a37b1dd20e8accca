#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    Carries a program change that a host asks for on some other thread over to the message
    thread, where every bank and preset operation runs, so a load never overlaps one of them.

    The latest request wins. The processor owns this object, and the pending message dies with
    it, so a processor deleted before the message arrives is never touched.
*/
class ProgramChangeHandOff  : private juce::AsyncUpdater
{
public:
    explicit ProgramChangeHandOff (_velunSynthAudioProcessor& processorToLoad)  : processor (processorToLoad) {}
    ~ProgramChangeHandOff() override  { cancelPendingUpdate(); }

    /** Remembers the program and posts a message to load it. Any thread; posting a message may
        allocate, so hosts should not change programs from their audio thread.
    */
    void requestProgram (int index);

    /** The program waiting to be loaded, or -1. */
    int getPendingProgram() const noexcept  { return pendingIndex.load(); }

    /** Forgets a waiting program: a change made on the message thread is newer. Message thread. */
    void discardPendingProgram();

    /** Loads a waiting program now. Message thread only. */
    void loadPendingProgram();

private:
    void handleAsyncUpdate() override  { loadPendingProgram(); }

    _velunSynthAudioProcessor& processor;
    std::atomic<int> pendingIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeHandOff)
};
