#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "tests/support/WorkDeadline.h"

#include <functional>
#include <list>
#include <memory>

// Answers the modal dialogs that the code under test runs with exec(): the answer is queued
// before the blocking call. Each queued answer waits for a modal dialog of its class, answers it,
// and answers it again for as long as it stays open on top. When no such dialog comes, or it does
// not go, within a bound of seconds, the running test fails with a message saying what was
// awaited, and the modal windows are dismissed so that the blocking call returns. A modal window
// that no answer is queued for fails the test the same way.
//
// Answers of the same class are used in the order they were queued. A test class that queues
// answers calls checkModalAnswers() from its cleanup(): an answer that no dialog used fails the
// test function that queued it rather than lingering into the next one.
namespace modal_answer {

constexpr int kPollMs = 20;

// How long a queued answer waits for its dialog, and a dialog for its answer to close it, scaled
// for the build: the dialog may come from work that the sanitizer build does several times slower.
inline int boundMs()
{
    return workdeadline::ms(20000);
}

struct Pending
{
    const QMetaObject* type = nullptr;
    std::function<void(QWidget*)> answer;
    QPointer<QWidget> dialog;
    bool claimed = false;
    QDeadlineTimer deadline;
    QString queuedIn;
    QTimer* timer = nullptr;
};

inline std::list<Pending*>& queue()
{
    static std::list<Pending*> pending;
    return pending;
}

inline QString testName()
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        name += QStringLiteral("(%1)").arg(QString::fromLatin1(tag));
    return name;
}

inline QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

inline void dismiss(QWidget* w)
{
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

// Fails the running test and dismisses every modal window, so that nothing is left to block.
inline void fail(const QString& message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        dismiss(modal);
    }
}

inline void forget(Pending* p)
{
    queue().remove(p);
    // The tick that forgets an answer may be running inside its own timer's signal.
    p->timer->stop();
    p->timer->disconnect();
    p->timer->deleteLater();
    delete p;
}

inline bool claimedByOther(const Pending* self, const QWidget* w)
{
    for (const Pending* p : queue())
        if (p != self && p->claimed && p->dialog == w)
            return true;
    return false;
}

// The first unclaimed answer whose class the window has takes it.
inline bool isFirstFor(const Pending* self, const QWidget* w)
{
    for (const Pending* p : queue()) {
        if (p == self)
            return true;
        if (!p->claimed && w->metaObject()->inherits(p->type))
            return false;
    }
    return false;
}

inline void tick(Pending* p)
{
    const QString type = QString::fromLatin1(p->type->className());
    QWidget* modal = QApplication::activeModalWidget();
    if (p->claimed) {
        if (!p->dialog || !p->dialog->isVisible()) {
            forget(p);
            return;
        }
        if (p->deadline.hasExpired()) {
            const QString message = QStringLiteral("The %1 answered for %2 was still open %3 s later")
                                        .arg(describe(p->dialog), p->queuedIn)
                                        .arg(boundMs() / 1000);
            forget(p);
            fail(message);
            return;
        }
        // A dialog it opened itself is on top: that one is answered first.
        if (modal == p->dialog)
            p->answer(p->dialog);
        return;
    }
    if (modal && modal->isVisible() && modal->metaObject()->inherits(p->type) && !claimedByOther(p, modal) &&
        isFirstFor(p, modal)) {
        p->claimed = true;
        p->dialog = modal;
        p->deadline.setRemainingTime(boundMs());
        p->answer(modal);
        return;
    }
    if (p->deadline.hasExpired()) {
        const QString message = QStringLiteral("No %1 was shown within %2 s for the answer queued in %3 "
                                               "(modal window up: %4)")
                                    .arg(type)
                                    .arg(boundMs() / 1000)
                                    .arg(p->queuedIn, describe(modal));
        forget(p);
        fail(message);
    }
}

// Watches for a modal window that no queued answer is for, which would block the test until its
// time-out: after the bound it fails the test and dismisses it. Runs from the first answer on.
inline void guardUnanswered()
{
    static QTimer* guard = nullptr;
    if (guard)
        return;
    guard = new QTimer(qApp);
    guard->setInterval(100);
    QObject::connect(guard, &QTimer::timeout, guard, [] {
        static QPointer<QWidget> unanswered;
        static QDeadlineTimer since;
        QWidget* modal = QApplication::activeModalWidget();
        bool expected = false;
        if (modal) {
            for (const Pending* p : queue())
                expected = expected || p->dialog == modal || (!p->claimed && modal->metaObject()->inherits(p->type));
        }
        if (!modal || !modal->isVisible() || expected) {
            unanswered = nullptr;
            return;
        }
        if (unanswered != modal) {
            unanswered = modal;
            since.setRemainingTime(boundMs());
            return;
        }
        if (since.hasExpired()) {
            unanswered = nullptr;
            fail(QStringLiteral("A %1 came up in %2 with no answer queued for it and stayed %3 s")
                     .arg(describe(modal), testName())
                     .arg(boundMs() / 1000));
        }
    });
    guard->start();
}

} // namespace modal_answer

// Queues an answer for the next modal dialog of class Dialog (or a subclass).
template <typename Dialog> void answerModal(std::function<void(Dialog*)> answer)
{
    using namespace modal_answer;
    auto* p = new Pending;
    p->type = &Dialog::staticMetaObject;
    p->answer = [answer](QWidget* w) { answer(static_cast<Dialog*>(w)); };
    p->deadline.setRemainingTime(boundMs());
    p->queuedIn = testName();
    queue().push_back(p);
    guardUnanswered();
    p->timer = new QTimer(qApp);
    p->timer->setInterval(kPollMs);
    QObject::connect(p->timer, &QTimer::timeout, p->timer, [p] { tick(p); });
    p->timer->start();
}

// Types a path into a file dialog's name field and accepts it; an empty path cancels it.
inline void typeIntoFileDialog(QFileDialog* dialog, const QString& path)
{
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    // selectFile() leaves the name field as it is while the field has the focus, and a file
    // selected in the list outvotes the typed name: clear the one, type into the other.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        modal_answer::fail(QStringLiteral("The file dialog has no name field to type into"));
        return;
    }
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog
}

// Answers the next file dialog with a typed path; an empty path cancels it.
inline void answerFileDialog(const QString& path)
{
    answerModal<QFileDialog>([path](QFileDialog* dialog) { typeIntoFileDialog(dialog, path); });
}

// Answers the next file dialog with a typed path, and cancels it should it come up again: a
// save dialog whose question about replacing a file was answered no stays open.
inline void answerFileDialogOnce(const QString& path)
{
    auto shown = std::make_shared<int>(0);
    answerModal<QFileDialog>(
        [path, shown](QFileDialog* dialog) { typeIntoFileDialog(dialog, (*shown)++ == 0 ? path : QString()); });
}

// Presses a standard button of the next message box, after noting its text.
inline void answerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    answerModal<QMessageBox>([button, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
}

// Fails the test function for each answer it queued that no dialog used, and drops the answers of
// dialogs that are gone. For a test class's cleanup().
inline void checkModalAnswers()
{
    using namespace modal_answer;
    const std::list<Pending*> left = queue();
    for (Pending* p : left) {
        if (p->claimed && (!p->dialog || !p->dialog->isVisible())) {
            forget(p);
            continue;
        }
        const QString message = p->claimed
                                    ? QStringLiteral("The %1 answered in %2 was still open when it ended")
                                          .arg(describe(p->dialog), p->queuedIn)
                                    : QStringLiteral("No %1 was shown for the answer queued in %2")
                                          .arg(QString::fromLatin1(p->type->className()), p->queuedIn);
        forget(p);
        fail(message);
    }
}
