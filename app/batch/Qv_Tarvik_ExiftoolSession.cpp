#include "app/batch/Qv_Tarvik_ExiftoolSession.h"

#include "image/core/LimitedProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How much of the output is written before it is sent on to the disk in the background, so
// that the sync before the result gets its name has little left to wait for.
constexpr qint64 kWritebackBytes = qint64(16) << 20;

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

Qv_Tarvik_ExiftoolSession::Qv_Tarvik_ExiftoolSession(int timeoutMs, quint64 maxAddressSpaceBytes, int cpuSeconds)
    : _timeoutMs(timeoutMs),
      m_maxAddressSpaceBytes(maxAddressSpaceBytes),
      m_cpuSeconds(cpuSeconds)
{}

Qv_Tarvik_ExiftoolSession::~Qv_Tarvik_ExiftoolSession()
{
    stop();
}

void Qv_Tarvik_ExiftoolSession::startAhead(const QString& program)
{
    if (isRunning() || program.isEmpty())
        return;
    launch(program);
}

bool Qv_Tarvik_ExiftoolSession::isRunning() const
{
    return _process && _process->state() != QProcess::NotRunning;
}

void Qv_Tarvik_ExiftoolSession::launch(const QString& program)
{
    stop();
    _program = program;
    _process.reset(new LimitedProcess(m_maxAddressSpaceBytes, m_cpuSeconds > 0 ? 2 * m_cpuSeconds : 0));
    _process->start(program, {QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"),
                              QStringLiteral("-")});
}

bool Qv_Tarvik_ExiftoolSession::start(const QString& program)
{
    // One started ahead may not have been confirmed yet.
    if (_process && _process->state() == QProcess::Starting && program == _program &&
        !_process->waitForStarted(_timeoutMs)) {
        kill();
        return false;
    }
    // Whether it ended since the last command is known only once asked.
    if (_process && _process->state() == QProcess::Running)
        _process->waitForFinished(0);
    // The processor time counts over its whole life: one that has used half of it makes room
    // for a fresh one, so that no command is cut short by the files before it.
    if (_process && _process->state() == QProcess::Running && program == _program &&
        !(m_cpuSeconds > 0 && cpuSecondsUsed() > m_cpuSeconds))
        return true;
    launch(program);
    if (_process->waitForStarted(_timeoutMs))
        return true;
    kill();
    return false;
}

void Qv_Tarvik_ExiftoolSession::kill()
{
    if (!_process)
        return;
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        _process->waitForFinished(-1);
    }
    _process.reset();
}

double Qv_Tarvik_ExiftoolSession::cpuSecondsUsed() const
{
    if (!_process || _process->processId() <= 0)
        return -1.0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(_process->processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    // The fields after the program's name, which is in parentheses and may hold anything.
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1.0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // utime and stime, the 14th and 15th fields of the line (11th and 12th after the name).
    if (fields.size() < 13)
        return -1.0;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(fields[11].toULongLong() + fields[12].toULongLong()) / double(ticks) : -1.0;
}

void Qv_Tarvik_ExiftoolSession::stop()
{
    if (_process && _process->state() == QProcess::Running) {
        _process->write("-stay_open\nFalse\n");
        _process->closeWriteChannel();
        _process->waitForFinished(1000);
    }
    kill();
}

ProcessEnd Qv_Tarvik_ExiftoolSession::run(const QString& program, const QStringList& arguments, int outputFd,
                                          const std::function<bool()>& cancelled, QString* errors)
{
    errors->clear();
    m_passedCpuLimit = false;
    QByteArray command;
    for (const QString& argument : arguments) {
        if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
            return ProcessEnd::Failed;
        command += QFile::encodeName(argument) + '\n';
    }
    const bool wasRunning = isRunning();
    bool heard = false;
    const ProcessEnd end = runOnce(program, command, outputFd, cancelled, errors, &heard);
    // One that ended between two commands (or after its start ahead), unnoticed, is started
    // again for this one.
    if (end == ProcessEnd::Failed && wasRunning && !heard)
        return runOnce(program, command, outputFd, cancelled, errors, &heard);
    return end;
}

ProcessEnd Qv_Tarvik_ExiftoolSession::runOnce(const QString& program, QByteArray command, int outputFd,
                                              const std::function<bool()>& cancelled, QString* errors,
                                              bool* heard)
{
    if (!start(program))
        return ProcessEnd::Failed;
    // The end of this command's output and error output, marked by a number the source file
    // cannot know, so that no text of its metadata passes for the end.
    const QByteArray id = QByteArray::number(QRandomGenerator::system()->generate64());
    const QByteArray outEnd = "{ready" + id + "}\n";
    const QByteArray errEnd = "{done" + id + "}\n";
    command += "-echo4\n{done" + id + "}\n-execute" + id + '\n';
    QElapsedTimer clock;
    clock.start();
    if (_process->write(command) != command.size()) {
        kill();
        return ProcessEnd::Failed;
    }
    QByteArray tail, err;
    bool outDone = false, errDone = false, written = true;
    qint64 unsent = 0;
    while (!outDone || !errDone) {
        if (cancelled && cancelled()) {
            kill();
            return ProcessEnd::Cancelled;
        }
        if (clock.elapsed() > _timeoutMs) {
            kill();
            return ProcessEnd::TimedOut;
        }
        const bool running = _process->state() == QProcess::Running;
        if (running)
            _process->waitForReadyRead(20);
        const QByteArray chunk = _process->readAllStandardOutput();
        err += _process->readAllStandardError();
        *heard = *heard || !chunk.isEmpty() || !err.isEmpty();
        if (!chunk.isEmpty() && !outDone) {
            // The last bytes are held back until more follow: they may be the start of the marker.
            QByteArray data = tail + chunk;
            qint64 keep = std::min<qint64>(data.size(), outEnd.size() - 1);
            if (data.endsWith(outEnd)) {
                outDone = true;
                data.chop(outEnd.size());
                keep = 0;
            }
            const qint64 now = data.size() - keep;
            written = written && writeAll(outputFd, data.constData(), now);
            tail = data.right(int(keep));
            unsent += now;
            if (unsent >= kWritebackBytes) {
                ::sync_file_range(outputFd, 0, 0, SYNC_FILE_RANGE_WRITE);
                unsent = 0;
            }
        }
        errDone = errDone || err.endsWith(errEnd);
        if (!running && (!outDone || !errDone)) {
            // It died: what it said is the reason.
            *errors = QString::fromLocal8Bit(err).trimmed();
            m_passedCpuLimit = _process->passedCpuLimit();
            kill();
            return ProcessEnd::Failed;
        }
    }
    err.chop(errEnd.size());
    *errors = QString::fromLocal8Bit(err).trimmed();
    return written ? ProcessEnd::Succeeded : ProcessEnd::Failed;
}
