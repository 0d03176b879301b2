/*
 * Runs the start-up choice of a receiver: a table over the shared receiver list, a sample-rate box
 * refilled from whichever receiver the table reports, and buttons to close, add a remote server or
 * quit. Choosing a row stores the receiver and refills the rate box with signals blocked, so only
 * a later user pick calls setRxSampleRate and sets m_rateChosen. getSelected, read after the
 * dialog, applies the preferred rate when no pick was made and closes the sessions of the other
 * listed servers. Adding a remote connects its server, hands its new channelizer receivers to the
 * table and hides the nothing-found text once any came.
 */
#include "hardware/HardwareSelectionWindow.h"

#include "core/ProcessEnd.h"
#include "hardware/HardwareTableModel.h"
#include "hardware/HardwareTableWidget.h"
#include "hardware/RadioHardwareProvider.h"
#include "hardware/RemoteReceiverHardware.h"
#include "hardware/RemoteServerForm.h"
#include "hardware/RemoteServerReceivers.h"
#include "hardware/dbRemoteSDR.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString MessageTitle = QStringLiteral("Tarnx");

// Only remote receivers have a server; a driver board, or a null receiver (dynamic_cast of null
// gives null), yields null.
SrvServer* serverOf(ReceiverHardware* receiver)
{
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(receiver);
    return remote != nullptr ? remote->server() : nullptr;
}

// Modal notice with a single Yes button; exec blocks until the user dismisses it.
void inform(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, MessageTitle, text, QMessageBox::Yes);
    box.setTextFormat(Qt::PlainText); // may quote a file name
    box.exec();
}

} // namespace

// The layout runs top to bottom as table, rate row, button row; tellNothingFound later inserts its
// label at index 0, above the table. The first button only closes the dialog, and the caller reads
// the choice through getSelected.
HardwareSelectionWindow::HardwareSelectionWindow(QVector<ReceiverHardware*>* list, QWidget* parent)
    : QDialog(parent), m_list(list)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);

    m_table = new HardwareTableWidget(list, this);
    m_table->setMinimumWidth(300);
    layout->addWidget(m_table);

    auto* rateRow = new QWidget(this);
    auto* rateLayout = new QHBoxLayout(rateRow);
    rateLayout->setAlignment(Qt::AlignLeft);
    rateLayout->setContentsMargins(1, 1, 1, 1);
    rateLayout->addWidget(new QLabel(tr("Freq. Echantillonnage :"), rateRow));
    m_rateBox = new QComboBox(rateRow);
    m_rateBox->setToolTip(tr("Choix de la frequence d'echantillonnage du materiel"));
    // Filled when a receiver is chosen, after the dialog is shown: the box
    // follows its longest rate ("250.0 KHz") rather than its first, empty, look.
    m_rateBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rateLayout->addWidget(m_rateBox);
    layout->addWidget(rateRow);

    auto* buttonRow = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    m_useButton = new QPushButton(tr("Fermer"), buttonRow);
    m_remoteButton = new QPushButton(tr("Remote Beamhost"), buttonRow);
    m_quitButton = new QPushButton(tr("Quitter le programme"), buttonRow);
    buttonLayout->addWidget(m_useButton);
    buttonLayout->addWidget(m_remoteButton);
    buttonLayout->addWidget(m_quitButton);
    layout->addWidget(buttonRow);

    setMinimumHeight(350);
    setMinimumWidth(600);
    setWindowTitle(tr("Choix du SDR utilise"));

    connect(m_useButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_remoteButton, &QPushButton::clicked, this, &HardwareSelectionWindow::PRIVSLOT_addRemote);
    connect(m_quitButton, &QPushButton::clicked, this, &HardwareSelectionWindow::PRIVSLOT_quitProgram);
    connect(m_table, &HardwareTableWidget::rxHwSelected, this,
            &HardwareSelectionWindow::PRIVSLOT_rxHwSelected);
    // The int overload of currentIndexChanged is chosen; the -1 an emptied box reports is ignored
    // by PRIVSLOT_bwChanged.
    connect(m_rateBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HardwareSelectionWindow::PRIVSLOT_bwChanged);
}

// Builds three lines: nothing found, the driver folder searched, then either no saved server or
// the saved servers tried, joined as "a:1, b:2". A second call reuses the same label and only
// replaces its text.
void HardwareSelectionWindow::tellNothingFound(const DiscoveryPlaces& places)
{
    QStringList lines;
    lines << tr("Aucun recepteur trouve.")
          << tr("Aucun pilote de recepteur (EXTSDR_*.dll) utilisable dans le dossier %1.")
                 .arg(places.driverFolder);
    if (places.servers.isEmpty())
        lines << tr("Aucun serveur distant enregistre (%1).").arg(places.serversDatabase);
    else
        lines << tr("Aucun recepteur joignable sur les serveurs distants enregistres (%1) : %2.")
                     .arg(places.serversDatabase, places.servers.join(QStringLiteral(", ")));
    // Created once, on first need; layout() is the QVBoxLayout made in the constructor, which the
    // cast relies on.
    if (m_nothingFound == nullptr) {
        m_nothingFound = new QLabel(this);
        // Folder and server names are shown as they are, never as markup.
        m_nothingFound->setTextFormat(Qt::PlainText);
        m_nothingFound->setWordWrap(true);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_nothingFound);
    }
    m_nothingFound->setText(lines.join(QLatin1Char('\n')));
    m_nothingFound->show();
}

// A null receiver clears m_selected but leaves the button text and the rate box as they were.
void HardwareSelectionWindow::PRIVSLOT_rxHwSelected(ReceiverHardware* rx)
{
    m_selected = rx;
    if (rx == nullptr)
        return;
    m_useButton->setText(tr("Utiliser ") + " " + QString::fromLocal8Bit(rx->getHardwareName()));

    // Filling the box applies no rate: only the user's own pick does.
    m_rateBox->blockSignals(true);
    m_rateBox->clear();
    // Reset for each receiver, so a rate picked on an earlier row does not count for this one.
    m_rateChosen = false;
    // The preferred rate becomes current when listed; otherwise the first item stays current, as
    // the first addItem on an empty box makes it. Each item carries its rate as uint data for
    // PRIVSLOT_bwChanged.
    const int preferred = rx->getPreferredSampleRate();
    for (int i = 0; i < rx->getSampleRateCount(); ++i) {
        const int rate = rx->getSampleRateValue(i);
        m_rateBox->addItem(HardwareTableModel::sampleRateText(rate), uint(rate));
        if (rate == preferred)
            m_rateBox->setCurrentIndex(i);
    }
    m_rateBox->blockSignals(false);
}

// The rate is applied at once and marks the choice as the user's, so getSelected will not replace
// it with the preferred rate.
void HardwareSelectionWindow::PRIVSLOT_bwChanged(int uselection)
{
    if (uselection < 0 || m_selected == nullptr)
        return;
    const uint rate = m_rateBox->itemData(uselection).toUInt();
    m_rateChosen = true;
    m_selected->setRxSampleRate(int(rate));
}

void HardwareSelectionWindow::PRIVSLOT_Quit()
{
    m_selected = nullptr;
    close();
}

// Servers of the listed remote receivers that still have a client, each once even when several of
// its streams are listed.
QVector<SrvServer*> HardwareSelectionWindow::listedServers() const
{
    QVector<SrvServer*> servers;
    for (ReceiverHardware* receiver : *m_list) {
        SrvServer* server = serverOf(receiver);
        if (server != nullptr && server->client() != nullptr && !servers.contains(server))
            servers.append(server);
    }
    return servers;
}

// Meant for after the dialog: only here does a receiver with no user pick get its preferred rate.
// The chosen receiver's server keeps its session; when a driver board is chosen its null server
// matches none, so every listed remote session is closed.
ReceiverHardware* HardwareSelectionWindow::getSelected()
{
    if (m_selected == nullptr)
        return nullptr;
    if (!m_rateChosen)
        m_selected->setRxSampleRate(m_selected->getPreferredSampleRate());
    const SrvServer* chosenServer = serverOf(m_selected);
    for (SrvServer* server : listedServers()) {
        if (server == chosenServer)
            continue;
        qDebug() << "closing unused session";
        server->client()->closeSession();
    }
    return m_selected;
}

// Returns false when the connect fails or nothing new is listed; in both cases the server is
// handed to discard, so the caller must drop it.
bool HardwareSelectionWindow::addRemoteStreams(SrvServer* server, const char* alias)
{
    if (server == nullptr)
        return false;
    if (!server->connect(alias)) {
        RemoteServerReceivers::discard(server);
        return false;
    }
    const QVector<RemoteReceiverHardware*> added = RemoteServerReceivers::newChannelizerReceivers(*m_list);
    for (RemoteReceiverHardware* receiver : added)
        m_table->addHardware(receiver);
    // The label is hidden only once something was added; it stays created for any later call.
    if (!added.isEmpty() && m_nothingFound != nullptr)
        m_nothingFound->hide();
    if (added.isEmpty()) {
        // Its streams may be registered (and listed) already: only a server
        // that registered nothing can go.
        RemoteServerReceivers::discard(server);
        return false;
    }
    return true;
}

// A settings problem from the form is shown even when the form was answered. alias keeps the 8-bit
// name alive while addRemoteStreams uses its pointer. Only after a successful add is the user
// asked, with No as default, to save the server; a failed save is reported, but the added
// receivers stay listed.
void HardwareSelectionWindow::PRIVSLOT_addRemote()
{
    RemoteServerForm form;
    const bool answered = form.ask();
    if (!form.settingsFailure().isEmpty())
        inform(form.settingsFailure());
    if (!answered)
        return;
    const QByteArray alias = form.userName().toLocal8Bit();
    if (!addRemoteStreams(form.server(), alias.constData())) {
        inform(QObject::tr("Acces reseau impossible ou refusé"));
        return;
    }
    QMessageBox question(QMessageBox::NoIcon, MessageTitle,
                         QObject::tr("Ajouter à votre liste de serveurs distants ?"),
                         QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    dbRemoteSDR row;
    if (!row.create(form.address(), form.port(), form.keyText(), form.userName()))
        inform(QObject::tr("Erreur d'enregistrement"));
}

// Every listed server's session is closed first, then the dialog, then the process is ended.
void HardwareSelectionWindow::PRIVSLOT_quitProgram()
{
    for (SrvServer* server : listedServers())
        server->client()->closeSession();
    close();
    endProgram();
}

void HardwareSelectionWindow::endProgram()
{
    // Not through the exit handlers, where the sound library's teardown can abort.
    endProcess(0);
}
