#pragma once
// Plays the analyser on the far side of a pseudo-terminal: the program opens
// PortPath() as its serial port; the simulator records every byte it sends and
// answers each command (the bytes up to an LF) as the test's responder says.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Answer {
    enum Kind { Reply, Silence, HangUp };
    Kind kind = Silence;
    std::string bytes;
    static Answer With(std::string b) { return {Reply, std::move(b)}; }
    static Answer Ok() { return With("OK\r\n"); }
    static Answer Nothing() { return {Silence, {}}; }
    static Answer Hang() { return {HangUp, {}}; }
};

class AnalyserSimulator {
public:
    using Responder = std::function<Answer(const std::string& command)>;

    AnalyserSimulator();
    ~AnalyserSimulator();
    AnalyserSimulator(const AnalyserSimulator&) = delete;
    AnalyserSimulator& operator=(const AnalyserSimulator&) = delete;

    const std::string& PortPath() const { return path_; }
    // The terminal as the program sees it (for checking its settings).
    int ProgramSideFd() const { return slave_; }

    // Starts answering commands; without a responder every command gets "OK".
    void Run(Responder responder = nullptr);
    // Sends bytes to the program, e.g. a result line.
    void Send(const std::string& bytes);
    // Closes the analyser's side, as a pulled cable does.
    void HangUp();

    // Every byte the program has sent so far, and the same split into commands
    // (each with its line end).
    std::string Received() const;
    std::vector<std::string> Commands() const;
    // Waits until `count` commands have come; false after a generous limit.
    bool WaitForCommands(std::size_t count) const;

private:
    void Loop();
    void CloseMaster();

    int master_ = -1;
    int slave_ = -1;
    int stopFd_ = -1;
    std::string path_;
    Responder responder_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::vector<std::string> commands_;
    std::string pending_;
};

// Waits until `condition` holds; false after a generous limit (the tests never
// judge speed, they only must not hang).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60));
