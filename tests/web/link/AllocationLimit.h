#pragma once
// Lets a test make large allocations of its own thread fail, to show how code
// behaves when memory runs out (this test program replaces operator new).
#include <cstddef>

class ScopedAllocationLimit {
public:
    // While it lives, operator new on this thread throws std::bad_alloc for any
    // single allocation larger than `bytes`.
    explicit ScopedAllocationLimit(std::size_t bytes);
    ~ScopedAllocationLimit();
    ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
    ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;

private:
    std::size_t previous_;
};
