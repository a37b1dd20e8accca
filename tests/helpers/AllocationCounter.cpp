/*
 * Keeps a running total of heap calls for each thread and lets a counter report how far it has
 * moved since construction. Calls come in through sanitizer hooks or through replacements for the
 * C library's functions, which note the call and pass it to glibc. The total grows only while the
 * thread has a live counter.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VELUN_COUNT_THROUGH_SANITIZER_HOOKS 1
#endif

namespace
{
    // Plain thread-locals in the executable: reached without any allocation, even from inside
    // malloc.
    thread_local std::size_t heapCallsOnThisThread = 0;
    // A number rather than a flag, so that the end of an inner counter leaves the outer one
    // counting.
    thread_local int activeCounters = 0;

    // Runs inside malloc and free, so it must not use the heap itself or it would call itself
    // again.
    inline void noteHeapCall() noexcept
    {
        if (activeCounters > 0)
            ++heapCallsOnThisThread;
    }
}

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (heapCallsOnThisThread)
{
    ++activeCounters;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    --activeCounters;
}

// The total belongs to the calling thread, so read a counter on the thread that built it. The
// total is never reset: if an inner counter starts at 1 and the total reaches 2, it reports 1 and
// an outer one from 0 reports 2.
std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return heapCallsOnThisThread - startCount;
}

//==============================================================================
#if VELUN_COUNT_THROUGH_SANITIZER_HOOKS

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void onSanitizerMalloc (const volatile void*, std::size_t) { noteHeapCall(); }

    void onSanitizerFree (const volatile void* block)
    {
        if (block != nullptr)
            noteHeapCall();
    }

    // Initialising this constant installs the hooks before main runs; its value is not used.
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
}

#else

// glibc's own allocator, under the names it exports for allocators that stand in front of it.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);

    void* malloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc (block, size);
    }

    void* reallocarray (void* block, std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();

        // Without this check the product could wrap to a small size. With 64-bit sizes, 2^63
        // elements of 2 bytes would become 0; here 2^63 exceeds SIZE_MAX / 2 and is refused,
        // leaving the old block valid.
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }

        return __libc_realloc (block, count * size);
    }

    void free (void* block) noexcept
    {
        if (block != nullptr)
            noteHeapCall();

        __libc_free (block);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();

        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 24 & 23 is 16.
        // Zero passes both of the first tests, hence the third. Errors are returned and *result
        // stays untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;

        auto* block = __libc_memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_pvalloc (size);
    }
}

#endif
