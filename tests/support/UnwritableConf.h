#pragma once

#include <QString>

// While it lives, the application folder's "conf/" refuses every write, as a
// read-only folder does, and also for root (whom file modes do not stop, and
// the tests may run as root): the folder is moved aside and a plain file takes
// its name, so no settings file can be created or replaced under it. The
// folder comes back, with the files it held, when the object goes.
class UnwritableConf
{
public:
    UnwritableConf();
    ~UnwritableConf();
    UnwritableConf(const UnwritableConf&) = delete;
    UnwritableConf& operator=(const UnwritableConf&) = delete;

private:
    QString m_conf;
    QString m_kept;
};
