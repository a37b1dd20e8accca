/*
 * Polls an atomic index from a message-thread timer and hands a waiting program to the processor's
 * loadProgram.
 */
#include "ProgramChangeHandOff.h"
#include "../engine/VelunSynthAudioProcessor.h"

ProgramChangeHandOff::ProgramChangeHandOff (_velunSynthAudioProcessor& processorToLoad)
    : processor (processorToLoad)
{
    // Timers need the message manager; without one nothing could run the hand-over anyway.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (pollIntervalMs);
}

ProgramChangeHandOff::~ProgramChangeHandOff()
{
    stopTimer();
}

void ProgramChangeHandOff::discardPendingProgram()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pendingIndex = -1;
}

void ProgramChangeHandOff::loadPendingProgram()
{
    // Reading and clearing are one atomic step, so a request stored just afterwards stays for the
    // next tick.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto index = pendingIndex.exchange (-1);

    if (index >= 0)
        processor.loadProgram (index);
}
