// GoogleTest main with a QApplication (offscreen in the test environment).

#include "support/TestDb.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
class DropTestDatabase : public ::testing::Environment {
public:
    // Runs once after all tests; any exception is swallowed so the exit status stays that of
    // RUN_ALL_TESTS.
    void TearDown() override {
        try {
            zelko::test::DropDatabase(zelko::test::TestDatabaseName());
        } catch (...) {
        }
    }
};
} // namespace

int main(int argc, char** argv) {
    // Offscreen only when the variable is unset or empty, so a platform given by the environment
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DropTestDatabase);
    return RUN_ALL_TESTS();
}
