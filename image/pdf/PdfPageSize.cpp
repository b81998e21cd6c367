#include "image/pdf/PdfPageSize.h"

#include <QList>
#include <QRandomGenerator>

#include <cmath>

namespace PdfPageSize {

namespace {

// Prints "TarvikPage <mark>: <UserUnit> <Rotate> <MediaBox>" for the first page, "...: none"
// for a page without a MediaBox, and "...: unknown" for anything else. Every value is
// checked to be a number before any is printed, so that no text of the document reaches the
// line; a document of no first page, or whose box is no box, stops the procedure.
const char* const cProgram =
    "/TarvikNumbers { { type dup /integertype ne exch /realtype ne and { stop } if } forall } bind def "
    "{ << >> .PDFInit /TarvikContext exch def "
    "TarvikDocument (r) file TarvikContext .PDFStream "
    "TarvikContext 0 .PDFPageInfo /TarvikPage exch def "
    "TarvikPage /MediaBox known { "
    "[ TarvikPage /UserUnit known { TarvikPage /UserUnit get } { 1 } ifelse "
    "TarvikPage /Rotate known { TarvikPage /Rotate get } { 0 } ifelse "
    "TarvikPage /MediaBox get dup length 4 ne { stop } if aload pop ] "
    "dup TarvikNumbers "
    "} { [ (none) ] } ifelse "
    "(TarvikPage ) print TarvikMark print (:) print { ( ) print =only } forall (\\n) print "
    "} stopped { clear (TarvikPage ) print TarvikMark print (: unknown\\n) print } if flush";

// Ghostscript's rounding of a page's extent to pixels.
double pixels(double points, double userUnit, int dotsPerInch)
{
    return std::floor(std::fabs(points) * userUnit * dotsPerInch / 72.0 + 0.5);
}

} // namespace

QByteArray newMark()
{
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QStringList ghostscriptArguments(const QString& documentPath, const QByteArray& mark)
{
    // The document goes in as a value, never as a file to run; reading it is the one thing
    // allowed beyond what -dSAFER allows.
    return {QStringLiteral("-q"),
            QStringLiteral("-dNODISPLAY"),
            QStringLiteral("-dSAFER"),
            QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dBATCH"),
            QStringLiteral("--permit-file-read=") + documentPath,
            QStringLiteral("-sTarvikDocument=") + documentPath,
            QStringLiteral("-sTarvikMark=") + QString::fromLatin1(mark),
            QStringLiteral("-c"),
            QLatin1String(cProgram)};
}

Page fromLog(const QByteArray& log, const QByteArray& mark, int dotsPerInch)
{
    if (mark.isEmpty())
        return {};
    const QByteArray marker = "TarvikPage " + mark + ':';
    int at = log.lastIndexOf(marker);
    while (at > 0 && log.at(at - 1) != '\n')
        at = log.lastIndexOf(marker, at - 1);
    const int end = at < 0 ? -1 : log.indexOf('\n', at);
    if (end < 0)
        return {};
    const QList<QByteArray> words =
        log.mid(at + marker.size(), end - at - marker.size()).simplified().split(' ');
    if (words == QList<QByteArray>{"none"})
        return {Answer::DefaultMedia, 0, 0};
    if (words.size() != 6)
        return {};
    double values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // QByteArray reads numbers in the C locale, whatever the user's.
        values[i] = words[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return {};
    }
    const double userUnit = values[0];
    // Ghostscript refuses to draw a page of no or a negative unit.
    if (!(userUnit > 0))
        return {};
    double width = pixels(values[4] - values[2], userUnit, dotsPerInch);
    double height = pixels(values[5] - values[3], userUnit, dotsPerInch);
    if (!std::isfinite(width) || !std::isfinite(height))
        return {};
    const double turn = std::fmod(std::fmod(values[1], 360.0) + 360.0, 360.0);
    if (turn == 90.0 || turn == 270.0)
        std::swap(width, height);
    return {Answer::Sized, width, height};
}

} // namespace PdfPageSize
