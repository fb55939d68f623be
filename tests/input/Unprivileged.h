#pragma once

// Permission checks mean nothing to root, and the tests often run as root. A test of permissions
// starts with
//     if (rerunAsUnprivilegedUser())
//         return;
// As root, this runs the same test again in a child process as the user nobody and records its
// outcome; as anybody else it returns false and the test goes on.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tavrik::testing {

inline bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

inline bool rerunAsUnprivilegedUser()
{
    if (!isRoot())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name());
    // A copy in a folder anybody may enter: the build tree may lie in root's home, closed to nobody.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("unprivileged-test"));
    EXPECT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), program));
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFile::setPermissions(folder.path(), open) && QFile::setPermissions(program, open));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program,
                                            "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"});
    EXPECT_TRUE(child.waitForFinished(60000)) << "setpriv did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The test must have run, not been skipped or filtered away.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.constData();
    return true;
}

} // namespace tavrik::testing
