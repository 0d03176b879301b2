#include "Startup.h"

#include "FirstPhase.h"
#include "SecondPhase.h"
#include "decoders/whatson/WhatsonPlugin.h"
#include "ui/widgets/MesuresPlugin.h"

#include <QApplication>
#include <QLocale>

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Plug-ins of the libraries above the engine, in the order the plug-in
    // manager creates them after its own; they must be known before its first use.
    MesuresPlugin::registerBuiltIn();
    WhatsonPlugin::registerBuiltIn();
    setUpApplication(app);
    StartupFrame frame;
    runFirstPhase(frame, QLocale::system().name());
    const int code = runSecondPhase(frame);
    // As the application object goes, Qt waits for the host lookups still on
    // its resolver's threads (the map's tiles, the version check): a name
    // server that does not answer would keep the closed program for its
    // whole time-out, 10 to 30 s. Nothing of the program waits for them any
    // more, and the process ends right after (main), its libraries' exit-time
    // teardown skipped: the object goes without that wait.
    QObject::disconnect(&app, &QObject::destroyed, nullptr, nullptr);
    return code;
}
