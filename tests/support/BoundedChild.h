#pragma once
// Runs a piece of work in a child process whose address space may grow by
// only `headroom` bytes beyond what it holds at the fork: work that tries to
// take more (reading a huge file whole) fails there instead of in the tests'
// own process. Returns what the work returned, or "<ended: ...>" when the
// child did not come back with an answer.
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    int fds[2];
    if (pipe(fds) != 0) return "<ended: no pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(60);
        const rlim_t bound = bounded_child::AddressSpace() + headroom;
        const rlimit limit{bound, bound};
        setrlimit(RLIMIT_AS, &limit);
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& e) {
            answer = std::string("<ended: ") + e.what() + ">";
        } catch (...) {
            answer = "<ended: exception>";
        }
        [[maybe_unused]] const auto written = write(fds[1], answer.data(), answer.size());
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "<ended: signal " + std::to_string(WTERMSIG(status)) + ">";
    return answer;
}
