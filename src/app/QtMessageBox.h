#pragma once
// Message boxes as Qt dialogs. Any thread may ask; the dialog always runs on
// the GUI thread and the asking thread waits for the answer.
#include "platform/MessageBox.h"

class QtMessageBox : public platform::MessageBoxService {
public:
    platform::MbResult Show(const std::string& text, const std::string& caption,
                            platform::MbButtons buttons, platform::MbIcon icon) override;
    // A box that does not block: shown on the GUI thread without a loop of its
    // own, deleted when closed.
    void Notify(const std::string& text, const std::string& caption, std::function<void()> closed) override;

    // The dialog itself; must run on the GUI thread.
    static platform::MbResult ShowOnGuiThread(const std::string& text, const std::string& caption,
                                              platform::MbButtons buttons, platform::MbIcon icon);
};
