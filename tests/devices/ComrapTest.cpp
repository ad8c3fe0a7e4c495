// The serial port of a measurement against a pseudo-terminal.
#include "AnalyserSimulator.h"
#include "devices/Comrap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <termios.h>

namespace {

const int kLines[2] = {10, 12};

struct Port {
    explicit Port(int bufferSize = 64, const std::string& model = "VX-250")
        : port(sim.PortPath(), 9600, 8, 0, model, bufferSize, kLines) {}
    // Reads until a line comes or the port gives up.
    std::string Line() {
        std::string line = "NULL";
        WaitUntil([&] {
            line = port.NextLineSI();
            return line != "NULL" || !port.IsOpen();
        });
        return line;
    }
    AnalyserSimulator sim;
    Comrap port;
};

TEST(Comrap, OpensWithTheModelsSerialSettings) {
    AnalyserSimulator sim;
    Comrap port(sim.PortPath(), 2400, 7, 2, "VX-210", 219, kLines);
    ASSERT_TRUE(port.IsOpen()) << port.LastError();
    termios t{};
    ASSERT_EQ(tcgetattr(sim.ProgramSideFd(), &t), 0);
    // A pseudo-terminal keeps speed and modes but always reports 8 bits
    // without parity; those two are checked on the settings themselves.
    EXPECT_EQ(cfgetospeed(&t), B2400);
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | IGNPAR | PARMRK));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_oflag & OPOST);

    termios seven{};
    ASSERT_TRUE(platform::SerialPort::ToTermios({2400, 7, 2}, seven));
    EXPECT_EQ(seven.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(seven.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
    termios eight{};
    ASSERT_TRUE(platform::SerialPort::ToTermios({9600, 8, 0}, eight));
    EXPECT_EQ(eight.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(eight.c_cflag & PARENB);
    EXPECT_FALSE(eight.c_iflag & INPCK);
    EXPECT_EQ(cfgetispeed(&eight), B9600);
    termios odd{};
    EXPECT_FALSE(platform::SerialPort::ToTermios({1234, 8, 0}, odd)) << "no such speed";

    // What another program left on the port must not survive: mark/space
    // parity would turn even parity into a constant parity bit.
    termios left{};
    left.c_cflag = CMSPAR | PARODD | CSTOPB | CRTSCTS | CS5;
    ASSERT_TRUE(platform::SerialPort::ToTermios({2400, 7, 2}, left));
    EXPECT_EQ(left.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS),
              static_cast<tcflag_t>(CS7 | PARENB));
}

TEST(Comrap, PortOfAGoneDeviceIsNotAvailable) {
    std::string path;
    {
        AnalyserSimulator gone;
        path = gone.PortPath();
    }
    EXPECT_FALSE(Comrap(path, 9600, 8, 0, "VM-810MF", 219, kLines).IsOpen());
}

TEST(Comrap, PortHeldByAnotherIsNotAvailable) {
    AnalyserSimulator sim;
    Comrap first(sim.PortPath(), 9600, 8, 0, "VX-250", 64, kLines);
    Comrap second(sim.PortPath(), 9600, 8, 0, "VX-250", 64, kLines);
    EXPECT_TRUE(first.IsOpen());
    EXPECT_FALSE(second.IsOpen());
}

TEST(Comrap, MissingPortIsClosedForEverything) {
    TempDir dir;
    Comrap port((dir / "ttyUSB7").string(), 9600, 8, 0, "VX-250", 64, kLines);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("G1\r\n", 4));
    EXPECT_EQ(port.NextLineSI(), "NULL");
    char area[36];
    EXPECT_FALSE(port.ReadRaw(area, 36));
    // A file that is no terminal is no port either.
    TempDir::Write(dir / "plain", "x");
    EXPECT_FALSE(Comrap((dir / "plain").string(), 9600, 8, 0, "VX-250", 64, kLines).IsOpen());
}

TEST(Comrap, WritesExactlyTheBytesGiven) {
    Port p;
    p.sim.Run([](const std::string&) { return Answer::Nothing(); });
    ASSERT_TRUE(p.port.Write("\x1f\r\n", 3));
    ASSERT_TRUE(p.sim.WaitForCommands(1));
    EXPECT_EQ(p.sim.Received(), "\x1f\r\n");
}

TEST(Comrap, HandsOutOneLinePerCallInOrder) {
    Port p;
    p.sim.Send("first\r\nsecond\r\n");
    EXPECT_EQ(p.Line(), "first\r\n");
    EXPECT_EQ(p.Line(), "second\r\n");
}

TEST(Comrap, KeepsAPartialLineUntilItsEndComes) {
    Port p;
    p.sim.Send("par");
    EXPECT_EQ(p.port.NextLineSI(), "NULL");
    p.sim.Send("tial\n");
    EXPECT_EQ(p.Line(), "partial\n");
}

TEST(Comrap, LongLinesKeepTheirLastCharacters) {
    Port p;
    p.sim.Send("123456789\n");  // exactly the metric maximum of 10
    EXPECT_EQ(p.Line(), "123456789\n");
    p.sim.Send("ABCDEFGHIJ\n");  // one more: the first character goes
    EXPECT_EQ(p.Line(), "BCDEFGHIJ\n");
    p.sim.Send("ABCDEFGHIJ\n");  // the imperial maximum is 12
    std::string line = "NULL";
    WaitUntil([&] { return (line = p.port.NextLineImperial()) != "NULL"; });
    EXPECT_EQ(line, "ABCDEFGHIJ\n");
}

// A buffer that fills up without a line end must not block the lines that
// come after.
TEST(Comrap, GarbageDoesNotBlockLaterLines) {
    Port p(16);
    p.sim.Send(std::string(40, 'x') + "\nok\n");
    EXPECT_EQ(p.Line(), "ok\n");
}

// A character with a parity error reads as NUL. Within a line it stays, so the
// damage shows (dropping it would turn "175.0" into "15.0"); in front of a line
// NUL bytes are line noise (a break, an analyser being switched on).
TEST(Comrap, NulMarksADamagedCharacterButNoiseBeforeALineGoes) {
    Port p;
    const std::string nul(1, '\0');
    p.sim.Send(nul + nul + "ok\n1" + nul + "5\n" + nul + "x\n");
    EXPECT_EQ(p.Line(), "ok\n");
    EXPECT_EQ(p.Line(), "1" + nul + "5\n");
    EXPECT_EQ(p.Line(), "x\n");
}

TEST(Comrap, HangUpClosesThePortForReading) {
    Port p;
    p.sim.Send("half");
    EXPECT_EQ(p.port.NextLineSI(), "NULL");
    p.sim.HangUp();
    EXPECT_EQ(p.Line(), "NULL");
    EXPECT_FALSE(p.port.IsOpen());
    EXPECT_EQ(p.port.NextLineSI(), "NULL");
}

TEST(Comrap, RawReadEndsWithTheReplysCarriageReturn) {
    Port p;
    p.sim.Send("OK\r\n");
    char area[36] = {};
    int count = 0;
    ASSERT_TRUE(p.port.ReadRaw(area, 36, &count));
    ASSERT_GE(count, 3);
    EXPECT_EQ(std::string(area, 3), "OK\r");
}

// A raw read that times out is no failure; it just brings nothing.
TEST(Comrap, SilentRawReadBringsNothing) {
    Port p(64, "VM-890MF-PLUS");
    char area[36] = {};
    int count = -1;
    EXPECT_TRUE(p.port.ReadRaw(area, 36, &count));
    EXPECT_EQ(count, 0);
}

TEST(Comrap, ModelNameChoosesTheReadTimeouts) {
    // The streaming family returns with the first bytes; the others wait for
    // the whole request. Observable: a reply in two pieces comes as two reads.
    Port streaming(64, "VM-890MF-PLUS");
    streaming.sim.Send("E0");
    char area[36] = {};
    int count = 0;
    ASSERT_TRUE(WaitUntil([&] { return streaming.port.ReadRaw(area, 36, &count) && count > 0; }));
    EXPECT_EQ(std::string(area, static_cast<std::size_t>(count)), "E0");
}

}  // namespace
