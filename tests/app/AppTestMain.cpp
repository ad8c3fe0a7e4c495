// The program's GUI tests run in its own application object, made here for
// the whole run and destroyed at its end, so that a window a test leaves
// behind shows up as a leak under the sanitizer. Listing the tests, as the
// build's test discovery does, makes no application.
#include "app/NimbaraApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    NimbaraApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
