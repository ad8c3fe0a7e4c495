#pragma once
// Runs a piece of a test in a child process and waits for its end, for work
// that used to wait for ever (an open of a FIFO): nothing here guesses a time.
// Should the child hang, the test waits with it until ctest's limit fails it.
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// What `work` returned in the child, or "child ended without an answer"
// when it died before it could tell.
inline std::string InChild(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(fds[0]);
        const std::string out = work();
        const bool sent = write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        _exit(sent ? 0 : 4);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended without an answer: " + out;
    return out;
}
