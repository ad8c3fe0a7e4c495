/*
 * Keeps one process-wide service behind a mutex. Each call copies the pointer under the lock and
 * calls the service outside it, so a dialog left open blocks neither a swap nor other threads.
 * ShowNotice skips a text while the same text is still open, until its closed callback runs.
 */
#include "platform/MessageBox.h"

#include <iostream>
#include <mutex>
#include <set>

namespace platform {
namespace {

std::mutex serviceMutex;
std::shared_ptr<MessageBoxService> service;
std::set<std::string> openNotices;  // guarded by serviceMutex

}  // namespace

std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> s) {
    std::lock_guard lock(serviceMutex);
    // After the swap, `s` holds the previous service, which is returned.
    std::swap(service, s);
    return s;
}

MbResult MessageBox(const std::string& text, const std::string& caption, MbButtons buttons,
                    MbIcon icon) {
    std::shared_ptr<MessageBoxService> s;
    {
        std::lock_guard lock(serviceMutex);
        s = service;
    }
    if (s) return s->Show(text, caption, buttons, icon);
    std::cerr << caption << ": " << text << std::endl;
    // With no service, questions are answered Yes and everything else Ok.
    return buttons == MbButtons::YesNo || buttons == MbButtons::YesNoCancel ? MbResult::Yes
                                                                            : MbResult::Ok;
}

void ShowMessage(const std::string& text) { MessageBox(text); }

void ShowNotice(const std::string& text) {
    std::shared_ptr<MessageBoxService> s;
    {
        std::lock_guard lock(serviceMutex);
        if (!openNotices.insert(text).second) return;
        s = service;
    }
    // Captures a copy of the text because the callback may run after ShowNotice has returned.
    const auto closed = [text] {
        std::lock_guard lock(serviceMutex);
        openNotices.erase(text);
    };
    if (!s) {
        std::cerr << "Nimbara: " << text << std::endl;
        // Releases the text at once, so the same notice can be shown again later.
        return closed();
    }
    s->Notify(text, "Nimbara", closed);
}

}  // namespace platform
