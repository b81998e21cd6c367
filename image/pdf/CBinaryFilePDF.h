#pragma once

#include "image/readers/CBinaryFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct tiff;

// The first page of a PDF document as one 8-bit channel per separation: cyan, magenta, yellow
// and black, then the document's spot colours. Ghostscript renders the page with its "tiffsep"
// device into a private temporary folder; the reader interleaves the separation files.
class CBinaryFilePDF : public CBinaryFile
{
public:
    // Longest time Ghostscript may take for one page.
    static constexpr int cTimeoutMs = 120000;
    // What Ghostscript may take for one page: its address space and its processor time. A page
    // at 100 dpi takes well under 100 MB and a few seconds; Ghostscript draws large pages in
    // bands.
    static constexpr quint64 cMaxMemoryBytes = quint64(1) << 30;
    static constexpr int cMaxCpuSeconds = 60;
    // The resolution the page is drawn at.
    static constexpr int cDotsPerInch = 100;
    // The limits in force for the whole process (a test lowers them); 0 leaves one unset.
    static quint64 maxMemoryBytes();
    static int maxCpuSeconds();
    static void setLimits(quint64 memoryBytes, int cpuSeconds);

    CBinaryFilePDF();
    ~CBinaryFilePDF() override;
    CBinaryFilePDF(const CBinaryFilePDF&) = delete;
    CBinaryFilePDF& operator=(const CBinaryFilePDF&) = delete;

    void reset();
    bool open(const char* path) override;
    // Renders the file opened last. Only a PDF document is handed over: a file that does not
    // begin with "%PDF-" is refused, since Ghostscript would run anything else as a PostScript
    // program. Ghostscript reads the very file that was opened and checked, not whatever the
    // path names by then. The page's size is asked of Ghostscript before it is drawn: a page
    // whose process colours alone would take more memory than Ghostscript may take
    // (maxMemoryBytes()) is refused with that reason without being drawn, and so is one whose
    // separations, once drawn, would; no file Ghostscript writes may be larger than that either.
    bool readPDF(const char* path);
    // Interleaves the separations of the page read last into `out`, row by row from the files
    // Ghostscript wrote, without a copy of the whole page of its own.
    bool readImage(int width, int height, int channels, uchar* out);

    // Ghostscript's arguments for rendering `documentPath` into `workDir`.
    static QStringList ghostscriptArguments(const QString& workDir, const QString& documentPath);
    // Spot-colour names from Ghostscript's output, in the order of their lines.
    static QList<QByteArray> separationNames(const QByteArray& log);
    // The separation a file of page 1 holds ("p001(<name>).tif", with Ghostscript's "%XX"
    // escapes decoded), or nothing for any other file.
    static QByteArray separationOfFile(const QString& fileName);
    // The program to run: "gs" on the PATH, or the empty text when there is none.
    static QString ghostscriptProgram();

    int _width = 0;
    int _height = 0;
    int _channels = 0;
    // The separation of each channel, in channel order ("Cyan" ... "Black", then the spot colours).
    QList<QByteArray> _separations;
    bool _trace = false;

private:
    // Runs Ghostscript under the limits with its output in folder/logName, and gives the head of
    // that log, or its tail. False, with the reason where it is known, when it did not succeed.
    bool runGhostscript(const QStringList& arguments, const QString& folder, const QString& logName, bool logTail,
                        QByteArray* log);
    // Fails with the reason Ghostscript's log gives for memory refused to it, if it gives one.
    bool failForMemory(const QByteArray& log);
    // False, with the reason, when width × height pixels of `channels` separations take more
    // memory than Ghostscript may take, or than can be held at all.
    bool fitsMemory(double width, double height, quint64 channels);
    bool openSeparations(const QStringList& files);
    void closeSeparations();

    // The separation files of the page read last, open (their folder is gone), in channel order.
    std::vector<tiff*> m_separationFiles;
};
