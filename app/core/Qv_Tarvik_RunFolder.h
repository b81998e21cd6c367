#pragma once

#include <QProcessEnvironment>
#include <QString>

// The private temporary folder of one run of the program ("Tarvik-run-XXXXXX" in the system's
// temporary folder), which the program makes its temporary folder (TMPDIR) for itself and the
// helpers it starts. It is locked (flock) for as long as the run lives, and removed when the
// object goes. A run that was killed leaves it unlocked: the next run of the same user removes
// it, and every other one of this naming that no live run holds, as it starts. A program that
// outlives the run (started detached) is given the temporary folder the run was given instead.
class Qv_Tarvik_RunFolder
{
public:
    // Removes the stale run folders in `parent`, then makes and locks this run's there.
    explicit Qv_Tarvik_RunFolder(const QString& parent);
    ~Qv_Tarvik_RunFolder();
    Qv_Tarvik_RunFolder(const Qv_Tarvik_RunFolder&) = delete;
    Qv_Tarvik_RunFolder& operator=(const Qv_Tarvik_RunFolder&) = delete;

    // Empty when no folder could be made.
    const QString& path() const { return m_path; }
    // Makes the folder TMPDIR, for the program and every program it starts; called once, before
    // any thread reads the environment. Nothing changes when there is no folder.
    void becomeTemporaryFolder() const;
    // The program's environment with TMPDIR as the run was given it: for a program that may
    // outlive the run, whose folder then goes.
    static QProcessEnvironment outsideEnvironment();

    // Removes the run folders in `parent` that no live run holds: only folders of this naming,
    // owned by the user, with everything in them; no link is followed, in `parent` or inside.
    // Answers how many went.
    static int removeStale(const QString& parent);

private:
    QString m_path;
    int m_fd = -1;
};
