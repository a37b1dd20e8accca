/*
 * Adds the calling thread's kernel and user times and scales them to seconds, so 10,000,000 ticks
 * give 1.0 and a failed query gives 0.0. Environment defaults are written after checking that the
 * variable is absent.
 */
#include "Platform.h"

#include <cstdlib>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace velun::bench
{
    double threadCpuSeconds()
    {
        FILETIME creation {}, exit {}, kernel {}, user {};

        if (! GetThreadTimes (GetCurrentThread(), &creation, &exit, &kernel, &user))
            return 0.0;

        // FILETIMEs count 100-nanosecond intervals.
        const auto ticks = [] (const FILETIME& t)
        {
            return (double) ((((unsigned long long) t.dwHighDateTime) << 32) | t.dwLowDateTime);
        };

        return (ticks (kernel) + ticks (user)) * 1.0e-7;
    }

    void setEnvironmentDefault (const char* name, const char* value)
    {
        if (std::getenv (name) == nullptr)
            _putenv_s (name, value);
    }
}
