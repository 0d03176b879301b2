/*
 * Chat panel for a remote receiver: a read-only view of incoming lines, a recipient list of "*"
 * followed by known users, and an input line. The Controller delivers messages and spots through
 * queued connections. A clicked link either picks a recipient or emits tuneRequested, which
 * reaches the controller. Sending goes through the SrvServer, attached only when the controller's
 * receiver is the remote kind. knownUsers maps each name to a persistent index into the list, so
 * its row can still be found after older entries are removed.
 */
#include "RemoteChatUI.h"

#include "ChatHtml.h"
#include "core/OutsideText.h"
#include "engine/Controller.h"
#include "hardware/RemoteReceiverHardware.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSession.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

RemoteChatUI::RemoteChatUI(QWidget* parent)
    : QWidget(parent), messageView(new QTextBrowser(this)), recipients(new QComboBox),
      messageLine(new QLineEdit), sendButton(new QPushButton(tr("Envoyer")))
{
    messageView->setReadOnly(true);
    // A busy or looping server must not grow the view without end: it keeps
    // the newest lines, and no undo history of what it was given.
    messageView->document()->setMaximumBlockCount(MaxLines);
    messageView->setUndoRedoEnabled(false);
    messageView->setMinimumHeight(200);
    messageView->setOpenExternalLinks(false);
    // Turning off link handling keeps the browser from navigating; clicks reach only the
    // anchorClicked slot.
    messageView->setOpenLinks(false);
    recipients->setMinimumWidth(100);
    // Row 0 stays "*": addUser removes from row 1 on, and an empty recipient falls back to this
    // row.
    recipients->addItem(QStringLiteral("*"));

    auto* bar = new QWidget;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    barLayout->setContentsMargins(1, 0, 0, 0);
    barLayout->addWidget(recipients);
    barLayout->addWidget(messageLine);
    barLayout->addWidget(sendButton);

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(1, 0, 0, 0);
    layout->addWidget(messageView);
    layout->addWidget(bar);

    // Queued, so the handler runs from the event loop after the browser's click handling returns.
    connect(messageView, &QTextBrowser::anchorClicked, this, &RemoteChatUI::PRIV_SLOT_anchorClicked,
            Qt::QueuedConnection);
    connect(recipients, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RemoteChatUI::PRIV_SLOT_setRecipient);
    connect(sendButton, &QPushButton::pressed, this, &RemoteChatUI::PRIV_SLOT_Msg);
    connect(messageLine, &QLineEdit::returnPressed, this, &RemoteChatUI::PRIV_SLOT_Msg);
}

void RemoteChatUI::setController(Controller* engine)
{
    // Both directions are cut, so the old engine no longer feeds this panel and tuneRequested no
    // longer reaches it.
    if (this->engine != nullptr) {
        disconnect(this->engine, nullptr, this, nullptr);
        disconnect(this, nullptr, this->engine, nullptr);
    }
    this->engine = engine;
    if (engine == nullptr)
        return;
    connect(engine, &Controller::MSG_VantorTxtMsg, this, &RemoteChatUI::SLOT_VantorTxtMsg,
            Qt::QueuedConnection);
    connect(engine, &Controller::MSG_VantorSpot, this, &RemoteChatUI::SLOT_VantorSpot, Qt::QueuedConnection);
    connect(this, &RemoteChatUI::tuneRequested, engine, &Controller::setAbsoluteRxFreq);

    ReceiverHardware* receiver = engine->getReceiverHardware();
    // Only the remote receiver type has a server to attach.
    if (receiver == nullptr || receiver->getType() != ReceiverHardware::Orvex_Remote)
        return;
    if (auto* remote = dynamic_cast<RemoteReceiverHardware*>(receiver))
        attachServer(remote->server());
}

void RemoteChatUI::attachServer(SrvServer* server)
{
    this->server = server;
    // The server is kept even without a session; only the announcement needs one.
    if (server == nullptr || server->session() == nullptr)
        return;
    const QString alias = QString::fromLocal8Bit(server->session()->alias());
    server->sendMessage("*", ChatHtml::loginAnnouncement(alias).toLocal8Bit().constData());
}

void RemoteChatUI::appendHtml(const QString& line)
{
    // One paragraph per line: a "<br/>" at the very end of inserted HTML is dropped.
    messageView->append(line);
}

void RemoteChatUI::addUser(const QString& user)
{
    if (knownUsers.contains(user))
        return;
    // When the list is full, the oldest user at row 1 is dropped from both the map and the list;
    // the persistent indexes of the others move up with their rows.
    if (knownUsers.size() >= MaxRecipients) {
        knownUsers.remove(recipients->itemText(1));
        recipients->removeItem(1);
    }
    recipients->addItem(user);
    const int entry = recipients->count() - 1;
    knownUsers.insert(user,
                      QPersistentModelIndex(recipients->model()->index(entry, recipients->modelColumn())));
}

void RemoteChatUI::selectRecipient(const QString& user)
{
    currentRecipient = user;
    // An unknown user gives an invalid index: the list is left as it is, but currentRecipient is
    // still set.
    const QPersistentModelIndex entry = knownUsers.value(user);
    if (entry.isValid())
        recipients->setCurrentIndex(entry.row());
}

void RemoteChatUI::SLOT_VantorTxtMsg(QString from, QString msg)
{
    // Both texts are reduced to plain text of limited length before they are shown or compared.
    from = OutsideText::plainOutsideText(from, OutsideText::MaxLineChars);
    msg = OutsideText::plainOutsideText(msg, OutsideText::MaxLineChars);
    // The line is shown before the sender checks, so every message appears.
    appendHtml(ChatHtml::messageLine(from, msg));
    // The server's own messages cannot be answered.
    if (from == QLatin1String("Beamhost") || knownUsers.contains(from))
        return;
    // A new sender is added and selected, so a reply goes to the newest writer.
    addUser(from);
    selectRecipient(from);
}

void RemoteChatUI::SLOT_VantorSpot(QString name, double latitude, double longitude, double freqMHZ,
                                   int lifetime)
{
    Q_UNUSED(latitude)
    Q_UNUSED(longitude)
    Q_UNUSED(lifetime)
    name = OutsideText::plainOutsideText(name, OutsideText::MaxLineChars);
    // A debug line is written only when spotTraceLines.arrive accepts this arrival at the current
    // steady-clock time.
    if (spotTraceLines.arrive(steadyClockMs()))
        qDebug().noquote() << "RemoteChatUI::SLOT_VantorSpot()"
                           << OutsideText::loggableOutsideText(name) +
                                  QString::fromStdString(sinceTheLineBefore(spotTraceLines));
    appendHtml(ChatHtml::spotLine(name, freqMHZ));
}

void RemoteChatUI::PRIV_SLOT_anchorClicked(const QUrl& link)
{
    // The fully encoded form keeps the percent-escapes of a name, so parseLink decodes them
    // exactly once.
    const QString href = link.toString(QUrl::FullyEncoded);
    qDebug() << "RemoteChatUI::PRIV_SLOT_anchorClicked" << href;
    const ChatHtml::Link target = ChatHtml::parseLink(href);
    if (target.kind == ChatHtml::Link::User) {
        addUser(target.user);
        selectRecipient(target.user);
    } else if (target.kind == ChatHtml::Link::Frequency) {
        emit tuneRequested(target.frequencyHz, 0);
    }
}

void RemoteChatUI::PRIV_SLOT_setRecipient(int index)
{
    // An index of -1 gives an empty name, which PRIV_SLOT_Msg replaces with row 0.
    currentRecipient = recipients->itemText(index);
    // Each new writer of a busy server becomes the recipient.
    if (recipientTraceLines.arrive(steadyClockMs()))
        qDebug().noquote() << "RemoteChatUI::PRIV_SLOT_setRecipient(" << index << ")="
                           << OutsideText::loggableOutsideText(currentRecipient) +
                                  QString::fromStdString(sinceTheLineBefore(recipientTraceLines));
}

void RemoteChatUI::PRIV_SLOT_Msg()
{
    // With no choice made, the message goes to the first entry, "*".
    if (currentRecipient.isEmpty())
        currentRecipient = recipients->itemText(0);
    const QString text = messageLine->text();
    qDebug() << "RemoteChatUI::PRIV_SLOT_Msg()" << text;
    // Empty text or no server leaves the line untouched.
    if (text.isEmpty() || server == nullptr)
        return;
    // A refused message (too long, or no reply) stays in the line to be shortened or sent again.
    if (server->sendMessage(currentRecipient.toLocal8Bit().constData(), text.toUtf8().constData()))
        messageLine->clear();
}
