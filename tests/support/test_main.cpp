// gtest main with the Qt application object that the code under test needs.
#include <gtest/gtest.h>

#ifdef QV_TEST_GUI
#include <QApplication>

#include "app/components/accessibility/accessible_factory.h"
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestApp app(argc, argv);
#ifdef QV_TEST_GUI
    qv::a11y::installFactory();
#endif
    return RUN_ALL_TESTS();
}
