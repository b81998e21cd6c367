#pragma once

#include "tests/support/WorkDeadline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QtTest>

#include <type_traits>

// What a worker running in a thread of its own reports, caught in the test's thread: a stand-in
// for QSignalSpy on an object that emits from another thread.
//
// QSignalSpy connects directly, so the worker's thread appends to the list while the test reads
// it, and a spy destroyed while the worker still runs is written after it is gone. The relay
// lives in the thread that made it and takes each signal through a queued connection: the
// worker's thread only posts a copy of the arguments, and only the test's thread touches the list.
// A relay destroyed first simply drops what was still on its way.
//
// It reads as a spy does (one QList<QVariant> of arguments per signal, in order: count(), at(),
// first(), a range-for, wait()), but it is no QSignalSpy and no QList: every read first takes in
// what was posted to it so far, so that a count read after the worker's thread ended, or without
// the event loop having run, is the whole count, as a direct spy's would be. Read as a spy or a
// list it would see only what the event loop had delivered, and its wait() would sit out its
// whole timeout; so it cannot be passed as one. What reads both takes its type as a template
// parameter (firstReason() in tests/app/batch/HotfolderFolders.h). The signal's argument types
// must be known to the meta-type system, as for any queued connection.
class SignalRelay : public QObject
{
public:
    using Arguments = QList<QVariant>;
    using Catch = QList<Arguments>;

    template <typename Sender, typename Owner, typename... Args>
    SignalRelay(const Sender* sender, void (Owner::*what)(Args...))
    {
        static_assert(std::is_base_of<Owner, Sender>::value, "the signal is not one of the sender's");
        m_valid = bool(QObject::connect(
            sender, what, this,
            [this](const std::decay_t<Args>&... values) { m_caught.append(Arguments{QVariant::fromValue(values)...}); },
            Qt::QueuedConnection));
    }
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

    bool isValid() const { return m_valid; }

    int count() const { return caught().count(); }
    int size() const { return caught().size(); }
    int length() const { return caught().length(); }
    bool isEmpty() const { return caught().isEmpty(); }
    bool empty() const { return caught().empty(); }
    // One signal's arguments, as a copy (a list of QVariants, shared, so cheap): a reference into
    // the relay would not outlive the next read, which may take in more.
    Arguments at(int i) const { return caught().at(i); }
    Arguments operator[](int i) const { return caught().at(i); }
    Arguments value(int i) const { return caught().value(i); }
    Arguments first() const { return caught().first(); }
    Arguments last() const { return caught().last(); }
    Arguments constFirst() const { return caught().constFirst(); }
    Arguments constLast() const { return caught().constLast(); }

    // A loop over the relay walks what was caught when it began (begin() takes in, end() does
    // not, and a range-for asks begin() first); reading the same relay inside the loop may take in
    // more and move what it walks, so the loop reads only the element it is given.
    Catch::const_iterator begin() const { return caught().cbegin(); }
    Catch::const_iterator end() const { return m_caught.cend(); }

    Arguments takeFirst()
    {
        takeIn();
        return m_caught.takeFirst();
    }
    Arguments takeLast()
    {
        takeIn();
        return m_caught.takeLast();
    }
    void clear()
    {
        takeIn();
        m_caught.clear();
    }

    // Whether another signal comes within timeoutMs, the event loop running meanwhile; as for a
    // spy, one emitted before the wait began does not count. Given the test's own deadline
    // (workdeadline::ms), or QSignalSpy's five seconds scaled for the build.
    bool wait(int timeoutMs = workdeadline::ms(5000))
    {
        const int before = size();
        return QTest::qWaitFor([&]() { return size() > before; }, timeoutMs);
    }

private:
    // Delivers the relay's posted signals now; only in its own thread, where the list is read.
    void takeIn() const
    {
        Q_ASSERT(QThread::currentThread() == thread());
        QCoreApplication::sendPostedEvents(const_cast<SignalRelay*>(this), QEvent::MetaCall);
    }
    const Catch& caught() const
    {
        takeIn();
        return m_caught;
    }

    // Appended to only in the relay's thread, as its posted signals are delivered; a read (const)
    // delivers them first.
    mutable Catch m_caught;
    bool m_valid = false;
};
