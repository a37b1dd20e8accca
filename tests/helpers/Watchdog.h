#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

//==============================================================================
/** Ends the test process with a message when one input takes longer than `limitSeconds`:
    a hang shows as a named failure, not as a run that never ends.
*/
class Watchdog
{
public:
    explicit Watchdog (int limitSeconds)  : limit (limitSeconds)
    {
        thread = std::thread ([this] { run(); });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();
        thread.join();
    }

    /** Marks the start of the next input; the description is printed if it hangs. */
    void beat (const std::string& whatNow)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        current = whatNow;
        ++beats;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        auto seen = beats;

        while (! stopping)
        {
            if (wake.wait_for (lock, std::chrono::seconds (limit), [this, seen] { return stopping || beats != seen; }))
            {
                seen = beats;
                continue;
            }

            std::fprintf (stderr, "\nwatchdog: no progress for %d s on: %s\n", limit, current.c_str());
            std::fflush (stderr);
            std::_Exit (3);
        }
    }

    const int limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    unsigned long long beats = 0;
    bool stopping = false;
    std::thread thread;
};
