#include "image/pdf/CBinaryFilePDF.h"

#include "colour/maths/files/DescriptorPaths.h"
#include "image/core/ContainerLimits.h"
#include "image/core/LimitedProcess.h"
#include "image/core/ProcessWait.h"
#include "image/core/RawImage.h"
#include "image/pdf/PdfPageSize.h"
#include "image/tiff/TiffOpen.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const cProcessColours[] = {"Cyan", "Magenta", "Yellow", "Black"};

// A file Ghostscript writes may pass the page's bound by its TIFF header and tags.
constexpr quint64 cFileHeadroomBytes = quint64(1) << 20;
// What is read of a log: the head holds the separations' names, the tail the page's size.
constexpr qint64 cLogHeadBytes = qint64(16) << 20;
constexpr qint64 cLogTailBytes = qint64(64) << 10;

std::atomic<quint64>& memoryLimit()
{
    static std::atomic<quint64> bytes{CBinaryFilePDF::cMaxMemoryBytes};
    return bytes;
}

std::atomic<int>& cpuLimit()
{
    static std::atomic<int> seconds{CBinaryFilePDF::cMaxCpuSeconds};
    return seconds;
}

// A descriptor of the same open file that a child process inherits, closed on every path.
struct InheritedFile {
    int fd = -1;
    explicit InheritedFile(FILE* file)
    {
        if (file)
            fd = ::fcntl(fileno(file), F_DUPFD, 3); // without close-on-exec
    }
    ~InheritedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;
};

} // namespace

CBinaryFilePDF::CBinaryFilePDF()
{
    _swapBytes = 1;
    reset();
}

CBinaryFilePDF::~CBinaryFilePDF()
{
    closeSeparations();
}

void CBinaryFilePDF::reset()
{
    _width = 0;
    _height = 0;
    _channels = 0;
    _separations.clear();
    closeSeparations();
}

void CBinaryFilePDF::closeSeparations()
{
    for (TIFF* t : m_separationFiles)
        TIFFClose(t);
    m_separationFiles.clear();
}

bool CBinaryFilePDF::open(const char* path)
{
    reset();
    if (_trace)
        std::fprintf(stderr, "CBinaryFilePDF - File '%s'\n", path ? path : "");
    return CBinaryFile::open(path);
}

quint64 CBinaryFilePDF::maxMemoryBytes()
{
    return memoryLimit();
}

int CBinaryFilePDF::maxCpuSeconds()
{
    return cpuLimit();
}

void CBinaryFilePDF::setLimits(quint64 memoryBytes, int cpuSeconds)
{
    memoryLimit() = memoryBytes;
    cpuLimit() = cpuSeconds;
}

QString CBinaryFilePDF::ghostscriptProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

QStringList CBinaryFilePDF::ghostscriptArguments(const QString& workDir, const QString& documentPath)
{
    // Ghostscript reads "%" in the output name as a page-number format: the folder's own
    // percent signs are doubled. The document comes after "-f" as an absolute path, so that no
    // name can be taken for an option.
    QString folder = workDir;
    folder.replace(QLatin1Char('%'), QLatin1String("%%"));
    return {QStringLiteral("-sDEVICE=tiffsep"),
            QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dBATCH"),
            QStringLiteral("-dSAFER"),
            QStringLiteral("-r%1x%1").arg(cDotsPerInch),
            QStringLiteral("-dFirstPage=1"),
            QStringLiteral("-dLastPage=1"),
            QStringLiteral("-dPrintSpotCMYK"),
            QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/p%03d.tif"),
            QStringLiteral("-f"),
            QFileInfo(documentPath).absoluteFilePath()};
}

QList<QByteArray> CBinaryFilePDF::separationNames(const QByteArray& log)
{
    // Two forms of the line: "%%SeparationName: <name>" up to the line's end, and, from the
    // "-dPrintSpotCMYK" report, "%%SeparationColor: "<name>" 100% ink = ...". The names are
    // the document's bytes, whatever their encoding.
    QList<QByteArray> names;
    const QList<QByteArray> lines = log.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const int nameAt = line.indexOf("%%SeparationName: ");
        if (nameAt >= 0) {
            names.append(line.mid(nameAt + 18));
            continue;
        }
        const int colourAt = line.indexOf("%%SeparationColor: \"");
        if (colourAt >= 0) {
            const int start = colourAt + 20;
            const int end = line.lastIndexOf('"');
            if (end > start)
                names.append(line.mid(start, end - start));
        }
    }
    return names;
}

QByteArray CBinaryFilePDF::separationOfFile(const QString& fileName)
{
    // Ghostscript writes "%XX" for every character a file name cannot hold ("/", ":", "\\"), for
    // "%" itself and for every byte outside ASCII: a name is found only through its decoded form.
    static const QString head = QStringLiteral("p001(");
    static const QString tail = QStringLiteral(").tif");
    if (!fileName.startsWith(head) || !fileName.endsWith(tail) || fileName.size() <= head.size() + tail.size())
        return {};
    const QString inner = fileName.mid(head.size(), fileName.size() - head.size() - tail.size());
    return QByteArray::fromPercentEncoding(QFile::encodeName(inner));
}

bool CBinaryFilePDF::readPDF(const char* path)
{
    reset();
    if (!path || !*path || ghostscriptProgram().isEmpty() || !isOpen())
        return false;

    // Ghostscript chooses its interpreter by the first bytes: anything before the header, or
    // another header, runs as a PostScript program, which may loop or allocate without end.
    // Readers that look for the header further in are not followed here.
    char header[5] = {};
    if (::pread(fileno(_file), header, sizeof header, 0) != ssize_t(sizeof header) ||
        std::memcmp(header, "%PDF-", sizeof header) != 0)
        return fail(QCoreApplication::translate("CBinaryFilePDF",
                                                "the file is not a PDF document: it does not begin with \"%PDF-\""));
    const InheritedFile checked(_file);
    if (checked.fd < 0)
        return false;
    const QString checkedPath = QString::fromStdString(selfDescriptorPath(checked.fd));

    // A private folder of its own for every conversion, removed with its content on every path.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/TarvikPDF-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString folder = work.path();

    // The page's size first, without drawing it: a page too large is refused in the time
    // Ghostscript takes to read the document, not in the minutes it takes to draw the page.
    QByteArray log;
    const QByteArray mark = PdfPageSize::newMark();
    if (!runGhostscript(PdfPageSize::ghostscriptArguments(checkedPath, mark), folder, QStringLiteral("pageSize.txt"),
                        true, &log))
        return false;
    const PdfPageSize::Page page = PdfPageSize::fromLog(log, mark, cDotsPerInch);
    if (page.answer == PdfPageSize::Answer::Unknown)
        return false;
    // The process colours are always drawn; spot colours come on top of them, and are known
    // only once the page is drawn.
    if (page.answer == PdfPageSize::Answer::Sized && page.width > 0 && page.height > 0 &&
        !fitsMemory(page.width, page.height, std::size(cProcessColours)))
        return false;

    const QStringList arguments = ghostscriptArguments(folder, checkedPath);
    std::fprintf(stderr, "%s %s (%s)\n", qPrintable(ghostscriptProgram()), qPrintable(arguments.join(QLatin1Char(' '))),
                 path);
    if (!runGhostscript(arguments, folder, QStringLiteral("colorList.txt"), false, &log))
        return false;

    // Page 1's separation files, exactly by name: process colours first, then the spot colours
    // in the order Ghostscript reported them. A reported separation without its file fails the
    // load: the channels would no longer line up with the document's separations.
    QHash<QByteArray, QString> byName;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QByteArray name = separationOfFile(entry.fileName());
        if (!name.isEmpty() && !entry.isSymLink())
            byName.insert(name, entry.filePath());
    }
    QList<QByteArray> wanted;
    for (const char* colour : cProcessColours)
        wanted.append(QByteArray(colour));
    wanted += separationNames(log);
    QStringList files;
    QList<QByteArray> names;
    for (const QByteArray& name : wanted) {
        const auto found = byName.constFind(name);
        if (found == byName.constEnd()) {
            std::fprintf(stderr, "CBinaryFilePDF - no separation file for '%s'\n", name.constData());
            return failForMemory(log);
        }
        if (!files.contains(found.value())) {
            files.append(found.value());
            names.append(name);
        }
    }
    if (!openSeparations(files))
        return false;
    _separations = names;
    return true;
}

bool CBinaryFilePDF::runGhostscript(const QStringList& arguments, const QString& folder, const QString& logName,
                                    bool logTail, QByteArray* log)
{
    const QString program = ghostscriptProgram();
    // What Ghostscript writes is held to what a page may take in memory: its separations, the
    // page in one file, its log. One that writes more is ended.
    const quint64 memory = maxMemoryBytes();
    LimitedProcess gs(memory, maxCpuSeconds(), memory > 0 ? memory + cFileHeadroomBytes : 0);
    // Ghostscript keeps scratch files in TMPDIR and leaves them behind when it is killed on a
    // cancel or a stop: they go into the work folder, which is removed on every path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    gs.setProcessEnvironment(environment);
    gs.setProcessChannelMode(QProcess::MergedChannels);
    const QString logPath = folder + QLatin1Char('/') + logName;
    gs.setStandardOutputFile(logPath, QIODevice::Truncate);
    gs.setStandardInputFile(QProcess::nullDevice());
    gs.start(program, arguments, QIODevice::ReadOnly);
    const ProcessEnd end = waitForProcess(gs, cTimeoutMs, [this] { return isCancelRequested(); });
    if (end == ProcessEnd::Failed && gs.passedCpuLimit())
        return fail(QCoreApplication::translate("CBinaryFilePDF", "Ghostscript was stopped: the document's first page "
                                                                  "needs more than %1 seconds of processing")
                        .arg(maxCpuSeconds()));
    if (end == ProcessEnd::Failed && gs.passedFileLimit())
        return fail(QCoreApplication::translate("CBinaryFilePDF", "Ghostscript was stopped: the document's first page "
                                                                  "needs more than %1 MB of disk")
                        .arg(memory >> 20));

    // The log is bounded by the file-size limit, and only its head (the separations' names) or
    // its tail (the page's size, printed last) is read.
    log->clear();
    QFile logFile(logPath);
    if (logFile.open(QIODevice::ReadOnly)) {
        if (logTail && logFile.size() > cLogTailBytes)
            logFile.seek(logFile.size() - cLogTailBytes);
        *log = logFile.read(logTail ? cLogTailBytes : cLogHeadBytes);
    }
    if (end != ProcessEnd::Succeeded)
        return failForMemory(*log);
    return true;
}

bool CBinaryFilePDF::failForMemory(const QByteArray& log)
{
    // Ghostscript's words for memory refused to it; it may still end with exit code 0, and
    // without its separation files. Only a failed load is read so, since the log also carries
    // the document's own separation names.
    if (log.contains("/VMerror") || log.contains("Last OS error: Cannot allocate memory"))
        return fail(QCoreApplication::translate("CBinaryFilePDF", "Ghostscript was stopped: the document's first "
                                                                  "page needs more than %1 MB of memory")
                        .arg(maxMemoryBytes() >> 20));
    return false;
}

bool CBinaryFilePDF::fitsMemory(double width, double height, quint64 channels)
{
    // The page in this program's memory is held to what Ghostscript was allowed for it.
    const quint64 bytes = width <= 0xFFFFFFFFu && height <= 0xFFFFFFFFu
                              ? RawImage::bufferBytes(1, quint64(width), quint64(height), channels)
                              : 0;
    if (bytes == 0 || !fitsQtContainer(bytes, 1))
        return failTooLarge();
    const quint64 allowed = maxMemoryBytes();
    if (allowed != 0 && bytes > allowed)
        return fail(QCoreApplication::translate("CBinaryFilePDF",
                                                "the document's first page is too large: %1 × %2 pixels in %3 "
                                                "separations take more than %4 MB of memory")
                        .arg(quint64(width))
                        .arg(quint64(height))
                        .arg(channels)
                        .arg(allowed >> 20));
    return true;
}

bool CBinaryFilePDF::openSeparations(const QStringList& files)
{
    // Open, the files stay readable once their folder is removed; they are read by readImage.
    for (const QString& file : files) {
        TIFF* tiff = openTiffForReading(file);
        if (!tiff) {
            closeSeparations();
            return false;
        }
        m_separationFiles.push_back(tiff);
    }
    // Every separation one 8-bit sample per pixel, all of the first file's size.
    uint32_t width = 0, height = 0;
    for (size_t i = 0; i < m_separationFiles.size(); ++i) {
        TIFF* tiff = m_separationFiles[i];
        uint32_t w = 0, h = 0;
        uint16_t bits = 8, samples = 1;
        bool sound =
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) == 1;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        sound = sound && bits == 8 && samples == 1 && !TIFFIsTiled(tiff) && TIFFScanlineSize64(tiff) >= uint64_t(w);
        if (i == 0) {
            width = w;
            height = h;
        }
        if (!sound || w != width || h != height) {
            closeSeparations();
            return false;
        }
    }
    // A page whose size Ghostscript gave falsely, or whose spot colours bring it over the bound.
    if (!fitsMemory(width, height, quint64(files.size()))) {
        closeSeparations();
        return false;
    }
    _width = int(width);
    _height = int(height);
    _channels = int(files.size());
    return true;
}

bool CBinaryFilePDF::readImage(int width, int height, int channels, uchar* out)
{
    const size_t count = m_separationFiles.size();
    if (!out || width != _width || height != _height || channels != _channels || count != size_t(channels) ||
        count == 0)
        return false;
    std::vector<QByteArray> lines;
    for (TIFF* tiff : m_separationFiles)
        lines.emplace_back(int(TIFFScanlineSize64(tiff)), '\0');
    for (int y = 0; y < height; ++y) {
        if (isCancelRequested())
            return false;
        for (size_t c = 0; c < count; ++c)
            if (TIFFReadScanline(m_separationFiles[c], lines[c].data(), uint32_t(y), 0) < 0)
                return false;
        for (int x = 0; x < width; ++x)
            for (size_t c = 0; c < count; ++c)
                *out++ = uchar(255 - uchar(lines[c].at(x)));
        reportProgress(0.1 + 0.9 * double(y + 1) / double(height));
    }
    closeSeparations();
    return true;
}
