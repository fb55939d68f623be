/*
 * Runs the UI tests on an offscreen platform with Qt's test-mode standard paths. Before each test
 * starts, a fresh temporary folder becomes the user-scope INI settings path, so no test sees
 * another's or the user's settings.
 */
#include "ui/WindowLook.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test starts with an empty settings store of its own, never the user's.
class FreshSettings : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Replacing the pointer destroys the previous test's temporary folder.
        m_dir = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

int main(int argc, char** argv)
{
    // Must be set before `QApplication` is constructed, which reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return RUN_ALL_TESTS();
}
