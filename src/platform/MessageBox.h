#pragma once
// Message boxes behind an interface: the GUI installs one that shows a dialog on
// its own thread; tests install one that records the texts and answers.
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
};

// Installs the process-wide service and returns the previous one. Without one
// installed, texts go to standard error and the answer is Ok or Yes.
std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service);

MbResult MessageBox(const std::string& text, const std::string& caption = "Nimbara",
                    MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None);
// A plain message with an OK button, as the original's ShowMessage.
void ShowMessage(const std::string& text);

}  // namespace platform
