/*
 * Supplies the default notifier: a single message-box implementation, built on the first call and
 * returned as the same shared object to every later caller.
 */
#include "devices/ProtocolNotifier.h"

namespace {

class MessageBoxProtocolNotifier : public ProtocolNotifier {
public:
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MbIcon icon) override {
        platform::MessageBox(text, caption, platform::MbButtons::Ok, icon);
    }
};

}  // namespace

std::shared_ptr<ProtocolNotifier> MessageBoxNotifier() {
    static const auto notifier = std::make_shared<MessageBoxProtocolNotifier>();
    return notifier;
}
