#pragma once
// Runs a piece of work in a child process whose address space may grow by
// only `headroom` bytes beyond what it holds at the fork: work that tries to
// take more (reading a huge file whole) fails there instead of in the tests'
// own process. Returns what the work returned, "<ended: ...>" when it threw
// (std::bad_alloc at the bound), or InChild's word when the child died.
#include "support/InChild.h"

#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace bounded_child {

// The process's current address-space size in bytes (VmSize).
inline rlim_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

}  // namespace bounded_child

inline std::string RunWithBoundedMemory(rlim_t headroom, const std::function<std::string()>& work) {
    return InChild([&]() -> std::string {
        alarm(60);  // a child that hangs fails the test rather than stopping the run
        const rlim_t bound = bounded_child::AddressSpace() + headroom;
        const rlimit limit{bound, bound};
        setrlimit(RLIMIT_AS, &limit);
        try {
            return work();
        } catch (const std::exception& e) {
            return std::string("<ended: ") + e.what() + ">";
        } catch (...) {
            return "<ended: exception>";
        }
    });
}
