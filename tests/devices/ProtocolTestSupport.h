#pragma once
// Shared pieces of the measurement-thread tests: the settings every test runs
// under, a notifier that records the thread's messages, and a measurement set-up
// of one person.
#include "devices/CKyrBaseProtocol.h"
#include "model/CKyrPerson.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "support/TempDir.h"

#include <mutex>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    std::string caption;
    platform::MbIcon icon;
};

class RecordingNotifier : public ProtocolNotifier {
public:
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MbIcon icon) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({text, caption, icon});
    }
    std::vector<ShownMessage> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : Messages()) texts.push_back(m.text);
        return texts;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ShownMessage> messages_;
};

// The process-wide settings point into a temporary folder for the whole run.
inline TempDir& SettingsFolder() {
    static TempDir dir;
    return dir;
}

// Points the settings at the simulated port and model, metric units.
inline void UseDevice(const std::string& port, const std::string& model) {
    SettingsFolder();
    Settings& s = Settings::GetInstance();
    s.SetComPort(port);
    s.SetDefaultModel(model);
    DBTools::SIPreferredFlag = true;
}

// A male person of 175 cm, born 7 June 1981, measured with 1.5 kg of clothes.
struct Measurement {
    Measurement() : test(&person) {
        person.SetSex("M");
        person.SetDateOfBirth(platform::EncodeDate(1981, 6, 7));
        test.SetHeight(175);
        test.SetClothesWeight(1.5);
        test.SetBodyType(0);
        test.SetAsian(false);
    }
    CKyrPerson person;
    CKyrCompleteVavovuTest test;
};
