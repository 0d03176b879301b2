/*
 * Moves the application's conf folder aside while the object lives, puts an empty file in its
 * place, and restores the folder when the object goes.
 */
#include "UnwritableConf.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

UnwritableConf::UnwritableConf()
    : m_conf(AppPaths::applicationDir() + "/conf"), m_kept(AppPaths::applicationDir() + "/conf.kept")
{
    if (QDir(m_conf).exists())
        EXPECT_TRUE(QDir().rename(m_conf, m_kept));
    QFile blocker(m_conf);
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
}

UnwritableConf::~UnwritableConf()
{
    // The file must go first, or the kept folder could not take the name back.
    QFile::remove(m_conf);
    if (QDir(m_kept).exists())
        EXPECT_TRUE(QDir().rename(m_kept, m_conf));
}
