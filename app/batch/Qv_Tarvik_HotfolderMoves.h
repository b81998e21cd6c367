#pragma once

#include "app/batch/Qv_Tarvik_HotfolderFiles.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderRetry.h"
#include "app/batch/Qv_Tarvik_HotfolderVersions.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct Qv_Tarvik_HotfolderPairNote;

// How a hot folder's sources leave its input folder, and why a settled file is not taken at
// once: the move of a file taken to the done or the error folder (a header with its data file
// together), the records of the files that wait in the input folder (for the rest of their data,
// for room, or for a folder that refused their move), the give-back of files the move could not
// give their names back, and of versions a client wrote as a file left that the input folder
// could not take back. The hot folder's worker owns it, opens the folders it works in and
// hears what it reports through Reports, which the worker sends on as its signals.
class Qv_Tarvik_HotfolderMoves
{
    // Its words are kept under its own name, which lupdate gives them whether or not it finds
    // this header: under another class's name they would land in a context the program never
    // asks for whenever lupdate runs without the tree's include path.
    Q_DECLARE_TR_FUNCTIONS(Qv_Tarvik_HotfolderMoves)

public:
    using FileState = Qv_Tarvik_HotfolderFolder::FileState;
    using Folder = Qv_Tarvik_HotfolderFolder;

    // A settled file taken to be converted (with its data file, for a hyperspectral header):
    // the names, the paths under the input folder opened and the descriptors they were opened as.
    struct Taking
    {
        QString name, path;
        int fd = -1;
        // No name and no descriptor where there is no data file.
        QString dataName, dataPath;
        int dataFd = -1;
        FileState data;
    };

    // Why a settled file is not taken at once, kept by its name for the very file it was kept for
    // (as it was then, with its data file as it was then: no name, no state where it had none)
    // and dropped once that name leaves the input folder or holds another file.
    struct Waiting
    {
        enum class Cause
        {
            // Its data ended early: a copy that pauses. Taken again once it changed, or once it
            // stayed so for the worker's cIncompleteHoldMs, to go to the error folder.
            Incomplete,
            // It could not be moved out (reported): it is left untouched until its folder can
            // plausibly take it, and its move is then tried again (retry), with the result it
            // has; changed, it is converted again.
            Stuck,
            // Its result found no room in the processed folder (reported): taken again once room
            // was made there (roomMade).
            NoRoom
        };
        Waiting() = default;
        Waiting(Cause c, const FileState& s, const FileState& d, qint64 t, bool room)
            : cause(c),
              state(s),
              data(d),
              since(t),
              roomMade(room),
              retry(t)
        {
        }
        Cause cause = Cause::Stuck;
        FileState state;
        FileState data;
        // Since when (on the worker's clock).
        qint64 since = 0;
        bool roomMade = false;
        // Stuck: whether it goes to the error folder, the path of its result (empty where it
        // was refused), and whether it lies hidden in a private folder, its give-back failed (its
        // change time then is that of the give-back to come).
        bool refused = false;
        QString result;
        bool hidden = false;
        // Stuck: the digests of what it (and its data file) held as its move was refused, the
        // version converted; it is that version only where it holds them still.
        QByteArray digest;
        QByteArray dataDigest;
        // Stuck: when its move is tried again.
        Qv_Tarvik_HotfolderRetry retry;
    };

    // What the moves and the records say, in the worker's thread, as the worker's signals of the
    // same names.
    struct Reports
    {
        std::function<void(const QString& name, const QString& reason)> error;
        std::function<void(const QString& name, const QString& reason)> held;
        std::function<void(const QString& name)> stuck;
        std::function<void(const QString& name)> moved;
        std::function<void(const QString& name)> gone;
        std::function<void(const QString& name, const QString& reason)> warning;
        std::function<void(const QString& name, bool moved)> kept;
        std::function<void(const QString& name, const QString& backAs)> keptBack;
        std::function<void(const QString& name, const QString& said, bool noted, const QString& backAs)> keptLeft;
    };

    // The worker's input, processed, done and error folders (opened by the worker; no error folder
    // where refused files go to the done folder), the versions of the files it takes, its clock and the
    // path of the note of a pair's move (set by the worker as it opens the folders): all the
    // worker's, living as long as this.
    Qv_Tarvik_HotfolderMoves(const std::unique_ptr<Folder>& input, const std::unique_ptr<Folder>& processed,
                             const std::unique_ptr<Folder>& done, const std::unique_ptr<Folder>& error, Qv_Tarvik_HotfolderVersions& versions,
                             const std::function<qint64()>& clock, const QString& pairNotePath, Reports reports);

    ~Qv_Tarvik_HotfolderMoves();
    Qv_Tarvik_HotfolderMoves(const Qv_Tarvik_HotfolderMoves&) = delete;
    Qv_Tarvik_HotfolderMoves& operator=(const Qv_Tarvik_HotfolderMoves&) = delete;

    // As the worker's setBeforeMove() and setAfterTaking().
    void setBeforeMove(std::function<void(const QString& name)> hook) { _beforeMove = std::move(hook); }
    void setAfterTaking(std::function<void(const QString& name)> hook) { _afterTaking = std::move(hook); }
    // The worker's stop: asked before each part of a whole-file read or copy of a move, which
    // then gives up and leaves the file where it was, saying nothing (the next start takes it).
    void setCancelled(std::function<bool()> cancelled) { _cancelled = std::move(cancelled); }

    // Moves the file taken to target, a header with its data file: the data file first, the
    // header only once it has left, and the data file given back should the header stay. Says
    // what went wrong, once; a file that stays for a failure waits (Waiting::Cause::Stuck), its
    // move tried again. result: the path of its result, empty where it was refused.
    void moveTaken(const Taking& t, const Folder& target, const QString& result);
    // Tries the move of the stuck file taken again, where its record says; the caller has found
    // the folders in place and the file as it was taken.
    void moveStuck(const Taking& t, const Waiting& w);
    // Gives the files whose give-back failed their names back, at the pace of the retry schedule.
    void retryGiveBack();
    // Puts the versions kept because the input folder could not take them back (MoveHooks::
    // notWrittenBack) into the input folder, under their names or free ones like them, to be
    // converted, once it can plausibly take them, at the pace of the retry schedule.
    void retryKept();
    // At the start, before anything is converted: the versions a run before kept, as the note at
    // notePath (Qv_Tarvik_HotfolderKeptNote) names them, go back as this run's do (retryKept());
    // the versions this run keeps are noted there too, until they went back.
    void resumeKept(const QString& notePath);
    // As the hot folder stops: what only a descriptor holds (a version no folder took, the bytes of
    // a file whose name at its target another process took) is written into whichever of its
    // folders takes it (writeAtStop()), under a free name, and noted for the next start; what no
    // folder takes, what went into the input folder to be converted again, or what could not be
    // noted, is said (keptLeft), as is every wait that thus ends.
    void keepAtStop();

    // The record of `name` where it still stands for the file now under it (with that data file);
    // null otherwise, a record of another file dropped.
    const Waiting* waitingFor(const QString& name, const FileState& now, const FileState& data);
    // Whether the settled file `name` waits on its record rather than being taken now.
    bool waits(const QString& name, const FileState& now, const FileState& data);
    // Drops the records of names that left the input folder (files: its regular files now).
    void forgetGone(const QVector<Folder::Entry>& files);
    // Keeps w as the record of `name`, in place of the one it had.
    void wait(const QString& name, const Waiting& w) { _waiting.insert(name, w); }
    // Drops the record of `name`.
    void forget(const QString& name) { _waiting.remove(name); }
    // Whether a file waits for room that has not yet been made.
    bool waitsForRoom() const;
    // Room was made: the files that wait for it are taken again.
    void roomMade();

private:
    // How a move out of the input folder ended.
    enum class MoveEnd
    {
        Moved,
        // The name no longer holds the file (another took it, or it was taken away): the file
        // taken has left the input folder; *why says so where another file is there.
        Gone,
        // It changed since it was taken: it stays, to be taken again once it has settled.
        Changed,
        // The system refused (*why says why): it stays, its move tried again (Waiting::Cause::Stuck).
        Failed,
        // Given up for the worker's stop: it stays as it is, to be taken at the next start.
        Cancelled
    };
    // Moves the file `name` of the input folder (at path, open as fd) to `to` in target (empty:
    // its own name), while its name still holds it and it is as it was taken; *placed: the path
    // it got there. With nameTaken, only to `to` itself: where that is taken, *nameTaken is set
    // and the file stays (Failed). *placedFile: a descriptor of what stands there once it was
    // moved (the file, or across file systems its copy; the caller's to close), else -1.
    MoveEnd moveOut(const QString& name, const QString& path, int fd, const Folder& target, const QString& to,
                    QString* why, QString* placed = nullptr, bool* nameTaken = nullptr, int* placedFile = nullptr);
    // moveTaken(); again: this is a try of a stuck file's move, which says nothing more where it
    // fails once more.
    void moveTakenTo(const Taking& t, const Folder& target, const QString& result, bool again);
    // moveTaken() of a file without a data file, and of a header with its data file.
    void moveAlone(const Taking& t, const Folder& target, const QString& result, bool again);
    void movePair(const Taking& t, const Folder& target, const QString& result, bool again);
    // How far the pair's move went: what became of the data file and of the header, why, and
    // where the data file went (placed, open as placedFd: itself, or across file systems, its
    // copy; -1 where it is not there).
    struct PairMove
    {
        MoveEnd data = MoveEnd::Failed;
        MoveEnd header = MoveEnd::Failed;
        QString why, dataWhy, placed;
        int placedFd = -1;
        // The data file had left its name before its move, and another file holds it now.
        bool dataReplaced = false;
    };
    // Moves the data file, then its header, under one free name; where another writer takes one
    // of the two names meanwhile, both go under the next free one. False where the move ended
    // (reported) with the data file given back.
    bool movePairOut(const Taking& t, const Folder& target, Qv_Tarvik_HotfolderPairNote& note, PairMove& m);
    // The note of the pair's move out to target, its names still to be set.
    Qv_Tarvik_HotfolderPairNote pairNote(const Taking& t, const Folder& target) const;
    // How a data file came back beside its header: itself, its copy (across file systems: a file
    // the pair was not converted from, both then taken again), or not at all (reported).
    enum class Back { Itself, Copy, Failed };
    // Gives the data file back from where it went (m.placed), beside its header.
    Back giveDataBack(const Taking& t, const Folder& target, const PairMove& m);
    // What the move to target says where the system refused it.
    static QString notMoved(const Folder& target, const QString& why);
    // What happens next to a file that stays for a refused move, and where it and its result lie.
    QString stuckNext(const Folder& target, const QString& result) const;
    // The file taken waits, its move tried again, until it (or its data file) changes.
    void waitStuck(const Taking& t, const Folder& target, const QString& result);
    // The file taken waits for its move; reported (said) once, not on a try again.
    void failed(const Taking& t, const Folder& target, const QString& result, bool again, const QString& said);
    // The file taken has been moved; a stuck file's wait is over.
    void tellMoved(const Taking& t, bool again);
    // The folder the stuck file of that record goes to.
    const Folder& stuckTarget(const Waiting& w) const;
    // The state of the file open as fd, as the input folder's listing gives it.
    static FileState stateOfOpen(int fd);
    // The state of the file taken open as fd, as it was taken: the change time the move's own
    // renames gave it is part of what it was, the time of a write while they ran not.
    FileState takenState(int fd) const;
    // The first free name of the form the worker's uniqueFilePath gives that `names` all have in
    // target: a header and its data file keep one name.
    static QStringList freeNamesTogether(const Folder& target, const QStringList& names);
    // How often a header and its data file look for two free names that another writer does not
    // take before they are moved there.
    static constexpr int cPairNameTries = 100;

    const std::unique_ptr<Folder>& _input;
    const std::unique_ptr<Folder>& _processed;
    const std::unique_ptr<Folder>& _done;
    const std::unique_ptr<Folder>& _error;
    Qv_Tarvik_HotfolderVersions& _versions;
    const std::function<qint64()>& _clock;
    const QString& _pairNotePath;
    Reports _reports;
    std::function<void(const QString& name)> _beforeMove;
    std::function<void(const QString& name)> _afterTaking;
    std::function<bool()> _cancelled;
    QHash<QString, Waiting> _waiting;
    // What the folders of the waiting files can take, as last looked.
    Qv_Tarvik_HotfolderLooks _looks;
    // Files the move could not give their names back, and when that is tried again.
    int _hiddenFiles = 0;
    Qv_Tarvik_HotfolderRetry _giveBack;
    // The last move's file could not be given its name back, and lies hidden there.
    bool _notGivenBack = false;
    QString _hiddenAt;
    // Versions the input folder could not take back, kept until it does (retryKept()), and the
    // bytes of files moved out whose name at their target another process took, which could not
    // be written there again, kept until that folder takes them: the name they go under, the
    // folder they were kept in (and their path and name there; none where only the descriptor
    // holds them), the folder they go to (the input folder, or the target of the file moved),
    // the descriptor (owned), their size and when they are tried again.
    struct Kept
    {
        QString name, at, keptName;
        const Folder* from = nullptr;
        const Folder* to = nullptr;
        int fd = -1;
        qint64 size = 0;
        Qv_Tarvik_HotfolderRetry retry;
        // The note for the next start names it; it was written into a folder as the hot folder
        // stopped.
        bool noted = false;
        bool writtenAtStop = false;
    };
    std::vector<Kept> _kept;
    // Where the versions kept in a folder are noted for the next start; empty without a data
    // folder.
    QString _keptNotePath;
    // Notes every version kept in a folder in place of the note before; false, with the
    // system's error, where the note cannot be written.
    bool noteKept(int* error = nullptr);
    // Keeps the version told by MoveHooks::notWrittenBack of the file `name` moved to target, and
    // says so, once, with the system's words and where it is.
    void keep(const QString& name, const Folder& target, int error, int keptError, const QString& keptAt,
              int keptFd);
    // Says what MoveHooks::overrun told of the file `name` moved to target, and keeps its bytes
    // where they could not be written there again.
    void overrun(const QString& name, const Folder& target, Qv_Tarvik_HotfolderFiles::Overrun how, const QString& at,
                 const QString& writtenAs, int error, int fd);
    // Where a version kept goes: the name of its folder in the note, and back.
    QString roleOf(const Folder* folder) const;
    const Folder* folderOf(const QString& role) const;
    // Where writeAtStop() wrote what only a descriptor held: into the folder it goes to (Placed);
    // into the input folder, the bytes of a file moved out, to be converted again there as a
    // file of its own (IntoInput); into another of the hot folder's folders, noted, to be sent on
    // at the next start (Kept); or nowhere (Lost).
    enum class AtStop
    {
        Placed,
        IntoInput,
        Kept,
        Lost
    };
    // Writes the kept k, which only its descriptor holds, into the folder it goes to (*placed: the
    // path it got there), or else under a free name into the first of the hot folder's other
    // folders that takes it: done, error, input, and the processed folder under a hidden name
    // (".x.tif.tarvik-held"), as no result is named (k is then kept there, *placed empty; in the
    // input folder, *placed names it). Lost, with the system's words of the last failure in *why,
    // where none took it.
    AtStop writeAtStop(Kept& k, QString* placed, QString* why);
    // Ends the hidden name of what a stop writes into the processed folder.
    static constexpr char cHeldSuffix[] = ".tarvik-held";
};
