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

// Ghostscript's arguments that print the first page's size in the document at documentPath
// (which Ghostscript is allowed to read, and nothing else) without drawing it.
QStringList ghostscriptArguments(const QString& documentPath);

// The first page's size at dotsPerInch from what that run printed. The log is Ghostscript's
// and the document's words as much as ours: only the last line of the answer counts, and only
// when it is the numbers it must be.
Page fromLog(const QByteArray& log, int dotsPerInch);

} // namespace PdfPageSize
