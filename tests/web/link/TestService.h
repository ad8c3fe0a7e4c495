#pragma once
// The local test service that the CTest fixture starts (quorvex_test_service.py):
// where it listens, its account and CA file, and what it logged.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class TestService {
public:
    static const TestService& Get() {
        static const TestService service(NIMBARA_TEST_SERVICE_DIR "/service.json");
        return service;
    }

    std::string Host() const { return state_["host"]; }
    int Port(const std::string& listener) const { return state_["ports"][listener]; }
    std::string CAFile() const { return state_["ca_file"]; }
    std::string User() const { return state_["user"]; }
    std::string Password() const { return state_["password"]; }

    // The log entries ("request" on arrival, "done" once answered) whose query
    // holds tag=`tag` (each test tags its paths, so tests running side by side
    // do not see each other's requests).
    std::vector<nlohmann::json> Requests(const std::string& tag) const {
        return Entries([&](const nlohmann::json& e) { return HasTag(e["path"].get<std::string>(), tag); });
    }

    // The authorised requests with `tag`: those the service went on to answer.
    std::vector<nlohmann::json> Answered(const std::string& tag) const {
        std::vector<nlohmann::json> found;
        for (auto& entry : Requests(tag))
            if (entry["event"] == "request" && entry["authorised"].get<bool>()) found.push_back(entry);
        return found;
    }

    // Waits (up to a generous limit) until `count` authorised requests with
    // `tag` have reached the service.
    bool WaitForAnswered(const std::string& tag, std::size_t count) const {
        return WaitFor([&] { return Answered(tag).size() >= count; });
    }
    // Waits (up to a generous limit) until the service shows what `done` looks for.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }

    // Every request made as `user`, authorised or not, in order; each says
    // how many bytes its password had ("password_bytes").
    std::vector<nlohmann::json> TriedAs(const std::string& user) const {
        return Entries([&](const nlohmann::json& e) { return e["event"] == "request" && e["user"] == user; });
    }

    // The authorised arrivals of requests made as `user` (the account with a
    // suffix of the test's own), in order.
    std::vector<nlohmann::json> ArrivedFrom(const std::string& user) const {
        return Entries([&](const nlohmann::json& e) {
            return e["event"] == "request" && e["authorised"].get<bool>() && e["user"] == user;
        });
    }

    // How many requests made as `user` came to a gate ("hold=" fault) so far.
    std::size_t HeldFrom(const std::string& user) const {
        return Entries([&](const nlohmann::json& e) { return e["event"] == "held" && e.value("user", "") == user; }).size();
    }
    // Waits (up to a generous limit) until `count` requests of `user` are held at a gate.
    bool WaitForHeld(const std::string& user, std::size_t count) const {
        return WaitFor([&] { return HeldFrom(user) >= count; });
    }
    // Waits (up to a generous limit) until `count` requests of `user` were
    // lost at a gate ("lost=" fault): closed unanswered, never carried out.
    bool WaitForLost(const std::string& user, std::size_t count) const {
        return WaitFor([&] { return LostFrom(user) >= count; });
    }
    std::size_t LostFrom(const std::string& user) const {
        return Entries([&](const nlohmann::json& e) { return e["event"] == "lost" && e.value("user", "") == user; }).size();
    }

private:
    // The complete lines of the log that `wanted` picks, in order.
    std::vector<nlohmann::json> Entries(const std::function<bool(const nlohmann::json&)>& wanted) const {
        std::vector<nlohmann::json> found;
        std::ifstream in(state_["log"].get<std::string>());
        std::string line;
        while (std::getline(in, line)) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_discarded()) continue;  // a line being written
            if (wanted(entry)) found.push_back(std::move(entry));
        }
        return found;
    }

    static bool HasTag(const std::string& path, const std::string& tag) {
        const std::string key = "tag=" + tag;
        const auto at = path.find(key);
        if (at == std::string::npos) return false;
        const auto end = at + key.size();
        return end == path.size() || path[end] == '&';
    }

    explicit TestService(const std::string& file) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("the test service is not running: " + file);
        state_ = nlohmann::json::parse(in);
    }
    nlohmann::json state_;
};

// A unique tag per test for the paths it requests, and per run of it (the
// service keeps each account's requests and visits while it runs, so a test
// repeated against it starts afresh).
inline std::string TestTag() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string("t-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid());
    for (char& c : tag)
        if (c == '/' || c == ' ') c = '_';
    return tag;
}
