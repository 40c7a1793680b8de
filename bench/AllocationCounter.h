#pragma once
// Counts the program's heap allocations through replaced global operators
// new and delete, so a timed loop can show that it allocates nothing.
// The replacements are ordinary (not inline) definitions: include this
// header in exactly one source file of a program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace AllocationCounter {

inline std::atomic<long long> allocations{0};

// Allocations made since the program began; take the difference of two
// readings for the count of a loop.
inline long long count()
{
    return allocations.load();
}

}  // namespace AllocationCounter

void* operator new(std::size_t size)
{
    AllocationCounter::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    AllocationCounter::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
