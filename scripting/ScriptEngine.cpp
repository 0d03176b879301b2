/*
 * Runs one script on its own thread with a QScriptEngine and exposes this object's own functions
 * to it as the global "orvex". setContext must come before start: run ends at once without a
 * controller, and it wires the queued reports from the controller, its multiSdr and the main
 * receiver into slots that keep channel 0's latest values. A stop is noticed through stopping(),
 * which aborts the evaluation; a 20 ms timer, the interpreter's own event serving and every wait
 * call it. A periodic script function set by setOnTimer is called only inside waitFor, where its
 * ticks are served, and a tick that falls while the script's code runs is kept for the next
 * waitFor.
 */
#include "scripting/ScriptEngine.h"

#include "core/OutsideText.h"
#include "core/QLogger.h"
#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "ui/panels/MainReceiver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QScriptEngine>
#include <QTimer>

#include <limits>

namespace {

// How often a running evaluation serves its thread's events, where a stop is noticed.
constexpr int AbortCheckMs = 20;

} // namespace

// The script text is read in run through loadFile, on the script's thread.
ScriptEngine::ScriptEngine(const QString& fileName, int id, QObject* parent)
    : QThread(parent), scriptId(id), fromFile(true), fileName(fileName)
{
}

// Without a source set by setSource before start, run finds the text empty and ends without
// evaluating.
ScriptEngine::ScriptEngine(int id, QObject* parent) : QThread(parent), scriptId(id), fromFile(false) {}

ScriptEngine::~ScriptEngine()
{
    // The stop is noticed by the abort timer or by a wait in progress; the destructor then waits
    // at most StopTimeoutMs for run to return.
    requestStop();
    wait(StopTimeoutMs);
    qDebug() << "ScriptEngine destroyed";
}

void ScriptEngine::setSource(const QString& source)
{
    scriptSource = source;
    // Clearing fromFile makes run use this text even for an engine built from a file name.
    fromFile = false;
}

// Every connection is queued, so the reports reach the slots through the receiver's event loop and
// never run inside the sender's call.
void ScriptEngine::setContext(Controller* engine, MainReceiver* rxA)
{
    controller = engine;
    mainReceiver = rxA;
    if (controller != nullptr) {
        connect(controller->multiSdr, &MultiSDR::captureEnded, this, &ScriptEngine::SLOT_captureEnded,
                Qt::QueuedConnection);
        connect(this, &ScriptEngine::ask_captureSignal, controller->multiSdr, &MultiSDR::captureSamples,
                Qt::QueuedConnection);
        connect(controller, &Controller::MSG_newDemodulatorInstalled, this,
                &ScriptEngine::SLOT_newDemodulatorInstalled, Qt::QueuedConnection);
        connect(controller, &Controller::MSG_ChannelTurnedOnOff, this, &ScriptEngine::SLOT_ChannelTurnedOnOff,
                Qt::QueuedConnection);
        connect(controller, &Controller::MSG_newBBLowHighCutSet, this, &ScriptEngine::SLOT_newBBLowHighCutSet,
                Qt::QueuedConnection);
        // What is installed already counts as reported: asking for it again ends at once.
        if (Demodulator* installed = controller->currentDemodulator(0)) {
            QMutexLocker lock(&demodNameLock);
            current_demodName = installed->getName();
        }
    }
    if (mainReceiver != nullptr)
        connect(mainReceiver, &MainReceiver::SIGNAL_updateSMeter, this, &ScriptEngine::SLOT_updateSMeter,
                Qt::QueuedConnection);
}

// Order: load the text, evaluate it with the abort check running, report an uncaught exception,
// then tear down the timers and forget the interpreter.
void ScriptEngine::run()
{
    qDebug() << "ScriptEngine::run ";
    if (controller == nullptr)
        return;
    if (fromFile && !loadFile())
        return;
    if (scriptSource.isEmpty()) {
        qDebug() << "scriptSource empty";
        return;
    }

    QScriptEngine qtScript;
    // The interpreter lives on run's stack; the pointer lets stopping and callTimerFunction reach
    // it and is cleared before run returns.
    interpreter = &qtScript;
    // The evaluation serves this thread's events now and then, so that the
    // abort check below runs even inside a loop that never calls orvex.
    qtScript.setProcessEventsInterval(AbortCheckMs);
    QTimer abortCheck;
    connect(&abortCheck, &QTimer::timeout, &abortCheck, [this] { stopping(); });
    abortCheck.start(AbortCheckMs);

    // Only this object's own functions: its QThread and QObject slots (terminate,
    // deleteLater, ...) would let a script kill its thread or delete it while it runs.
    const QScriptValue orvex =
        qtScript.newQObject(this, QScriptEngine::QtOwnership,
                            QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater);
    qtScript.globalObject().setProperty(QStringLiteral("orvex"), orvex);

    emit scriptStarts(scriptId);
    // fileName names the script in the interpreter's messages, and its first line is numbered 1; a
    // script built from text has an empty name.
    const QScriptValue result = qtScript.evaluate(scriptSource, fileName, 1);
    emit scriptEnds(scriptId);
    // A script stopped from outside has not failed.
    if (qtScript.hasUncaughtException() && !stopRequested) {
        // The line comes from the interpreter, and result holds the exception's text.
        const int line = qtScript.uncaughtExceptionLineNumber();
        emit scriptError(scriptSource, result.toString(), line);
        qDebug() << "exception at line:" << line << result.toString();
    }

    abortCheck.stop();
    // The periodic timer was created on this thread by setOnTimer, so it is deleted here before
    // the thread ends; resetting it lets a later run create a new one.
    delete periodicTimer;
    periodicTimer = nullptr;
    interpreter = nullptr;
    qDebug() << "ScriptEngine::run loadFile" << fileName << " ENDED. ";
}

bool ScriptEngine::loadFile()
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QLogger::logError(LogModule, QStringLiteral("ScriptEngine::run loadFile ") +
                                         OutsideText::loggableOutsideText(fileName) +
                                         QStringLiteral(" not found"));
        qDebug() << "ScriptEngine::run loadFile" << fileName << " not found ? error ";
        emit scriptError(fileName, tr("Fichier non trouve"), 0);
        return false;
    }
    scriptSource = QString::fromUtf8(file.readAll());
    return true;
}

// Reports ------------------------------------------------------------------

void ScriptEngine::SLOT_captureEnded(SampleFifo* fifo)
{
    // Only the latest finished capture is kept; an earlier FIFO pointer is overwritten.
    captureFifo = fifo;
    qDebug() << "ScriptEngine::SLOT_captureEnded";
}

void ScriptEngine::SLOT_updateSMeter(float dbfs, int channel)
{
    // Only channel 0 is followed; reports for other channels are dropped, as in the slots below.
    if (channel == 0)
        sMeterLevel = dbfs;
}

void ScriptEngine::SLOT_newDemodulatorInstalled(Demodulator* demod, int channel)
{
    if (channel != 0)
        return;
    // A null demodulator leaves an empty name.
    const QString name = demod != nullptr ? demod->getName() : QString();
    {
        QMutexLocker lock(&demodNameLock);
        current_demodName = name;
    }
    qDebug() << "ScriptEngine::SLOT_newDemodulatorInstalled current_demodName=" << name;
}

void ScriptEngine::SLOT_ChannelTurnedOnOff(int channel, bool on_off)
{
    if (channel != 0)
        return;
    rx_onoff = on_off;
    qDebug() << "ScriptEngine::SLOT_ChannelTurnedOnOff rx_onoff=" << (on_off ? "true" : "false");
}

void ScriptEngine::SLOT_newBBLowHighCutSet(int low, int high, int channel)
{
    if (channel != 0)
        return;
    current_lowCut = low;
    current_highCut = high;
    qDebug() << "ScriptEngine::SLOT_newBBLowHighCutSet current_lowCut=" << low << "current_highCut =" << high;
}

QString ScriptEngine::demodName() const
{
    // The name is written under the same lock by setContext and the slot, so a reader on another
    // thread gets a whole QString.
    QMutexLocker lock(&demodNameLock);
    return current_demodName;
}

// Waits on the script's thread --------------------------------------------

bool ScriptEngine::stopping()
{
    // Returns true once a stop is asked and aborts the evaluation, so evaluate returns; before run
    // starts or after it ends only the flag is reported.
    if (!stopRequested)
        return false;
    if (interpreter != nullptr)
        interpreter->abortEvaluation();
    return true;
}

// Polls done every PollMs; false when a stop is asked or timeoutMs has elapsed with done still
// false, so a timeoutMs of 0 fails at the first check without sleeping.
bool ScriptEngine::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (stopping() || clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

void ScriptEngine::sleepFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The last slice is only what is left, so the total stays near ms; a ms of 0 or less does not
    // sleep, and a stop ends the sleep within one slice.
    for (qint64 left = ms; left > 0 && !stopping(); left = ms - clock.elapsed())
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, PollMs)));
}

void ScriptEngine::reportTimeout(const QString& what)
{
    // A wait cut short by a stop is not a silent peer, so nothing is logged.
    if (stopRequested)
        return;
    const QString line = QStringLiteral("ScriptEngine::%1 no answer within %2 ms, the script goes on")
                             .arg(what)
                             .arg(ReplyTimeoutMs);
    QLogger::logWarning(LogModule, line);
    qDebug() << line;
}

// The timer ----------------------------------------------------------------

void ScriptEngine::setOnTimer(const QString& func, double millisecs)
{
    qDebug() << "ScriptEngine::setOnTimer" << func << millisecs;
    // Created without a parent, on the script's thread; run deletes it.
    if (periodicTimer == nullptr) {
        // Belongs to this thread; fired only when the script serves its events.
        periodicTimer = new QTimer();
        connect(periodicTimer, &QTimer::timeout, this, &ScriptEngine::SLOT_onTimer, Qt::DirectConnection);
    }
    periodicTimer->stop();
    timerFunction = func;
    // Negative periods become 0 and values beyond int range become INT_MAX, e.g. 1e12 ms starts
    // the timer at 2147483647 ms; a second call replaces the function and restarts the period.
    periodicTimer->start(static_cast<int>(qBound(0.0, millisecs, double(std::numeric_limits<int>::max()))));
    qDebug() << "ScriptEngine::setOnTimer ok";
}

void ScriptEngine::SLOT_onTimer()
{
    qDebug() << "ScriptEngine::SLOT_onTimer";
    // The evaluation also serves events while the script's own code runs: the
    // function is called only from waitFor, never in the middle of that code.
    if (!inWaitFor) {
        // Several missed ticks leave one flag, so the next waitFor calls the function once.
        timerMissed = true;
        return;
    }
    callTimerFunction();
}

void ScriptEngine::callTimerFunction()
{
    // Cleared first, so a call that returns early still consumes the missed tick.
    timerMissed = false;
    if (timerFunction.isEmpty() || interpreter == nullptr || stopping())
        return;
    QScriptValue global = interpreter->globalObject();
    QScriptValue function = global.property(timerFunction);
    if (!function.isFunction()) {
        qDebug() << "ScriptEngine::SLOT_onTimer" << timerFunction << " not a function ";
        // A name that is not a function stops the timer until setOnTimer starts it again.
        periodicTimer->stop();
        return;
    }
    // The function runs with the global object as this.
    function.call(global);
    if (interpreter->hasUncaughtException()) {
        qDebug() << "exception at line:" << interpreter->uncaughtExceptionLineNumber();
        periodicTimer->stop();
        // The failure ends the timer, not the script.
        interpreter->clearExceptions();
    }
}

void ScriptEngine::waitFor(double millisecs)
{
    qDebug() << "ScriptEngine::waitFor" << millisecs;
    inWaitFor = true;
    // Ticks served here call the function at once, since inWaitFor is set.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (timerMissed)
        callTimerFunction();
    inWaitFor = false;
    // The sleep serves no events: ticks falling during it are marked missed and served by the next
    // waitFor.
    sleepFor(static_cast<int>(qBound(0.0, millisecs, double(std::numeric_limits<int>::max()))));
}
