/*
 * Reads the calling thread's CPU clock and sets environment defaults through POSIX calls; setenv's
 * final 0 keeps an existing value.
 */
#include "Platform.h"

#include <cstdlib>
#include <ctime>

namespace velun::bench
{
    double threadCpuSeconds()
    {
        timespec ts {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    void setEnvironmentDefault (const char* name, const char* value)
    {
        setenv (name, value, 0);
    }
}
