#pragma once
// The measurement thread: one object per measurement. It opens the analyser's
// port, sends the model's set-up commands with the person's data, waits for the
// result line and has it parsed into the test. The twelve model classes supply
// the serial settings, the commands, the line filter and the parsers through
// the virtual operations below; this class runs the thread, the order of the
// steps, their failure messages and the command exchange.
//
// The owner (the measurement dialog) polls State, ResultCode, StageCode and
// StageSignal from its own thread. ResultCode is published last: once it is
// Ok, the test holds the complete result.
#include "devices/Comrap.h"
#include "devices/ProtocolNotifier.h"
#include "model/CKyrVavovuTest.h"
#include "platform/CancelSignal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace ProtocolState {
enum : int { Idle = 0, Connecting = 1, WaitingForResult = 2 };
}
namespace ProtocolResult {
enum : int { None = 0, Ok = 1, Failed = -1 };
}
namespace ProtocolControlMode {
enum : int { Computer = 0, Manual = 1 };
}
namespace MeasuringStage {
enum : int {
    NoStage = -1,
    GripHandles = 0,
    MeasureLegs = 1,
    MeasureTrunk = 2,
    MeasureLeftLeg = 3,
    MeasureLeftArm = 4,
    MeasureRightLeg = 5,
    MeasureRightArm = 6,
    ReturnToHandles = 7,
    Finished = 8
};
}

// How long a command waits for its reply: Short 3 reads; Medium 500 ms, then 6
// reads; Long 500 ms, then 20 reads; reads 100 ms apart.
enum class ReplyWait { Short = 0, Medium = 1, Long = 2 };

// A model's serial settings. Parity: 0 none, 2 even. LineLengths points at the
// longest line with metric, then imperial units (static data of the model).
struct SerialParameters {
    int BaudRate;
    std::uint8_t ByteSize;
    std::uint8_t Parity;
    int ReceiveBufferSize;
    const int* LineLengths;
};

// Raised when the analyser reports a system error; its text is the reply.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CKyrBaseProtocol {
public:
    // The thread starts only with Start. `test` (not owned) must outlive the
    // object; its Person, if any, too. controlMode: ProtocolControlMode.
    CKyrBaseProtocol(CKyrCompleteVavovuTest* test, int controlMode);
    // Stops the thread if the owner has not done so.
    virtual ~CKyrBaseProtocol();
    CKyrBaseProtocol(const CKyrBaseProtocol&) = delete;
    CKyrBaseProtocol& operator=(const CKyrBaseProtocol&) = delete;

    // Starts the thread on a measurement cycle; false when it was started before
    // or the thread could not be created.
    virtual bool Start();
    // Parks the thread once a result is in: it starts no further cycle.
    void Suspend();
    bool Suspended() const { return suspended_.load(); }
    // Asks the thread to stop; every wait of it (pauses, the port) ends at once.
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    // Waits until the thread has ended; the port is closed by then.
    void WaitFor();

    // Where the thread's messages go; set before Start. Default: message boxes.
    void SetNotifier(std::shared_ptr<ProtocolNotifier> notifier);

    // Read by the owner while the thread runs.
    std::atomic<int> State{ProtocolState::Idle};
    std::atomic<int> ResultCode{ProtocolResult::None};
    std::atomic<int> StageCode{MeasuringStage::NoStage};
    std::atomic<bool> StageSignal{false};  // the owner clears it after its beep
    // Set once the cycle has ended before the analyser measured: the port did
    // not open or a set-up step failed, and its message has been answered.
    // ResultCode stays None then.
    std::atomic<bool> SetUpFailed{false};

    CKyrCompleteVavovuTest* const Test;
    const int ControlMode;

protected:
    // The caption of the thread's messages, as of the program's own message boxes.
    static constexpr const char* kAppTitle = "Nimbara";

    // The model's operations, called on the measurement thread.
    virtual void ReservedHook1() {}
    virtual bool ResetAfterResult() = 0;
    virtual void ReservedHook2() {}
    virtual bool ResetDisplay() = 0;
    virtual bool PrepareDisplays() = 0;
    virtual bool SendUnit() = 0;
    virtual bool StartMeasurement() = 0;
    virtual bool SendEthnicity(bool notAsian) = 0;
    virtual bool SendClothesWeight(float kilograms) = 0;
    virtual bool SendGender(const std::string& sex) = 0;
    virtual bool SendBodyType(int bodyType) = 0;
    // Whole centimetres as plain digits, e.g. "170".
    virtual bool SendHeight(const std::string& height) = 0;
    // The birth date as DateToStr writes it ("dd.mm.yyyy").
    virtual bool SendAge(const std::string& birthDate) = 0;
    virtual bool SendPersonId() = 0;
    virtual bool ConfirmSettings() = 0;
    // Read LastLine into Test; false after showing why.
    virtual bool ParseResultSI() = 0;
    virtual bool ParseResultImperial() = 0;
    // Accepts, trims or rejects (sets it to "NULL") a received line.
    virtual bool FilterLine(std::string& line) = 0;

    void SetSerialParameters(const SerialParameters& parameters);
    void SetState(int state) { State.store(state, std::memory_order_release); }

    // Writes `command` exactly as given, then waits for and judges the reply.
    bool SendCommand(const std::string& command, ReplyWait wait);
    bool ReadReply(ReplyWait wait);
    bool CheckReply(const std::string& reply);
    // The stage prompts of the VM-890 family; true when the line is no prompt.
    bool HandleVM890Prompt(const std::string& line);
    bool HandleVM890PlusPrompt(const std::string& line);

    // Shows a message and waits until the user has closed it, or until the
    // thread is told to stop.
    void ShowMessage(const std::string& text, const std::string& caption,
                     platform::MbIcon icon = platform::MbIcon::None);
    // Sleeps `ms` milliseconds; false (at once) when the thread is told to stop.
    bool Pause(int ms);
    // Terminates the thread and waits for it. Every concrete class calls it in
    // its destructor, so that the thread never calls into a half-destroyed object.
    void StopThread();

    int BaudRate = 9600;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;
    int ReceiveBufferSize = 256;
    const int* LineLengths = nullptr;
    std::unique_ptr<Comrap> Port;
    std::string LastLine;
    bool ResetAfterResultEnabled = false;

private:
    struct Prompt;
    void Execute();
    void ConnectAndConfigure();
    bool RunSetUp();
    void ReadResult();
    void FinishCycle(bool parsed);
    bool HandlePrompt(const std::string& line, const Prompt* table, std::size_t rows);
    std::string ResetDisplayMessage() const;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> suspended_{false};
    platform::CancelSignal cancel_;
    std::shared_ptr<ProtocolNotifier> notifier_;
};
