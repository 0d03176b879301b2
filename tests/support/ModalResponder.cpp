/*
 * Answers the dialogs that the code under test opens, by polling every 10 ms from the event loop
 * and taking the next scripted answer for each one. The builder methods queue answers in order and
 * return the responder so calls can be chained. Each poll finds one unanswered modal widget or
 * visible message box, marks it with a dynamic property so later polls skip it, and records what
 * it showed in m_seen. It then answers according to the widget's class. When the queue is empty,
 * the dialog is cancelled and counted in m_unexpected.
 */
#include "ModalResponder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QPushButton>

namespace {
// The property stays set on the widget, so a box that is still visible after its answer is not
// answered a second time.
const char* const AnsweredProperty = "modalResponderAnswered";
}

ModalResponder::ModalResponder()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalResponder::poll);
    // Because the timer runs on the event loop, it also fires inside the nested loop of a dialog's
    // exec(), which is how blocked dialogs get answered.
    m_timer.start(10);
}

ModalResponder& ModalResponder::text(const QString& answer)
{
    m_answers.push_back({Answer::Text, answer});
    return *this;
}

ModalResponder& ModalResponder::number(int answer)
{
    // The fields are filled in declaration order: kind, text, number, button, action.
    m_answers.push_back({Answer::Number, QString(), answer});
    return *this;
}

ModalResponder& ModalResponder::cancel()
{
    m_answers.push_back({Answer::Cancel, QString()});
    return *this;
}

ModalResponder& ModalResponder::press(QMessageBox::StandardButton button)
{
    m_answers.push_back({Answer::Button, QString(), 0, button});
    return *this;
}

ModalResponder& ModalResponder::act(std::function<void(QDialog*)> action)
{
    m_answers.push_back({Answer::Action, QString(), 0, QMessageBox::NoButton, std::move(action)});
    return *this;
}

ModalResponder& ModalResponder::otherwise(std::function<void(QDialog*)> action)
{
    m_otherwise = std::move(action);
    return *this;
}

QWidget* ModalResponder::waiting()
{
    // An active modal widget comes first; only when there is none are non-modal message boxes
    // searched for.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr)
        return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible() &&
            !window->property(AnsweredProperty).toBool())
            return window;
    }
    return nullptr;
}

void ModalResponder::poll()
{
    QWidget* modal = waiting();
    if (modal == nullptr || !modal->isVisible() || modal->property(AnsweredProperty).toBool())
        return;
    modal->setProperty(AnsweredProperty, true);
    const bool scripted = !m_answers.empty();
    // With no scripted answer left, the dialog is answered as a Cancel.
    const Answer answer = scripted ? m_answers.front() : Answer{Answer::Cancel, QString()};
    if (scripted)
        m_answers.pop_front();
    else
        ++m_unexpected;

    // These are class names of the other visible top-level windows, so a test can check what else
    // was on screen at that moment.
    QStringList otherWindows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != modal && window->isVisible())
            otherWindows << window->metaObject()->className();
    }

    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        // For integer input the prefill is the current int value; otherwise it is the current
        // text.
        const bool isInt = input->inputMode() == QInputDialog::IntInput;
        m_seen.push_back({"input",
                          input->windowTitle(),
                          input->labelText(),
                          isInt ? QString::number(input->intValue()) : input->textValue(),
                          QMessageBox::NoButton,
                          {},
                          0,
                          otherWindows});
        if (answer.kind == Answer::Text)
            input->setTextValue(answer.text);
        else if (answer.kind == Answer::Number)
            input->setIntValue(answer.number);
        // A Button or Action answer that meets an input dialog accepts it with whatever value it
        // already holds.
        if (answer.kind == Answer::Cancel)
            input->reject();
        else
            input->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* preset = box->defaultButton();
        m_seen.push_back({"message", box->windowTitle(), box->text(), QString(),
                          preset != nullptr ? box->standardButton(preset) : QMessageBox::NoButton,
                          box->standardButtons(), int(box->buttons().size()), otherWindows});
        // Any answer other than Button presses No, so a queued text() that meets a message box
        // picks No. If the box has no such button, its first button is pressed; if it has no
        // buttons, it is rejected.
        QAbstractButton* button =
            box->button(answer.kind == Answer::Button ? answer.button : QMessageBox::No);
        if (button == nullptr)
            button = box->buttons().value(0);
        if (button != nullptr)
            button->click();
        else
            box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        m_seen.push_back({"dialog",
                          dialog->windowTitle(),
                          QString(),
                          QString(),
                          QMessageBox::NoButton,
                          {},
                          0,
                          otherWindows});
        // A scripted answer of another kind is consumed and counted as unexpected. An unscripted
        // dialog was already counted at the pop above, and it runs m_otherwise only when one is
        // set.
        if (answer.kind == Answer::Action)
            answer.action(dialog);
        else if (scripted)
            ++m_unexpected;
        else if (m_otherwise)
            m_otherwise(dialog);
        // This makes sure exec() returns even if the action left the dialog open.
        if (dialog->isVisible())
            dialog->reject();
    }
}
