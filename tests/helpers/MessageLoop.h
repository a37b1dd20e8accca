#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // The framework's own dispatcher (Linux), reachable without modal loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace TestHelpers
{
    /** Runs the message loop until `isDone` holds or `timeoutMs` have passed; returns `isDone()`.
        For the few tests that check that a message-thread timer is wired up; other tests call
        what the timer calls directly.
    */
    template <typename Condition>
    bool runMessageLoopUntil (Condition&& isDone, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! isDone() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::yield();

        return isDone();
    }
}
