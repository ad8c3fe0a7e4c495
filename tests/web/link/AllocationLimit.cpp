#include "AllocationLimit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
thread_local std::size_t limit = std::numeric_limits<std::size_t>::max();
}

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t bytes) : previous_(limit) { limit = bytes; }
ScopedAllocationLimit::~ScopedAllocationLimit() { limit = previous_; }

// The replaceable global forms; the array forms and the nothrow forms of the
// standard library end up here too.
void* operator new(std::size_t size) {
    if (size > limit) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
