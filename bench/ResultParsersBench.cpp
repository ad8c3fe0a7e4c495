// How long parsing a result line takes, against the time the same line needs
// on the wire at its analyser's serial settings. The parse must stay well under
// a thousandth of the wire time, so the measurement thread is never the one
// that keeps the user waiting.
#include "devices/ResultRecords.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace devices;

namespace {

// The shared start of the five lines built from items; each of those lines then adds a body, any
// segment and impedance items, and a closing CS item with its line ending.
const std::string kHead = "{0,16,~0,1,~1,1,~2,1,MO,\"VM-890\",ID,\"0000000001\",St,0,Da,\"12/03/2021\",TI,\"10:15\",";

// Makes six items for each of the five letters, with the letter's index in the values: index 2,
// the letter r, gives "Fr,18.2,fr,2.2,Mr,9.2,mr,8.2,Sr,2,sr,-2,".
std::string SegmentItems() {
    std::string s;
    const std::string letters = "RLrlT";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::string l(1, letters[i]);
        const auto n = std::to_string(i);
        s += "F" + l + ",18." + n + ",f" + l + ",2." + n + ",M" + l + ",9." + n + ",m" + l + ",8." + n +
             ",S" + l + "," + n + ",s" + l + ",-" + n + ",";
    }
    return s;
}

// Makes one item per frequency letter for each of the six path letters, named by the frequency
// letter and then the path letter, with values counting up from 250.4 for each path. Frequencies
// "GH" on path H give "GH,250.4,HH,251.4,", then "pH,6.5," when phases is set.
std::string ImpedanceItems(const std::string& frequencies, bool phases) {
    std::string s;
    for (const char path : std::string("HLRlrF")) {
        int k = 0;
        for (const char f : frequencies) s += std::string{f, path} + "," + std::to_string(250 + k++) + ".4,";
        if (phases) s += std::string{'p', path} + ",6.5,";
    }
    return s;
}

// record picks the parser; baud and bitsPerCharacter fix the wire time that main compares the
// parse with.
struct Case {
    const char* model;
    ResultRecord record;
    int baud;
    int bitsPerCharacter;  // start bit, data bits, parity bit, stop bit
    std::string line;
};

// Parses in batches of 100 until 200 ms have passed, reading the clock only between batches so its
// cost is spread over 100 parses. Each parse fills a fresh test. Returns the time per parse in
// nanoseconds, or -1 as soon as a parse rejects the line.
double NanosecondsPerParse(const Case& c) {
    using clock = std::chrono::steady_clock;
    long runs = 0;
    const auto start = clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(200)) {
        for (int i = 0; i < 100; ++i) {
            CKyrCompleteVavovuTest test;
            if (!ParseResultRecord(c.record, c.line, ResultUnits::Metric, test)) {
                std::fprintf(stderr, "%s: the sample line was rejected\n", c.model);
                return -1;
            }
        }
        runs += 100;
        now = clock::now();
    }
    // now is read after the last batch, so the time and runs cover the same parses, overshoot
    // included.
    return std::chrono::duration<double, std::nano>(now - start).count() / runs;
}

}  // namespace

int main() {
    const std::string wholeBody =
        "Bt,0,GE,1,AG,35,Hm,175.0,Pt,1.5,Wk,70.5,FW,20.1,fW,14.2,MW,56.3,mW,53.4,sW,5,bW,2.9,"
        "wW,41.2,MI,23.0,OV,5.2,IF,7,rb,6900,rJ,1650,rA,30,RO,13.1,ZF,500,RF,480,";
    const std::string vm890Body =
        "Bt,0,GE,1,AG,35,Hm,175.5,Pt,1.5,Wk,70.5,FW,20.1,fW,14.2,MW,56.3,mW,53.4,sW,2,bW,2.9,"
        "wW,41.2,ww,58.4,wI,25.1,wO,16.1,wo,39.1,MI,22.9,Sw,67.4,OV,4.6,Sf,18.0,SM,52.0,IF,7,"
        "LP,95,rb,6900,rJ,1650,rA,30,BA,1,BF,-1,gF,18,gW,68.3,gf,12.3,gt,-1.9,";
    const Case cases[] = {
        {"VX-250", ResultRecord::VX250, 4800, 10, "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n"},
        {"VX-210", ResultRecord::VX250, 2400, 10, "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n"},
        {"VB-610", ResultRecord::VB610, 4800, 10,
         "1,0,0,1,175,70.5,20.1,14.2,56.3,41.2,35,23.0,1650,500,250,252,310,312,18.1,2.1,9.5,8.9,"
         "18.3,2.2,9.6,9.0,22.1,0.8,2.9,2.7,22.4,0.9,3.0,2.8,21.0,7.3,27.4,26.0,7\r\n"},
        {"VB-620", ResultRecord::VB620, 9600, 10, kHead + wholeBody + "CS,3A\r"},
        {"VS-440", ResultRecord::VS440, 9600, 10, kHead + wholeBody + "CS,3A\r\n"},
        {"VD-530MF", ResultRecord::VD530, 9600, 10, kHead + wholeBody + "CS,3A\r\n"},
        {"VM-810MF", ResultRecord::VM810, 9600, 10,
         kHead + wholeBody + SegmentItems() + ImpedanceItems("GHRXJKLQ", false) + "CS,3A\r\n"},
        {"VM-890", ResultRecord::VM890, 9600, 10,
         kHead + vm890Body + SegmentItems() + ImpedanceItems("acGHRXJKLQij", true) + "CS,3A\n"},
    };

    std::printf("%-10s %6s %7s %12s %12s %10s\n", "model", "bytes", "baud", "wire us", "parse us", "ratio");
    bool allWellUnder = true;
    for (const auto& c : cases) {
        const double parse = NanosecondsPerParse(c);
        // A rejected sample ends the run with status 1 and skips the cases after it; the message
        // is already printed.
        if (parse < 0) return 1;
        // Nanoseconds on the wire: bytes times bits over baud. The first line has 53 bytes, so at
        // 4800 baud with 10 bits it takes 110,416.7 µs, and a parse must stay under about 110 µs.
        const double wire = 1e9 * c.line.size() * c.bitsPerCharacter / c.baud;
        const double ratio = parse / wire;
        // One slow case fails the run, but every case is still printed.
        allWellUnder = allWellUnder && ratio < 1e-3;
        std::printf("%-10s %6zu %7d %12.1f %12.3f %10.2e\n", c.model, c.line.size(), c.baud,
                    wire / 1000, parse / 1000, ratio);
    }
    std::printf(allWellUnder ? "every parse is under 1/1000 of its wire time\n"
                             : "SLOW: a parse takes 1/1000 of its wire time or more\n");
    // The exit status lets a test runner treat a slow parse as a failure.
    return allWellUnder ? 0 : 1;
}
