#include "app/core/Qv_Tarvik_QuitOnSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int cSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int cSignalCount = int(sizeof(cSignals) / sizeof(cSignals[0]));

// What the handler reads: written before the handlers are installed and cleared only after they
// are taken back, so a handler never sees a closed socket.
volatile sig_atomic_t sWriteFd = -1;
volatile sig_atomic_t sSeen[cSignalCount] = {};
struct sigaction sPrevious[cSignalCount];
int sReadFd = -1;
bool sTaken = false;

int indexOf(int signalNumber)
{
    for (int i = 0; i < cSignalCount; ++i)
        if (cSignals[i] == signalNumber)
            return i;
    return -1;
}

extern "C" void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int i = indexOf(signalNumber);
    if (i >= 0 && sSeen[i]) {
        // The second time: the default action, which ends the program, once this handler returns.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        errno = savedErrno;
        return;
    }
    if (i >= 0)
        sSeen[i] = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full socket (signals faster than the main thread reads) loses nothing that matters: one
    // byte already waits, and it asks for the same quit.
    if (sWriteFd >= 0)
        (void)::write(sWriteFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

Qv_Tarvik_QuitOnSignals::Qv_Tarvik_QuitOnSignals(QObject* parent) : QObject(parent)
{
    if (sTaken)
        return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        qWarning("the program cannot answer SIGTERM, SIGHUP and SIGINT by quitting: no socket (%s)",
                 strerror(errno));
        return;
    }
    sTaken = true;
    sReadFd = fds[0];
    sWriteFd = fds[1];
    for (int i = 0; i < cSignalCount; ++i) {
        sSeen[i] = 0;
        struct sigaction current = {};
        if (::sigaction(cSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(cSignals[i], &action, &sPrevious[i]) == 0)
            m_caught << cSignals[i];
    }
    m_notifier = new QSocketNotifier(sReadFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Qv_Tarvik_QuitOnSignals::readSignals);
}

Qv_Tarvik_QuitOnSignals::~Qv_Tarvik_QuitOnSignals()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < cSignalCount; ++i)
        if (m_caught.contains(cSignals[i]))
            ::sigaction(cSignals[i], &sPrevious[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    const int writeFd = sWriteFd;
    sWriteFd = -1;
    ::close(writeFd);
    ::close(sReadFd);
    sReadFd = -1;
    sTaken = false;
}

void Qv_Tarvik_QuitOnSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(sReadFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit quitRequested(int(bytes[i]));
    }
}
