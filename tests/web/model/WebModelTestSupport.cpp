#include "WebModelTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>

namespace {

// The tests pin the time zone, so daylight-saving cases mean the same thing
// on every machine.
class BerlinTime : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

[[maybe_unused]] auto* const kBerlin = ::testing::AddGlobalTestEnvironment(new BerlinTime);

}  // namespace

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(NIMBARA_WEB_FIXTURES) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("fixture missing: " + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
