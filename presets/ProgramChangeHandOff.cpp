#include "ProgramChangeHandOff.h"
#include "../engine/VelunSynthAudioProcessor.h"

void ProgramChangeHandOff::requestProgram (int index)
{
    pendingIndex = index;
    triggerAsyncUpdate();
}

void ProgramChangeHandOff::discardPendingProgram()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pendingIndex = -1;
    cancelPendingUpdate();
}

void ProgramChangeHandOff::loadPendingProgram()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto index = pendingIndex.exchange (-1);

    if (index >= 0)
        processor.loadProgram (index);
}
