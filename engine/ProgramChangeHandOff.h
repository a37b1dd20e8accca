#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The one kind of program change that cannot load at once: one asked for inside processBlock.

    A host thread (controller or component calls, the framework's message thread or any other)
    loads a program synchronously under the processor's stateLock. Only the thread that is inside
    this processor's processBlock must not lock, allocate or wait, so its request is stored here
    in one atomic word and a timer on the message thread loads it shortly after.

    The later call wins: every program load, accepted state restore and randomising calls
    supersedeWaitingRequest() under the state lock, so a request made before it is dropped
    instead of overwriting newer values.

    The timer also shows programs that were loaded on other threads in the open editor, since
    the editor may only be touched on the message thread.

    The processor owns this object and it is destroyed before the processor's state: its timer
    stops first, and no message is ever posted that could reach a deleted processor.
*/
class ProgramChangeHandOff  : private juce::Timer
{
public:
    /** Starts the timer when a message manager exists. Any thread. */
    explicit ProgramChangeHandOff (_velunSynthAudioProcessor& processorToLoad);
    ~ProgramChangeHandOff() override;

    //==============================================================================
    /** Marks the calling thread as being inside the processor's processBlock for the lifetime of
        this object. Lock-free and allocation-free; processBlock opens with one.
    */
    class ScopedProcessBlock
    {
    public:
        explicit ScopedProcessBlock (ProgramChangeHandOff& handOffToMark) noexcept;
        ~ScopedProcessBlock() noexcept;

    private:
        ProgramChangeHandOff& handOff;

        JUCE_DECLARE_NON_COPYABLE (ScopedProcessBlock)
    };

    /** True on the thread that is inside this processor's processBlock right now. Any thread;
        lock-free and allocation-free.
    */
    bool isCallingFromProcessBlock() const noexcept;

    //==============================================================================
    /** Remembers program `index` (1 … N; other indices are dropped when it is picked up) for a
        load off the audio thread. A later request replaces it. For the thread inside
        processBlock: lock-free, allocation-free, never waits.
    */
    void requestProgram (int index) noexcept;

    /** The program that a request still waits to load, or -1 when none waits or a later change
        has superseded it. Any thread.
    */
    int getPendingProgram() const noexcept;

    /** Drops every request made before this call. Called under the processor's stateLock at the
        start of each program load, accepted state restore and randomising. Lock-free.
    */
    void supersedeWaitingRequest() noexcept;

    /** Loads the waiting request, if it is still the latest change, on the calling thread under
        the processor's stateLock. Returns true when it loaded a program. The timer calls it on
        the message thread; any other non-audio thread may call it too. Allocates.
    */
    bool loadPendingProgram();

    //==============================================================================
    /** Asks the timer to show program `index` in the open editor. Lock-free; any thread. */
    void showProgramLater (int index) noexcept;

    /** Shows a program remembered by showProgramLater in the open editor, if there is one.
        Message thread only; the timer calls it.
    */
    void showWaitingProgram();

    /** How often the message thread looks for waiting work. */
    static constexpr int pollIntervalMs = 10;

private:
    void timerCallback() override;

    static constexpr std::uint64_t noRequest = ~std::uint64_t { 0 };

    _velunSynthAudioProcessor& processor;

    // A request is its program index (low 32 bits) and the generation it was made in (high 32
    // bits); it only loads while no load or restore has moved the generation on.
    std::atomic<std::uint64_t> pendingRequest { noRequest };
    std::atomic<std::uint32_t> generation { 0 };
    std::atomic<int> programToShow { -1 };
    std::atomic<juce::Thread::ThreadID> processBlockThread { nullptr };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free
                    && std::atomic<juce::Thread::ThreadID>::is_always_lock_free,
                   "the audio thread's side of the hand-off must be lock-free");

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeHandOff)
};
