// How much processor time the measurement thread takes while it has nothing to
// do: idle after a failed set-up, and waiting for a result that does not come.
// Prints processor time as a share of the wall time (0 % is the aim), and how
// long stopping the waiting thread takes.
#include "devices/AnalyserModels.h"
#include "model/Settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pty.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

class QuietNotifier : public ProtocolNotifier {
public:
    void ShowMessage(const std::string&, const std::string&, platform::MbIcon) override {}
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Measure(const char* what, const std::string& port, const std::string& model) {
    Settings::GetInstance().SetComPort(port);
    Settings::GetInstance().SetDefaultModel(model);
    CKyrCompleteVavovuTest test;
    // Listening only: no set-up, so only the thread's own waiting is measured.
    auto protocol = CreateProtocolForModel(model, &test, ProtocolControlMode::Manual);
    protocol->SetNotifier(std::make_shared<QuietNotifier>());
    protocol->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the opening
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const auto stop0 = std::chrono::steady_clock::now();
    protocol->Terminate();
    protocol->WaitFor();
    const double stop = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop0).count();
    std::printf("%-44s cpu/wall %.4f %%   stopping took %.1f ms\n", what, 100.0 * cpu / wall,
                stop * 1000.0);
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-bench";
    std::filesystem::create_directories(dir);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);
    Measure("idle after the port was not available", (dir / "no-port").string(), "VX-250");
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
    Measure("waiting for a result (VX-250 time-outs)", name, "VX-250");
    Measure("waiting for a result (VM-890 time-outs)", name, "VM-890");
    close(master);
    close(slave);
    return 0;
}
