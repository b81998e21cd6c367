#pragma once

#include "app/curves/aaSpline.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The curve files of the profile curve editor (".curv"): a header line, an empty line, and one
// text record per curve with its name, bounds and control points, ended by ';'. Numbers are
// written and read in the C locale whatever the user's locale, each with as many decimals (two
// at least) as it needs to be read back as the same float: a curve loads back as it was saved.
class Qv_Tarvik_CurveFile
{
public:
    // Files larger than this are no curve files; they are not read.
    static constexpr qint64 maxFileSize = 1024 * 1024;

    static QByteArray header();
    static QByteArray format(const std::vector<aaAaa::aaSpline>& splines);
    // Writes atomically: a failed write leaves a former file whole. False on failure, with the
    // reason in *why when it is given.
    static bool write(const QString& path, const std::vector<aaAaa::aaSpline>& splines, QString* why = nullptr);

    // Reads the file's text, opened once and read through that descriptor; false (and no text),
    // with the reason in *why, when it does not open, is no regular file (a FIFO is not waited
    // on), is empty, larger than maxFileSize or gives fewer bytes than its size.
    static bool readText(const QString& path, QByteArray* text, QString* why);
    // Applies the records of a file's text to the curves whose name they carry (the whole name:
    // a record of "XRGB" is none of "RGB"), each as written or none at all: a record gives its
    // bounds, a count and exactly that many points, at least two, in order of strictly
    // increasing x (points out of order are refused, not sorted), each within the bounds. A curve without a record stays as it is. False, with no curve
    // changed and the reason in *why when it is given, when the text is no curve file, holds
    // no record for any of the curves, holds one curve's record twice, or one record cannot be
    // used.
    static bool parse(const QByteArray& text, std::vector<aaAaa::aaSpline>& splines, QString* why = nullptr);
};
