#pragma once

#include "TempWorkDir.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// What Qt's own INI reader reads in a settings file's bytes, the yardstick of
// the keys the program reads as Qt does. The bytes go to a file of their own,
// so that no settings object of the program shares what Qt read (Qt keeps one
// reading per file for every settings object on it). The file is made in
// memory: property tests make thousands of them.
class QtIniReading
{
public:
    explicit QtIniReading(const QByteArray& bytes) : m_dir(memoryBackedFolder() + "/qt-ini-XXXXXX")
    {
        const QString path = m_dir.filePath("qt.ini");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        m_settings->setIniCodec("UTF-8");
    }

    // Qt reads group names as Latin-1 bytes: the group "[Température]" is its
    // "TempÃ©rature".
    QVariant value(const QString& key) const
    {
        const QString group = key.section('/', 0, 0);
        return m_settings->value(QString::fromLatin1(group.toUtf8()) + '/' + key.section('/', 1));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};
