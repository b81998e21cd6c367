#pragma once

#include <QString>
#include <QThread>
#include <QtGlobal>
#include <QtTest>

#include <algorithm>
#include <type_traits>

// How long a test waits for work that a worker thread does (a load, a conversion, an export, a
// hot folder's file), and how it says what it waited for when that work does not come.
//
// A wait ends as soon as the work is done, so its deadline costs nothing while a test passes: it
// is there to end a test that would hang, never to time the work (a test that checks a duration
// compares it with another one). The sanitizer build runs the same work several times slower, and
// a busy machine slows either build again, so the deadline is generous and multiplied by
// TARVIK_TEST_TIME_SCALE, which CTest sets for the build (see cmake/TarvikTesting.cmake). The
// program's own time limit is scaled alike and stays above the deadline, so a wait that fails
// says so before CTest stops the program.
//
// Unlike QTRY_*, these wait by the clock (QTest::qWaitFor) and end at the deadline: QtTest's own
// macros go on waiting twice as long again after a timeout to say how long it would have taken.
namespace workdeadline {

// The deadline for one piece of work, on an optimised build of a quiet machine, in milliseconds.
constexpr int cBaseMs = 30000;

// The factor CTest sets for this build; 1 where none is set or it is not a number of at least 1.
inline double scale()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("TARVIK_TEST_TIME_SCALE").toDouble(&ok);
    return ok && factor >= 1.0 ? std::min(factor, 100.0) : 1.0;
}

// base milliseconds, scaled for this build.
inline int ms(int base = cBaseMs)
{
    return int(base * scale());
}

// How long a window may take to be shown or to become active (QtTest's own five seconds), scaled
// for this build: under a virtual X server the sanitizer build is slower here too.
inline int windowMs()
{
    return ms(5000);
}

// The words of a failed wait: what was awaited (the condition as written), how long, and what was
// seen at the deadline.
inline QString failure(const char* condition, int deadline, const QString& seen)
{
    return QStringLiteral("waited %1 s for %2; seen: %3")
        .arg(deadline / 1000.0, 0, 'f', 1)
        .arg(QString::fromUtf8(condition), seen);
}

inline QString seenText(const QString& seen)
{
    return seen;
}

inline QString seenText(const char* seen)
{
    return QString::fromUtf8(seen);
}

template <typename Number, typename = std::enable_if_t<std::is_arithmetic<Number>::value>>
QString seenText(Number seen)
{
    if constexpr (std::is_same<Number, bool>::value)
        return seen ? QStringLiteral("true") : QStringLiteral("false");
    else
        return QString::number(seen);
}

// Joins a thread that works on what its owner is about to destroy, by the deadline for baseMs
// (scaled for the build). A thread still running then would go on using freed memory, and no
// test could fail cleanly after that: the run ends, saying which thread (what) and how long it
// was waited for.
inline void joinOrEndRun(QThread& thread, const char* what, int baseMs = 60000)
{
    const int deadline = ms(baseMs);
    if (!thread.wait(deadline))
        qFatal("%s still ran %.0f s after it was asked to end", what, deadline / 1000.0);
}

} // namespace workdeadline

// Waits until cond holds, by the deadline for baseMs of work (scaled for the build). Where it never
// does, the test fails naming the condition and the time waited, followed by seen: an expression
// (a QString, a text or a number) evaluated only then, saying what there was instead.
#define TARVIK_TRY_VERIFY_WITHIN(cond, seen, baseMs)                                                         \
    do {                                                                                                     \
        const int tarvikDeadline = workdeadline::ms(baseMs);                                                 \
        if (!QTest::qWaitFor([&]() { return bool(cond); }, tarvikDeadline))                                  \
            QFAIL(qPrintable(workdeadline::failure(#cond, tarvikDeadline, workdeadline::seenText(seen))));   \
    } while (false)

#define TARVIK_TRY_VERIFY(cond, seen) TARVIK_TRY_VERIFY_WITHIN(cond, seen, workdeadline::cBaseMs)

// Waits until actual equals expected, by the deadline for baseMs of work (scaled for the build).
// Where it never does, the test fails as QCOMPARE does, with both values, after a line that names
// what was awaited and for how long.
#define TARVIK_TRY_COMPARE_WITHIN(actual, expected, baseMs)                                                  \
    do {                                                                                                     \
        const int tarvikDeadline = workdeadline::ms(baseMs);                                                 \
        if (!QTest::qWaitFor([&]() { return bool((actual) == (expected)); }, tarvikDeadline))                \
            qWarning("waited %.1f s for %s to become %s", tarvikDeadline / 1000.0, #actual, #expected);      \
        QCOMPARE(actual, expected);                                                                          \
    } while (false)

#define TARVIK_TRY_COMPARE(actual, expected)                                                                 \
    TARVIK_TRY_COMPARE_WITHIN(actual, expected, workdeadline::cBaseMs)
