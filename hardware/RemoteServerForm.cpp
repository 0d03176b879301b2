/*
 * Prompts for a remote server's connection details using the settings group "Remote". ask opens
 * the settings, lets askWith prompt for the address, port, key and user name in that order, then
 * flushes whatever was written. If the flush fails, it keeps a message for the user. askWith
 * writes each answer back as soon as it is given and builds the client and server object once the
 * key is known. The server reaches the caller only if a name was given; otherwise the server is
 * freed and its client kept for the run.
 */
#include "hardware/RemoteServerForm.h"

#include "core/ProgramSettings.h"
#include "core/SettingsAsWritten.h"
#include "hardware/RemoteServerReceivers.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"

#include <QInputDialog>
#include <QObject>
#include <QSettings>
#include <QUuid>

#include <memory>

namespace {

const QString Title = QStringLiteral("Connection Beamhost");
// A TCP port; larger numbers can never be reached.
const int MaxPort = 65535;

// The texts of the group are written by hand too: each prefill is read as written.
QString prefill(QSettings& settings, const QString& key)
{
    return ProgramSettings::textAsWritten(settings, key).value_or(QString());
}

} // namespace

bool RemoteServerForm::ask()
{
    std::unique_ptr<QSettings> settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("Remote"));
    const bool answered = askWith(*settings);
    // The answers given, kept as the next form's prefill (a form cancelled at
    // once wrote nothing, and nothing can fail).
    if (!ProgramSettings::flush(*settings, QStringLiteral("RemoteServerForm::ask")))
        m_settingsFailure =
            QObject::tr("Les reglages du serveur distant n'ont pas pu etre enregistres dans %1.")
                .arg(settings->fileName());
    return answered;
}

bool RemoteServerForm::askWith(QSettings& settings)
{
    bool ok = false;
    m_address = QInputDialog::getText(nullptr, Title, QObject::tr("Adresse reseau:"), QLineEdit::Normal,
                                      prefill(settings, QStringLiteral("remote_ip")), &ok);
    if (!ok || m_address.isEmpty())
        return false;
    settings.setValue(QStringLiteral("remote_ip"), m_address);

    // The port is offered within 1 to MaxPort, starting from the stored value read directly (0
    // when none is stored). Cancelling here gives up before any client exists.
    m_port =
        QInputDialog::getInt(nullptr, Title, QObject::tr("Port TCP:"),
                             settings.value(QStringLiteral("remote_port"), 0).toInt(), 1, MaxPort, 1, &ok);
    if (!ok)
        return false;

    m_keyText = QInputDialog::getText(nullptr, Title, QObject::tr("Certificat:"), QLineEdit::Normal,
                                      prefill(settings, QStringLiteral("remote_public_key")), &ok);
    // Cancelling the key prompt is not giving up: it clears the key, so the client is made without
    // one and the stored key is left unchanged.
    if (!ok)
        m_keyText.clear();
    settings.setValue(QStringLiteral("remote_port"), m_port);

    auto* client = new SrvHttpClient(m_address.toLocal8Bit().constData(), m_port);
    // Only a non-empty key is stored and given to the client, and only then does the client get a
    // fresh session UID.
    if (!m_keyText.isEmpty()) {
        settings.setValue(QStringLiteral("remote_public_key"), m_keyText);
        client->setServerKey(m_keyText.toUtf8().toStdString());
        client->setSessionUID(QUuid::createUuid().toString().toUtf8().constData());
    }
    auto server = std::make_unique<SrvServer>(client);

    const QString storedAlias = prefill(settings, QStringLiteral("user_alias"));
    m_userName =
        QInputDialog::getText(nullptr, Title, QObject::tr("Votre nom:"), QLineEdit::Normal, storedAlias, &ok);
    // Giving up at the name frees the server object, but its client goes to keepForTheRun instead
    // of being freed.
    if (!ok || m_userName.isEmpty()) {
        server.reset();
        RemoteServerReceivers::keepForTheRun(client);
        return false;
    }
    // A stored alias is never replaced: the given name is written only when none was stored yet.
    if (storedAlias.isEmpty())
        settings.setValue(QStringLiteral("user_alias"), m_userName);
    m_server = server.release();
    return true;
}
