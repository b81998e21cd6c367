#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderMoves.h"
#include "app/batch/Qv_Tarvik_HotfolderRetry.h"
#include "app/batch/Qv_Tarvik_HotfolderVersions.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/pipeline/Qv_Tarvik_HeldProfile.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Placement.h"
#include "image/core/ProcessWait.h"
#include "image/core/RawImage.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Image;
class Qv_Tarvik_CarrierHandOver;
class Qv_Tarvik_ExiftoolSession;
class Qv_Tarvik_FileReading;
class ImageRows;
struct ImageHeader;
typedef struct tiff TIFF;
class TiffSaveFile;
class TiffSpliceFile;
class QThread;
class Qv_ColorProfileIF;
struct SPECTRUM;

Q_DECLARE_LOGGING_CATEGORY(lcHotfolder)

// The work of one active hot folder: polls the input folder, converts every file that has
// settled into a TIFF in the processed folder with the stored image parameter, has exiftool
// copy the source's metadata into it, and moves the source to the done folder (or, when it
// failed, the error folder). process() runs once in a thread of its own until cancelled.
//
// Others may write into a hot folder. Only regular files of the input folder itself are taken,
// each read through the descriptor it was opened with; results are new files that never replace
// or follow anything; and a folder, the input folder included, that is no longer the folder it
// was at the start (a link or another folder put in its place) stops the hot folder before
// anything is touched. The input folder is read through the folder opened, never its path.
class Qv_Tarvik_HotfolderWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                              const QString& processedFolderPath, const QString& doneFolderPath,
                              const QString& errorFolderPath);
    ~Qv_Tarvik_HotfolderWorker() override;

    Qv_Tarvik_HotfolderWorker(const Qv_Tarvik_HotfolderWorker&) = delete;
    Qv_Tarvik_HotfolderWorker& operator=(const Qv_Tarvik_HotfolderWorker&) = delete;

    static constexpr int cPollMs = 100;
    static constexpr int cSettleMs = 500;
    // How long a file whose data end early must stay unchanged before it counts as cut off
    // rather than still being copied (a stalled network copy pauses for seconds).
    static constexpr int cIncompleteHoldMs = 5000;
    // How soon the move of a file that its folder refused is tried again (not its conversion),
    // and the give-back of one that could not even be given its name back: only once the folder
    // can plausibly take it, and ever less often while tries fail all the same
    // (Qv_Tarvik_HotfolderRetry).
    static constexpr int cStuckRetryMs = int(Qv_Tarvik_HotfolderRetry::cFirstMs);
    static constexpr int cRowsPerStrip = 100;
    // Rows converted and written at a time within a strip; divides cRowsPerStrip.
    static constexpr int cSharedBandRows = 20;
    // How long the metadata copy may take before it is given up.
    static constexpr int cExiftoolTimeoutMs = 60000;
    // What exiftool may take: the address space of its process, and the processor time of each
    // command (it needs a few times what it copies, and far more for some hostile files).
    static constexpr quint64 cExiftoolAddressSpace = quint64(512) << 20;
    static constexpr int cExiftoolCpuSeconds = 60;
    // The most a source may hold beside its pixels (tags, profiles, previews) for exiftool to be
    // handed it; the metadata of a larger one are not copied. Cameras write well under 1 MB.
    static constexpr quint64 cMetadataBytes = quint64(16) << 20;
    // The most a converting thread holds for a band of rows, read or converted; a band is cut
    // to fit, and an image with a single row larger than this is refused.
    static constexpr quint64 cBandBytes = quint64(16) << 20;

    // The next file name whose size and modification time stayed the same over the settling
    // time, or empty. One look at the folder gives every such name, oldest first, and the names
    // are handed out in turn, each only while it is still the regular file it was then; the
    // folder is looked at again once they are all handed out. A file being filled in at its full
    // size (stillFilled()) is handed out only once it has stayed unchanged for cIncompleteHoldMs.
    QString imageNameToProcess();
    // How often the input folder has been read so far; a backlog costs the worker a look at the
    // folder per backlog, not per file.
    int folderListings() const { return _listings.load(); }
    // Converts the file at sourcePath into a new TIFF at outputPath (never over an existing
    // entry) and copies the source's metadata into it. False on failure, with the reason in
    // lastReason(); a result whose metadata could not be copied is kept, with the reason in
    // metadataReason().
    bool processImage(const QString& sourcePath, const QString& outputPath);
    const QString& lastReason() const { return _reason; }
    const QString& metadataReason() const { return _metadataReason; }
    // What the status says of a file converted as asked, but through a camera profile made for
    // another camera than its own; empty otherwise.
    const QString& cameraNote() const { return _cameraNote; }
    // Whether a hot folder of that image type converts camera raws, through its camera profile;
    // otherwise it converts pictures. A file of the other kind goes to the error folder.
    static bool takesCameraRaws(int imageType);
    Image* loadImage(const QString& path) const;
    // The pixels, placed on the page as their file placed them.
    bool saveImage(const RawImage* pixels, const Placement& placement, const Qv_ColorProfileIF* sourceProfile,
                   const char* iptc, unsigned iptcSize, const QString& outputPath);
    // The same for a TIFF read strip by strip while it is converted.
    bool saveRows(ImageRows& rows, const ImageHeader& header, const Qv_ColorProfileIF* sourceProfile,
                  const char* iptc, unsigned iptcSize,
                  const QString& outputPath);
    // What an image with this source profile is converted from and into for the file's pixels;
    // false when there is no conversion (spot outputs, a missing profile).
    bool chainSetup(const Qv_ColorProfileIF* sourceProfile,
                    Qv_Tarvik_ConversionSteps::ChainSetup& setup) const;
    // Why chainSetup() found no conversion for a source of that profile and channel count.
    QString chainFailure(const Qv_ColorProfileIF* sourceProfile, int channels) const;
    // The first of path, base_1.suffix, base_2.suffix ... under which nothing exists, not even a
    // link that points nowhere; path itself when all are taken.
    static QString uniqueFilePath(const QString& path);
    static QString tifFilePath(const QString& path);
    // Whether exiftool writes the source's metadata into a small carrier that the result's rows
    // then follow (on, the default), or into a copy of the whole result written first (off: the
    // way taken when what exiftool made of the carrier is not one the rows can follow).
    void setSpliceMetadata(bool on) { _spliceMetadata = on; }
    // Starts the exiftool of the metadata copy, when it is on the PATH, without waiting for it, so
    // that it loads while the hot folder watches and the first file settles rather than once that
    // file is taken. Called in the thread that runs process(), which calls it as the folder is
    // activated.
    void startExiftool();
    // The milliseconds the worker measures its waits in (a steady clock); set before process().
    void setClock(std::function<qint64()> clock) { _clock = std::move(clock); }
    // Called in the worker's thread with a source's name just before that name is taken away
    // from the input folder (as the source is moved out); set before process(). Tests put another
    // file under the name there.
    void setBeforeMove(std::function<void(const QString& name)> hook) { _moves.setBeforeMove(std::move(hook)); }
    // Called in the worker's thread once a result is synced, right before the source is compared
    // for the last time and the result takes its name; set before process(). Tests change the
    // source there.
    void setBeforePlacing(std::function<void()> hook) { _beforePlacing = std::move(hook); }
    // Called in the worker's thread with a source's name just after that name was taken away
    // from the input folder, before the move is made final; set before process(). Tests change
    // the source there.
    void setAfterTaking(std::function<void(const QString& name)> hook) { _moves.setAfterTaking(std::move(hook)); }

public slots:
    void process();
    void requestCancel();

signals:
    void finished();
    void progress(double progressFraction);
    // The file is taken: its first read, its conversion and its move follow. putDown() once the
    // worker is done with it for now, whatever became of it.
    void processing(QString imageName);
    void putDown();
    // Whether the files of its input folder are judged by what they hold, as no watch answers
    // there (a network share, a file system no local watch hears, the user's watches used up):
    // as found for the folder as it starts and for each file it takes; sent where that changed.
    void judgedByContent(bool byContent);
    // resultName: the name the result got in the processed folder (another than the source's
    // when that was taken).
    void succeeded(QString imageName, QString resultName);
    // Sent just before succeeded(): the profile the file was converted into, as its file was when
    // the file was taken (its description, else the file's name); empty for CIELab.
    void convertedWith(QString imageName, QString profile);
    // The file failed, or could not be moved out of the input folder: reason says why.
    void error(QString imageName, QString reason);
    // The file was converted, with a shortcoming (its metadata not copied), or was moved out with
    // something to tell (another process moved it on from the done folder right after).
    void warning(QString imageName, QString reason);
    // The hot folder stops on its own: one of its folders is missing or no longer the same.
    void halted(QString reason);
    // The file's data end early: it stays in the input folder, to be taken again once it has
    // changed, or to go to the error folder once it has stayed as it is for cIncompleteHoldMs
    // (reported by error() as a copy whose data stopped arriving). Also, without again, a file
    // being filled in at its full size: it is taken once it has stayed unchanged for
    // cIncompleteHoldMs. Also, with again, a file that changed while it was converted or moved,
    // or whose name a new version took as it was moved: it stays (the new version stays), to be
    // converted again once it has settled; no failure.
    void held(QString imageName, QString reason, bool again);
    // The file could not be moved out of the input folder (reported by error() just before): it
    // stays there, and its move is tried again while the worker runs.
    void stuck(QString imageName);
    // A file that was stuck has been moved out after all, with the result it had.
    void moved(QString imageName);
    // A file that was stuck, or waited for room (waitsForRoom()), has left the input folder (taken
    // away, or another file put under its name) before it could be moved or converted: it is no
    // longer moved or converted.
    void gone(QString imageName);
    // The file's result found no room in the processed folder (reported by error() the first time):
    // it waits in the input folder until room is made there. Sent at every such try.
    void waitsForRoom(QString imageName);
    // A version of the file written as it left could not be put back into the input folder
    // (reported by error() just before): it is kept until that folder takes it back. With moved,
    // it is the file itself, moved out, whose name at its target another process took right
    // after and whose bytes could not be written there again: held until that folder takes them.
    void kept(QString imageName, bool moved);
    // What was kept for imageName went back into the input folder as backAs, to be converted
    // there (moved: was written into the folder the file was moved to as backAs); with no backAs,
    // it was taken away from where it was kept and is not put back.
    void keptBack(QString imageName, QString backAs);
    // The hot folder stops while it holds what it kept for imageName only through a descriptor,
    // or unnoted: said tells where it was written, noted for the next start to take it on (noted),
    // or into the input folder as backAs, to be converted again there (not noted: a file of that
    // folder like any other), or that it is lost, or that the next start does not know of it.
    void keptLeft(QString imageName, QString said, bool noted, QString backAs);
    // The input folder could not be read whole (reason says why and what follows): nothing in it
    // is taken, and nothing waiting there is forgotten, until it can be. Sent once while it lasts;
    // inputReadAgain() once it is read whole again.
    void inputUnread(QString reason);
    void inputReadAgain();

private:
    // Where the converting threads find the rows of the image: pixels gives the image's shape
    // (and, loaded whole, its rows); rows(worker, startY) the image and row that hold startY
    // for that thread; read, when set, fetches a band's rows first, into a buffer that reserve
    // made for each of the threads before.
    struct Source
    {
        const RawImage* pixels = nullptr;
        // Where the file put its pixels on the page, and how it turned them.
        Placement placement;
        // The most rows a thread's buffer may hold; 0 when the rows lie in pixels.
        int bufferRows = 0;
        std::function<bool(int threads, int bandRows)> reserve;
        std::function<bool(int worker, int startY, int rows)> read;
        std::function<std::pair<const RawImage*, int>(int worker, int startY)> rows;
    };
    // Where writeTiff puts the result: the file libtiff writes, or, when splice is set, the
    // file whose rows follow a carrier of the metadata, once that carrier was placed (spliced).
    struct Output
    {
        TiffSaveFile& file;
        TiffSpliceFile* splice = nullptr;
        // The file whose metadata go into the carrier, and the exiftool that copies them.
        QString sourcePath;
        QString exiftool;
        bool spliced = false;
        // While the carrier is made: how it reaches the rows' writer.
        Qv_Tarvik_CarrierHandOver* carrier = nullptr;
    };
    // The result's fields, set on a libtiff handle for an image of that many rows.
    using Fields = std::function<void(TIFF* tif, quint32 rows)>;
    bool writeTiff(const Source& from, const Qv_ColorProfileIF* sourceProfile, const char* iptc, unsigned iptcSize,
                   Output& out);
    bool saveImage(const RawImage* pixels, const Placement& placement, const Qv_ColorProfileIF* sourceProfile,
                   const char* iptc, unsigned iptcSize, Output& out);
    // How convertBesideCarrier() ended.
    enum class CarrierEnd { Spliced, Whole, NoCarrier, Failed };
    // Has exiftool write the source's metadata into a carrier with the result's fields and one
    // row, here, in the thread its process lives in, while runBands() converts in another
    // thread and writes the rows into out.splice, in the room left for the carrier; the writer
    // places the carrier when it comes. Spliced (out.spliced set) when the rows follow it;
    // without exiftool's metadata (the reason in _metadataReason) when exiftool failed. Whole,
    // with the rows copied into out.file for exiftool to rewrite, when the carrier exiftool made
    // is not one the rows can follow. NoCarrier, with nothing written, when no carrier can be
    // made: the caller writes the rows into out.file itself. Failed when the rows failed or the
    // making was stopped.
    CarrierEnd convertBesideCarrier(Output& out, const Fields& fields, quint32 width, quint32 height, quint64 rowBytes,
                                    int bandRows, const std::function<bool()>& runBands);
    // The exiftool kept running for the hot folder, made when first asked for.
    Qv_Tarvik_ExiftoolSession& exiftoolSession();
    // Has exiftool copy the metadata of the file at sourcePath into the TIFF at targetPath and
    // write the merged file to outputFd. Succeeded only when it gave a TIFF without an error; else
    // *why says what went wrong, in words for the user.
    ProcessEnd copyMetadata(const QString& program, const QString& sourcePath, const QString& targetPath,
                            int outputFd, QString* why);
    // A file read in row order while it is converted: the shape of its rows, how the next ones
    // are read (false, with the reason given to fail(), when they cannot be), and how it is placed
    // on the page: its resolution and orientation.
    struct RowSource
    {
        quint32 width = 0;
        quint32 height = 0;
        int channels = 0;
        int bits = 0;
        std::function<bool(quint32 count, unsigned char* rows)> read;
        Placement placement;
    };
    // The rows of any reader that gives them, placed on the page as its header says.
    RowSource rowSource(ImageRows& rows, const ImageHeader& header);
    bool saveRows(const RowSource& rows, const Qv_ColorProfileIF* sourceProfile, const char* iptc,
                  unsigned iptcSize, Output& out);
    static int threadsFor(int height);
    // Rows per band for rows of rowBytes: a divisor of cRowsPerStrip (a band lies in one strip)
    // of at most `most` rows whose band stays within cBandBytes; 0 when not even one row does.
    static int bandRowsFor(quint64 rowBytes, int most);
    bool fail(const QString& reason);
    // Takes the image, working-space and output profiles and the light file of the set-up as
    // their files are now: one whose file changed since it was read (deleted, replaced, put
    // back, rewritten) is read again, one that stayed as it was is kept as read.
    void refreshSetUp();
    // refreshSetUp(), then false, with the reason naming the file and why, where a profile or
    // the light file that every file of the hot folder is converted through cannot serve.
    bool takeSetUp();
    // What convertedWith() says of the file just converted.
    QString convertedInto() const;
    // Whether the file is of the kind the hot folder converts (camera raws or pictures); false,
    // with the reason, when it is not.
    bool takesKindOf(const QString& sourcePath);
    // Keeps in _cameraNote what is said of a raw converted through another camera's profile.
    void noteCamera(const ImageHeader& header, const Qv_ColorProfileIF* reader);
    // The profile that reads the file's pixels, as the image tab chooses it (in *reader; null
    // where none does, which the conversion then explains); false, with the reason, where the
    // profile the file or the set-up gives cannot read them.
    bool readingProfile(const Qv_Tarvik_FileReading& reading, const Qv_ColorProfileIF** reader);
    // The same for pixels of that many channels, of the colour space the count implies, whose
    // file gives own.
    const Qv_ColorProfileIF* readerByChannels(const Qv_ColorProfileIF* own, int channels) const;
    // The profile the file reading takes for pixels of that space whose file gives own, where
    // setUp stands for the set-up's image profile.
    const Qv_ColorProfileIF* readerFor(Qv_ColorProfileIF::eColorSpace space, const Qv_ColorProfileIF* own,
                                       const Qv_ColorProfileIF* setUp) const;
    // fail() with the reason, or, when the system's error says there was no room for the
    // result (ENOSPC, EDQUOT), with that, marking the file to wait for room.
    bool failWriting(int error, const QString& reason);
    // Files whose names Qt cannot hand on unchanged are reported, once each.
    void reportUndecodableNames(const QList<QByteArray>& names);
    using FileState = Qv_Tarvik_HotfolderFolder::FileState;
    // Reads the input folder twice, the settling time apart, and queues the files that stayed as
    // they were.
    void queueSettledFiles();
    // Queues the files of the second look at the input folder (now) that stayed as they were in
    // the first (before): a hyperspectral header with its data file, once both settled, and the
    // data file never on its own while its header is there; a file that may be the data of a
    // header still to come, only once it stayed without one for the settling time.
    void queueSettled(const QHash<QString, FileState>& before,
                      const QVector<Qv_Tarvik_HotfolderFolder::Entry>& now);
    // A file being filled in at its full size (a copy that sets the size first and then writes
    // it, as SMB clients do): as last seen, since when it stayed so (on _clock), and whether its
    // wait was said.
    struct Filling
    {
        FileState state;
        qint64 since = 0;
        bool said = false;
        // Seen as now is at `at`: a change starts its quiet time anew, and a wait begun again
        // after one had ended is said again.
        void see(const FileState& now, qint64 at);
    };
    QHash<QString, Filling> _filling;
    // Notes the files of the second look at the input folder (now) written where they lie since
    // the first (before) while their size stayed, and the latest state of those noted; forgets
    // those gone or replaced by another file.
    void noteFilling(const QHash<QString, FileState>& before, const QHash<QString, FileState>& now);
    // Whether the settled file `name`, as state, waits for being filled in: noted so, or found
    // with a part not yet written (asked once for each file that comes), and not unchanged for
    // cIncompleteHoldMs yet. Said once as its wait begins.
    bool stillFilled(const QString& name, const FileState& state);
    // The data file that belongs to the hyperspectral header `name`, or empty where `name` names
    // none (as the hyperspectral reader finds it beside its header).
    static QString dataNameOf(const QString& name);
    // Whether `name` may be the data file of a hyperspectral header not (yet) in the folder.
    static bool mayBeData(const QString& name);
    // The regular files of the input folder, counted in _listings; false where it could not be
    // read whole (said once while that lasts).
    bool listInput(QVector<Qv_Tarvik_HotfolderFolder::Entry>* files, QList<QByteArray>* undecodable);
    // The last look at the input folder could not read it whole.
    bool _unlisted = false;
    // The files waiting for room are taken again once room was made in the processed folder.
    void retryWhenRoom();

    // The files being converted (a header with its data file), as they were taken, and whether
    // they still hold what was taken; empty when processImage() is called on its own.
    Qv_Tarvik_HotfolderVersions _versions;
    // Every file taken (or the one open as fd) still holds the version taken: asked right before a
    // result is put in place (Qv_Tarvik_HotfolderVersions::unchanged()).
    bool takenUnchanged(int fd = -1) { return _versions.unchanged(fd); }
    // No change of a file taken shows without reading it (Qv_Tarvik_HotfolderVersions::showsNoChange()):
    // for the checks that spare work, which takenUnchanged() or the move's own checks follow
    // before anything is made final.
    bool takenShowsNoChange() { return _versions.showsNoChange(); }
    // Why a file that changed while it was converted is not: it is taken again once settled.
    bool failChanged();
    // What a result's commit asks once the result is synced, right before its rename: whether
    // every file taken is still as it was (takenUnchanged()); *changed is set when not.
    std::function<bool()> unchangedAtPlacing(bool* changed);
    // The regular file `name` of the input folder is still as it was when imageNameToProcess()
    // found it settled; the second form, still as state says.
    bool isUnchanged(const QString& name) const;
    bool isUnchanged(const QString& name, const FileState& state) const;
    bool isCancelled() const;
    // Cancelled, or the program asked the worker's thread own to stop.
    bool isCancelled(const QThread* own) const;
    // Sleeps in short steps; false when cancelled meanwhile.
    bool pause(int ms) const;
    // Whether the source's data beside its pixels are few enough for exiftool to be handed it;
    // false with the reason in _metadataReason. A file whose structure is not walked is handed
    // to it within its limits alone.
    bool metadataWithinBounds(const QString& sourcePath);
    // What metadataWithinBounds() counted beside the pixels; 0 when the file's structure is not
    // walked.
    quint64 _sourceMetadataBytes = 0;
    // The Exif ColorSpace of the result being written: 1 where it is sRGB, else 0xFFFF
    // (uncalibrated), the value Exif gives anything else.
    quint16 _resultExifColorSpace = 0xFFFF;
    // The closed TIFF of file with the metadata of the source added by exiftool (`program`, empty
    // when it is not on PATH), put at outputPath; the TIFF as it is when they cannot be added
    // (the reason in _metadataReason). False when nothing could be put in place.
    bool placeWithMetadata(const QString& program, const QString& sourcePath, TiffSaveFile& file,
                           const QString& outputPath);
    // Opens the four folders; false (with the reason) when one is not a folder.
    bool openFolders(QString* why);
    // The four folders are still the folders opened.
    bool foldersInPlace(QString* why) const;
    using Taking = Qv_Tarvik_HotfolderMoves::Taking;
    using Waiting = Qv_Tarvik_HotfolderMoves::Waiting;
    // Opens the settled file `name` (and the data file settled with it) and keeps in _taken what
    // each descriptor holds; false when one is no longer what settled.
    bool takeSettled(const QString& name, Taking& taking);
    // Takes, converts and moves out the settled file name.
    void processFile(const QString& name);
    // Sends judgedByContent() where that changed: for the file taken open as fd, or, with -1,
    // for the input folder itself.
    void tellHowJudged(int fd);
    // What judgedByContent() said last, once it said anything.
    bool _judgedSaid = false;
    bool _byContent = false;
    // What becomes of a file taken, decided once it was converted (or found not to be ready).
    enum class Outcome
    {
        Converted,
        Cancelled,
        // It changed while it was converted: it stays, to be taken again once it has settled.
        Changed,
        // It failed while it was still being written: taken again once it has settled.
        StillWritten,
        // Its result found no room in the processed folder: it waits until room is made.
        NoRoom,
        // Its data end early and it has not stayed so for cIncompleteHoldMs: it waits.
        Incomplete,
        // It goes to the error folder, with _reason.
        Refused
    };
    // What a file taken lacks: the rest of its data (incomplete), with the bytes its data file
    // needs where it has fewer (needed), or the data file that has not come (awaited).
    struct Lack
    {
        bool incomplete = false;
        quint64 needed = 0;
        QString awaited;
    };
    // Decides what becomes of the file taken, after a conversion that gave `ok`, keeping the
    // name's waiting record as it decides: the one place where a file is held, left to wait or
    // refused.
    Outcome judge(const Taking& t, bool ok, bool incomplete);
    // Says what became of the file taken (ok: its conversion succeeded, into outputPath); the
    // folder it goes to, or null where it stays.
    const Qv_Tarvik_HotfolderFolder* report(Outcome outcome, const Taking& t, bool ok, const QString& outputPath,
                                            const Lack& lack);
    // What the status says of a file held for the rest of its data.
    // Why a file was not converted where no watch answers: no snapshot of it could be made (error,
    // the errno).
    QString snapshotReason(int error) const;
    QString heldReason(const Taking& t, const Lack& lack) const;
    // The words for a file refused for want of data, once it has waited long enough.
    QString incompleteReason(const Taking& t, const Lack& lack) const;
    // Where the note of a header's and its data file's move out is kept while it goes on
    // (Qv_Tarvik_HotfolderPairNote).
    QString _pairNotePath;
    // At the start, before anything is converted: a header whose data file a killed run moved out
    // without it follows it, or, where it cannot, its data file comes back beside it.
    void finishSplitPair();
    // The bytes the data file of the hyperspectral header at headerPath needs; 0 when its
    // header cannot say.
    static quint64 dataBytesNeeded(const QString& headerPath);
    static bool cancelCallback(void* user);
    static void progressCallback(void* user, double fraction);

    QString _inputFolderPath;
    QString _processedFolderPath;
    QString _doneFolderPath;
    QString _errorFolderPath;
    Qv_Tarvik_CancelFlag _cancel;
    // The Lab profile and those assumed for RGB and CMYK files that name none, held as the
    // set-up's are (the files named when the hot folder started); the pointers are theirs, the
    // Lab one the built-in profile's where its file does not open.
    QString _labPath, _rgbPath, _cmykPath;
    Qv_Tarvik_SetUpProfile::HeldProfile _heldLab, _heldRgb, _heldCmyk;
    std::unique_ptr<Qv_ColorProfileIF> _builtInLab;
    Qv_ColorProfileIF* _labProfile = nullptr;
    Qv_ColorProfileIF* _xyzProfile = nullptr;
    Qv_ColorProfileIF* _rgbProfile = nullptr;
    Qv_ColorProfileIF* _cmykProfile = nullptr;
    int _wantBitDepth;
    int _imageType;
    double _imageColorTemp;
    int _imageObserver;
    int _imageIlluminant;
    // The light file of a spectral set-up as takeSetUp() last found it: its spectrum, or why it
    // cannot be weighed under (empty when it can or none is named).
    Qv_Tarvik_SpectralPixel::HeldLight _light;
    // The set-up's profiles as takeSetUp() last found their files; the pointers below are theirs.
    Qv_Tarvik_SetUpProfile::HeldProfile _heldImage, _heldWork, _heldOutput;
    Qv_ColorProfileIF* _imageProfile = nullptr;
    Qv_ColorProfileIF* _workProfile = nullptr;
    int _workRenderIntent;
    bool _useOutputProfile;
    int _outputType;
    Qv_ColorProfileIF* _outputProfile = nullptr;
    int _outputRenderIntent;
    // The set-up the hot folder was made with: whether it names a camera profile.
    Qv_Tarvik_ImageParameter _setUp;
    // What the pixels of the file being converted are; none: as their channel count says.
    Qv_ColorProfileIF::eColorSpace _pixelSpace = Qv_ColorProfileIF::csNone;
    FileState _settled;
    // The data file of the hyperspectral header handed out, as it settled; no name for any other
    // file, and for a header whose data file has not come.
    Qv_Tarvik_HotfolderFolder::Entry _settledData;
    // A settled file, with the data file that goes with it (a hyperspectral header's).
    struct Settled
    {
        Qv_Tarvik_HotfolderFolder::Entry file;
        Qv_Tarvik_HotfolderFolder::Entry data;
    };
    // The settled files of the last look at the input folder not yet handed out, oldest first.
    std::deque<Settled> _queue;
    std::atomic<int> _listings{0};
    mutable QString _reason; // a failed load keeps the reader's
    QString _metadataReason;
    QString _cameraNote;
    // Whether the result is sent on to the disk while it is written: not when exiftool is to
    // write it again with the metadata, whose file alone is synced before it gets its name.
    bool _syncAsWritten = true;
    bool _spliceMetadata = true;
    // The exiftool that copies the metadata, kept running from file to file.
    std::unique_ptr<Qv_Tarvik_ExiftoolSession> _exiftool;
    std::unique_ptr<Qv_Tarvik_HotfolderFolder> _input, _processed, _done, _error;
    // Files that may be the data of a hyperspectral header still to come, as they settled and
    // since when (on _clock).
    struct Alone
    {
        FileState state;
        qint64 since = 0;
    };
    QHash<QString, Alone> _loneData;
    // Why a file of a hyperspectral data file's name that failed is refused, where it lies without
    // its header; empty where it has one, or is a camera raw.
    QString loneDataReason(const QString& name, const QString& readPath) const;
    std::function<qint64()> _clock;
    std::function<void()> _beforePlacing;
    // The last file failed for want of room in the processed folder.
    bool _noRoom = false;
    // The room there was in the processed folder when a file last found none.
    Qv_Tarvik_HotfolderFolder::Room _roomWhenFull;
    // The files of undecodable names reported.
    QSet<QByteArray> _undecodable;
    // Each converting thread's band of the file read in row order, kept from file to file.
    std::vector<RawImage> _rowBuffers;
    // The moves of the files taken out of the input folder, and the records of the files that
    // wait there; it works in the folders above, with _versions, _clock and _pairNotePath.
    Qv_Tarvik_HotfolderMoves _moves;
};
