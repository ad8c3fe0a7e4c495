#include "platform/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using platform::SerialPort;

namespace {

// A machine with a USB adapter (twice: by id and by name), an on-board port, an
// 8250 placeholder without hardware, a modem and a console without a driver.
TEST(SerialPort, ListsPortsThatHaveADriverWithoutOpeningThem) {
    TempDir root;
    const auto dev = root / "dev";
    const auto sys = root / "sys";
    TempDir::Write(dev / "serial" / "by-id" / "usb-Adapter_A1-if00-port0", "");
    for (const char* n : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB0", "ttyACM0"})
        TempDir::Write(sys / n / "device" / "driver" / "bound", "");
    TempDir::Write(sys / "ttyS0" / "type", "4\n");
    TempDir::Write(sys / "ttyS1" / "type", "0\n");
    TempDir::Write(sys / "ttyS10" / "type", "4\n");
    std::filesystem::create_directories(sys / "tty1");
    std::filesystem::create_directories(sys / "ttyUSB1");  // unplugged: no driver

    const auto ports = SerialPort::ListPorts(dev, sys);
    EXPECT_EQ(ports, (std::vector<std::string>{
                         (dev / "serial" / "by-id" / "usb-Adapter_A1-if00-port0").string(),
                         (dev / "ttyACM0").string(), (dev / "ttyS0").string(),
                         (dev / "ttyS10").string(), (dev / "ttyUSB0").string()}));
    EXPECT_TRUE(SerialPort::ListPorts(root / "none", root / "none").empty());
}

// The configured port is always offered and selected, found or not; the
// found ones keep their order.
TEST(SerialPort, OffersTheConfiguredPortWhetherFoundOrNot) {
    const std::vector<std::string> found = {"/dev/serial/by-id/usb-A", "/dev/ttyS0", "/dev/ttyUSB0"};
    const struct {
        const char* configured;
        std::vector<std::string> found;
        std::vector<std::string> offered;
        int selected;
    } cases[] = {
        {"/dev/rfcomm0", found, {"/dev/rfcomm0", "/dev/serial/by-id/usb-A", "/dev/ttyS0", "/dev/ttyUSB0"}, 0},
        {"/dev/ttyUSB0", found, found, 2},
        {"/dev/analyser", {}, {"/dev/analyser"}, 0},
        {"", found, found, 0},  // nothing configured: the first found
        {"COM1", found, found, 0},  // the settings' default names no device here
        {"", {}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        const auto offer = SerialPort::OfferPorts(c.found, c.configured);
        EXPECT_EQ(offer.Ports, c.offered);
        EXPECT_EQ(offer.Selected, c.selected);
    }
}

TEST(SerialPort, MissingDeviceGivesAReadableError) {
    TempDir root;
    SerialPort port;
    EXPECT_FALSE(port.Open((root / "ttyUSB9").string()));
    EXPECT_NE(port.LastError().find("ttyUSB9"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
}

// A read that would wait long ends as soon as the owner asks to stop.
TEST(SerialPort, RaisingTheCancelSignalEndsAWaitingRead) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    platform::CancelSignal cancel;
    SerialPort port(&cancel);
    ASSERT_TRUE(port.Open(name));
    ASSERT_TRUE(port.Configure({9600, 8, 0}));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.Raise();
    });
    char buf[16];
    std::size_t got = 0;
    EXPECT_EQ(port.Read(buf, sizeof buf, {0, 3'600'000, false}, got), SerialPort::Status::Cancelled);
    stopper.join();
    EXPECT_FALSE(port.Write("x", 1, 1000));
    EXPECT_FALSE(cancel.Sleep(1000));
    close(master);
    close(slave);
}

// Closing hands the port back: while the other end stays open (a second
// program, the simulator) the exclusive mode would otherwise lock out the
// next open of a normal account, root passing as if nothing were wrong.
TEST(SerialPort, ClosingEndsTheExclusiveMode) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    int exclusive = -1;
    {
        SerialPort port;
        ASSERT_TRUE(port.Open(name));
        ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
    }
    ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(master);
    close(slave);
}

}  // namespace
