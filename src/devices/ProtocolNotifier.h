#pragma once
// How the measurement thread's messages reach the user. The thread waits in
// ShowMessage until the user has closed the message, so an implementation must
// hand the text to the user-interface thread and block until it is answered.
#include "platform/MessageBox.h"

#include <memory>
#include <string>

class ProtocolNotifier {
public:
    virtual ~ProtocolNotifier() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             platform::MbIcon icon) = 0;
};

// The default: the process-wide message box service, which is safe to call from
// any thread.
std::shared_ptr<ProtocolNotifier> MessageBoxNotifier();
