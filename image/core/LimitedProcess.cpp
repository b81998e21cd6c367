#include "image/core/LimitedProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lowers a limit, never raises it: a limit the program itself runs under already stays.
// Runs between fork and exec, where only system calls are safe.
bool lower(int resource, rlim_t soft, rlim_t hard)
{
    struct rlimit now;
    if (::getrlimit(resource, &now) != 0)
        return false;
    if (now.rlim_max != RLIM_INFINITY && hard > now.rlim_max)
        hard = now.rlim_max;
    if (now.rlim_cur != RLIM_INFINITY && soft > now.rlim_cur)
        soft = now.rlim_cur;
    if (soft > hard)
        soft = hard;
    const struct rlimit wanted = {soft, hard};
    return ::setrlimit(resource, &wanted) == 0;
}

} // namespace

LimitedProcess::LimitedProcess(quint64 maxAddressSpaceBytes, int maxCpuSeconds, quint64 maxFileBytes)
    : m_maxAddressSpaceBytes(maxAddressSpaceBytes),
      m_maxCpuSeconds(maxCpuSeconds),
      m_maxFileBytes(maxFileBytes),
      m_program(::getpid())
{
}

bool LimitedProcess::passedCpuLimit() const
{
    // A crashed child's exit code is the signal that ended it.
    return m_maxCpuSeconds > 0 && exitStatus() == QProcess::CrashExit &&
           (exitCode() == SIGXCPU || exitCode() == SIGKILL);
}

bool LimitedProcess::passedFileLimit() const
{
    return m_maxFileBytes > 0 && exitStatus() == QProcess::CrashExit && exitCode() == SIGXFSZ;
}

void LimitedProcess::setupChildProcess()
{
    // Killed with the thread that started it, so that nothing it does outlives the program; a
    // program that ended before this was set has left the child to another parent already.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || qint64(::getppid()) != m_program)
        ::_exit(126);
    // A child that cannot be limited does not run.
    if (!lower(RLIMIT_CORE, 0, 0))
        ::_exit(126);
    if (m_maxAddressSpaceBytes > 0 && !lower(RLIMIT_AS, rlim_t(m_maxAddressSpaceBytes), rlim_t(m_maxAddressSpaceBytes)))
        ::_exit(126);
    // The hard limit a second later: a child that catches the first signal is killed.
    if (m_maxCpuSeconds > 0 && !lower(RLIMIT_CPU, rlim_t(m_maxCpuSeconds), rlim_t(m_maxCpuSeconds) + 1))
        ::_exit(126);
    if (m_maxFileBytes > 0 && !lower(RLIMIT_FSIZE, rlim_t(m_maxFileBytes), rlim_t(m_maxFileBytes)))
        ::_exit(126);
}
