#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// A stand-in for an outside program: a shell script of the given name in `folder`, which comes
// first on PATH while this object lives. PATH is put back as it was when the object goes, on
// every way out of a test, so that a failed check leaves no stand-in for the tests after it.
class StandInProgram
{
public:
    StandInProgram(const QString& folder, const QString& name, const QByteArray& body)
        : m_oldPath(qgetenv("PATH")), m_path(QDir(folder).filePath(name))
    {
        m_ok = QDir().mkpath(folder) && write(body);
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_oldPath);
    }
    ~StandInProgram() { qputenv("PATH", m_oldPath); }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    // Whether the script was written and made executable.
    bool ok() const { return m_ok; }
    QString path() const { return m_path; }

    // Replaces what the script runs (the lines after "#!/bin/sh").
    bool write(const QByteArray& body)
    {
        QFile script(m_path);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write("#!/bin/sh\n" + body) < 0)
            return false;
        script.close();
        return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QByteArray m_oldPath;
    QString m_path;
    bool m_ok = false;
};
