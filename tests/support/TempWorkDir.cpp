/*
 * Makes a uniquely named temporary folder, and for its lifetime makes it both the current
 * directory and the AppPaths application folder.
 */
#include "TempWorkDir.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString dirTemplate(const QString& parent)
{
    // QTemporaryDir replaces XXXXXX with a unique suffix.
    return (parent.isEmpty() ? QDir::tempPath() : parent) + QStringLiteral("/tarnx-test-XXXXXX");
}

} // namespace

TempWorkDir::TempWorkDir(const QString& parent)
    : m_dir(dirTemplate(parent)), m_previousCwd(QDir::currentPath())
{
    EXPECT_TRUE(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
    AppPaths::setApplicationDir(m_dir.path());
}

TempWorkDir::~TempWorkDir()
{
    // The application folder is reset to empty, not to an earlier value.
    AppPaths::setApplicationDir(QString());
    QDir::setCurrent(m_previousCwd);
}

QString TempWorkDir::path() const
{
    return m_dir.path();
}

QString TempWorkDir::file(const QString& relative) const
{
    return m_dir.path() + "/" + relative;
}

QString memoryBackedFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // /dev/shm is used only when it is a writable folder.
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

QString fixturesDir()
{
    return QStringLiteral(TARNX_FIXTURES_DIR);
}

QString testDataDir()
{
    return QStringLiteral(TARNX_TEST_DATA_DIR);
}
