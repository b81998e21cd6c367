/*
 * Reads the TM-30-15 and CRI tabulations from tab-separated text and writes them back as C++
 * headers of constant arrays. convertExcelToHeader sizes each table for 380 to 780 nm, calls the
 * matching parser and, only when it succeeds, the matching writer. All parsers go through one
 * reader, which checks each line's wavelength and stores its values through a slot function that
 * maps a column to a row of a two- or three-dimensional table. The writers build the text with a
 * printf-style helper and pass it to Qv_SaveFile.
 */
#include "colour/framework/appearance/Qv_ColorRendition_TM3015.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <cstdarg>

using TM = Qv_ColorRendition_TM3015;
using Table = QVector<QVector<double>>;
using Table3 = QVector<QVector<QVector<double>>>;

namespace {

// Every row starts as length zeros; parse fails unless the file fills each row exactly.
Table makeTable(int rows, int length)
{
    return Table(rows, QVector<double>(length, 0.0));
}

// Where value column c of a line goes, or null when line k lies beyond the row.
using Slot = double* (*)(void* table, int column, int k);

// Column c is row c of a two-dimensional table.
double* slot2(void* t, int c, int k)
{
    QVector<double>& row = (*static_cast<Table*>(t))[c];
    return k < row.size() ? &row[k] : nullptr;
}

// Six columns map to two observers of three rows each: c / 3 picks the observer and c % 3 the X, Y
// or Z row, so column 4 lands in table[1][1].
double* slotObs(void* t, int c, int k)
{
    QVector<double>& row = (*static_cast<Table3*>(t))[c / 3][c % 3];
    return k < row.size() ? &row[k] : nullptr;
}

// The reader all five tables share: n value columns after the wavelength; line k must carry
// firstLambda + k * step.
bool parse(const QString& path, int firstLambda, int step, int n, bool collapseTabs, void* table, Slot slot,
           const QVector<const QVector<double>*>& rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool good = true;
    qint64 k = 0;
    // Reading stops at the first bad line; k counts every line read, including those with n fields
    // or fewer, which store nothing.
    while (!file.atEnd() && good) {
        QString line = QString::fromUtf8(file.readLine());
        // Every comma becomes a decimal point, so a comma cannot serve as a field separator.
        line.replace(QLatin1Char(','), QLatin1Char('.'));
        // Both line-end characters are stripped so that the last field parses as a number.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // One pass of replace merges each pair of adjacent tabs, so a single empty field between
        // values disappears; a run of three tabs still leaves two.
        if (collapseTabs)
            line.replace(QStringLiteral("\t\t"), QStringLiteral("\t"));
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Lines with too few fields are passed over without a wavelength check.
        if (fields.size() > n) {
            bool ok = false;
            const int lambda = fields.at(0).toInt(&ok, 10);
            // The expected wavelength is computed in 64 bits so firstLambda + k·step cannot
            // overflow; with firstLambda 380 and step 5, the line with k = 2 must read 390.
            if (!ok || qint64(lambda) != qint64(firstLambda) + k * step)
                good = false;
            for (int c = 0; good && c < n; ++c) {
                // A null slot means the line lies beyond the row, which fails the file instead of
                // writing past the row's end.
                double* target = k < INT_MAX ? slot(table, c, int(k)) : nullptr;
                if (!target) {
                    good = false;
                    break;
                }
                *target = fields.at(c + 1).toDouble(&ok);
                if (!ok)
                    good = false;
            }
        }
        ++k;
    }
    file.close();
    // A file shorter than a row also fails: a CES row of 401 values needs exactly 401 lines, 380
    // to 780 nm.
    if (good)
        for (const QVector<double>* row : rows)
            if (row->size() != k)
                good = false;
    return good;
}

QVector<const QVector<double>*> rowsOf(const Table& t)
{
    QVector<const QVector<double>*> r;
    for (const QVector<double>& row : t)
        r.append(&row);
    return r;
}

// Flattened observer by observer, with X, Y, Z in order within each.
QVector<const QVector<double>*> rowsOf(const Table3& t)
{
    QVector<const QVector<double>*> r;
    for (const Table& obs : t)
        for (const QVector<double>& row : obs)
            r.append(&row);
    return r;
}

QByteArray text(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// Formatted by Qt, which keeps the C locale's decimal point whatever the user's locale.
QByteArray text(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const QString s = QString::vasprintf(format, ap);
    va_end(ap);
    return s.toUtf8();
}

void save(const QString& path, const QByteArray& bytes)
{
    Qv_SaveFile::write(path, bytes);
}

// The heading and body of a two-dimensional table; rowLabel carries one %d.
QByteArray render2(const char* heading, const char* rowLabel, int labelBase, int firstLambda, int stepLambda,
                   int lastLambda, const Table& table, const char* name)
{
    // Every row is taken to have the first row's length, which sets the declared array size.
    const int rows = table.size();
    const int length = rows > 0 ? table.first().size() : 0;
    // heading receives, in order, the row count, the first and last wavelengths as doubles, and
    // the row length.
    QByteArray out = text(heading, rows, double(firstLambda), double(lastLambda), length);
    out += "\n";
    out += text("const double %s[%d][%d] =\n", name, rows, length);
    out += "{\n";
    for (int r = 0; r < rows; ++r) {
        const QVector<double>& row = table.at(r);
        out += text(rowLabel, r + labelBase);
        for (int k = 0; k < row.size(); ++k) {
            out += text("%10.6lf", row.at(k));
            out += k < row.size() - 1 ? ",\t" : "\t";
            // After every tenth value a line break with a comment naming the wavelength of the
            // first of those ten: at step 1, k = 9 writes 380 nm and k = 19 writes 390 nm.
            if (k % 10 == 9)
                out += text("// %dnm\n\t\t\t", firstLambda + (k - 9) * stepLambda);
        }
        out += r < rows - 1 ? "},\t" : "}\t";
        // Names the start of the last group of ten: 401 values at step 1 give 380 + 40·10 = 780
        // nm, and 81 values at step 5 give 380 + 8·10·5 = 780 nm.
        out += text("// %dnm\n", firstLambda + ((row.size() - 1) / 10) * 10 * stepLambda);
    }
    out += "};\n";
    return out;
}

} // namespace

void Qv_ColorRendition_TM3015IF::convertExcelToHeader(const QString& folder)
{
    TM::convertExcelToHeader(folder);
}

void TM::convertExcelToHeader(const QString& folder)
{
    // Each table lives in its own block, so one is freed before the next is read; 401 values cover
    // 380 to 780 nm at 1 nm, and 81 values cover it at 5 nm.
    const QString base = folder + QLatin1Char('/');
    {
        Table ces = makeTable(99, 401);
        if (parseCES(base + QStringLiteral("TM-30-15 CES.txt"), 380, ces))
            writeCES(base + QStringLiteral("Qv_ColorRendition_TM3015_CES.h"), 380, 780, ces);
    }
    {
        // Two observers of three rows each, written out as 2° and 10°.
        Table3 obs(2, makeTable(3, 401));
        if (parseObs(base + QStringLiteral("TM-30-15 Obs.txt"), 380, obs))
            writeObs(base + QStringLiteral("Qv_CIEStandard_Obs.h"), 380, 780, obs);
    }
    {
        Table s012 = makeTable(3, 401);
        if (parseS012(base + QStringLiteral("TM-30-15 S012.txt"), 380, s012))
            writeS012(base + QStringLiteral("Qv_CIEStandard_S012.h"), 380, 780, s012);
    }
    {
        Table f = makeTable(12, 401);
        if (parseF(base + QStringLiteral("TM-30-15 F.txt"), 380, f))
            writeF(base + QStringLiteral("Qv_CIEStandard_F.h"), 380, 780, f);
    }
    {
        Table tcs = makeTable(14, 81);
        if (parseTCS(base + QStringLiteral("CRI TCS.txt"), 380, 5, tcs))
            writeTCS(base + QStringLiteral("Qv_ColorRendition_CRI_TCS.h"), 380, 5, 780, tcs);
    }
}

// Reads 99 value columns with no size check of its own, so the table must have at least 99 rows.
bool TM::parseCES(const QString& path, int firstLambda, Table& table)
{
    return parse(path, firstLambda, 1, 99, false, &table, slot2, rowsOf(table));
}

// Only the observer and row counts are checked; a row shorter than the file fails through slotObs.
bool TM::parseObs(const QString& path, int firstLambda, Table3& table)
{
    if (table.size() < 2 || table.at(0).size() < 3 || table.at(1).size() < 3)
        return false;
    // The only table whose reader collapses tabs.
    return parse(path, firstLambda, 1, 6, true, &table, slotObs, rowsOf(table));
}

bool TM::parseS012(const QString& path, int firstLambda, Table& table)
{
    if (table.size() < 3)
        return false;
    return parse(path, firstLambda, 1, 3, false, &table, slot2, rowsOf(table));
}

bool TM::parseF(const QString& path, int firstLambda, Table& table)
{
    if (table.size() < 12)
        return false;
    return parse(path, firstLambda, 1, 12, false, &table, slot2, rowsOf(table));
}

bool TM::parseTCS(const QString& path, int firstLambda, int stepLambda, Table& table)
{
    if (table.size() < 14)
        return false;
    // The only table read at a step other than 1 nm.
    return parse(path, firstLambda, stepLambda, 14, false, &table, slot2, rowsOf(table));
}

void TM::writeCES(const QString& path, int firstLambda, int lastLambda, const Table& table)
{
    // Row labels run from 1; writeS012 labels its rows from S0.
    save(path, render2("const int    cCES_count\t\t\t= %3d;\n"
                       "const double cCES_minLambda\t\t= %5.1lf;\n"
                       "const double cCES_maxLambda\t\t= %5.1lf;\n"
                       "const int    cCES_numSamples\t= %3d;\n",
                       "/*%d*/\t{\t", 1, firstLambda, 1, lastLambda, table, "cCES"));
}

void TM::writeS012(const QString& path, int firstLambda, int lastLambda, const Table& table)
{
    save(path, render2("const int    cCIEStandard_S012_count\t\t= %3d;\n"
                       "const double cCIEStandard_S012_minLambda\t= %5.1lf;\n"
                       "const double cCIEStandard_S012_maxLambda\t= %5.1lf;\n"
                       "const int    cCIEStandard_S012_numSamples\t= %3d;\n",
                       "/*S%d*/\t{\t", 0, firstLambda, 1, lastLambda, table, "cCIEStandard_S012"));
}

void TM::writeF(const QString& path, int firstLambda, int lastLambda, const Table& table)
{
    save(path, render2("const int    cCIEStandard_F_count\t\t= %3d;\n"
                       "const double cCIEStandard_F_minLambda\t= %5.1lf;\n"
                       "const double cCIEStandard_F_maxLambda\t= %5.1lf;\n"
                       "const int    cCIEStandard_F_numSamples\t= %3d;\n",
                       "/*%d*/\t{\t", 1, firstLambda, 1, lastLambda, table, "cCIEStandard_F"));
}

void TM::writeTCS(const QString& path, int firstLambda, int stepLambda, int lastLambda, const Table& table)
{
    save(path, render2("const int    cTCS_count\t\t\t= %3d;\n"
                       "const double cTCS_minLambda\t\t= %5.1lf;\n"
                       "const double cTCS_maxLambda\t\t= %5.1lf;\n"
                       "const int    cTCS_numSamples\t= %3d;\n",
                       "/*%d*/\t{\t", 1, firstLambda, stepLambda, lastLambda, table, "cTCS"));
}

// The wavelengths in the comments assume a 1 nm step, since no step is passed.
void TM::writeObs(const QString& path, int firstLambda, int lastLambda, const Table3& table)
{
    // The declared sample count comes from the first row of the first observer.
    const int length = !table.isEmpty() && !table.first().isEmpty() ? table.first().first().size() : 0;
    QByteArray out = text("const double cCIEStandard_Obs_minLambda\t\t= %5.1lf;\n", double(firstLambda));
    out += text("const double cCIEStandard_Obs_maxLambda\t\t= %5.1lf;\n", double(lastLambda));
    out += text("const int    cCIEStandard_Obs_numSamples\t= %3d;\n", length);
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < table.size(); ++i) {
        for (int j = 0; j < table.at(i).size() && j < 3; ++j) {
            const QVector<double>& row = table.at(i).at(j);
            out += "\n";
            // Observer index 0 is written as 2°, any other index as 10°.
            out += text("const double cCIEStandard_Obs_%ddeg_%c[%d] =\n", i == 0 ? 2 : 10, letters[j], int(row.size()));
            out += "\t{\t";
            for (int k = 0; k < row.size(); ++k) {
                out += text("%10.6lf", row.at(k));
                out += k < row.size() - 1 ? ",\t" : "\t";
                if (k % 10 == 9)
                    out += text("// %dnm\n\t\t", firstLambda + (k - 9));
            }
            out += text("};\t// %dnm\n", firstLambda + ((row.size() - 1) / 10) * 10);
        }
    }
    save(path, out);
}
