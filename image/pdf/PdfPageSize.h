#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The size Ghostscript gives the first page of a PDF document when it draws it, asked of
// Ghostscript without drawing: a few hundred bytes of document can ask for a page of any size,
// and drawing one costs time and disk in proportion before its size could be checked.
// Ghostscript draws a page as large as its MediaBox times its UserUnit, turned by its Rotate
// (the CropBox only clips it), rounded to whole pixels.
namespace PdfPageSize {

enum class Answer
{
    Sized,        // the page's MediaBox: width and height hold the pixels drawn
    DefaultMedia, // the page has no MediaBox: Ghostscript draws it on its default paper
    Unknown,      // Ghostscript could not tell (no first page, a box that is no box, no answer)
};

struct Page
{
    Answer answer = Answer::Unknown;
    // Pixels across and down as drawn, turned by the page's rotation; far beyond any page's
    // (and any integer's) where the document asks for that.
    double width = 0;
    double height = 0;
};

// A mark for one run, which the answer's line carries: Ghostscript prints the document's own
// words (its producer, names in its warnings) before the answer and after it, and they could
// hold a line that looks like one; they cannot hold a mark made after the document was written.
QByteArray newMark();

// Ghostscript's arguments that print the first page's size in the document at documentPath
// (which Ghostscript is allowed to read, and nothing else) without drawing it, on a line that
// begins with "TarvikPage <mark>:".
QStringList ghostscriptArguments(const QString& documentPath, const QByteArray& mark);

// The first page's size at dotsPerInch from what that run printed: the last line that begins
// with the mark counts, and only when it holds the numbers it must.
Page fromLog(const QByteArray& log, const QByteArray& mark, int dotsPerInch);

} // namespace PdfPageSize
