// The Qt tests run inside a QApplication (offscreen under CTest). Listing them,
// as the build's test discovery does, makes no application: Qt would set up a
// runtime folder (/tmp/runtime-<user> where XDG_RUNTIME_DIR is unset) for a run
// that only prints names.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
