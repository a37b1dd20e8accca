#pragma once

// The little the benchmark needs from the operating system, one implementation per platform.

namespace velun::bench
{
    /** CPU time the calling thread has used, in seconds: user and kernel time, no waiting. */
    double threadCpuSeconds();

    /** Sets an environment variable for this process unless it is set already. */
    void setEnvironmentDefault (const char* name, const char* value);
}
