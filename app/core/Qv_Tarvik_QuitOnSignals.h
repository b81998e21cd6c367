#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Ends the program on SIGTERM, SIGHUP and SIGINT the way the Quit command does: the signal is
// answered in the main thread by quitRequested(), so that the workers are stopped and joined,
// the settings written and the helpers ended before the program returns from main().
//
// The handler itself only writes the signal's number to a socket, the one thing a signal handler
// may safely do here; a notifier in the thread that made this object reads it. The same signal
// arriving a second time ends the program at once, as it would have without this object: a
// user who presses Ctrl+C twice, or a caller who repeats its request, is not kept waiting on a
// quit that hangs. A signal the program was started with ignored (nohup, a background job)
// stays ignored.
//
// One object at a time catches the signals; a second one made meanwhile catches none. The
// handlers the signals had before come back when the object goes.
class Qv_Tarvik_QuitOnSignals : public QObject
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_QuitOnSignals(QObject* parent = nullptr);
    ~Qv_Tarvik_QuitOnSignals() override;

    // The signals this object catches: those not ignored at start, none when another object
    // already catches them or the socket could not be made.
    QList<int> caughtSignals() const { return m_caught; }

signals:
    void quitRequested(int signalNumber);

private:
    void readSignals();

    QList<int> m_caught;
    QSocketNotifier* m_notifier = nullptr;
};
