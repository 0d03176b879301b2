#pragma once

#include <QSettings>

// Points the servers the program reaches by itself (the version file, the map
// tiles, the broadcast schedule) at local ports that refuse at once, in the
// program's settings: no test then depends on the outside network, nor ends
// while a name lookup it started is still on its way. A test that serves one
// of them sets its own address afterwards.
inline void keepServersLocal(QSettings& programSettings)
{
    programSettings.setValue(QStringLiteral("Version/download_host"), QStringLiteral("127.0.0.1:1"));
    programSettings.setValue(QStringLiteral("Map/tile_server"), QStringLiteral("http://127.0.0.1:9"));
    programSettings.setValue(QStringLiteral("Whatson/schedule_server"), QStringLiteral("http://127.0.0.1:9"));
}
