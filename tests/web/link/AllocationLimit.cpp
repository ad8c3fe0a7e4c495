#include "AllocationLimit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
thread_local std::size_t limit = std::numeric_limits<std::size_t>::max();
}

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t bytes) : previous_(limit) { limit = bytes; }
ScopedAllocationLimit::~ScopedAllocationLimit() { limit = previous_; }

// The replaceable global forms; the standard library's array forms end up
// here too. The nothrow form is replaced as well: a sanitizer's runtime
// brings its own, whose blocks would then come back to the free() below
// (std::stable_sort takes its buffer so).
void* operator new(std::size_t size) {
    if (size > limit) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size > limit ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
