#include "../../image/TestDng.h"
#include "../../image/TestJpeg.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "DirectoryFirstTiff.h"
#include "HotfolderFolders.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "image/core/Image.h"
#include "image/core/RawImage.h"
#include "image/writing/TiffSpliceFile.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/ResolutionFiles.h"
#include "tests/support/SignalRelay.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/TificcReference.h"
#include "tests/support/WorkDeadline.h"

#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "tests/support/TiffFixture.h"
#include "tests/support/TiffLabPixel.h"
#include "tests/support/SpoiltFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

// Rows of 8-bit RGB, the same every run, that vary across the image.
QByteArray gradient(int width, int height)
{
    QByteArray rows(width * height * 3, '\0');
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = char((i * 37 + (i / (width * 3)) * 11) % 256);
    return rows;
}

bool writeRgbTiff(const QString& path, int width, int height, const QByteArray& icc,
                  const QByteArray& pixels = QByteArray(), int samples = 3)
{
    TestTiff t;
    t.width = quint32(width);
    t.height = quint32(height);
    t.spp = quint16(samples);
    t.rowsPerStrip = quint32(height);
    if (samples == 4)
        t.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    t.icc = icc;
    t.pixels = pixels;
    if (t.pixels.isEmpty()) {
        t.pixels.resize(width * height * samples);
        for (int i = 0; i < t.pixels.size(); ++i)
            t.pixels[i] = char(i % 3 == 0 ? 200 : i % 3 == 1 ? 100 : 50);
    }
    return t.write(path);
}

struct TiffInfo
{
    bool ok = false;
    int photometric = -1, samples = 0, bits = 0, rowsPerStrip = 0, strips = 0;
    QByteArray icc;
};

TiffInfo readInfo(const QString& path)
{
    TiffInfo t;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return t;
    t.ok = true;
    quint16 v = 0;
    quint32 rows = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v);
    t.photometric = v;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &v);
    t.samples = v;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &v);
    t.bits = v;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    t.rowsPerStrip = int(rows);
    t.strips = int(TIFFNumberOfStrips(tif));
    quint32 size = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data))
        t.icc = QByteArray(static_cast<const char*>(data), int(size));
    TIFFClose(tif);
    return t;
}

// An 8-bit RGB TIFF whose Artist tag names it, so that the metadata a result carries can be
// traced to its source; orientation 6 (rotated) when asked.
bool writeTaggedTiff(const QString& path, const QByteArray& artist, const QByteArray& icc, int orientation = 0)
{
    const int width = 16, height = 8;
    TIFF* tif = createRgbTiff(path, width, height, 8, height);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_ARTIST, artist.constData());
    if (orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    if (!icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
    const QByteArray pixels = gradient(width, height);
    const bool ok = TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(pixels.constData()), pixels.size()) == pixels.size();
    TIFFClose(tif);
    return ok;
}

QByteArray artistOf(const QString& path)
{
    QByteArray artist;
    if (TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r")) {
        char* text = nullptr;
        if (TIFFGetField(tif, TIFFTAG_ARTIST, &text) == 1 && text)
            artist = text;
        TIFFClose(tif);
    }
    return artist;
}

// An sRGB profile whose 'meta' tag says License = CC0, as the profiles of Debian's colord do:
// the profile's own word, not the image's.
QByteArray srgbWithLicence()
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsHANDLE dict = cmsDictAlloc(nullptr);
    cmsDictAddEntry(dict, L"License", L"CC0", nullptr, nullptr);
    cmsWriteTag(h, cmsSigMetaTag, dict);
    cmsDictFree(dict);
    return lcmsprofiles::toBytes(h);
}

// The APP1 payload of a camera's Exif block: IFD0 with the orientation, its Exif directory with
// the flash (little-endian).
QByteArray exifBlock(quint16 orientation, quint16 flash)
{
    QByteArray t("II*\0\x08\0\0\0", 8);
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        t.append(b, 2);
    };
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        t.append(b, 4);
    };
    u16(2);
    u16(274), u16(3), u32(1), u16(orientation), u16(0);
    u16(34665), u16(4), u32(1), u32(8 + 2 + 2 * 12 + 4);
    u32(0);
    u16(1);
    u16(37385), u16(3), u32(1), u16(flash), u16(0);
    u32(0);
    return QByteArray("Exif\0\0", 6) + t;
}

// A small source as a print shop gets it, of one of these kinds: "tiff" (8-bit RGB with Artist,
// and an orientation when given), "inks" (the same, saying it has inks of its own: InkSet 2,
// HalftoneHints, TargetPrinter), "jpeg" (a camera's JPEG with Exif orientation and flash). Its
// embedded profile is icc.
bool writeShopSource(const QString& path, const QString& kind, int orientation, const QByteArray& icc)
{
    const int width = 24, height = 16;
    const QByteArray rows = gradient(width, height);
    if (kind == "jpeg") {
        const std::vector<unsigned char> rgb(rows.begin(), rows.end());
        const QByteArray jpeg = writeRgbJpeg(width, height, rgb, JpegForm{}, icc);
        const QByteArray exif = exifBlock(quint16(orientation), 16);
        QByteArray app1("\xFF\xE1\0\0", 4);
        qToBigEndian<quint16>(quint16(exif.size() + 2), app1.data() + 2);
        QFile out(path);
        const QByteArray file = jpeg.left(2) + app1 + exif + jpeg.mid(2);
        return !jpeg.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
    }
    TIFF* tif = createRgbTiff(path, width, height, 8, height);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_ARTIST, "Someone");
    if (orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    if (kind == "inks") {
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_MULTIINK);
        TIFFSetField(tif, TIFFTAG_HALFTONEHINTS, 10, 240);
        TIFFSetField(tif, TIFFTAG_TARGETPRINTER, "Press 7");
    }
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
    const bool ok = TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(rows.constData()), rows.size()) == rows.size();
    TIFFClose(tif);
    return ok;
}

// What libtiff reads of a result's placement and ink fields; -1 for a field it does not have.
struct WrittenPlacement
{
    int orientation = -1, inkSet = -1;
    bool halftoneHints = false, targetPrinter = false;
};

WrittenPlacement placementOf(const QString& path)
{
    WrittenPlacement p;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return p;
    quint16 v = 0, w = 0;
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &v) == 1)
        p.orientation = v;
    if (TIFFGetField(tif, TIFFTAG_INKSET, &v) == 1)
        p.inkSet = v;
    p.halftoneHints = TIFFGetField(tif, TIFFTAG_HALFTONEHINTS, &v, &w) == 1;
    p.targetPrinter = TIFFGetField(tif, TIFFTAG_TARGETPRINTER, &text) == 1;
    TIFFClose(tif);
    return p;
}

// Every entry of a folder, links and folders included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every entry of a folder by the bytes of its name, hidden ones included: also names that are
// not valid UTF-8, which QDir hands on changed.
QList<QByteArray> rawEntries(const QString& folder)
{
    QList<QByteArray> names;
    if (DIR* d = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files of zero bytes in the folders.
QStringList emptyFiles(const QStringList& folders)
{
    QStringList found;
    for (const QString& folder : folders)
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (f.size() == 0)
                found << f.filePath();
    return found;
}

// Puts a file into a folder in one step, as a finished copy arrives.
bool drop(const Folders& f, const QString& name, const QByteArray& artist, const QByteArray& icc, bool good = true)
{
    const QString staged = f.dir.filePath(QStringLiteral("staged-") + QString::number(qHash(name)));
    if (good) {
        if (!writeTaggedTiff(staged, artist, icc))
            return false;
    } else {
        QFile bad(staged);
        if (!bad.open(QIODevice::WriteOnly) || bad.write("this is not an image at all") < 0)
            return false;
    }
    return QFile::rename(staged, f.input + QLatin1Char('/') + name);
}

// A stand-in exiftool that serves commands as the real one does when kept running: the
// arguments of each command one a line on its input, up to "-execute<n>"; then `handle` runs
// with that command's arguments ("$@"), what -echo4 asked for goes to the error output and
// "{ready<n>}" to the output; it ends there when `handle` set quit. Every start is logged to
// `starts`, when given.
QByteArray servingExiftool(const QByteArray& handle, const QString& starts = QString())
{
    QByteArray script = "handle() {\n" + handle + "\n}\n";
    if (!starts.isEmpty())
        script += "echo started >> \"" + QFile::encodeName(starts) + "\"\n";
    script += "set --\necho4_=\nnext_=\n"
              "while IFS= read -r line_; do\n"
              "  if [ \"$next_\" = echo4 ]; then echo4_=$line_; next_=; continue; fi\n"
              "  case \"$line_\" in\n"
              "  -echo4) next_=echo4 ;;\n"
              "  -execute*) id_=${line_#-execute}; handle \"$@\"; printf '%s\\n' \"$echo4_\" >&2\n"
              "    printf '{ready%s}\\n' \"$id_\"; set --\n"
              "    [ -z \"$quit\" ] || exit 0 ;;\n"
              "  *) set -- \"$@\" \"$line_\" ;;\n"
              "  esac\n"
              "done\n";
    return script;
}

// The tags exiftool reads from the file at path (family 1 groups, duplicates too, as numbers).
QJsonObject tagsOf(const QString& path)
{
    QProcess read;
    read.start(QStandardPaths::findExecutable("exiftool"), {"-j", "-G1", "-a", "-n", path});
    if (!read.waitForFinished(workdeadline::ms(60000)) || read.exitCode() != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(read.readAllStandardOutput()).array().first().toObject();
}

// Each warning exiftool's validation of the file at path gives, one a line; empty when it
// could not validate it.
QStringList validationWarnings(const QString& path)
{
    QProcess read;
    read.start(QStandardPaths::findExecutable("exiftool"), {"-validate", "-warning", "-a", "-s", path});
    if (!read.waitForFinished(workdeadline::ms(60000)) || read.exitCode() != 0)
        return QStringList();
    return QString::fromUtf8(read.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The samples of each strip of the TIFF at path, as libtiff reads them; empty when it cannot.
QList<QByteArray> stripsOf(const QString& path)
{
    QList<QByteArray> strips;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return strips;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        QByteArray strip(int(TIFFStripSize(tif)), '\0');
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), strip.size());
        if (got < 0) {
            strips.clear();
            break;
        }
        strips << strip.left(int(got));
    }
    TIFFClose(tif);
    return strips;
}

// A printer profile of two or three inks, each taking its share of the light.
QString fewColourProfile(const QString& path, int colours)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, colours == 2 ? cmsSig2colorData : cmsSig3colorData);
    cmsSetPCS(h, cmsSigLabData);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    auto toLab2 = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = cmsUInt16Number(65535 - (in[0] + in[1]) / 2);
        out[1] = out[2] = 0x8080;
        return TRUE;
    };
    auto toLab3 = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = cmsUInt16Number(65535 - (in[0] + in[1] + in[2]) / 3);
        out[1] = out[2] = 0x8080;
        return TRUE;
    };
    auto fromLab2 = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = out[1] = cmsUInt16Number(65535 - in[0]);
        return TRUE;
    };
    auto fromLab3 = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = out[1] = out[2] = cmsUInt16Number(65535 - in[0]);
        return TRUE;
    };
    if (colours == 2)
        lcmsprofiles::writeLuts(h, 2, 2, toLab2, 9, fromLab2);
    else
        lcmsprofiles::writeLuts(h, 3, 2, toLab3, 9, fromLab3);
    return densifixture::saveProfile(h, path);
}

// The samples of every strip of the TIFF at path, one after the other.
QByteArray samplesOf(const QString& path)
{
    QByteArray all;
    for (const QByteArray& strip : stripsOf(path))
        all += strip;
    return all;
}

// The messages of the hot folder's log while it lives, from any thread; with `kept` empty, every
// message the program logs (qDebug and its kind). Others are passed on.
struct HotfolderLog
{
    explicit HotfolderLog(const char* kept = "tarvik.hotfolder")
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        category() = kept;
        previous() = qInstallMessageHandler(&HotfolderLog::handle);
    }
    ~HotfolderLog() { qInstallMessageHandler(previous()); }
    static QStringList& lines()
    {
        static QStringList said;
        return said;
    }
    // A copy of lines(), while the worker may still add to them.
    static QStringList said()
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QByteArray& category()
    {
        static QByteArray kept;
        return kept;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (category().isEmpty() || (context.category && category() == context.category)) {
            QMutexLocker lock(&mutex());
            lines() << message;
        } else if (previous()) {
            previous()(type, context, message);
        }
    }
};

// PATH without the stand-in exiftool of the other tests, for as long as it lives.
struct RealExiftool
{
    QByteArray oldPath = qgetenv("PATH");
    explicit RealExiftool(const QString& standInFolder)
    {
        const QByteArray standIn = QFile::encodeName(standInFolder) + ":";
        qputenv("PATH", oldPath.startsWith(standIn) ? oldPath.mid(standIn.size()) : oldPath);
    }
    ~RealExiftool() { qputenv("PATH", oldPath); }
    bool found() const { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }
};

// PATH without any exiftool, for as long as it lives.
struct NoExiftool
{
    QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    NoExiftool() { qputenv("PATH", QFile::encodeName(empty.path())); }
    ~NoExiftool() { qputenv("PATH", oldPath); }
    bool hidden() const { return QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }
};

// The source converted by a hot folder of that set-up whose exiftool is not on PATH, into
// output: the result whose rows every way of copying the metadata must give. Empty when it was
// converted; else why not.
QString convertedWithoutExiftool(const Qv_Tarvik_ImageParameter& p, const Folders& f, const QString& source,
                                 const QString& output)
{
    NoExiftool none;
    if (!none.hidden())
        return QStringLiteral("exiftool is still found");
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    return worker.processImage(source, output) ? QString() : QStringLiteral("failed: ") + worker.lastReason();
}

// A tmpfs mounted on a folder for the length of a test (root only), read-only or nearly full.
struct SmallDisk
{
    QString path;
    bool mounted = false;
    SmallDisk(const QString& folder, bool readOnly) : path(folder)
    {
        if (::geteuid() != 0)
            return;
        const QByteArray where = QFile::encodeName(folder);
        mounted = ::mount("tmpfs", where.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k,mode=0755") == 0;
        if (mounted && !readOnly) {
            // Filled up to the last block.
            QFile filler(folder + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly))
                while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
                }
        }
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
};

// The process's peak resident memory in MB.
long peakMegabytes()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The process's resident memory now, in MB.
long residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (::sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

// Runs a worker in a thread of its own for the length of a test.
struct Running
{
    std::unique_ptr<Qv_Tarvik_HotfolderWorker> worker;
    QThread thread;
    std::unique_ptr<SignalRelay> finished, succeeded, failed, halted, warned, held;

    // clock, when given, is the worker's clock.
    Running(const P& p, const Folders& f, bool withErrorFolder = true, std::function<qint64()> clock = {})
        : worker(new Qv_Tarvik_HotfolderWorker(p, f.input, f.processed, f.done, withErrorFolder ? f.error : QString()))
    {
        if (clock)
            worker->setClock(std::move(clock));
        held.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::held));
        finished.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::finished));
        succeeded.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::succeeded));
        failed.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::error));
        halted.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::halted));
        warned.reset(new SignalRelay(worker.get(), &Qv_Tarvik_HotfolderWorker::warning));
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, worker.get(), &Qv_Tarvik_HotfolderWorker::process);
        QObject::connect(worker.get(), &Qv_Tarvik_HotfolderWorker::finished, &thread, &QThread::quit,
                         Qt::DirectConnection);
        thread.start(QThread::LowPriority);
    }
    ~Running()
    {
        worker->requestCancel();
        // The worker uses the fixture's folders: it must end before they go.
        workdeadline::joinOrEndRun(thread, "The hot-folder worker");
    }
};

} // namespace

class TestHotfolderWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileNames();
    void settledFiles();
    void changingFilesAreNotSettled_data();
    void changingFilesAreNotSettled();
    void fileStillWrittenWaits();
    void convertsIntoWorkingSpace();
    void labWithoutWorkingSpace();
    void fourInksWrittenAsConverted();
    void cameraPixelAsTheReadoutShowsIt();
    void stripsAsTheStepsGiveThem_data();
    void stripsAsTheStepsGiveThem();
    void failuresGoToTheErrorFolder_data();
    void failuresGoToTheErrorFolder();
    void emptyFileWaitsForItsData_data();
    void emptyFileWaitsForItsData();
    void metadataPastTheEndIsLeftOut();
    void metadataCopiedThroughExiftoolOnPath();
    void realExiftoolLeavesNoBackup_data();
    void realExiftoolLeavesNoBackup();
    void stopKillsExiftool();
    void cancelledBeforeStart();
    void cancelledWhileConverting();
    void rawFilesWaitForTheGate();
    void plantedEntriesStayInside_data();
    void plantedEntriesStayInside();
    void moveOutFailures_data();
    void moveOutFailures();
    void wideImagesStayWithinBounds_data();
    void wideImagesStayWithinBounds();
    void wideRowsConvertInCutBands();
    void fileAfterFileAsLittleCmsConvertsIt();
    void jpegConvertsAsLoadedWhole_data();
    void jpegConvertsAsLoadedWhole();
    void resultMetadataDescribesTheResult();
    void copiedTagsAreTheSourcesOwn_data();
    void copiedTagsAreTheSourcesOwn();
    void splicedResultAsTheRewrittenOne_data();
    void splicedResultAsTheRewrittenOne();
    void carrierNotTakenGoesWhole_data();
    void carrierNotTakenGoesWhole();
    void rowsWrittenBeforeTheCarrierComes_data();
    void rowsWrittenBeforeTheCarrierComes();
    void metadataFailuresAreReported_data();
    void exiftoolServesFileAfterFile_data();
    void exiftoolServesFileAfterFile();
    void exiftoolStartsWithTheFolder();
    void spliceFailureSaysWhy();
    void metadataFailuresAreReported();
    void resolutionOfTheSourceFile_data();
    void resolutionOfTheSourceFile();
    void namesAsTheyAre_data();
    void namesAsTheyAre();
    void resultSaysWhatItsSourceSays_data();
    void resultSaysWhatItsSourceSays();
    void exportAndHotFolderAgree_data();
    void exportAndHotFolderAgree();
    void exiftoolWithinItsMemory();
    void fewColourOutputsSayWhy_data();
    void fewColourOutputsSayWhy();
    void unusableOutputProfileSaysWhy_data();
    void unusableOutputProfileSaysWhy();
    void workingSpaceGoneSaysWhy_data();
    void workingSpaceGoneSaysWhy();
    void largeMetadataNotHandedToExiftool();
    void eachKindToItsOwnHotFolder_data();
    void eachKindToItsOwnHotFolder();

private:
    // A 64 x 64 JPEG with the sRGB profile embedded, so that the whole file converts.
    QByteArray srgbJpeg() const
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG", 90))
            return QByteArray();
        QByteArray icc("\xFF\xE2\0\0ICC_PROFILE\0\x01\x01", 18);
        qToBigEndian<quint16>(quint16(16 + srgbBytes.size()), icc.data() + 2);
        return jpeg.left(2) + icc + srgbBytes + jpeg.mid(2);
    }

    // Image type 0 into the sRGB working space.
    P workParameter() const
    {
        P p;
        p.setUseWorkProfile(true);
        p.setWorkProfilePath(srgbPath);
        return p;
    }

    // Through the working space into 16-bit CMYK.
    P cmykParameter() const
    {
        P p = workParameter();
        p.setUseOutputProfile(true);
        p.setOutputType(P::outputTypeCMYKPrinter);
        p.setOutputProfilePath(densifixture::cmyk());
        p.setWantBitDepth(16);
        return p;
    }

    // A TIFF or JPEG (by the path's suffix) with a camera's metadata, written by the real
    // exiftool, which must be on PATH.
    bool writeCameraFile(const QString& path, int width, int height) const
    {
        const QByteArray rows = gradient(width, height);
        if (path.endsWith(".tif")) {
            if (!writeRgbTiff(path, width, height, srgbBytes, rows))
                return false;
        } else {
            const QImage image(reinterpret_cast<const uchar*>(rows.constData()), width, height, width * 3,
                               QImage::Format_RGB888);
            if (!image.save(path, "JPEG", 90))
                return false;
        }
        // A camera's JPEG carries no profile for the hot folder to read its colours by: sRGB here.
        const QStringList profile = path.endsWith(".jpg") ? QStringList{"-ICC_Profile<=" + srgbPath} : QStringList();
        QProcess tag;
        tag.start(QStandardPaths::findExecutable("exiftool"),
                  profile + QStringList{"-q", "-overwrite_original", "-Make=Tarvik Test", "-Model=Test Camera 1",
                                        "-Software=Firmware 1.0", "-Artist=Someone", "-Copyright=Nobody",
                                        "-DateTimeOriginal=2024:05:06 07:08:09", "-CreateDate=2024:05:06 07:08:09",
                                        "-ExposureTime=1/125", "-FNumber=5.6", "-ISO=200", "-FocalLength=35",
                                        "-LensModel=Lens 35", "-ExposureProgram#=1", "-ExifIFD:Flash#=16",
                                        "-WhiteBalance#=0",
                                        "-ExifImageWidth=" + QString::number(width),
                                        "-ExifImageHeight=" + QString::number(height), "-ColorSpace#=1",
                                        "-Orientation#=6", "-GPSLatitude=48.137", "-GPSLatitudeRef=N",
                                        "-GPSLongitude=11.575", "-GPSLongitudeRef=E", "-XMP-dc:Title=Kept",
                                        "-XMP-dc:Creator=Someone", "-IPTC:Keywords=colour", "-IPTC:City=Somewhere",
                                        path});
        return tag.waitForFinished(workdeadline::ms(60000)) && tag.exitCode() == 0;
    }

    QTemporaryDir dir;
    std::unique_ptr<StandInProgram> quietExiftool;
    QString srgbPath;
    QByteArray srgbBytes;
};

void TestHotfolderWorker::initTestCase()
{
    QVERIFY(dir.isValid());
    // A stand-in exiftool that does nothing, so that the results do not depend on whether the
    // machine has the real one.
    quietExiftool.reset(new StandInProgram(dir.filePath("bin"), "exiftool", "exit 0\n"));
    QVERIFY(quietExiftool->ok());
    srgbPath = densifixture::srgb(dir.path());
    QFile f(srgbPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    srgbBytes = f.readAll();
}

void TestHotfolderWorker::cleanupTestCase()
{
    quietExiftool.reset();
}

void TestHotfolderWorker::fileNames()
{
    using W = Qv_Tarvik_HotfolderWorker;
    Folders f;
    QCOMPARE(W::tifFilePath(f.processed + "/photo.CR2"), f.processed + "/photo.tif");
    QCOMPARE(W::tifFilePath(f.processed + "/scan"), f.processed + "/scan.tif");
    QCOMPARE(W::tifFilePath(f.processed + "/a.b.jpg"), f.processed + "/a.b.tif");
    QCOMPARE(W::uniqueFilePath(f.processed + "/photo.tif"), f.processed + "/photo.tif");
    QFile(f.processed + "/photo.tif").open(QIODevice::WriteOnly);
    QCOMPARE(W::uniqueFilePath(f.processed + "/photo.tif"), f.processed + "/photo_1.tif");
    QFile(f.processed + "/photo_1.tif").open(QIODevice::WriteOnly);
    QCOMPARE(W::uniqueFilePath(f.processed + "/photo.tif"), f.processed + "/photo_2.tif");
    QFile(f.done + "/name.ext").open(QIODevice::WriteOnly);
    QCOMPARE(W::uniqueFilePath(f.done + "/name.ext"), f.done + "/name_1.ext");
    QCOMPARE(W::uniqueFilePath(f.done + "/scan"), f.done + "/scan");
    QFile(f.done + "/scan").open(QIODevice::WriteOnly);
    QCOMPARE(W::uniqueFilePath(f.done + "/scan"), f.done + "/scan_1");
}

void TestHotfolderWorker::settledFiles()
{
    Folders f;
    Qv_Tarvik_HotfolderWorker worker(P(), f.input, f.processed, f.done, f.error);
    QCOMPARE(worker.imageNameToProcess(), QString());
    // An empty file is taken once settled, so that it is said to wait for its data
    // (emptyFileWaitsForItsData).
    QFile(f.input + "/empty.tif").open(QIODevice::WriteOnly);
    QCOMPARE(worker.imageNameToProcess(), QStringLiteral("empty.tif"));
    QVERIFY(QFile::remove(f.input + "/empty.tif"));
    // Of two settled files the older one comes first.
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* name : {"new.tif", "old.tif"}) {
        QFile file(f.input + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("data"), qint64(4));
        // The data reaches the disk first: a write still buffered would stamp the file with now.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(qstrcmp(name, "old.tif") == 0 ? now.addSecs(-60) : now.addSecs(-5),
                                 QFileDevice::FileModificationTime));
        file.close();
    }
    QCOMPARE(worker.imageNameToProcess(), QStringLiteral("old.tif"));
    // Folders and hidden files are not files to take.
    QFile::remove(f.input + "/old.tif");
    QFile::remove(f.input + "/new.tif");
    QFile hidden(f.input + "/.hidden.tif");
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.write("data");
    hidden.close();
    QCOMPARE(worker.imageNameToProcess(), QString());
}

void TestHotfolderWorker::changingFilesAreNotSettled_data()
{
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("growing") << false;
    QTest::newRow("rewritten at the same size") << true;
}

void TestHotfolderWorker::changingFilesAreNotSettled()
{
    // A file written to during the settle interval is not taken, whether its size changes or
    // only its modification time. One seen written where it lies at the same size is being
    // filled in: it waits until it has stayed unchanged for as long as a paused copy is given.
    QFETCH(bool, sameSize);
    Folders f;
    const QString path = f.input + "/copying.tif";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    Qv_Tarvik_HotfolderWorker worker(P(), f.input, f.processed, f.done, f.error);
    std::atomic<qint64> now{1000};
    worker.setClock([&now] { return now.load(); });
    std::atomic<bool> writing{true};
    // Writes without pause until the worker has answered, so that however the threads are
    // scheduled the file changes within its settle interval; bounded: it stops by itself
    // after 20 s (scaled for the build) whatever happens to the test.
    std::thread writer([&] {
        const QDeadlineTimer deadline(workdeadline::ms(20000));
        while (writing && !deadline.hasExpired()) {
            QFile file(path);
            if (!file.open(sameSize ? QIODevice::ReadWrite : QIODevice::Append))
                break;
            file.write("data");
            file.close();
            std::this_thread::yield();
        }
    });
    const QString taken = worker.imageNameToProcess();
    writing = false;
    writer.join();
    QCOMPARE(taken, QString());
    if (sameSize) {
        QCOMPARE(worker.imageNameToProcess(), QString());
        now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    }
    // Once the writing stopped, it settles.
    QCOMPARE(worker.imageNameToProcess(), QStringLiteral("copying.tif"));
}

void TestHotfolderWorker::fileStillWrittenWaits()
{
    // The file is cut short when it is taken and grows while it is read: the failed attempt
    // leaves it in place. Then it is written whole while it is read: that attempt gives no
    // result either, what was read being perhaps of two versions; once it is complete and
    // left alone, it is converted.
    Folders f;
    const QString complete = f.dir.filePath("complete.tif");
    QVERIFY(writeRgbTiff(complete, 16, 16, srgbBytes));
    QFile c(complete);
    QVERIFY(c.open(QIODevice::ReadOnly));
    const QByteArray bytes = c.readAll();
    const QString staged = f.dir.filePath("late.tif");
    {
        QFile s(staged);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(bytes.left(bytes.size() / 2));
    }
    const QString path = f.input + "/late.tif";
    const P p = workParameter();
    // What libtiff says of the cut file is no news for the user (the status says it waits), and
    // names a descriptor rather than the file.
    const HotfolderLog logged("");
    Running run(p, f);
    std::atomic<int> attempts{0};
    // Runs in the worker's thread as it takes the file, before it reads it.
    connect(run.worker.get(), &Qv_Tarvik_HotfolderWorker::processing, run.worker.get(), [&] {
        QFile file(path);
        if (++attempts == 1) {
            if (file.open(QIODevice::Append))
                file.write("more");
        } else if (attempts == 2 && file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
        }
    }, Qt::DirectConnection);
    QVERIFY(QFile::rename(staged, path));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"late.tif"});
    QVERIFY(f.files(f.error).isEmpty());
    QCOMPARE(int(attempts), 3);
    QCOMPARE(f.files(f.processed), QStringList{"late.tif"});
    QCOMPARE(run.failed->size(), 0);
    const QStringList messages =
        HotfolderLog::said().filter(QRegularExpression(QStringLiteral("/proc/|TIFF[A-Z][A-Za-z]+:")));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestHotfolderWorker::convertsIntoWorkingSpace()
{
    // An 8-bit RGB TIFF with embedded profile, image type 0, an RGB working space, the output not
    // used but naming a CMYK profile: an 8-bit RGB TIFF with the working profile, in strips of 100.
    Folders f;
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    p.setUseOutputProfile(false);
    p.setOutputProfilePath(densifixture::cmyk());
    const QString staged = f.dir.filePath("photo.tif");
    QVERIFY(writeRgbTiff(staged, 20, 150, srgbBytes));
    Running run(p, f);
    QVERIFY(QFile::rename(staged, f.input + "/photo.tif"));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"photo.tif"});
    QCOMPARE(run.succeeded->size(), 1);
    QCOMPARE(run.succeeded->first().first().toString(), QStringLiteral("photo.tif"));
    QCOMPARE(run.succeeded->first().at(1).toString(), QStringLiteral("photo.tif"));
    QVERIFY(f.files(f.input).isEmpty());
    QCOMPARE(f.files(f.processed), QStringList{"photo.tif"});
    const TiffInfo t = readInfo(f.processed + "/photo.tif");
    QVERIFY(t.ok);
    QCOMPARE(t.photometric, PHOTOMETRIC_RGB);
    QCOMPARE(t.samples, 3);
    QCOMPARE(t.bits, 8);
    QCOMPARE(t.rowsPerStrip, 100);
    QCOMPARE(t.strips, 2);
    QCOMPARE(t.icc, srgbBytes);

    // The same name again: a new output name and a new name in the done folder.
    QVERIFY(writeRgbTiff(staged, 4, 4, srgbBytes));
    QVERIFY(QFile::rename(staged, f.input + "/photo.tif"));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList({"photo.tif", "photo_1.tif"}));
    QCOMPARE(f.files(f.processed), QStringList({"photo.tif", "photo_1.tif"}));
    // Reported under the name its result got.
    QCOMPARE(run.succeeded->size(), 2);
    QCOMPARE(run.succeeded->at(1).at(0).toString(), QStringLiteral("photo.tif"));
    QCOMPARE(run.succeeded->at(1).at(1).toString(), QStringLiteral("photo_1.tif"));
}

void TestHotfolderWorker::labWithoutWorkingSpace()
{
    Folders f;
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(false);
    const QString staged = f.dir.filePath("lab.tif");
    QVERIFY(writeRgbTiff(staged, 8, 3, srgbBytes));
    Running run(p, f);
    QVERIFY(QFile::rename(staged, f.input + "/lab.tif"));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"lab.tif"});
    const TiffInfo t = readInfo(f.processed + "/lab.tif");
    QCOMPARE(t.photometric, PHOTOMETRIC_CIELAB);
    QCOMPARE(t.bits, 16);
    QVERIFY(t.icc.isEmpty());
}

namespace {

double distance(const Qv_ColorimetryIF::LabColor& x, const Qv_ColorimetryIF::LabColor& y)
{
    return std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

} // namespace

void TestHotfolderWorker::cameraPixelAsTheReadoutShowsIt()
{
    // A camera image through a camera profile: the densitometer's readout of a pixel (with the
    // white-balance factors the image tab takes from the whole image), the export of the tab's
    // image and the hot folder's file give that pixel the same colour.
    Folders f;
    DcpFixture fixture;
    fixture.forward = true;
    fixture.toneCurve = false;
    const QString dcpPath = f.dir.filePath("camera.dcp");
    QVERIFY(fixture.save(dcpPath));
    // A camera raw, as LibRaw decodes it for the tab and the hot folder alike.
    const QString source = f.input + "/camera.dng";
    QVERIFY(writeTestDng(source, 32, 24));
    Image decoded;
    QVERIFY2(decoded.loadImage(source) == Image::cLoadOk, qPrintable(decoded.lastError()));
    const RawImage& raw = decoded.pixels();
    QVERIFY(raw.getSampleType() == 2 && raw.getChannels() == 3);
    const int width = int(raw.getWidth()), height = int(raw.getHeight());
    QVERIFY(width > 3 && height > 2);
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            sums[x % 3] += raw.getRow16(uint(y))[x];
    // The grey-world factors: the mean of the channel sums over each channel's sum.
    const double mean = (sums[0] + sums[1] + sums[2]) / 3.0;
    const QVector<double> factors = Qv_Tarvik_ConversionSteps::whiteBalance(raw, int(Qv_ColorProfileIF::csRGB));
    QCOMPARE(factors.size(), 3);
    for (int k = 0; k < 3; ++k)
        QVERIFY(std::abs(factors[k] - mean / sums[k]) < 1e-9);
    QCOMPARE(Qv_Tarvik_ConversionSteps::whiteBalance(raw, int(Qv_ColorProfileIF::csCMYK)), QVector<double>(3, 1.0));

    P p;
    p.setImageType(P::imageTypeDCP);
    p.setImageProfilePath(dcpPath);
    p.setImageColorTemp(4200);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(false);

    const int pixel = 2 * width + 3;
    const QVector<double> rgb{raw.getRow16(2)[9] / 65535.0, raw.getRow16(2)[10] / 65535.0,
                              raw.getRow16(2)[11] / 65535.0};
    Qv_Tarvik_Densitometer densitometer;
    Qv_ColorimetryIF::LabColor readout{-1, 0, 0};
    connect(&densitometer, &Qv_Tarvik_Densitometer::imagePixel,
            [&readout](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor orgLab) { readout = orgLab; });
    densitometer.setImageParameter(p);
    densitometer.setImagePixel(QPoint(3, 2), int(Qv_ColorProfileIF::csRGB), rgb, factors);
    QVERIFY(readout.L > 0);

    // Without the factors the temperature balances: another colour.
    Qv_ColorimetryIF::LabColor unbalanced = readout;
    densitometer.setImagePixel(QPoint(3, 2), int(Qv_ColorProfileIF::csRGB), rgb, QVector<double>());
    std::swap(unbalanced, readout);
    QVERIFY2(distance(unbalanced, readout) > 1.0, "the factors make no difference to the readout");

    const std::unique_ptr<Qv_ColorProfileIF> camera(Qv_ColorProfileIF::createProfile(dcpPath));
    QVERIFY(camera && camera->isDCP());
    const QString exported = f.dir.filePath("exported.tif");
    Qv_Tarvik_ExportWorker exporter(exported, raw, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, camera.get(), nullptr,
                                    nullptr, QString());
    exporter.setWhiteBalance(factors);
    QSignalSpy finished(&exporter, &Qv_Tarvik_ExportWorker::finished);
    exporter.process();
    QVERIFY2(exporter.succeeded(), qPrintable(exporter.failure()));
    const Qv_ColorimetryIF::LabColor fromExport = tifflab::pixel(exported, pixel);

    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    const QString output = f.processed + "/camera.tif";
    QVERIFY2(worker.processImage(source, output), qPrintable(worker.lastReason()));
    const Qv_ColorimetryIF::LabColor fromHotFolder = tifflab::pixel(output, pixel);

    const QString figures = QStringLiteral("readout %1 %2 %3, export %4 %5 %6, hot folder %7 %8 %9")
                                .arg(readout.L).arg(readout.a).arg(readout.b)
                                .arg(fromExport.L).arg(fromExport.a).arg(fromExport.b)
                                .arg(fromHotFolder.L).arg(fromHotFolder.a).arg(fromHotFolder.b);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(distance(readout, fromExport) < 0.1, qPrintable(figures));
    QVERIFY2(distance(readout, fromHotFolder) < 0.1, qPrintable(figures));
}

void TestHotfolderWorker::fourInksWrittenAsConverted()
{
    // Through a profile of four inks that are no CMYK (the CMYK fixture's tables under a
    // four-colour space) the file holds the four channels as the conversion gives them: only
    // inks past the fourth are stored complemented.
    Folders f;
    cmsHPROFILE h = cmsOpenProfileFromFile(densifixture::cmyk().toUtf8().constData(), "r");
    QVERIFY(h);
    cmsSetColorSpace(h, cmsSig4colorData);
    const QString fourPath = densifixture::saveProfile(h, f.dir.filePath("four inks.icc"));
    QVERIFY(!fourPath.isEmpty());
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeMultiChPrinter);
    p.setOutputProfilePath(fourPath);
    p.setOutputRenderIntent(1);
    const int width = 30, height = 20;
    QByteArray pixels = gradient(width, height);
    const QString source = f.input + "/inks.tif";
    QVERIFY(writeRgbTiff(source, width, height, srgbBytes, pixels));
    const QString output = f.processed + "/inks.tif";
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY(worker.processImage(source, output));
    const TiffInfo t = readInfo(output);
    QVERIFY(t.ok);
    QCOMPARE(t.photometric, PHOTOMETRIC_SEPARATED);
    QCOMPARE(t.samples, 4);
    QCOMPARE(t.bits, 8);
    TIFF* tif = TIFFOpen(QFile::encodeName(output).constData(), "r");
    QVERIFY(tif);
    QByteArray written(width * height * 4, '\0');
    const int read = int(TIFFReadEncodedStrip(tif, 0, written.data(), written.size()));
    TIFFClose(tif);
    QCOMPARE(read, written.size());

    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(srgbPath));
    std::unique_ptr<Qv_ColorProfileIF> four(Qv_ColorProfileIF::createProfile(fourPath));
    QVERIFY(srgb && four);
    QCOMPARE(four->dataColorSpace(), Qv_ColorProfileIF::cs4CLR);
    Qv_Tarvik_ConversionSteps::Chain chain(*srgb, nullptr, 0, *four, 1, 5000, true);
    QByteArray expected(written.size(), '\0');
    std::unique_ptr<Qv_ColorImageIF> a(
        Qv_ColorImageIF::createColorImage(pixels.data(), width, height, Qv_ColorProfileIF::csRGB, 8, 3, 0, false));
    std::unique_ptr<Qv_ColorImageIF> b(Qv_ColorImageIF::createColorImage(expected.data(), width, height,
                                                                         Qv_ColorProfileIF::cs4CLR, 8, 4, 0, false));
    QVERIFY(a && b && chain.match(*a, *b));
    QCOMPARE(written, expected);
}

void TestHotfolderWorker::stripsAsTheStepsGiveThem_data()
{
    QTest::addColumn<bool>("toOutput");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("kind"); // an RGB TIFF is read strip by strip; one with alpha is loaded whole
    QTest::newRow("working space, short last strip") << false << 250 << "tif";
    QTest::newRow("CMYK through the working space") << true << 420 << "tif";
    QTest::newRow("CMYK, loaded whole") << true << 420 << "rgba";
}

void TestHotfolderWorker::stripsAsTheStepsGiveThem()
{
    // The strips, converted on several threads with a conversion built once, hold what
    // converting each strip on its own as a part of the whole image gives.
    QFETCH(bool, toOutput);
    QFETCH(int, height);
    QFETCH(QString, kind);
    const int width = 300;
    Folders f;
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(true);
    p.setWorkProfilePath(srgbPath);
    p.setWorkRenderIntent(1);
    p.setUseOutputProfile(toOutput);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(densifixture::cmyk());
    p.setOutputRenderIntent(0);
    const QByteArray pixels = gradient(width, height);
    const QString source = f.input + "/strips.tif";
    if (kind == "tif") {
        QVERIFY(writeRgbTiff(source, width, height, srgbBytes, pixels));
    } else {
        QByteArray rgba;
        for (int i = 0; i < width * height; ++i)
            rgba += pixels.mid(3 * i, 3) + char(255);
        QVERIFY(writeRgbTiff(source, width, height, srgbBytes, rgba, 4));
    }
    const QString output = f.processed + "/strips.tif";
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    // Every strip thread takes the one shared transform, built for the first file and kept for
    // the next of the same set-up.
    Qv_TransformCache::clear();
    const std::uint64_t before = Qv_TransformCache::builtCount();
    QVERIFY(worker.processImage(source, f.processed + "/first.tif"));
    const std::uint64_t built = Qv_TransformCache::builtCount();
    QVERIFY2(built > before, "the strips did not go through the shared transform cache");
    QVERIFY(worker.processImage(source, output));
    QCOMPARE(Qv_TransformCache::builtCount(), built);

    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(srgbPath));
    std::unique_ptr<Qv_ColorProfileIF> cmyk(Qv_ColorProfileIF::createProfile(densifixture::cmyk()));
    QVERIFY(srgb && cmyk);
    const int samples = toOutput ? 4 : 3;
    const auto space = toOutput ? Qv_ColorProfileIF::csCMYK : Qv_ColorProfileIF::csRGB;
    TIFF* tif = TIFFOpen(QFile::encodeName(output).constData(), "r");
    QVERIFY(tif);
    const int strips = int(TIFFNumberOfStrips(tif));
    QCOMPARE(strips, (height + 99) / 100);
    // A strip is written in several bands: each strip must hold its own rows and no more.
    const uint64_t* stripBytes = nullptr;
    QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &stripBytes) == 1 && stripBytes);
    for (int s = 0; s < strips; ++s) {
        const int rows = std::min(100, height - 100 * s);
        QByteArray written(width * rows * samples, '\0');
        QCOMPARE(qint64(stripBytes[s]), qint64(written.size()));
        QCOMPARE(int(TIFFReadEncodedStrip(tif, uint32_t(s), written.data(), written.size())), written.size());
        Qv_Tarvik_ConversionSteps::Chain chain(*srgb, toOutput ? srgb.get() : nullptr, 1,
                                               toOutput ? *cmyk : *srgb, toOutput ? 0 : 1, 5000, true);
        chain.setImagePixels(static_cast<long long>(width) * height);
        QByteArray in = pixels.mid(100 * s * width * 3, rows * width * 3);
        QByteArray expected(written.size(), '\0');
        std::unique_ptr<Qv_ColorImageIF> a(Qv_ColorImageIF::createColorImage(in.data(), width, rows,
                                                                             Qv_ColorProfileIF::csRGB, 8, 3, 0, false));
        std::unique_ptr<Qv_ColorImageIF> b(
            Qv_ColorImageIF::createColorImage(expected.data(), width, rows, space, 8, samples, 0, false));
        QVERIFY(a && b && chain.match(*a, *b));
        // Through the working space one shared transform skips the steps' rounding to 16 bits
        // between them: a sample may differ from theirs by one 8-bit step, never more.
        int worst = 0;
        for (int i = 0; i < written.size(); ++i)
            worst = std::max(worst, std::abs(int(uchar(written[i])) - int(uchar(expected[i]))));
        QVERIFY2(worst <= (toOutput ? 1 : 0), qPrintable(QStringLiteral("strip %1: %2").arg(s).arg(worst)));
    }
    TIFFClose(tif);
}

void TestHotfolderWorker::failuresGoToTheErrorFolder_data()
{
    QTest::addColumn<bool>("spotOutput");
    QTest::addColumn<bool>("withErrorFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: a good RGB TIFF
    // What a stalled copy writes once the worker has held the file back; empty: nothing more.
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("spot output") << true << true << "x.tif" << QByteArray() << QByteArray();
    QTest::newRow("spot output, no error folder") << true << false << "x.tif" << QByteArray() << QByteArray();
    QTest::newRow("unreadable file") << false << true << "x.tif" << QByteArray("this is not an image at all")
                                     << QByteArray();
    // A copy that stopped part way: the rows it lacks are not made up.
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPG", 90));
    // With the sRGB profile embedded, so that the whole file would convert.
    QByteArray icc("\xFF\xE2\0\0ICC_PROFILE\0\x01\x01", 18);
    qToBigEndian<quint16>(quint16(16 + srgbBytes.size()), icc.data() + 2);
    const QByteArray whole = jpeg.left(2) + icc + srgbBytes + jpeg.mid(2);
    const int cut = whole.size() - jpeg.size() * 4 / 10;
    QTest::newRow("half-copied JPEG") << false << true << "x.jpg" << whole.left(cut) << QByteArray();
    // The copy pauses for longer than the settle time, then goes on: the file is converted.
    QTest::newRow("stalled copy of a JPEG") << false << true << "x.jpg" << whole.left(cut) << whole.mid(cut);
    // The same with a TIFF read strip by strip, its directory before the rows.
    const QByteArray tiff = directoryFirstTiff(64, 64, gradient(64, 64), srgbBytes);
    QTest::newRow("stalled copy of a TIFF") << false << true << "x.tif" << tiff.left(tiff.size() / 2)
                                            << tiff.mid(tiff.size() / 2);
}

void TestHotfolderWorker::failuresGoToTheErrorFolder()
{
    QFETCH(bool, spotOutput);
    QFETCH(bool, withErrorFolder);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, rest);
    Folders f;
    // Without spots, parameters that convert a good file: only the file itself fails.
    P p = spotOutput ? P() : workParameter();
    if (spotOutput) {
        p.setUseOutputProfile(true);
        p.setOutputType(P::outputTypeCMYKandSpots);
    }
    const QString staged = f.dir.filePath(name);
    if (content.isEmpty()) {
        QVERIFY(writeRgbTiff(staged, 4, 4, srgbBytes));
    } else {
        QFile bad(staged);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
    }
    // The worker's clock moves only when the test moves it.
    std::atomic<qint64> now{1000};
    Running run(p, f, withErrorFolder, [&now] { return now.load(); });
    QVERIFY(QFile::rename(staged, f.input + "/" + name));
    const QString target = !rest.isEmpty() || !withErrorFolder ? f.done : f.error;
    TARVIK_TRY_VERIFY(!run.held->isEmpty() || !f.files(target).isEmpty(),
                      "nothing held back nor in " + target + "; input: " + f.files(f.input).join(", "));
    if (!run.held->isEmpty()) {
        // Held back, not moved: it waits for the rest of its data.
        QCOMPARE(f.files(f.input), QStringList{name});
        QCOMPARE(run.held->constFirst().at(1).toString(), QStringLiteral("the file ends before its image data"));
        if (rest.isEmpty()) {
            now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
        } else {
            QFile more(f.input + "/" + name);
            QVERIFY(more.open(QIODevice::Append));
            QCOMPARE(more.write(rest), qint64(rest.size()));
        }
    } else {
        QVERIFY2(rest.isEmpty(), "a stalled copy was not held back");
    }
    TARVIK_TRY_COMPARE(f.files(target), QStringList{name});
    if (!rest.isEmpty()) {
        QCOMPARE(run.failed->size(), 0);
        QCOMPARE(run.succeeded->size(), 1);
        QCOMPARE(f.files(f.processed), QStringList{QFileInfo(name).completeBaseName() + ".tif"});
        return;
    }
    QCOMPARE(run.failed->size(), 1);
    QVERIFY(run.succeeded->isEmpty());
    // A file held for the rest of its data says what happened and what to do, not what its
    // bytes lack.
    const QString reason = run.failed->constFirst().at(1).toString();
    if (!run.held->isEmpty())
        QVERIFY2(reason.startsWith(QStringLiteral("Its data stopped arriving for 5 s")) &&
                     reason.contains(QStringLiteral("put it into the folder again once it is whole")),
                 qPrintable(reason));
    else
        QVERIFY2(!reason.contains(QStringLiteral("stopped arriving")), qPrintable(reason));
    // No output remains, not even a partial or temporary one.
    QVERIFY(QDir(f.processed).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A file whose pixels are whole, while its XMP packet claims to run on past its end, is no copy
// still under way: it is converted without the packet, not held back.
void TestHotfolderWorker::metadataPastTheEndIsLeftOut()
{
    Folders f;
    const QString staged = f.dir.filePath("x.tif");
    {
        QFile file(staged);
        const QByteArray bytes = directoryFirstTiff(64, 64, gradient(64, 64), srgbBytes, 1 << 20);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // The worker's clock stands still: a file held back would stay in the input folder.
    Running run(workParameter(), f, true, [] { return qint64(1000); });
    QVERIFY(QFile::rename(staged, f.input + "/x.tif"));
    TARVIK_TRY_VERIFY(!f.files(f.done).isEmpty() || !run.held->isEmpty() || !f.files(f.error).isEmpty(),
                      "x.tif neither converted nor held back; input: " + f.files(f.input).join(", "));
    if (!run.held->isEmpty())
        QFAIL(qPrintable("held back: " + run.held->constFirst().at(1).toString()));
    QCOMPARE(f.files(f.done), QStringList{"x.tif"});
    QCOMPARE(run.succeeded->size(), 1);
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    const TiffInfo t = readInfo(f.processed + "/x.tif");
    QVERIFY(t.ok);
    QCOMPARE(t.samples, 3);
}

void TestHotfolderWorker::emptyFileWaitsForItsData_data()
{
    QTest::addColumn<bool>("dataArrive");
    QTest::newRow("nothing arrives") << false;
    QTest::newRow("its data arrive") << true;
}

void TestHotfolderWorker::emptyFileWaitsForItsData()
{
    QFETCH(bool, dataArrive);
    Folders f;
    const QString name = QStringLiteral("x.tif");
    const QString staged = f.dir.filePath(name);
    {
        QFile empty(staged);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    std::atomic<qint64> now{1000};
    Running run(workParameter(), f, true, [&now] { return now.load(); });
    QVERIFY(QFile::rename(staged, f.input + "/" + name));
    // Said once, and left where it is: the copy may not have begun.
    TARVIK_TRY_VERIFY(!run.held->isEmpty(), "no copy was held back");
    QCOMPARE(run.held->constFirst().at(0).toString(), name);
    QCOMPARE(run.held->constFirst().at(1).toString(), QStringLiteral("no data yet"));
    QCOMPARE(f.files(f.input), QStringList{name});
    QVERIFY(run.failed->isEmpty());
    if (dataArrive) {
        QVERIFY(writeRgbTiff(staged, 4, 4, srgbBytes));
        QFile whole(staged);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile into(f.input + "/" + name);
        QVERIFY(into.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(into.write(bytes), qint64(bytes.size()));
        into.close();
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{name});
        QCOMPARE(run.succeeded->size(), 1);
        QVERIFY(run.failed->isEmpty());
        return;
    }
    // Nothing within the time a paused copy is given: the error folder, with a paused copy's words.
    now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs - 1;
    TARVIK_TRY_VERIFY(run.held->size() >= 1, int(run.held->size()));
    QCOMPARE(f.files(f.input), QStringList{name});
    now += 1;
    TARVIK_TRY_COMPARE(f.files(f.error), QStringList{name});
    QCOMPARE(run.failed->size(), 1);
    const QString reason = run.failed->constFirst().at(1).toString();
    QVERIFY2(reason.startsWith(QStringLiteral("Its data stopped arriving for 5 s")), qPrintable(reason));
    QCOMPARE(run.held->size(), 1);
    QVERIFY(run.succeeded->isEmpty());
}

void TestHotfolderWorker::metadataCopiedThroughExiftoolOnPath()
{
    // A stand-in exiftool first on PATH records its arguments, the file its source name leads to
    // and whether the source was still in place when it ran.
    Folders f;
    const QString log = f.dir.filePath("exiftool.log");
    const QByteArray logged = QFile::encodeName(log);
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + logged
                                                  + "\"\nreadlink -f \"$3\" >> \"" + logged
                                                  + "\"\nif [ -f \"$3\" ]; then echo present >> \"" + logged + "\"; fi"));
    QVERIFY(exiftool.ok());
    const P p = workParameter();
    const QString staged = f.dir.filePath("-meta.tif");
    QVERIFY(writeRgbTiff(staged, 4, 4, srgbBytes));
    {
        Running run(p, f);
        QVERIFY(QFile::rename(staged, f.input + "/-meta.tif"));
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"-meta.tif"});
    }
    QFile recorded(log);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = recorded.readAll().split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QVERIFY(lines.size() >= 8);
    // The source under a name of a private folder, absolute (no option) and without '%' (no
    // format), leading to the file in the input folder; the merged result goes to the output
    // the worker gave it, so exiftool writes no file of its own, and nothing under the result's
    // name in the processed folder.
    QCOMPARE(lines[0], QByteArray("-q"));
    QCOMPARE(lines[1], QByteArray("-TagsFromFile"));
    QVERIFY(lines[2].startsWith('/') && !lines[2].contains('%'));
    QVERIFY(!lines[2].startsWith(QFile::encodeName(f.dir.path())));
    const int n = lines.size();
    QCOMPARE(lines[n - 1], QByteArray("present"));
    QCOMPARE(lines[n - 2], QFile::encodeName(QFileInfo(f.input + "/-meta.tif").absoluteFilePath()));
    QCOMPARE(lines[n - 5], QByteArray("-o"));
    QCOMPARE(lines[n - 4], QByteArray("-"));
    QVERIFY(!lines[n - 3].startsWith(QFile::encodeName(f.dir.path())));
}

void TestHotfolderWorker::realExiftoolLeavesNoBackup_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << "real.tif";
    // exiftool is handed another name for the source; a suffix that ends in a line feed is none.
    QTest::newRow("name ending in a line feed") << "tail.tif\n";
    QTest::newRow("line feed inside the name") << "line\nfeed.tif";
}

void TestHotfolderWorker::realExiftoolLeavesNoBackup()
{
    // With the real exiftool (the stand-in of the other tests taken off PATH) the metadata is
    // copied whatever the source's name, and the output folder holds the result only.
    QFETCH(QString, name);
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray standIn = QFile::encodeName(dir.filePath("bin")) + ":";
    qputenv("PATH", oldPath.startsWith(standIn) ? oldPath.mid(standIn.size()) : oldPath);
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("exiftool is not installed");
    Folders f;
    const P p = workParameter();
    const QString source = f.input + "/" + name;
    QVERIFY(writeRgbTiff(source, 4, 4, srgbBytes));
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY2(worker.processImage(source, f.processed + "/real.tif"), qPrintable(worker.lastReason()));
    QVERIFY2(worker.metadataReason().isEmpty(), qPrintable(worker.metadataReason()));
    QCOMPARE(QDir(f.processed).entryList(QDir::Files | QDir::Hidden), QStringList{"real.tif"});
}

void TestHotfolderWorker::stopKillsExiftool()
{
    // An exiftool that would run for a minute is killed when the worker is deactivated.
    Folders f;
    const QString started = f.dir.filePath("started");
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  "touch \"" + QFile::encodeName(started) + "\"\nexec sleep 60\n");
    QVERIFY(exiftool.ok());
    const P p = workParameter();
    const QString staged = f.dir.filePath("slow.tif");
    QVERIFY(writeRgbTiff(staged, 4, 4, srgbBytes));
    Running run(p, f);
    QVERIFY(QFile::rename(staged, f.input + "/slow.tif"));
    TARVIK_TRY_VERIFY(QFile::exists(started), "exiftool was not started");
    run.worker->requestCancel();
    TARVIK_TRY_VERIFY(run.finished->size() == 1, "the worker did not end after the cancel");
}

void TestHotfolderWorker::cancelledBeforeStart()
{
    Folders f;
    QFile file(f.input + "/waiting.tif");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    Qv_Tarvik_HotfolderWorker worker(P(), f.input, f.processed, f.done, f.error);
    QSignalSpy finished(&worker, &Qv_Tarvik_HotfolderWorker::finished);
    QSignalSpy processing(&worker, &Qv_Tarvik_HotfolderWorker::processing);
    worker.requestCancel();
    worker.process();
    QCOMPARE(finished.size(), 1);
    QVERIFY(processing.isEmpty());
    QCOMPARE(f.files(f.input), QStringList{"waiting.tif"});
}

void TestHotfolderWorker::cancelledWhileConverting()
{
    // Deactivated as the file is taken: no output remains, the source stays, and no error.
    Folders f;
    const P p = workParameter();
    const QString staged = f.dir.filePath("long.tif");
    QVERIFY(writeRgbTiff(staged, 64, 300, srgbBytes));
    Running run(p, f);
    SignalRelay progress(run.worker.get(), &Qv_Tarvik_HotfolderWorker::progress);
    connect(run.worker.get(), &Qv_Tarvik_HotfolderWorker::processing, run.worker.get(),
            &Qv_Tarvik_HotfolderWorker::requestCancel, Qt::DirectConnection);
    QVERIFY(QFile::rename(staged, f.input + "/long.tif"));
    TARVIK_TRY_COMPARE(run.finished->size(), 1);
    QCOMPARE(f.files(f.input), QStringList{"long.tif"});
    QVERIFY(QDir(f.processed).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(f.files(f.done).isEmpty() && f.files(f.error).isEmpty());
    QVERIFY(run.failed->isEmpty() && run.succeeded->isEmpty());
    QCOMPARE(progress.last().first().toDouble(), 0.0);
}

void TestHotfolderWorker::rawFilesWaitForTheGate()
{
    // A file that needs the raw decoder waits while another holder has the gate; the worker
    // takes it again once the gate is free. Files read directly never wait.
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate);
    Folders f;
    const P p = workParameter();
    const QString direct = f.dir.filePath("first.tif");
    QVERIFY(writeRgbTiff(direct, 4, 4, srgbBytes));
    QVERIFY(gate->requestAccess());
    Running run(p, f);
    QVERIFY(QFile::rename(direct, f.input + "/first.tif"));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"first.tif"});
    QFile raw(f.input + "/second.nef");
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write("not really a raw file");
    raw.close();
    SignalRelay processing(run.worker.get(), &Qv_Tarvik_HotfolderWorker::processing);
    TARVIK_TRY_COMPARE(processing.size(), 1);
    TARVIK_TRY_VERIFY(gate->waiting() == 1, "the worker did not wait for the gate");
    QCOMPARE(f.files(f.input), QStringList{"second.nef"});
    gate->releaseAccess();
    TARVIK_TRY_COMPARE(f.files(f.error), QStringList{"second.nef"});
}

void TestHotfolderWorker::plantedEntriesStayInside_data()
{
    // What someone who may write into the hot folder plants while it runs, the files then
    // dropped ("name" good, "!name" not an image), and what each folder holds afterwards ("@name"
    // is the planted entry itself). Every link planted points into a folder outside.
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("processed");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QStringList>("error");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("halts");
    const QStringList none;
    QTest::newRow("dangling link in processed, named like the result")
        << "processed/photo.tif" << QStringList{"photo.tif"} << QStringList{"first.tif", "@photo.tif", "photo_1.tif"}
        << QStringList{"first.tif", "photo.tif"} << none << none << false;
    QTest::newRow("dangling link named like exiftool's temporary file")
        << "processed/photo.tif_exiftool_tmp" << QStringList{"photo.tif"}
        << QStringList{"first.tif", "photo.tif", "@photo.tif_exiftool_tmp"} << QStringList{"first.tif", "photo.tif"}
        << none << none << false;
    QTest::newRow("dangling link in done, named like the source")
        << "done/photo.tif" << QStringList{"photo.tif"} << QStringList{"first.tif", "photo.tif"}
        << QStringList{"first.tif", "@photo.tif", "photo_1.tif"} << none << none << false;
    QTest::newRow("dangling link in error, named like the source")
        << "error/bad.tif" << QStringList{"!bad.tif"} << QStringList{"first.tif"} << QStringList{"first.tif"}
        << QStringList{"@bad.tif", "bad_1.tif"} << none << false;
    QTest::newRow("error folder replaced by a link")
        << "error" << QStringList{"!bad.tif"} << QStringList{"first.tif"} << QStringList{"first.tif"} << none
        << QStringList{"bad.tif"} << true;
    QTest::newRow("processed folder replaced by a link")
        << "processed" << QStringList{"photo.tif"} << QStringList{"first.tif"} << QStringList{"first.tif"} << none
        << QStringList{"photo.tif"} << true;
    QTest::newRow("linked input") << "link.tif" << QStringList{"after.tif"} << QStringList{"after.tif", "first.tif"}
                                  << QStringList{"after.tif", "first.tif"} << none << QStringList{"@link.tif"} << false;
    QTest::newRow("'%' in a name") << QString() << QStringList{"x%e.tif", "xtif.tif", "100%d.tif"}
                                   << QStringList{"100%d.tif", "first.tif", "x%e.tif", "xtif.tif"}
                                   << QStringList{"100%d.tif", "first.tif", "x%e.tif", "xtif.tif"} << none << none
                                   << false;
}

void TestHotfolderWorker::plantedEntriesStayInside()
{
    QFETCH(QString, plant);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, processed);
    QFETCH(QStringList, done);
    QFETCH(QStringList, error);
    QFETCH(QStringList, input);
    QFETCH(bool, halts);
    // The real exiftool, so that each result shows whose metadata it got.
    RealExiftool exiftool(dir.filePath("bin"));
    if (!exiftool.found())
        QSKIP("exiftool is not installed");
    Folders f;
    const QString outside = f.dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeTaggedTiff(outside + "/secret.tif", "secret", srgbBytes));
    const QByteArray secret = [&] {
        QFile s(outside + "/secret.tif");
        return s.open(QIODevice::ReadOnly) ? s.readAll() : QByteArray();
    }();
    Running run(workParameter(), f);
    // A first file shows the worker running with its folders opened before anything is planted.
    QVERIFY(drop(f, "first.tif", "first", srgbBytes));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"first.tif"});
    if (plant == "error" || plant == "processed") {
        const QString folder = f.input + "/" + plant;
        QVERIFY(QFile::rename(folder, f.dir.filePath("moved-" + plant)));
        QVERIFY(QFile::link(outside, folder));
    } else if (plant == "link.tif") {
        QVERIFY(QFile::link(outside + "/secret.tif", f.input + "/link.tif"));
    } else if (!plant.isEmpty()) {
        QVERIFY(QFile::link(outside + "/planted.tif", f.input + "/" + plant));
    }
    for (const QString& name : dropped) {
        const bool good = !name.startsWith('!');
        const QString file = good ? name : name.mid(1);
        QVERIFY(drop(f, file, QFileInfo(file).completeBaseName().toUtf8(), srgbBytes, good));
    }
    auto withoutPlant = [](QStringList list) {
        for (QString& e : list)
            if (e.startsWith('@'))
                e = e.mid(1);
        return list;
    };
    const auto inputNow = [&] {
        QStringList entered = entries(f.input);
        entered.removeAll("processed");
        entered.removeAll("done");
        entered.removeAll("error");
        return entered;
    };
    if (halts) {
        TARVIK_TRY_VERIFY(run.finished->size() == 1, "the hot folder did not stop");
        QCOMPARE(run.halted->size(), 1);
        QVERIFY(run.halted->first().first().toString().contains(plant));
    } else {
        // The last file dropped ends in its folder once everything before it is done, and the
        // private folder it left the input folder through goes a moment after.
        const int expected = withoutPlant(done).size() + withoutPlant(error).size();
        TARVIK_TRY_VERIFY_WITHIN(QStringList(entries(f.done) + entries(f.error)).size() == expected &&
                                     inputNow() == withoutPlant(input),
                                 "done: " + entries(f.done).join(", ") + "; error: " + entries(f.error).join(", ") +
                                     "; input: " + inputNow().join(", "),
                                 60000);
        QVERIFY(run.halted->isEmpty());
    }
    // Nothing outside the hot folder was made, changed or read into it.
    QCOMPARE(entries(outside), QStringList{"secret.tif"});
    QFile s(outside + "/secret.tif");
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), secret);
    const QString processedNow = halts && plant == "processed" ? f.dir.filePath("moved-processed") : f.processed;
    const QString errorNow = halts && plant == "error" ? f.dir.filePath("moved-error") : f.error;
    QCOMPARE(entries(processedNow), withoutPlant(processed));
    QCOMPARE(entries(f.done), withoutPlant(done));
    QCOMPARE(entries(errorNow), withoutPlant(error));
    QCOMPARE(inputNow(), withoutPlant(input));
    // Planted entries are still links, and every result is a file carrying its own source's
    // metadata.
    for (const auto& list : {std::make_pair(processed, processedNow), std::make_pair(done, f.done),
                             std::make_pair(error, errorNow), std::make_pair(input, f.input)}) {
        for (const QString& e : list.first) {
            const QFileInfo info(list.second + "/" + QString(e).remove('@'));
            QVERIFY2(info.isSymLink() == e.startsWith('@'), qPrintable(info.filePath()));
        }
    }
    for (const QString& e : processed) {
        if (e.startsWith('@'))
            continue;
        const QString base = QFileInfo(e).completeBaseName();
        const QString source = base.endsWith("_1") ? base.left(base.size() - 2) : base;
        QCOMPARE(artistOf(processedNow + "/" + e), source.toUtf8());
    }
}

void TestHotfolderWorker::moveOutFailures_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("done folder removed while running") << "missing";
    QTest::newRow("done folder read-only") << "read-only";
    QTest::newRow("done folder on a full disk") << "full";
}

void TestHotfolderWorker::moveOutFailures()
{
    // A converted source that cannot be moved out is reported once and left alone; it is not
    // converted again, and no empty file is left anywhere.
    QFETCH(QString, how);
    Folders f;
    std::unique_ptr<SmallDisk> disk;
    if (how == "full" || (how == "read-only" && ::geteuid() == 0)) {
        disk.reset(new SmallDisk(f.done, how == "read-only"));
        if (!disk->mounted)
            QSKIP("a small file system can be mounted only as root");
    } else if (how == "read-only") {
        QVERIFY(QFile::setPermissions(f.done, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(f.done, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QStringList folders = {f.input, f.processed, f.done, f.error};
    {
        Running run(workParameter(), f);
        if (how == "missing") {
            QVERIFY(drop(f, "first.tif", "first", srgbBytes));
            // Its move ended: the private folder it left the input folder through is gone a
            // moment after it shows in done, once the move has checked what its name holds.
            TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"first.tif"} &&
                                  QDir(f.input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden).isEmpty(),
                              "done: " + f.files(f.done).join(", ") + "; input: " + entries(f.input).join(", "));
            QVERIFY(QFile::remove(f.done + "/first.tif") && QDir().rmdir(f.done));
            QVERIFY(drop(f, "photo.tif", "photo", srgbBytes));
            TARVIK_TRY_VERIFY(run.finished->size() == 1, "the hot folder did not stop");
            QCOMPARE(run.halted->size(), 1);
            // The stop is no failed file.
            QCOMPARE(run.failed->size(), 0);
            QCOMPARE(f.files(f.input), QStringList{"photo.tif"});
            QVERIFY(f.files(f.processed).size() <= 2);
        } else {
            QVERIFY(drop(f, "photo.tif", "photo", srgbBytes));
            TARVIK_TRY_COMPARE(run.failed->size(), 1);
            QVERIFY(run.failed->first().at(1).toString().contains(f.done));
            // A second file is taken after the first has been passed over at least once.
            QVERIFY(drop(f, "second.tif", "second", srgbBytes));
            TARVIK_TRY_COMPARE(run.failed->size(), 2);
            QCOMPARE(f.files(f.processed), QStringList({"photo.tif", "second.tif"}));
            QCOMPARE(f.files(f.input), QStringList({"photo.tif", "second.tif"}));
            QCOMPARE(run.succeeded->size(), 2);
        }
    }
    QCOMPARE(emptyFiles(folders), QStringList());
}

void TestHotfolderWorker::wideImagesStayWithinBounds_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("refused");
    // 1.8 GB of 16-bit rows in a file of a few MB: converted a few rows at a time.
    QTest::newRow("Deflate bomb, 1000000 x 300") << 1000000 << 300 << false;
    // A single row beyond what a thread may hold: refused before anything is allocated.
    QTest::newRow("one row of 3000000 pixels") << 3000000 << 2 << true;
}

void TestHotfolderWorker::wideImagesStayWithinBounds()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, refused);
    Folders f;
    const QString source = f.input + "/bomb.tif";
    // One row of zeros compressed once, written as every strip of the file.
    auto open = [&](const QString& path, int rows) {
        TIFF* tif = createRgbTiff(path, quint32(width), quint32(rows), 16, 1, COMPRESSION_ADOBE_DEFLATE);
        if (!tif)
            return tif;
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(srgbBytes.size()), srgbBytes.constData());
        return tif;
    };
    QByteArray compressed;
    {
        const QString one = f.dir.filePath("one-row.tif");
        TIFF* tif = open(one, 1);
        QVERIFY(tif);
        QByteArray row(width * 6, '\0');
        QVERIFY(TIFFWriteEncodedStrip(tif, 0, row.data(), row.size()) == row.size());
        TIFFClose(tif);
        tif = TIFFOpen(QFile::encodeName(one).constData(), "r");
        QVERIFY(tif);
        compressed.resize(int(TIFFRawStripSize(tif, 0)));
        QCOMPARE(int(TIFFReadRawStrip(tif, 0, compressed.data(), compressed.size())), compressed.size());
        TIFFClose(tif);
    }
    {
        TIFF* tif = open(source, height);
        QVERIFY(tif);
        for (int y = 0; y < height; ++y)
            QVERIFY(TIFFWriteRawStrip(tif, quint32(y), compressed.data(), compressed.size()) == compressed.size());
        TIFFClose(tif);
    }
    QVERIFY(QFileInfo(source).size() < 8 * 1024 * 1024);
    const P p = cmykParameter();
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    // Stopped once the first strip is written: enough to see what the converting threads hold.
    connect(&worker, &Qv_Tarvik_HotfolderWorker::progress, &worker, [&](double fraction) {
        if (fraction > 0.2)
            worker.requestCancel();
    }, Qt::DirectConnection);
    const long before = residentMegabytes();
    QVERIFY(!worker.processImage(source, f.processed + "/bomb.tif"));
    const long grown = peakMegabytes() - before;
    QVERIFY2(grown < 700, qPrintable(QStringLiteral("the conversion took %1 MB more").arg(grown)));
    if (refused)
        QVERIFY2(worker.lastReason().contains("too wide"), qPrintable(worker.lastReason()));
    QCOMPARE(entries(f.processed), QStringList());
}

void TestHotfolderWorker::wideRowsConvertInCutBands()
{
    // Rows so wide that a strip of 100 does not fit a thread's bound are converted in shorter
    // bands: every row still holds what the same pixels give in a narrow image.
    // The narrow image is large enough to take the same precalculated transform.
    const int wide = 150000, narrow = 1200, height = 130;
    Folders f;
    auto rowsOf = [&](int width) {
        QByteArray pixels(width * height * 3, '\0');
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[(y * width + x) * 3 + c] = char((y * (c + 1) * 7) % 256);
        return pixels;
    };
    QVERIFY(writeRgbTiff(f.input + "/wide.tif", wide, height, srgbBytes, rowsOf(wide)));
    QVERIFY(writeRgbTiff(f.input + "/narrow.tif", narrow, height, srgbBytes, rowsOf(narrow)));
    const P p = cmykParameter();
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY(worker.processImage(f.input + "/wide.tif", f.processed + "/wide.tif"));
    QVERIFY(worker.processImage(f.input + "/narrow.tif", f.processed + "/narrow.tif"));
    TIFF* a = TIFFOpen(QFile::encodeName(f.processed + "/wide.tif").constData(), "r");
    TIFF* b = TIFFOpen(QFile::encodeName(f.processed + "/narrow.tif").constData(), "r");
    QVERIFY(a && b);
    const auto close = qScopeGuard([&] {
        TIFFClose(a);
        TIFFClose(b);
    });
    quint32 rows = 0;
    TIFFGetField(a, TIFFTAG_ROWSPERSTRIP, &rows);
    QCOMPARE(rows, quint32(100));
    QVector<quint16> wideRow(wide * 4), narrowRow(narrow * 4);
    for (int y = 0; y < height; ++y) {
        QCOMPARE(TIFFReadScanline(a, wideRow.data(), quint32(y), 0), 1);
        QCOMPARE(TIFFReadScanline(b, narrowRow.data(), quint32(y), 0), 1);
        for (int x = 0; x < wide; x += 997)
            for (int c = 0; c < 4; ++c)
                QVERIFY2(wideRow[x * 4 + c] == narrowRow[c], qPrintable(QStringLiteral("row %1 x %2").arg(y).arg(x)));
    }
}

void TestHotfolderWorker::fileAfterFileAsLittleCmsConvertsIt()
{
    // One worker converts file after file, keeping its read buffers from one to the next: each
    // result holds what tificc makes of that file, also when a file of the same shape was just
    // rewritten in place, and when the shape changes.
    if (tificcreference::program().isEmpty())
        QSKIP("tificc (liblcms2-utils) is not installed");
    struct Step
    {
        const char* name;
        quint32 width, height;
        quint16 bits;
        quint32 rowsPerStrip;
        quint32 seed;
    };
    // Wide enough that a strip of the result takes the precalculated transform, as tificc -c2.
    const Step steps[] = {
        {"a.tif", 1200, 250, 16, 64, 1},
        {"a.tif", 1200, 250, 16, 64, 2},  // the same file rewritten
        {"b.tif", 1300, 130, 8, 7, 3},    // another shape
        {"c.tif", 1200, 101, 16, 128, 4}, // the first shape again, one row past a strip
    };
    Folders f;
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(densifixture::cmyk());
    p.setOutputRenderIntent(1);
    p.setWantBitDepth(16);
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    int n = 0;
    for (const Step& step : steps) {
        TestTiff t;
        t.width = step.width;
        t.height = step.height;
        t.bps = step.bits;
        t.rowsPerStrip = step.rowsPerStrip;
        t.icc = srgbBytes;
        t.pixels = tificcreference::noise(int(t.rowBytes() * t.height), step.seed);
        const QString source = f.input + QLatin1Char('/') + QLatin1String(step.name);
        QVERIFY(t.write(source));
        const QString reference = f.dir.filePath(QStringLiteral("tificc-%1.tif").arg(n));
        QString why;
        QVERIFY2(tificcreference::convert(source, densifixture::cmyk(), 1, reference, &why), qPrintable(why));
        const QString output = f.processed + QStringLiteral("/%1.tif").arg(n);
        QVERIFY2(worker.processImage(source, output), qPrintable(worker.lastReason()));
        const QByteArray expected = tificcreference::samples(reference);
        const QByteArray written = tificcreference::samples(output);
        QCOMPARE(expected.size(), int(step.width * step.height * 4 * 2));
        QCOMPARE(written.size(), expected.size());
        QVERIFY2(written == expected, qPrintable(QStringLiteral("file %1 (%2)").arg(n).arg(step.name)));
        ++n;
    }
}

namespace {

// A grey profile (D50, gamma 2.2) as the bytes a file embeds.
QByteArray greyProfileBytes()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return profile ? lcmsprofiles::toBytes(profile) : QByteArray();
}

// The profile split into `count` APP2 chunks (each under 64 KB), put after the start of image.
QByteArray withProfileInChunks(const QByteArray& jpeg, const QByteArray& icc, int count)
{
    QByteArray segments;
    const int part = (icc.size() + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        const QByteArray chunk = icc.mid(i * part, part);
        QByteArray segment("\xFF\xE2\0\0ICC_PROFILE\0", 16);
        segment.append(char(i + 1)).append(char(count));
        qToBigEndian<quint16>(quint16(2 + 14 + chunk.size()), segment.data() + 2);
        segments += segment + chunk;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

} // namespace

void TestHotfolderWorker::jpegConvertsAsLoadedWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("spotOutput");
    QTest::addColumn<QString>("reason"); // empty: the file converts
    const QString cut = QStringLiteral("the file ends before its image data");
    QTest::newRow("RGB, profile in one chunk") << "rgb" << false << QString();
    QTest::newRow("RGB progressive, profile in three chunks") << "chunks" << false << QString();
    QTest::newRow("grey") << "grey" << false << QString();
    QTest::newRow("CMYK, Adobe inverted") << "cmyk" << false << QString();
    QTest::newRow("junk in the scan data") << "junk" << false << QString();
    QTest::newRow("cut at 60 %") << "cut" << false << cut;
    // A load fails before the conversion is asked for: a cut file is held back as a copy still
    // under way, whatever the conversion would have said.
    QTest::newRow("cut, to a spot output") << "cut" << true << cut;
    QTest::newRow("whole, to a spot output")
        << "rgb" << true << "Hot folders do not convert to spot-colour outputs.";
    // The Preferences have no grey default: the reason says what the operator can do.
    QTest::newRow("grey without a profile")
        << "bare grey" << false
        << "The file has no colour profile of its own, and there is no default profile for grey images. Embed a "
           "grey profile in the file, or choose a grey image profile in a collection window, delete this hot "
           "folder and add its folder again from that window.";
}

// A JPEG is decoded band by band while the bands before are converted on the other cores: the
// result holds exactly what converting the whole image, as the loader gives it, makes; a file
// the loader refuses fails with the loader's reason and leaves nothing behind.
void TestHotfolderWorker::jpegConvertsAsLoadedWhole()
{
    QFETCH(QString, kind);
    QFETCH(bool, spotOutput);
    QFETCH(QString, reason);
    Folders f;
    // Into 8-bit CMYK (a JPEG's depth) through a LUT profile, on up to five threads.
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(spotOutput ? P::outputTypeCMYKandSpots : P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(densifixture::cmyk());
    p.setOutputRenderIntent(1);
    const int width = 643, height = 470;
    const std::vector<unsigned char> picture = busyPicture(width, height);
    const QString source = f.input + "/source.jpg";
    QByteArray bytes;
    if (kind == "cmyk") {
        QFile cmykProfile(densifixture::cmyk());
        QVERIFY(cmykProfile.open(QIODevice::ReadOnly));
        std::vector<unsigned char> ink(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            for (size_t c = 0; c < 4; ++c)
                ink[i * 4 + c] =
                    c < 3 ? picture[i * 3 + c] : static_cast<unsigned char>(picture[i * 3 + 1] / 2);
        QVERIFY(writeCmykJpeg(source, width, height, ink, JCS_CMYK, true, cmykProfile.readAll()));
    } else {
        JpegForm form;
        form.progressive = kind == "chunks";
        form.grey = kind == "grey" || kind == "bare grey";
        bytes = writeRgbJpeg(width, height, picture, form);
        if (kind != "bare grey")
            bytes = withProfileInChunks(bytes, kind == "grey" ? greyProfileBytes() : srgbBytes,
                                        kind == "chunks" ? 3 : 1);
        if (kind == "junk") {
            const int scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
            QVERIFY(scan > 0 && scan + 3000 < bytes.size());
            for (int i = 0; i < 40; ++i)
                bytes[scan + 2000 + i] = char(0x35 + 7 * i % 0x80);
        }
        if (kind == "cut")
            bytes = bytes.left(bytes.size() * 6 / 10);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    Image whole;
    QCOMPARE(whole.loadImage(source) == Image::cLoadOk, kind != "cut");

    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QSignalSpy progress(&worker, &Qv_Tarvik_HotfolderWorker::progress);
    const QString output = f.processed + "/source.tif";
    const bool ok = worker.processImage(source, output);
    if (!reason.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(worker.lastReason(), reason);
        if (kind == "cut")
            QCOMPARE(whole.lastError(), reason);
        QVERIFY(QDir(f.processed).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return;
    }
    QVERIFY2(ok, qPrintable(worker.lastReason()));
    // A load reports the first fifth of the progress as it decodes; rows decoded while they are
    // converted report only the conversion.
    for (const QList<QVariant>& signal : qAsConst(progress)) {
        const double fraction = signal.at(0).toDouble();
        QVERIFY2(fraction == 0.0 || fraction > 0.2, "the JPEG was loaded whole before it was converted");
    }
    QVERIFY(!whole.header().iccProfile.isEmpty());
    const std::unique_ptr<Qv_ColorProfileIF> embedded(
        Qv_ColorProfileIF::createProfile(whole.header().iccProfile));
    QVERIFY(embedded && embedded->isValid());
    const QString reference = f.dir.filePath("whole.tif");
    Qv_Tarvik_HotfolderWorker loader(p, f.input, f.processed, f.done, f.error);
    QVERIFY2(loader.saveImage(&whole.pixels(), whole.header().placement, embedded.get(), nullptr, 0, reference),
             qPrintable(loader.lastReason()));
    const QByteArray expected = tificcreference::samples(reference);
    const QByteArray written = tificcreference::samples(output);
    QCOMPARE(expected.size(), width * height * 4);
    QCOMPARE(written.size(), expected.size());
    int differing = 0;
    for (int i = 0; i < written.size(); ++i)
        differing += written[i] != expected[i];
    QVERIFY2(differing == 0,
             qPrintable(QStringLiteral("%1 samples differ from the whole image's").arg(differing)));
}

void TestHotfolderWorker::resultMetadataDescribesTheResult()
{
    // The source's own tags arrive, its orientation among them (the pixels are converted as
    // stored, so a viewer still has to turn them); its structure (8-bit RGB, 3 samples, its
    // size) does not, read back from the result by exiftool.
    RealExiftool exiftool(dir.filePath("bin"));
    if (!exiftool.found())
        QSKIP("exiftool is not installed");
    Folders f;
    const QString source = f.input + "/tagged.tif";
    QVERIFY(writeTaggedTiff(source, "Someone", srgbBytes, 6));
    // The source as exiftool would copy it without the exclusions: structure in XMP-tiff.
    QProcess tag;
    tag.start(QStandardPaths::findExecutable("exiftool"),
              {"-q", "-overwrite_original", "-XMP-tiff:ImageWidth=16", "-XMP-tiff:BitsPerSample=8",
               "-XMP-tiff:SamplesPerPixel=3", "-XMP-exif:PixelXDimension=16", "-XMP-dc:Title=Kept", source});
    QVERIFY(tag.waitForFinished(workdeadline::ms(60000)) && tag.exitCode() == 0);
    const P p = cmykParameter();
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    const QString result = f.processed + "/tagged.tif";
    QVERIFY(worker.processImage(source, result));
    QCOMPARE(worker.metadataReason(), QString());
    QProcess read;
    read.start(QStandardPaths::findExecutable("exiftool"), {"-j", "-G1", "-a", "-n", result});
    QVERIFY(read.waitForFinished(workdeadline::ms(60000)) && read.exitCode() == 0);
    const QJsonObject tags = QJsonDocument::fromJson(read.readAllStandardOutput()).array().first().toObject();
    QCOMPARE(tags.value("IFD0:Artist").toString(), QStringLiteral("Someone"));
    QCOMPARE(tags.value("XMP-dc:Title").toString(), QStringLiteral("Kept"));
    QCOMPARE(tags.value("IFD0:SamplesPerPixel").toInt(), 4);
    QCOMPARE(tags.value("IFD0:BitsPerSample").toString(), QStringLiteral("16 16 16 16"));
    QCOMPARE(tags.value("IFD0:Orientation").toInt(), 6);
    for (const QString& key : tags.keys())
        QVERIFY2(!key.startsWith("XMP-tiff:") && !key.contains("PixelXDimension"), qPrintable(key));
    // The result keeps the profile it was converted into.
    QCOMPARE(readInfo(result).icc.size() > 0, true);
    QCOMPARE(entries(f.processed), QStringList{"tagged.tif"});
}

void TestHotfolderWorker::copiedTagsAreTheSourcesOwn_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<bool>("intoSrgb"); // into the program's own sRGB, else into CMYK
    // The same from either file, each tag in the group it came from (the flash in the EXIF IFD).
    // The EXIF IFD's version tags and colour space are those every EXIF IFD carries (the colour
    // space the result's own); the components exiftool adds to one are not there (they would
    // call the result a JPEG). The orientation (a camera held upright) is not among them: the
    // result has it of its own, written with its rows, exiftool or not.
    const QStringList camera =
        QStringLiteral(
            "ExifIFD:ColorSpace ExifIFD:CreateDate ExifIFD:DateTimeOriginal "
            "ExifIFD:ExifVersion ExifIFD:ExposureProgram ExifIFD:ExposureTime ExifIFD:FNumber ExifIFD:Flash "
            "ExifIFD:FlashpixVersion ExifIFD:FocalLength ExifIFD:ISO ExifIFD:LensModel ExifIFD:WhiteBalance "
            "GPS:GPSLatitude GPS:GPSLatitudeRef GPS:GPSLongitude GPS:GPSLongitudeRef GPS:GPSVersionID "
            "IFD0:Artist "
            "IFD0:Copyright IFD0:Make IFD0:Model IFD0:Software IPTC:ApplicationRecordVersion IPTC:City "
            "IPTC:Keywords XMP-dc:Creator XMP-dc:Title XMP-x:XMPToolkit")
            .split(' ');
    QTest::newRow("TIFF") << "tif" << camera << false;
    QTest::newRow("JPEG with camera EXIF") << "jpg" << camera << false;
    QTest::newRow("JPEG with camera EXIF, into sRGB") << "jpg" << camera << true;
}

// The tags a result gets from its source beyond those it has as a file of its own, read back
// by exiftool (family 1 groups, duplicates too): a camera's EXIF, GPS, XMP and IPTC tags, each
// with the source's value; never the tags that describe the source's pixels.
void TestHotfolderWorker::copiedTagsAreTheSourcesOwn()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, copied);
    QFETCH(bool, intoSrgb);
    RealExiftool exiftool(dir.filePath("bin"));
    if (!exiftool.found())
        QSKIP("exiftool is not installed");
    Folders f;
    const QString source = f.input + "/camera." + suffix;
    QVERIFY(writeCameraFile(source, 16, 8));
    P p = cmykParameter();
    if (intoSrgb) {
        const std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
        QFile file(f.dir.filePath("sRGB.icc"));
        QVERIFY(srgb && file.open(QIODevice::WriteOnly) &&
                file.write(srgb->buffer()) == srgb->buffer().size());
        file.close();
        p.setOutputType(P::outputTypeRGBPrinter);
        p.setOutputProfilePath(f.dir.filePath("sRGB.icc"));
    }
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    const QString with = f.processed + "/with.tif", without = f.processed + "/without.tif";
    QVERIFY2(worker.processImage(source, with), qPrintable(worker.lastReason()));
    QCOMPARE(worker.metadataReason(), QString());
    {
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(f.dir.filePath("empty-bin")));
        QVERIFY2(worker.processImage(source, without), qPrintable(worker.lastReason()));
    }
    const QJsonObject sourceTags = tagsOf(source), withTags = tagsOf(with), withoutTags = tagsOf(without);
    QVERIFY(!sourceTags.isEmpty() && !withTags.isEmpty() && !withoutTags.isEmpty());
    // Composite tags are exiftool's own reckoning from the others.
    QStringList got;
    for (const QString& key : withTags.keys())
        if (!withoutTags.contains(key) && !key.startsWith("System:") && !key.startsWith("File:") &&
            !key.startsWith("Composite:"))
            got << key;
    got.sort();
    QVERIFY2(got == copied, qPrintable(got.join(' ')));
    // The source is sRGB; a CMYK result is not, and Exif names it uncalibrated. Its validation
    // misses nothing Exif requires.
    QCOMPARE(withTags.value("ExifIFD:ColorSpace").toInt(), intoSrgb ? 1 : 0xFFFF);
    const QStringList warnings = validationWarnings(with);
    QVERIFY(!warnings.isEmpty());
    for (const QString& warning : warnings)
        QVERIFY2(!warning.contains("Missing required ExifIFD"), qPrintable(warning));
    for (const QString& key : got)
        if (sourceTags.contains(key) && key != "ExifIFD:ColorSpace")
            QVERIFY2(withTags.value(key) == sourceTags.value(key),
                     qPrintable(key + ": " + withTags.value(key).toVariant().toString() + " for " +
                                sourceTags.value(key).toVariant().toString()));
}

void TestHotfolderWorker::splicedResultAsTheRewrittenOne_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("height");
    QTest::newRow("TIFF in one strip") << "tif" << 8;
    QTest::newRow("TIFF in three strips") << "tif" << 250;
    QTest::newRow("JPEG with camera EXIF in three strips") << "jpg" << 250;
}

// The result whose rows follow a small carrier of the source's metadata holds what a result
// exiftool rewrote whole holds: exiftool reads the same tags and values from it and warns of
// nothing more when it validates it, libtiff reads it without a complaint, and its pixels are
// the same, strip for strip.
void TestHotfolderWorker::splicedResultAsTheRewrittenOne()
{
    QFETCH(QString, suffix);
    QFETCH(int, height);
    RealExiftool exiftool(dir.filePath("bin"));
    if (!exiftool.found())
        QSKIP("exiftool is not installed");
    const QString tiffinfo = QStandardPaths::findExecutable("tiffinfo");
    if (tiffinfo.isEmpty())
        QSKIP("tiffinfo is not installed");
    Folders f;
    const QString source = f.input + "/camera." + suffix;
    QVERIFY(writeCameraFile(source, 40, height));
    const P p = cmykParameter();
    const QString spliced = f.processed + "/spliced.tif", rewritten = f.processed + "/rewritten.tif";
    {
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        HotfolderLog log;
        QVERIFY2(worker.processImage(source, spliced), qPrintable(worker.lastReason()));
        QCOMPARE(worker.metadataReason(), QString());
        // Only a carrier it could not take is said in the log: none here.
        QVERIFY2(HotfolderLog::lines().isEmpty(), qPrintable(HotfolderLog::lines().join('\n')));
    }
    {
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        worker.setSpliceMetadata(false);
        QVERIFY2(worker.processImage(source, rewritten), qPrintable(worker.lastReason()));
        QCOMPARE(worker.metadataReason(), QString());
    }
    QJsonObject splicedTags = tagsOf(spliced), rewrittenTags = tagsOf(rewritten);
    QVERIFY(!splicedTags.isEmpty() && !rewrittenTags.isEmpty());
    QVERIFY(splicedTags.contains("ExifIFD:LensModel") && splicedTags.contains("XMP-dc:Title"));
    // Where the strips lie is the file's own business, as are its name, size and dates.
    for (QJsonObject* tags : {&splicedTags, &rewrittenTags})
        for (const QString& key : tags->keys())
            if (key == "SourceFile" || key.startsWith("System:") || key.startsWith("File:") || key == "IFD0:StripOffsets")
                tags->remove(key);
    for (const QString& key : rewrittenTags.keys())
        QVERIFY2(splicedTags.value(key) == rewrittenTags.value(key),
                 qPrintable(key + ": " + splicedTags.value(key).toVariant().toString() + " for " +
                            rewrittenTags.value(key).toVariant().toString()));
    QCOMPARE(QStringList(splicedTags.keys()), QStringList(rewrittenTags.keys()));
    // exiftool's validation finds nothing in the spliced result that it does not find in the other.
    const QStringList splicedWarnings = validationWarnings(spliced), rewrittenWarnings = validationWarnings(rewritten);
    QVERIFY(!splicedWarnings.isEmpty() && splicedWarnings.first().startsWith("Validate"));
    for (const QString& warning : splicedWarnings.mid(1))
        QVERIFY2(rewrittenWarnings.contains(warning), qPrintable(warning));
    // tiffinfo reads every strip of it and says nothing but what it holds.
    QProcess info;
    info.start(tiffinfo, {"-D", "-s", spliced});
    QVERIFY(info.waitForFinished(workdeadline::ms(60000)) && info.exitCode() == 0);
    const QByteArray complaints = info.readAllStandardError();
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    QVERIFY(info.readAllStandardOutput().contains("Image Length: " + QByteArray::number(height)));
    const QList<QByteArray> splicedStrips = stripsOf(spliced), rewrittenStrips = stripsOf(rewritten);
    QCOMPARE(splicedStrips.size(), (height + 99) / 100);
    QCOMPARE(splicedStrips, rewrittenStrips);
}

void TestHotfolderWorker::carrierNotTakenGoesWhole_data()
{
    QTest::addColumn<QByteArray>("mode"); // libtiff's mode for the stand-in's reply to the carrier
    QTest::addColumn<QString>("reason");
    QTest::newRow("reply in the other byte order") << QByteArray("wb") << "byte order";
    QTest::newRow("reply in tiles") << QByteArray("tiled") << "tiled";
    QTest::newRow("reply of another image") << QByteArray("w") << "ImageWidth is 5";
}

// When what exiftool made of the carrier is not what the rows can follow, the result is written
// whole and exiftool copies the metadata into it, as before there were carriers; the log says why.
void TestHotfolderWorker::carrierNotTakenGoesWhole()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    Folders f;
    const QString source = f.input + "/source.tif";
    QVERIFY(writeRgbTiff(source, 16, 150, srgbBytes, gradient(16, 150)));
    const QString reply = f.dir.filePath("reply.tif");
    {
        TIFF* tif = TIFFOpen(QFile::encodeName(reply).constData(), mode == "tiled" ? "w" : mode.constData());
        QVERIFY(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 5u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        char pixels[16 * 16 * 3] = {};
        if (mode == "tiled") {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
            QVERIFY(TIFFWriteRawTile(tif, 0, pixels, sizeof pixels) == tmsize_t(sizeof pixels));
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 100u);
            QVERIFY(TIFFWriteRawStrip(tif, 0, pixels, 15) == 15);
        }
        TIFFClose(tif);
    }
    // The stand-in answers the carrier with that reply, and the whole result with itself.
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("for a in \"$@\"; do t=$a; done\ncase \"$t\" in\n*/carrier.tif) cat '"
                                                  + QFile::encodeName(reply) + "' ;;\n*) cat \"$t\" ;;\nesac"));
    QVERIFY(exiftool.ok());
    const P p = cmykParameter();
    const QString whole = f.processed + "/whole.tif", bare = f.processed + "/bare.tif";
    {
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        HotfolderLog log;
        QVERIFY2(worker.processImage(source, whole), qPrintable(worker.lastReason()));
        QCOMPARE(worker.metadataReason(), QString());
        QCOMPARE(HotfolderLog::lines().size(), 1);
        QVERIFY2(HotfolderLog::lines().first().contains(reason), qPrintable(HotfolderLog::lines().first()));
    }
    const QString without = convertedWithoutExiftool(p, f, source, bare);
    QVERIFY2(without.isEmpty(), qPrintable(without));
    const QList<QByteArray> strips = stripsOf(whole);
    QCOMPARE(strips.size(), 2);
    QCOMPARE(strips, stripsOf(bare));
    QCOMPARE(f.files(f.processed), QStringList({"bare.tif", "whole.tif"}));
}

void TestHotfolderWorker::rowsWrittenBeforeTheCarrierComes_data()
{
    QTest::addColumn<QByteArray>("reply"); // after a pause, what the stand-in answers the carrier with
    QTest::addColumn<bool>("metadata");    // whether the result keeps the stand-in's carrier
    QTest::addColumn<int>("described");    // the bytes of the source's description beside its pixels
    const QByteArray same = "cat \"$t\"", failing = "echo 'Error: boom' >&2";
    QTest::newRow("a carrier that fits its room") << same << true << 0;
    // Trailing bytes nothing refers to: a larger carrier, still one the rows can follow.
    QTest::newRow("a carrier larger than its room") << same + "; head -c 400000 /dev/zero" << true << 0;
    QTest::newRow("exiftool failing") << failing << false << 0;
    // The room is guessed from the 3 MB the source holds beside its pixels; the carrier that
    // comes holds none of them, or more.
    QTest::newRow("a carrier far smaller than its room") << same << true << (3 << 20);
    QTest::newRow("exiftool failing on much metadata") << failing << false << (3 << 20);
    QTest::newRow("a carrier larger than the room for much metadata")
        << same + "; head -c 5000000 /dev/zero" << true << (3 << 20);
}

// exiftool makes the carrier while the rows are converted and written into the room left for it,
// and it comes late here, after every row: the result is the same image whatever the carrier's
// size, with the rows moved on behind a carrier that needed more room, drawn forward behind one
// that left room unused, and without the metadata, behind a carrier of its own, when exiftool
// fails. The file holds the carrier and the rows, and no run of unused bytes between them.
void TestHotfolderWorker::rowsWrittenBeforeTheCarrierComes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, metadata);
    QFETCH(int, described);
    Folders f;
    const QString source = f.input + "/source.tif";
    {
        TIFF* tif = createRgbTiff(source, 16, 250, 8, 250);
        QVERIFY(tif);
        if (described > 0)
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, QByteArray(described, 'x').constData());
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(srgbBytes.size()), srgbBytes.constData());
        const QByteArray rows = gradient(16, 250);
        QCOMPARE(int(TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(rows.constData()), rows.size())), rows.size());
        TIFFClose(tif);
    }
    // The stand-in keeps the carrier it was handed and what it answered, for the sizes.
    const QByteArray own = QFile::encodeName(f.dir.filePath("own.tif"));
    const QByteArray replied = QFile::encodeName(f.dir.filePath("replied.tif"));
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("for a in \"$@\"; do t=$a; done\nsleep 0.5\ncp \"$t\" '" + own +
                                                  "'\n(" + reply + ") | tee '" + replied + "'"));
    QVERIFY(exiftool.ok());
    const P p = cmykParameter();
    const QString late = f.processed + "/late.tif", bare = f.processed + "/bare.tif";
    {
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        HotfolderLog log;
        QVERIFY2(worker.processImage(source, late), qPrintable(worker.lastReason()));
        QCOMPARE(worker.metadataReason().contains("exiftool"), !metadata);
        // Nothing went the whole file's way.
        QVERIFY2(HotfolderLog::lines().isEmpty(), qPrintable(HotfolderLog::lines().join('\n')));
    }
    const QString without = convertedWithoutExiftool(p, f, source, bare);
    QVERIFY2(without.isEmpty(), qPrintable(without));
    const QList<QByteArray> strips = stripsOf(late);
    QCOMPARE(strips.size(), 3);
    QCOMPARE(strips, stripsOf(bare));
    const quint64 carrier = quint64(QFileInfo(QFile::decodeName(metadata ? replied : own)).size());
    QVERIFY(carrier > 0);
    TIFF* tif = TIFFOpen(QFile::encodeName(late).constData(), "r");
    QVERIFY(tif);
    const auto closing = qScopeGuard([&] { TIFFClose(tif); });
    QVERIFY2(TIFFGetStrileOffset(tif, 0) >= carrier, qPrintable(QString::number(TIFFGetStrileOffset(tif, 0))));
    const quint64 rows = 250 * 16 * 4 * 2, tables = 3 * 8;
    const quint64 size = quint64(QFileInfo(late).size());
    QVERIFY2(size <= carrier + rows + tables + TiffSpliceFile::cSpareRoom,
             qPrintable(QStringLiteral("%1 bytes for a carrier of %2 and rows of %3").arg(size).arg(carrier).arg(rows)));
    QCOMPARE(f.files(f.processed), QStringList({"bare.tif", "late.tif"}));
}

void TestHotfolderWorker::exiftoolStartsWithTheFolder()
{
    // exiftool starts as the folder is activated, before any file comes, and that one copies
    // the first file's metadata: the first file does not wait for it to load.
    Folders f;
    const QString log = f.dir.filePath("starts.log");
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("for last; do :; done\ncat \"$last\"", log));
    QVERIFY(exiftool.ok());
    {
        Running run(workParameter(), f);
        TARVIK_TRY_VERIFY(QFile::exists(log), "exiftool was not started with the hot folder");
        QVERIFY(drop(f, "one.tif", "one", srgbBytes));
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"one.tif"});
        QCOMPARE(run.succeeded->size(), 1);
        QVERIFY2(run.warned->isEmpty(), qPrintable(run.warned->isEmpty() ? QString() : run.warned->first().at(1).toString()));
    }
    QVERIFY(readInfo(f.processed + "/one.tif").ok);
    QFile started(log);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().count("started"), 1);
}

void TestHotfolderWorker::spliceFailureSaysWhy()
{
    // Something put under the result's name while the result is written (here by exiftool, as
    // it makes the carrier) keeps the result from its place: the reason, which the log keeps,
    // says what the file that follows the carrier met, and the planted file stays as it was.
    Folders f;
    const QByteArray planted = QFile::encodeName(f.processed + "/one.tif");
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("echo planted > \"" + planted + "\"\nfor last; do :; done\n"
                                                  "cat \"$last\""));
    QVERIFY(exiftool.ok());
    {
        Running run(workParameter(), f);
        QVERIFY(drop(f, "one.tif", "one", srgbBytes));
        TARVIK_TRY_COMPARE(run.failed->size(), 1);
        const QString reason = run.failed->first().at(1).toString();
        QVERIFY2(reason.startsWith("The result could not be written: ") && reason.contains("put in place"),
                 qPrintable(reason));
        TARVIK_TRY_COMPARE(f.files(f.error), QStringList{"one.tif"});
        QVERIFY(run.succeeded->isEmpty());
    }
    QCOMPARE(entries(f.processed), QStringList{"one.tif"});
    QFile kept(f.processed + "/one.tif");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("planted\n"));
}

void TestHotfolderWorker::metadataFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("script"); // the stand-in exiftool; empty: none on PATH
    QTest::newRow("exiftool missing") << QByteArray();
    QTest::newRow("exiftool fails") << QByteArray("echo 'Error: boom' >&2\nexit 1\n");
    QTest::newRow("error with status 0") << QByteArray("echo 'Error opening file - x' >&2\nexit 0\n");
    QTest::newRow("no output") << QByteArray("exit 0\n");
    QTest::newRow("error in its reply") << servingExiftool("echo 'Error: boom' >&2");
    QTest::newRow("reply that is no TIFF") << servingExiftool("echo 'not an image'");
}

void TestHotfolderWorker::metadataFailuresAreReported()
{
    // The result is kept without the metadata, and the hot folder says why.
    QFETCH(QByteArray, script);
    Folders f;
    const QByteArray oldPath = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    std::unique_ptr<StandInProgram> standIn;
    if (script.isEmpty())
        qputenv("PATH", QFile::encodeName(f.dir.filePath("empty-bin")));
    else
        standIn.reset(new StandInProgram(f.dir.filePath("bin"), "exiftool", script));
    {
        Running run(workParameter(), f);
        QVERIFY(drop(f, "meta.tif", "meta", srgbBytes));
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"meta.tif"});
        TARVIK_TRY_COMPARE(run.warned->size(), 1);
        QVERIFY(run.warned->first().at(1).toString().contains("exiftool"));
        QVERIFY(run.failed->isEmpty());
    }
    QCOMPARE(entries(f.processed), QStringList{"meta.tif"});
    QVERIFY(readInfo(f.processed + "/meta.tif").ok);
}

void TestHotfolderWorker::exiftoolServesFileAfterFile_data()
{
    QTest::addColumn<QByteArray>("handle"); // what the stand-in does with a command
    QTest::addColumn<int>("starts");
    // The merged result is the worker's own file as it stands (the last argument).
    const QByteArray merge = "for last; do :; done\ncat \"$last\"";
    QTest::newRow("kept running") << merge << 1;
    QTest::newRow("started again after it ended") << merge + "\nquit=1" << 2;
}

void TestHotfolderWorker::exiftoolServesFileAfterFile()
{
    // One exiftool serves the files one after the other, and one that ended is started again:
    // every file gets its metadata, without a warning.
    QFETCH(QByteArray, handle);
    QFETCH(int, starts);
    Folders f;
    const QString log = f.dir.filePath("starts.log");
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool", servingExiftool(handle, log));
    QVERIFY(exiftool.ok());
    {
        Running run(workParameter(), f);
        QVERIFY(drop(f, "one.tif", "one", srgbBytes));
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"one.tif"});
        QVERIFY(drop(f, "two.tif", "two", srgbBytes));
        TARVIK_TRY_COMPARE(f.files(f.done), (QStringList{"one.tif", "two.tif"}));
        QCOMPARE(run.succeeded->size(), 2);
        QVERIFY2(run.warned->isEmpty(), qPrintable(run.warned->isEmpty() ? QString() : run.warned->first().at(1).toString()));
    }
    QCOMPARE(entries(f.processed), (QStringList{"one.tif", "two.tif"}));
    QVERIFY(readInfo(f.processed + "/one.tif").ok);
    QVERIFY(readInfo(f.processed + "/two.tif").ok);
    QFile started(log);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().count("started"), starts);
}

void TestHotfolderWorker::resolutionOfTheSourceFile_data()
{
    // What each kind of file states, in the unit it states it, the same whether exiftool copies
    // the rest of the metadata or is not there; a camera raw states none of its own pixels.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("exiftool");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("unit");
    for (const bool exiftool : {true, false}) {
        const char* with = exiftool ? ", exiftool" : ", no exiftool";
        QTest::addRow("TIFF per inch%s", with) << "tiff-inch" << "tif" << exiftool << 300.0 << 150.0 << RESUNIT_INCH;
        QTest::addRow("TIFF per centimetre%s", with)
            << "tiff-cm" << "tif" << exiftool << 120.0 << 60.0 << RESUNIT_CENTIMETER;
        QTest::addRow("JPEG, JFIF per inch%s", with)
            << "jpeg-jfif-inch" << "jpg" << exiftool << 300.0 << 150.0 << RESUNIT_INCH;
        QTest::addRow("JPEG, JFIF per centimetre%s", with)
            << "jpeg-jfif-cm" << "jpg" << exiftool << 120.0 << 60.0 << RESUNIT_CENTIMETER;
        QTest::addRow("JPEG, JFIF aspect only, Exif%s", with)
            << "jpeg-exif" << "jpg" << exiftool << 240.0 << 240.0 << RESUNIT_INCH;
        QTest::addRow("PNG per metre%s", with) << "png" << "png" << exiftool << 118.11 << 59.06 << RESUNIT_CENTIMETER;
        QTest::addRow("camera raw%s", with) << "raw" << "dng" << exiftool << 72.0 << 72.0 << RESUNIT_INCH;
    }
}

void TestHotfolderWorker::resolutionOfTheSourceFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(bool, exiftool);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, unit);
    std::unique_ptr<RealExiftool> real;
    std::unique_ptr<NoExiftool> none;
    if (exiftool) {
        real.reset(new RealExiftool(dir.filePath("bin")));
        if (!real->found())
            QSKIP("exiftool is not installed");
    } else {
        none.reset(new NoExiftool);
        QVERIFY(none->hidden());
    }
    Folders f;
    const QString source = f.input + QStringLiteral("/source.") + suffix;
    QVERIFY(resolutionfiles::writeSource(source, kind));
    // The pictures carry no profile: they are taken as sRGB. A raw goes to a hot folder set up
    // with a camera profile.
    P p = workParameter();
    p.setImageType(P::imageTypeRGBSpace);
    p.setImageProfilePath(srgbPath);
    if (kind == "raw") {
        DcpFixture camera;
        QVERIFY(camera.save(f.dir.filePath("camera.dcp")));
        p.setImageType(P::imageTypeDCP);
        p.setImageProfilePath(f.dir.filePath("camera.dcp"));
    }
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    const QString result = f.processed + QStringLiteral("/source.tif");
    QVERIFY2(worker.processImage(source, result), qPrintable(worker.lastReason()));
    QCOMPARE(worker.metadataReason().isEmpty(), exiftool);
    const resolutionfiles::Resolution r = resolutionfiles::ofTiff(result);
    QVERIFY2(qAbs(r.x - x) < 0.01 && qAbs(r.y - y) < 0.01,
             qPrintable(QStringLiteral("%1 x %2 written for %3 x %4").arg(r.x).arg(r.y).arg(x).arg(y)));
    QCOMPARE(r.unit, unit);
}

void TestHotfolderWorker::namesAsTheyAre_data()
{
    // A file dropped under a name, the folder that already holds an entry of that name, where
    // the file ends and under which name, and the result; whether the processed folder is on a
    // full disk until room is made.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("image");      // a JPEG, else text
    QTest::addColumn<QString>("taken");   // "", "done" or "error"
    QTest::addColumn<QString>("ends");    // "done", "error" or "input" (left there, reported)
    QTest::addColumn<QByteArray>("moved");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("full");
    QTest::newRow("a.jpg") << QByteArray("a.jpg") << true << "" << "done" << QByteArray("a.jpg")
                           << QByteArray("a.tif") << false;
    QTest::newRow("a.jpg, name taken") << QByteArray("a.jpg") << true << "done" << "done" << QByteArray("a_1.jpg")
                                       << QByteArray("a.tif") << false;
    QTest::newRow("noext") << QByteArray("noext") << false << "" << "error" << QByteArray("noext") << QByteArray()
                           << false;
    QTest::newRow("noext, name taken") << QByteArray("noext") << false << "error" << "error"
                                       << QByteArray("noext_1") << QByteArray() << false;
    QTest::newRow("-@") << QByteArray("-@") << false << "" << "error" << QByteArray("-@") << QByteArray() << false;
    QTest::newRow("x.tar.jpg, name taken") << QByteArray("x.tar.jpg") << true << "done" << "done"
                                           << QByteArray("x.tar_1.jpg") << QByteArray("x.tar.tif") << false;
    QTest::newRow("255 bytes") << QByteArray(251, 'n') + ".jpg" << true << "" << "done"
                               << QByteArray(251, 'n') + ".jpg" << QByteArray(251, 'n') + ".tif" << false;
    QTest::newRow("not valid UTF-8") << QByteArray("bad\xff\xfe.jpg") << true << "" << "input"
                                     << QByteArray("bad\xff\xfe.jpg") << QByteArray() << false;
    QTest::newRow("full processed folder") << QByteArray("a.jpg") << true << "" << "done" << QByteArray("a.jpg")
                                           << QByteArray("a.tif") << true;
}

void TestHotfolderWorker::namesAsTheyAre()
{
    // A file keeps its name wherever it goes. One that cannot be taken under its name, or that
    // finds no room for its result, stays in the input folder and is reported once; once room is
    // made, it is converted.
    QFETCH(QByteArray, name);
    QFETCH(bool, image);
    QFETCH(QString, taken);
    QFETCH(QString, ends);
    QFETCH(QByteArray, moved);
    QFETCH(QByteArray, result);
    QFETCH(bool, full);
    Folders f;
    // QTemporaryDir cannot remove a name that is not valid UTF-8, so the file left in the input
    // folder is taken away by its bytes.
    const auto removeLeftOver = qScopeGuard([&] { ::unlink((QFile::encodeName(f.input) + "/" + name).constData()); });
    std::unique_ptr<SmallDisk> disk;
    if (full) {
        disk.reset(new SmallDisk(f.processed, false));
        if (!disk->mounted)
            QSKIP("a small file system can be mounted only as root");
    }
    const QByteArray content = image ? srgbJpeg() : QByteArray("this is not an image at all");
    QVERIFY(!content.isEmpty());
    if (!taken.isEmpty()) {
        QFile earlier(f.input + "/" + taken + "/" + QFile::decodeName(name));
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }
    const QString staged = f.dir.filePath("staged");
    {
        QFile out(staged);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    }
    Running run(workParameter(), f);
    QCOMPARE(::rename(QFile::encodeName(staged).constData(), (QFile::encodeName(f.input) + "/" + name).constData()), 0);
    const QString shown = QFile::decodeName(name);
    auto reports = [&] {
        int n = 0;
        for (const QList<QVariant>& e : *run.failed)
            n += e.at(0).toString() == shown ? 1 : 0;
        return n;
    };
    if (ends == "input" || full) {
        TARVIK_TRY_COMPARE(reports(), 1);
        QVERIFY(rawEntries(f.input).contains(name));
        QVERIFY(rawEntries(f.error).isEmpty());
        if (full) {
            const QString reason = run.failed->first().at(1).toString();
            QVERIFY2(reason.contains(f.processed) && reason.contains("full"), qPrintable(reason));
            QCOMPARE(rawEntries(f.processed), QList<QByteArray>{"filler"});
            QVERIFY(QFile::remove(f.processed + "/filler"));
        } else {
            // Later files are taken while it stays, reported no more.
            const QString after = f.dir.filePath("after");
            QFile out(after);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
            out.close();
            QVERIFY(QFile::rename(after, f.input + "/after.jpg"));
            TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"after.jpg"});
        }
    }
    const QString folder = ends == "done" ? f.done : ends == "error" ? f.error : f.input;
    TARVIK_TRY_VERIFY(rawEntries(folder).contains(moved), moved.constData());
    QCOMPARE(reports(), ends == "done" && !full ? 0 : 1);
    // The private folder a source is moved out through goes once the source has its place, a
    // moment after it shows there.
    const auto inputNow = [&] {
        QList<QByteArray> entries = rawEntries(f.input);
        for (const QByteArray sub : {"processed", "done", "error", "after.jpg"})
            entries.removeAll(sub);
        return entries;
    };
    TARVIK_TRY_COMPARE(inputNow(), ends == "input" ? QList<QByteArray>{name} : QList<QByteArray>());
    QList<QByteArray> processedNow = rawEntries(f.processed);
    processedNow.removeAll("after.tif");
    QCOMPARE(processedNow, result.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{result});
    if (!taken.isEmpty())
        QCOMPARE(rawEntries(folder).size(), 2);
}

void TestHotfolderWorker::resultSaysWhatItsSourceSays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("path"); // "export", "hot folder, exiftool", "hot folder, no exiftool"
    struct Source { const char* name; const char* kind; int orientation; };
    const Source sources[] = {{"TIFF, licensed profile", "tiff", 0},
                              {"portrait TIFF (orientation 8)", "tiff", 8},
                              {"RGB TIFF saying it has inks", "inks", 0},
                              {"camera JPEG (orientation 6, flash)", "jpeg", 6}};
    for (const Source& s : sources)
        for (const char* path : {"export", "hot folder, exiftool", "hot folder, no exiftool"})
            QTest::addRow("%s, %s", s.name, path) << s.kind << s.orientation << path;
}

// Whichever path makes it, a result says what its source says of itself and nothing of what
// describes only the source's own channels or its embedded profile: the orientation (its rows
// are converted as stored) with exiftool or without, the camera's flash in the Exif directory
// where it was, no licence of the profile's own, no inks of an RGB source on a CMYK result.
void TestHotfolderWorker::resultSaysWhatItsSourceSays()
{
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(QString, path);
    const bool exiftool = path == "hot folder, exiftool";
    std::unique_ptr<RealExiftool> real;
    std::unique_ptr<NoExiftool> none;
    if (exiftool) {
        real.reset(new RealExiftool(dir.filePath("bin")));
        if (!real->found())
            QSKIP("exiftool is not installed");
    } else {
        none.reset(new NoExiftool);
    }
    Folders f;
    const QString source = f.input + (kind == "jpeg" ? "/shop.jpg" : "/shop.tif");
    QVERIFY(writeShopSource(source, kind, orientation, srgbWithLicence()));
    const P p = cmykParameter();
    const QString result = f.processed + "/shop.tif";
    if (path == "export") {
        Image image;
        QCOMPARE(image.loadImage(source), int(Image::cLoadOk));
        std::unique_ptr<Qv_ColorProfileIF> embedded(
            Qv_ColorProfileIF::createProfile(image.header().iccProfile));
        std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(srgbPath));
        std::unique_ptr<Qv_ColorProfileIF> cmyk(Qv_ColorProfileIF::createProfile(densifixture::cmyk()));
        QVERIFY(embedded && srgb && cmyk);
        Qv_Tarvik_ExportWorker worker(result, image.pixels(), Qv_ColorProfileIF::csRGB, p, embedded.get(), nullptr,
                                      nullptr, srgb.get(), cmyk.get(), QString());
        worker.setPlacement(image.header().placement);
        QSignalSpy finished(&worker, &Qv_Tarvik_ExportWorker::finished);
        worker.process();
        QVERIFY2(worker.succeeded(), qPrintable(worker.failure()));
    } else {
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        QVERIFY2(worker.processImage(source, result), qPrintable(worker.lastReason()));
        QCOMPARE(worker.metadataReason().isEmpty(), exiftool);
    }
    const WrittenPlacement placed = placementOf(result);
    QCOMPARE(placed.orientation, orientation ? orientation : -1);
    // A separated result without InkSet is CMYK; one that says so is too.
    QVERIFY2(placed.inkSet == -1 || placed.inkSet == INKSET_CMYK, qPrintable(QString::number(placed.inkSet)));
    QVERIFY(!placed.halftoneHints);
    QVERIFY(!placed.targetPrinter);
    QCOMPARE(readInfo(result).samples, 4);
    if (!exiftool)
        return;
    const QJsonObject tags = tagsOf(result);
    QVERIFY(!tags.isEmpty());
    for (const QString& key : tags.keys()) {
        QVERIFY2(!key.startsWith("XMP-cc:") && !key.startsWith("ICC-meta:"), qPrintable(key));
        QVERIFY2(!key.startsWith("XMP-exif:Flash"), qPrintable(key));
        QVERIFY2(!key.endsWith(":HalftoneHints") && !key.endsWith(":TargetPrinter"), qPrintable(key));
    }
    QVERIFY(tags.value("IFD0:InkSet").isUndefined() || tags.value("IFD0:InkSet").toInt() == INKSET_CMYK);
    if (kind == "jpeg")
        QCOMPARE(tags.value("ExifIFD:Flash").toInt(), 16);
    else
        QCOMPARE(tags.value("IFD0:Artist").toString(), QStringLiteral("Someone"));
    if (orientation)
        QCOMPARE(tags.value("IFD0:Orientation").toInt(), orientation);
}

void TestHotfolderWorker::exportAndHotFolderAgree_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("output"); // "cmyk8", "cmyk16" or "lab"
    // Around the width at which a strip of 100 rows has as many pixels as the precalculated
    // grid has nodes (49³), and an image smaller than that grid.
    for (const char* output : {"cmyk8", "cmyk16", "lab"}) {
        QTest::addRow("600 x 400, %s", output) << 600 << 400 << output;
        QTest::addRow("1176 x 150, %s", output) << 1176 << 150 << output;
        QTest::addRow("1178 x 150, %s", output) << 1178 << 150 << output;
        QTest::addRow("600 x 150, %s", output) << 600 << 150 << output;
    }
}

// One file and one set-up give the same samples through the export of its tab and through a
// hot folder, whatever the width of the image.
void TestHotfolderWorker::exportAndHotFolderAgree()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, output);
    Folders f;
    const QString source = f.input + "/same.tif";
    QVERIFY(writeRgbTiff(source, width, height, srgbBytes, gradient(width, height)));
    P p;
    if (output == "lab") {
        p.setMonitorRenderIntent(1);
    } else {
        p = cmykParameter();
        p.setOutputRenderIntent(0);
        p.setWantBitDepth(output == "cmyk16" ? 16 : 8);
    }
    const QString fromHotFolder = f.processed + "/hot.tif", fromExport = f.processed + "/export.tif";
    {
        NoExiftool none;
        Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
        QVERIFY2(worker.processImage(source, fromHotFolder), qPrintable(worker.lastReason()));
    }
    Image image;
    QCOMPARE(image.loadImage(source), int(Image::cLoadOk));
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(srgbPath));
    std::unique_ptr<Qv_ColorProfileIF> cmyk(Qv_ColorProfileIF::createProfile(densifixture::cmyk()));
    QVERIFY(srgb && cmyk);
    const bool lab = output == "lab";
    Qv_Tarvik_ExportWorker worker(fromExport, image.pixels(), Qv_ColorProfileIF::csRGB, p, srgb.get(), nullptr,
                                  nullptr, lab ? nullptr : srgb.get(), lab ? nullptr : cmyk.get(), QString());
    worker.process();
    QVERIFY2(worker.succeeded(), qPrintable(worker.failure()));
    const QByteArray a = samplesOf(fromHotFolder), b = samplesOf(fromExport);
    QCOMPARE(a.size(), b.size());
    QVERIFY(!a.isEmpty());
    const int bytes = readInfo(fromExport).bits / 8;
    int differing = 0, worst = 0;
    for (int i = 0; i + bytes <= a.size(); i += bytes) {
        const int x = bytes == 2 ? qFromLittleEndian<quint16>(a.constData() + i) : uchar(a[i]);
        const int y = bytes == 2 ? qFromLittleEndian<quint16>(b.constData() + i) : uchar(b[i]);
        differing += x != y;
        worst = std::max(worst, std::abs(x - y));
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 samples differ, by up to %2").arg(differing).arg(worst)));
}

// An exiftool that needs more memory than it may take is refused it: the result is kept
// without the metadata, and the hot folder says why.
void TestHotfolderWorker::exiftoolWithinItsMemory()
{
    Folders f;
    // Asks for 700 MB; given them, it copies "metadata" as the others do.
    const StandInProgram exiftool(
        f.dir.filePath("bin"), "exiftool",
        servingExiftool("perl -e '$x = q(a) x (700 << 20); exit 0' || exit 1\nfor last; do :; done\ncat \"$last\""));
    QVERIFY(exiftool.ok());
    const QString source = f.input + "/greedy.tif";
    QVERIFY(writeTaggedTiff(source, "Someone", srgbBytes, 6));
    Qv_Tarvik_HotfolderWorker worker(workParameter(), f.input, f.processed, f.done, f.error);
    const QString result = f.processed + "/greedy.tif";
    QVERIFY2(worker.processImage(source, result), qPrintable(worker.lastReason()));
    QVERIFY2(worker.metadataReason().contains("memory"), qPrintable(worker.metadataReason()));
    QVERIFY(readInfo(result).ok);
    QCOMPARE(placementOf(result).orientation, 6);
}

// A source with more beside its pixels than exiftool is handed (three text tags of 6 MB) is
// converted without its metadata, exiftool never started, and the panel and log say why; the
// program's own orientation and resolution are there all the same.
void TestHotfolderWorker::largeMetadataNotHandedToExiftool()
{
    Folders f;
    // Every command it is given is logged: it runs from the hot folder's start, but must be
    // handed nothing of this file.
    const QString served = f.dir.filePath("served.log");
    const StandInProgram exiftool(f.dir.filePath("bin"), "exiftool",
                                  servingExiftool("echo served >> \"" + QFile::encodeName(served) +
                                                  "\"\nfor last; do :; done\ncat \"$last\""));
    QVERIFY(exiftool.ok());
    const QString staged = f.dir.filePath("staged.tif");
    {
        const int width = 64, height = 48;
        TIFF* tif = createRgbTiff(staged, width, height, 8, height);
        QVERIFY(tif);
        const QByteArray text(6 << 20, 'x');
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, text.constData());
        TIFFSetField(tif, TIFFTAG_ARTIST, text.constData());
        TIFFSetField(tif, TIFFTAG_COPYRIGHT, text.constData());
        TIFFSetField(tif, TIFFTAG_ORIENTATION, 8);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(srgbBytes.size()), srgbBytes.constData());
        const QByteArray rows = gradient(width, height);
        QCOMPARE(int(TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(rows.constData()), rows.size())), rows.size());
        TIFFClose(tif);
    }
    {
        Running run(workParameter(), f);
        QVERIFY(QFile::rename(staged, f.input + "/tags.tif"));
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"tags.tif"});
        TARVIK_TRY_COMPARE(run.warned->size(), 1);
        const QString reason = run.warned->first().at(1).toString();
        QVERIFY2(reason.contains("16 MB") && reason.contains("exiftool"), qPrintable(reason));
        QVERIFY(run.failed->isEmpty());
    }
    QVERIFY(!QFile::exists(served));
    const QString result = f.processed + "/tags.tif";
    QCOMPARE(placementOf(result).orientation, 8);
    const resolutionfiles::Resolution r = resolutionfiles::ofTiff(result);
    QCOMPARE(r.x, 300.0f);
    QVERIFY(artistOf(result).isEmpty());
}

void TestHotfolderWorker::fewColourOutputsSayWhy_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("outputType");
    QTest::newRow("two colours, multichannel printer") << 2 << int(P::outputTypeMultiChPrinter);
    QTest::newRow("three colours, multichannel printer") << 3 << int(P::outputTypeMultiChPrinter);
    QTest::newRow("three colours, CMYK printer") << 3 << int(P::outputTypeCMYKPrinter);
}

// A hot folder whose output profile has two or three colours refuses each file saying which
// output it cannot write and which it can, rather than that the file could not be converted.
void TestHotfolderWorker::fewColourOutputsSayWhy()
{
    QFETCH(int, colours);
    QFETCH(int, outputType);
    Folders f;
    const QString profile = fewColourProfile(f.dir.filePath("few.icc"), colours);
    QVERIFY(!profile.isEmpty());
    const QString source = f.input + "/few.tif";
    QVERIFY(writeTaggedTiff(source, "Someone", srgbBytes));
    P p = workParameter();
    p.setUseOutputProfile(true);
    p.setOutputType(outputType);
    p.setOutputProfilePath(profile);
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY(!worker.processImage(source, f.processed + "/few.tif"));
    const QString reason = worker.lastReason();
    QVERIFY2(reason.contains(QString::number(colours)) && reason.contains("RGB, CMYK"), qPrintable(reason));
    QCOMPARE(entries(f.processed), QStringList());
}

void TestHotfolderWorker::unusableOutputProfileSaysWhy_data()
{
    QTest::addColumn<QString>("file"); // what the output profile's name leads to
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder"
                            << "printer.icc cannot be used: the profile file cannot be read: it is not a regular "
                               "file";
    QTest::newRow("over the limit") << "over the limit"
                                    << "printer.icc cannot be used: the profile file is larger than the program "
                                       "reads (64 MB)";
}

// A hot folder whose output profile is there but cannot be read says why with every file it
// refuses.
void TestHotfolderWorker::unusableOutputProfileSaysWhy()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    Folders f;
    const QString profile = f.dir.filePath("printer.icc");
    if (file == "folder") {
        QVERIFY(QDir().mkpath(profile));
    } else if (file == "over the limit") {
        QFile huge(profile);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(64) << 20) + 1));
    }
    const QString source = f.input + "/picture.tif";
    QVERIFY(writeTaggedTiff(source, "Someone", srgbBytes));
    P p = workParameter();
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(profile);
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY(!worker.processImage(source, f.processed + "/picture.tif"));
    QCOMPARE(worker.lastReason(), reason);
    QCOMPARE(entries(f.processed), QStringList());
}

void TestHotfolderWorker::workingSpaceGoneSaysWhy_data()
{
    QTest::addColumn<bool>("intoOutput"); // an output profile is active besides the working space
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why"); // after "<file> cannot be used: "
    const QString unread = QStringLiteral("the profile file cannot be read");
    QTest::newRow("removed") << false << "remove" << unread + ": no such file";
    QTest::newRow("a FIFO, into the output") << true << "fifo" << unread + ": it is not a regular file";
    QTest::newRow("cut short") << false << "cut"
                               << "the profile is damaged: its header or tag table does not fit its size";
}

// A hot folder whose working space no longer opens when it starts converts no file without it
// (into the output profile, or into CIELab): each file is refused, naming the profile and why.
void TestHotfolderWorker::workingSpaceGoneSaysWhy()
{
    QFETCH(bool, intoOutput);
    QFETCH(QString, change);
    QFETCH(QString, why);
    Folders f;
    const QString profile = f.dir.filePath("work.icc");
    QVERIFY(QFile::copy(srgbPath, profile));
    const QString source = f.input + "/picture.tif";
    QVERIFY(writeTaggedTiff(source, "Someone", srgbBytes));
    P p = intoOutput ? cmykParameter() : workParameter();
    p.setWorkProfilePath(profile);
    QCOMPARE(p.workProfilePath(), profile);
    QVERIFY(spoilFile(profile, change));
    Qv_Tarvik_HotfolderWorker worker(p, f.input, f.processed, f.done, f.error);
    QVERIFY(!worker.processImage(source, f.processed + "/picture.tif"));
    QCOMPARE(worker.lastReason(), "work.icc cannot be used: " + why);
    QCOMPARE(entries(f.processed), QStringList());
}

void TestHotfolderWorker::eachKindToItsOwnHotFolder_data()
{
    QTest::addColumn<QString>("file");   // "png", "jpeg" (both declaring sRGB), "raw" or "fake raw"
    QTest::addColumn<QString>("folder"); // "pictures", "matrix" (raws through each camera's standard matrix),
                                         // or the camera the folder's profile was made for
    QTest::addColumn<QString>("reason"); // empty: converted
    QTest::addColumn<QString>("note");   // what the status adds to a converted file
    const QString raw = QStringLiteral("The file is a camera raw; this hot folder converts pictures: add a hot "
                                       "folder set up with a camera profile for raws.");
    const QString picture = QStringLiteral("The file is a picture, not a camera raw; this hot folder converts "
                                           "camera raws through a camera profile: add a hot folder set up for "
                                           "pictures for it.");
    // A folder made from raws that no camera profile matched needs none: its refusal names none.
    const QString pictureByMatrix = QStringLiteral("The file is a picture, not a camera raw; this hot folder "
                                                   "converts camera raws, each through its camera's standard "
                                                   "matrix: add a hot folder set up for pictures for it.");
    QTest::newRow("PNG, picture folder") << "png" << "pictures" << "" << "";
    QTest::newRow("JPEG, picture folder") << "jpeg" << "pictures" << "" << "";
    QTest::newRow("raw, picture folder") << "raw" << "pictures" << raw << "";
    QTest::newRow("PNG, camera folder") << "png" << "Tarvik Test Camera" << picture << "";
    QTest::newRow("JPEG, camera folder") << "jpeg" << "Tarvik Test Camera" << picture << "";
    QTest::newRow("raw, camera folder") << "raw" << "Tarvik Test Camera" << "" << "";
    QTest::newRow("PNG, camera-matrix folder") << "png" << "matrix" << pictureByMatrix << "";
    QTest::newRow("JPEG, camera-matrix folder") << "jpeg" << "matrix" << pictureByMatrix << "";
    // The user chose the profile: a raw of another camera is converted, and the status says so.
    QTest::newRow("raw, another camera's folder") << "raw" << "Quorvel Q7" << ""
                                                  << "Made for Quorvel Q7, used for a Tarvik Test Camera raw";
    // Named like a raw only: it fails as its load does, not for its kind.
    QTest::newRow("text named like a raw, picture folder") << "fake raw" << "pictures" << "-" << "";
}

// A camera raw and a picture are read through different kinds of profile: a hot folder converts
// the kind it was set up for and sends the other to the error folder, saying why and what to do.
void TestHotfolderWorker::eachKindToItsOwnHotFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QFETCH(QString, note);
    Folders f;
    // Skin, mid grey and a saturated blue, as 8-bit sRGB.
    const QByteArray samples("\xC8\x96\x78\x80\x80\x80\x20\x30\xD0", 9);
    QByteArray bytes;
    QString name;
    if (file == "png") {
        name = "photo.png";
        bytes = DeclaredColourFiles::png(samples, false, {DeclaredColourFiles::srgbChunk()});
    } else if (file == "jpeg") {
        name = "photo.jpg";
        const std::vector<unsigned char> rgb(samples.begin(), samples.end());
        JpegForm form;
        form.quality = 100;
        form.hSampling = form.vSampling = 1;
        bytes = DeclaredColourFiles::withApp1(writeRgbJpeg(3, 1, rgb, form),
                                              DeclaredColourFiles::exifColorSpaceBlock(1));
    } else if (file == "raw") {
        name = "photo.dng";
        QVERIFY(writeTestDng(f.dir.filePath("staged"), 32, 24));
        QFile staged(f.dir.filePath("staged"));
        QVERIFY(staged.open(QIODevice::ReadOnly));
        bytes = staged.readAll();
    } else {
        name = "photo.cr2";
        bytes = "This is a text file and no raw.\n";
    }
    QVERIFY(!bytes.isEmpty());
    P p;
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(false);
    if (folder == "matrix") {
        p.setImageType(P::imageTypeDCP);
    } else if (folder != "pictures") {
        DcpTestFile dcp;
        dcp.text(50708, folder.toLatin1());
        dcp.matrix(50721, DcpFixture::colorMatrix1);
        dcp.shortValue(50778, 17);
        dcp.text(50936, "Chosen");
        const QString dcpPath = f.dir.filePath("chosen.dcp");
        QFile out(dcpPath);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(dcp.bytes()) > 0);
        out.close();
        p.setImageType(P::imageTypeDCP);
        p.setImageProfilePath(dcpPath);
    }
    // Without exiftool, whose metadata copy would add its own words to the status.
    NoExiftool none;
    QVERIFY(none.hidden());
    Running run(p, f);
    {
        QFile staged(f.dir.filePath(name));
        QVERIFY(staged.open(QIODevice::WriteOnly) && staged.write(bytes) == bytes.size());
    }
    QVERIFY(QFile::rename(f.dir.filePath(name), f.input + "/" + name));
    TARVIK_TRY_VERIFY_WITHIN(!f.files(f.done).isEmpty() || !f.files(f.error).isEmpty(),
                             "nothing in the done or the error folder; input: " + f.files(f.input).join(", "),
                             60000);
    const QString result = f.processed + "/photo.tif";
    if (!reason.isEmpty()) {
        QCOMPARE(f.files(f.error), QStringList{name});
        QCOMPARE(run.failed->size(), 1);
        const QString said = run.failed->constFirst().at(1).toString();
        if (reason == "-")
            QVERIFY2(!said.contains(QStringLiteral("this hot folder converts")), qPrintable(said));
        else
            QCOMPARE(said, reason);
        // No result, not even a partial one.
        QVERIFY(QDir(f.processed).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return;
    }
    QCOMPARE(f.files(f.done), QStringList{name});
    QVERIFY2(run.failed->isEmpty(), run.failed->isEmpty() ? "" : qPrintable(run.failed->constFirst().at(1).toString()));
    QCOMPARE(f.files(f.processed), QStringList{"photo.tif"});
    QCOMPARE(readInfo(result).photometric, PHOTOMETRIC_CIELAB);
    // The status says what the metadata copy left out, and first what the camera profile is.
    TARVIK_TRY_VERIFY(!run.warned->isEmpty(), "no warning");
    const QString status = run.warned->constFirst().at(1).toString();
    if (note.isEmpty())
        QVERIFY2(!status.contains(QStringLiteral("Made for")), qPrintable(status));
    else
        QVERIFY2(status.startsWith(note + QStringLiteral("; ")), qPrintable(status));
    if (file == "raw")
        return;
    // A picture keeps the colours its file declares: Little CMS's sRGB gives each pixel's Lab.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    QVERIFY(t);
    for (int i = 0; i < 3; ++i) {
        cmsCIELab want;
        cmsDoTransform(t, samples.constData() + 3 * i, &want, 1);
        const Qv_ColorimetryIF::LabColor got = tifflab::pixel(result, i);
        const double d = std::sqrt((got.L - want.L) * (got.L - want.L) + (got.a - want.a) * (got.a - want.a) +
                                   (got.b - want.b) * (got.b - want.b));
        // The JPEG's own rounding moves a colour by a little.
        QVERIFY2(d < (file == "jpeg" ? 3.0 : 0.5),
                 qPrintable(QStringLiteral("pixel %1: %2 %3 %4, Little CMS %5 %6 %7")
                                .arg(i).arg(got.L).arg(got.a).arg(got.b).arg(want.L).arg(want.a).arg(want.b)));
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
}

QTEST_MAIN(TestHotfolderWorker)
#include "tst_hotfolderworker.moc"
