#pragma once
// Message boxes behind an interface: the GUI installs one that shows a dialog on
// its own thread; tests install one that records the texts and answers.
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbIcon { None, Information, Warning, Error, Question };
enum class MbResult { Ok, Cancel, Yes, No };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the text and waits for the user's answer. May be called from any thread.
    virtual MbResult Show(const std::string& text, const std::string& caption,
                          MbButtons buttons, MbIcon icon) = 0;
    // Shows the text with an OK button and returns at once; `closed` runs once
    // the user has closed it. A service that can only wait shows it as Show does.
    virtual void Notify(const std::string& text, const std::string& caption, std::function<void()> closed) {
        Show(text, caption, MbButtons::Ok, MbIcon::None);
        closed();
    }
};

// Installs the process-wide service and returns the previous one. Without one
// installed, texts go to standard error and the answer is Ok or Yes.
std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service);

MbResult MessageBox(const std::string& text, const std::string& caption = "Nimbara",
                    MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None);
// A plain message with an OK button, as the original's ShowMessage.
void ShowMessage(const std::string& text);
// A plain message that does not wait for its OK: for what a background task
// (the web link) has to tell, which must go on while nobody is at the screen.
// A text still open is not shown a second time. Any thread.
void ShowNotice(const std::string& text);

}  // namespace platform
