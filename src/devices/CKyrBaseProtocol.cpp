#include "devices/CKyrBaseProtocol.h"

#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "platform/SerialPort.h"
#include "platform/StringTable.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <poll.h>
#include <system_error>

namespace {

constexpr int kReplyArea = 36;

int ReadsFor(ReplyWait wait) {
    switch (wait) {
        case ReplyWait::Medium: return 6;
        case ReplyWait::Long: return 20;
        default: return 3;
    }
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Whole centimetres as plain digits: the analysers take no decimals here, and
// the process locale must not creep into the command.
std::string HeightText(double cm) {
    return std::to_string(std::lround(cm));
}

// Why a port could not be opened, in words that tell the user what to do: on
// Linux a missing device, another program and a missing right all end there.
std::string PortProblem(const std::string& port, int error) {
    using platform::FormatStr;
    using platform::LoadStr;
    switch (error) {
        case ENOENT: case ENODEV: case ENXIO: return FormatStr(LoadStr(9302), {port});
        case EBUSY: case EWOULDBLOCK: return FormatStr(LoadStr(9303), {port});
        case ENOTTY: return FormatStr(LoadStr(9304), {port});
        case EACCES: case EPERM: {
            // The group to join, where one gives the right; else only that it is missing.
            const std::string group = platform::SerialPort::AccessGroup(port);
            return group.empty() ? FormatStr(LoadStr(9307), {port}) : FormatStr(LoadStr(9305), {port, group});
        }
        default: return FormatStr(LoadStr(9306), {port, std::strerror(error)});
    }
}

}  // namespace

CKyrBaseProtocol::CKyrBaseProtocol(CKyrCompleteVavovuTest* test, int controlMode)
    : Test(test), ControlMode(controlMode), notifier_(MessageBoxNotifier()) {}

CKyrBaseProtocol::~CKyrBaseProtocol() {
    StopThread();
    State.store(ProtocolState::Idle);
}

bool CKyrBaseProtocol::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || Terminated()) return false;
    State.store(ProtocolState::Connecting);
    try {
        thread_ = std::thread([this] { Execute(); });
    } catch (const std::system_error&) {
        State.store(ProtocolState::Idle);
        return false;
    }
    return true;
}

void CKyrBaseProtocol::Suspend() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
}

void CKyrBaseProtocol::Terminate() {
    {
        std::lock_guard lock(mutex_);
        terminated_.store(true, std::memory_order_release);
    }
    cancel_.Raise();
    wake_.notify_all();
}

void CKyrBaseProtocol::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CKyrBaseProtocol::StopThread() {
    Terminate();
    WaitFor();
}

void CKyrBaseProtocol::SetNotifier(std::shared_ptr<ProtocolNotifier> notifier) {
    notifier_ = notifier ? std::move(notifier) : MessageBoxNotifier();
}

void CKyrBaseProtocol::SetSerialParameters(const SerialParameters& p) {
    BaudRate = p.BaudRate;
    ByteSize = p.ByteSize;
    Parity = p.Parity;
    ReceiveBufferSize = p.ReceiveBufferSize;
    LineLengths = p.LineLengths;
}

// The user answers on the user-interface thread, which is also the thread that
// stops this one and waits for its end when the user cancels. So the message
// goes out from a helper thread, and this thread waits for the answer only
// until it is told to stop; neither thread can then wait for the other.
void CKyrBaseProtocol::ShowMessage(const std::string& text, const std::string& caption,
                                   platform::MbIcon icon) {
    const auto answered = std::make_shared<platform::CancelSignal>();
    try {
        std::thread([notifier = notifier_, answered, text, caption, icon] {
            try {
                notifier->ShowMessage(text, caption, icon);
            } catch (...) {
                // Nobody is left to tell; the waiting thread must go on all the same.
            }
            answered->Raise();
        }).detach();
    } catch (const std::system_error&) {
        notifier_->ShowMessage(text, caption, icon);  // no thread to spare: wait here
        return;
    }
    pollfd waits[2] = {{answered->Fd(), POLLIN, 0}, {cancel_.Fd(), POLLIN, 0}};
    // The time-out only guards against a signal without a descriptor.
    while (!answered->IsRaised() && !Terminated()) poll(waits, 2, 1000);
}

bool CKyrBaseProtocol::Pause(int ms) { return cancel_.Sleep(ms); }

// The thread waits, without using the processor, until there is a cycle to run
// or it is told to stop. Nothing escapes it: an error ends the cycle with its
// message instead of silently ending the thread.
void CKyrBaseProtocol::Execute() {
    std::unique_lock lock(mutex_);
    while (!Terminated()) {
        wake_.wait(lock, [this] {
            return Terminated() || (!suspended_ && State.load() != ProtocolState::Idle);
        });
        if (Terminated()) break;
        const int state = State.load();
        lock.unlock();
        try {
            if (state == ProtocolState::Connecting) ConnectAndConfigure();
            else if (state == ProtocolState::WaitingForResult) ReadResult();
        } catch (const std::exception& e) {
            State.store(ProtocolState::Idle);
            if (!Terminated()) ShowMessage(e.what(), kAppTitle);
            // The owner waits for a result or for the set-up; tell it.
            if (state == ProtocolState::WaitingForResult)
                ResultCode.store(ProtocolResult::Failed, std::memory_order_release);
            else
                SetUpFailed.store(true, std::memory_order_release);
        }
        lock.lock();
    }
    lock.unlock();
    Port.reset();  // the port closes with the thread, not only with the object
}

void CKyrBaseProtocol::ConnectAndConfigure() {
    Settings& settings = Settings::GetInstance();
    const std::string comPort = settings.GetComPort();
    SetState(ProtocolState::Idle);
    Test->SetModel(settings.GetDefaultModel());
    if (!Pause(100)) return;
    Port = std::make_unique<Comrap>(comPort, BaudRate, ByteSize, Parity, Test->Model,
                                    ReceiveBufferSize, LineLengths, &cancel_);
    if (!Port->IsOpen()) {
        if (!Terminated())
            ShowMessage(platform::LoadStr(6503) + "\n\n" + PortProblem(comPort, Port->LastErrorNumber()),
                        platform::LoadStr(6504));
        SetUpFailed.store(true, std::memory_order_release);
        return;
    }
    if (ControlMode == ProtocolControlMode::Manual) {
        SetState(ProtocolState::WaitingForResult);
        return;
    }
    try {
        if (RunSetUp()) return;
    } catch (const std::exception& e) {
        if (!Terminated()) ShowMessage(e.what(), kAppTitle);
    }
    SetUpFailed.store(true, std::memory_order_release);
}

std::string CKyrBaseProtocol::ResetDisplayMessage() const {
    std::string text = platform::LoadStr(6506) + "\n\n- " + platform::LoadStr(6538) + "\n- " +
                       platform::LoadStr(6539) + "\n- " + platform::LoadStr(6540) + "\n- " +
                       platform::LoadStr(6541);
    // These models are reached through an adapter whose port is found by itself.
    static const std::array<const char*, 5> kNoComPortHint = {"VB-620", "VM-810MF", "VM-810ST",
                                                              "VS-430", "VS-431"};
    bool hint = true;
    for (const char* m : kNoComPortHint) hint = hint && Test->Model != m;
    if (hint) text += "\n- " + platform::LoadStr(6542);
    return text;
}

// True once the analyser waits for the person; false after the failed
// step's message (or when told to stop).
bool CKyrBaseProtocol::RunSetUp() {
    if (!Pause(300)) return false;
    const CKyrPerson* person = Test->Person;
    const std::string sex = person ? person->Sex : Test->Gender;
    const std::string birthDate = platform::DateToStr(person ? person->DateOfBirth : 0.0);
    // Each step runs only when all before it succeeded; the first failure ends
    // the set-up with its message (0: the check list of the first step).
    auto run = [&](auto&& step, int message) -> bool {
        if (Terminated()) return false;
        if (step()) return true;
        if (!Terminated())
            ShowMessage(message == 0 ? ResetDisplayMessage() : platform::LoadStr(message), kAppTitle);
        return false;
    };
    const bool configured =
        run([&] { return ResetDisplay(); }, 0) &&
        run([&] { return PrepareDisplays(); }, 6535) &&
        run([&] { return SendUnit(); }, 6507) &&
        run([&] { return SendEthnicity(!Test->Asian); }, 6508) &&
        run([&] { return SendClothesWeight(static_cast<float>(Test->ClothesWeight)); }, 6509) &&
        run([&] { return SendGender(sex); }, 6510) &&
        run([&] { return SendBodyType(Test->BodyType); }, 6511) &&
        run([&] { return SendHeight(HeightText(Test->Height)); }, 6512) &&
        run([&] { return SendAge(birthDate); }, 6513) &&
        run([&] { return SendPersonId(); }, 6536) &&
        run([&] { return ConfirmSettings(); }, 6514);
    if (!configured || !Pause(100)) return false;
    if (!run([&] { return StartMeasurement(); }, 6505)) return false;
    SetState(ProtocolState::WaitingForResult);
    return true;
}

void CKyrBaseProtocol::ReadResult() {
    if (Terminated()) return;
    LastLine = DBTools::SIPreferredFlag ? Port->NextLineSI() : Port->NextLineImperial();
    if (LastLine == Comrap::kNoLine && !Port->IsOpen()) {
        // The port broke off (cable pulled, device gone): waiting on would never
        // bring a result.
        if (Terminated()) return;
        SetState(ProtocolState::Idle);
        ShowMessage(platform::LoadStr(9300), platform::LoadStr(6504), platform::MbIcon::Error);
        ResultCode.store(ProtocolResult::Failed, std::memory_order_release);
        return;
    }
    const bool accepted = FilterLine(LastLine);
    if (LastLine == Comrap::kNoLine) return;
    try {
        if (Test->Model == "VM-890" && (!HandleVM890Prompt(LastLine) || !accepted)) return;
        if (Test->Model == "VM-890MF-PLUS" && (!HandleVM890PlusPrompt(LastLine) || !accepted))
            return;
    } catch (const std::exception& e) {
        // The analyser broke off the measurement (a system error to a prompt's command).
        if (Terminated()) return;
        SetState(ProtocolState::Idle);
        ShowMessage(e.what(), kAppTitle);
        ResultCode.store(ProtocolResult::Failed, std::memory_order_release);
        return;
    }
    if (LastLine.find('\0') != std::string::npos) {
        // A character came damaged (see Comrap::TakeIn): no value of this line
        // can be trusted, and the analyser sends it only once.
        ShowMessage(platform::LoadStr(9301), platform::LoadStr(6504), platform::MbIcon::Error);
        FinishCycle(false);
        return;
    }
    bool parsed = false;
    try {
        parsed = DBTools::SIPreferredFlag ? ParseResultSI() : ParseResultImperial();
    } catch (const std::exception& e) {
        ShowMessage(e.what(), kAppTitle);
    }
    FinishCycle(parsed);
}

void CKyrBaseProtocol::FinishCycle(bool parsed) {
    SetState(ProtocolState::Idle);
    if (ResetAfterResultEnabled) {
        // The result is in the test already; a failing reset must not lose it.
        try {
            ResetAfterResult();
        } catch (const std::exception& e) {
            if (!Terminated()) ShowMessage(e.what(), kAppTitle);
        }
    }
    ResultCode.store(parsed ? ProtocolResult::Ok : ProtocolResult::Failed,
                     std::memory_order_release);
}

bool CKyrBaseProtocol::SendCommand(const std::string& command, ReplyWait wait) {
    // What still waits in the input belongs to an earlier exchange, not to this one.
    Port->DiscardInput();
    if (!Port->Write(command.data(), static_cast<int>(command.size()))) return false;
    if (Terminated()) return false;
    if (wait == ReplyWait::Medium || wait == ReplyWait::Long) {
        if (!Pause(500)) return false;
    }
    return ReadReply(wait);
}

// Collects the reply up to its CR across as many reads as it takes; a reply
// split over two reads is judged whole.
bool CKyrBaseProtocol::ReadReply(ReplyWait wait) {
    const int reads = ReadsFor(wait);
    std::string received;
    bool complete = false;
    for (int i = 0; i < reads && !complete; ++i) {
        if (Terminated()) return false;
        std::array<char, kReplyArea> area{};
        int count = 0;
        if (!Port->ReadRaw(area.data(), kReplyArea, &count)) return false;
        received.append(area.data(), static_cast<std::size_t>(count));
        complete = received.find('\r') != std::string::npos;
        if (!complete && i + 1 < reads && !Pause(100)) return false;
    }
    if (!complete) return false;
    // A line end left over from the previous reply is no part of this one.
    const std::size_t begin = received.find_first_not_of('\n');
    const std::size_t end = received.find_first_of("\r\n", begin);
    const std::string reply = received.substr(begin, end - begin);
    if (Contains(received, "ERROR_SYS_02")) throw ProtocolError(received);
    return CheckReply(reply);
}

bool CKyrBaseProtocol::CheckReply(const std::string& reply) {
    if (Contains(reply, "!")) return false;
    static const std::array<std::pair<const char*, const char*>, 3> kDeviceErrors = {{
        {"E00", "Attempted to start measuring without completing settings!"},
        {"E01", "Error in calculatingbody fat percentage!"},
        {"EXX", "Unexpected error!"},
    }};
    for (const auto& [code, text] : kDeviceErrors) {
        if (reply == code) {
            ShowMessage(text, platform::LoadStr(6504), platform::MbIcon::Error);
            return false;
        }
    }
    return true;
}

struct CKyrBaseProtocol::Prompt {
    enum Action { None, SendZI, SendC, ClearSignal };
    const char* text;
    int stage;
    Action action;
};

bool CKyrBaseProtocol::HandlePrompt(const std::string& line, const Prompt* table,
                                    std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i) {
        const Prompt& p = table[i];
        if (!Contains(line, p.text)) continue;
        if (p.action == Prompt::ClearSignal) {
            StageSignal.store(false);
            return false;
        }
        if (p.action == Prompt::SendZI) {
            // The analyser has the weight; it goes on to the impedance once told.
            if (Pause(1000)) SendCommand("ZI\n", ReplyWait::Long);
        }
        StageCode.store(p.stage);
        StageSignal.store(true, std::memory_order_release);
        if (p.action == Prompt::SendC) Port->Write("C\n", 2);
        return false;
    }
    return true;
}

bool CKyrBaseProtocol::HandleVM890Prompt(const std::string& line) {
    static const Prompt kTable[] = {
        {"kg", 0, Prompt::SendZI}, {"ZI0", 1, Prompt::None}, {"ZI1", 2, Prompt::None},
        {"ZI2", 4, Prompt::None},  {"ZI3", 3, Prompt::None}, {"ZI4", 6, Prompt::None},
        {"ZI5", 5, Prompt::None},  {"ZI6", 7, Prompt::None}, {"ZI7", 8, Prompt::SendC},
    };
    return HandlePrompt(line, kTable, std::size(kTable));
}

bool CKyrBaseProtocol::HandleVM890PlusPrompt(const std::string& line) {
    static const Prompt kTable[] = {
        {"kg", 0, Prompt::SendZI},   {"ZI0", 1, Prompt::None}, {"ZI1", 2, Prompt::None},
        {"ZI2", 4, Prompt::None},    {"ZI3", 3, Prompt::None}, {"ZI4", 6, Prompt::None},
        {"ZI5", 5, Prompt::None},    {"ZI6", 0, Prompt::ClearSignal},
        {"ZI7", 7, Prompt::None},    {"ZI8", 8, Prompt::SendC},
    };
    return HandlePrompt(line, kTable, std::size(kTable));
}
