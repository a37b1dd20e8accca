#include "ProgramChangeHandOff.h"
#include "ProgramDisplay.h"
#include "VelunSynthAudioProcessor.h"

ProgramChangeHandOff::ProgramChangeHandOff (_velunSynthAudioProcessor& processorToLoad)
    : processor (processorToLoad)
{
    // Timers need the message manager; without one nothing could run the hand-off anyway.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (pollIntervalMs);
}

ProgramChangeHandOff::~ProgramChangeHandOff()
{
    stopTimer();
}

//==============================================================================
ProgramChangeHandOff::ScopedProcessBlock::ScopedProcessBlock (ProgramChangeHandOff& handOffToMark) noexcept
    : handOff (handOffToMark)
{
    // A thread id rather than a thread_local flag: the first use of thread-local storage of a
    // module loaded at run time allocates on each thread.
    handOff.processBlockThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

ProgramChangeHandOff::ScopedProcessBlock::~ScopedProcessBlock() noexcept
{
    handOff.processBlockThread.store (nullptr, std::memory_order_relaxed);
}

bool ProgramChangeHandOff::isCallingFromProcessBlock() const noexcept
{
    // Only the marking thread itself can find its own id here, so relaxed order suffices.
    return processBlockThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
}

//==============================================================================
void ProgramChangeHandOff::requestProgram (int index) noexcept
{
    const auto request = ((std::uint64_t) generation.load() << 32) | (std::uint32_t) index;
    pendingRequest.store (request);
}

int ProgramChangeHandOff::getPendingProgram() const noexcept
{
    const auto request = pendingRequest.load();

    if (request == noRequest || (std::uint32_t) (request >> 32) != generation.load())
        return -1;

    return (int) (std::uint32_t) request;
}

void ProgramChangeHandOff::supersedeWaitingRequest() noexcept
{
    generation.fetch_add (1);
}

bool ProgramChangeHandOff::loadPendingProgram()
{
    jassert (! isCallingFromProcessBlock());   // the audio thread only ever stores requests

    if (pendingRequest.load() == noRequest)
        return false;

    const juce::ScopedLock stateLock (processor.stateLock);
    const auto request = pendingRequest.exchange (noRequest);

    if (request == noRequest || (std::uint32_t) (request >> 32) != generation.load())
        return false;

    return processor.loadProgram ((int) (std::uint32_t) request);
}

//==============================================================================
void ProgramChangeHandOff::showProgramLater (int index) noexcept
{
    programToShow.store (index);
}

void ProgramChangeHandOff::showWaitingProgram()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto index = programToShow.exchange (-1);

    if (index > 0)
        if (auto* display = dynamic_cast<ProgramDisplay*> (processor.getActiveEditor()))
            display->showProgram (index);
}

void ProgramChangeHandOff::timerCallback()
{
    loadPendingProgram();
    showWaitingProgram();
}
