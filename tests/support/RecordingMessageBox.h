#pragma once
// Records every message the code under test shows and gives scripted answers.
#include "platform/MessageBox.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingMessageBox : public platform::MessageBoxService {
public:
    // What is still open is closed, as a user would click each OK.
    ~RecordingMessageBox() override { CloseNotices(); }

    platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons buttons,
                            platform::MbIcon) override {
        // Runs once, as the next message opens, and outside the lock: it stands
        // for what happens while a real message waits for its answer.
        if (onShow) std::exchange(onShow, nullptr)();
        std::lock_guard lock(mutex_);
        texts.push_back(text);
        if (!answers.empty()) {
            const auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == platform::MbButtons::YesNo || buttons == platform::MbButtons::YesNoCancel
                   ? platform::MbResult::Yes
                   : platform::MbResult::Ok;
    }
    // A message that does not wait is recorded among the texts and stays open
    // until the test closes it.
    void Notify(const std::string& text, const std::string&, std::function<void()> closed) override {
        std::lock_guard lock(mutex_);
        texts.push_back(text);
        open_.emplace_back(text, std::move(closed));
    }
    bool IsOpen(const std::string& text) {
        std::lock_guard lock(mutex_);
        for (const auto& [t, closed] : open_)
            if (t == text) return true;
        return false;
    }
    // Clicks OK on every message still open.
    void CloseNotices() {
        std::vector<std::pair<std::string, std::function<void()>>> open;
        {
            std::lock_guard lock(mutex_);
            open.swap(open_);
        }
        for (auto& [text, closed] : open) closed();
    }

    std::vector<std::string> texts;
    std::deque<platform::MbResult> answers;
    std::function<void()> onShow;

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::function<void()>>> open_;
};

// Installs a recorder for the lifetime of the guard.
class ScopedMessageBox {
public:
    ScopedMessageBox() : recorder(std::make_shared<RecordingMessageBox>()) {
        previous_ = platform::SetMessageBoxService(recorder);
    }
    ~ScopedMessageBox() { platform::SetMessageBoxService(previous_); }
    std::shared_ptr<RecordingMessageBox> recorder;

private:
    std::shared_ptr<platform::MessageBoxService> previous_;
};
