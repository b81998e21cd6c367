// Diagnostic dumps of the pieces of a camera conversion. Numbers are formatted in the C locale
// whatever the user's locale.

#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"

#include <QString>

#include <cstdio>
#include <set>

namespace {

// Converts to the locale's 8-bit encoding and writes to standard error; no newline is added, so
// callers append their own.
void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

// The label on the first line, as many spaces on the following ones.
struct Label
{
    QString first;
    QString rest;
    // A null label falls back to the given default. The spaces in rest have the same length as the
    // label, so continuation lines line up under the first line's values.
    Label(const char* label, const char* fallback)
        : first(QString::fromLatin1(label ? label : fallback)), rest(first.size(), QLatin1Char(' '))
    {
    }
    const QString& at(int line) const { return line == 0 ? first : rest; }
};

// The set sorts and drops duplicates, so small dimensions print each index once; with value = 1,
// the candidates 0, 0, 0 collapse to {0}.
std::set<int> indices(std::initializer_list<int> list)
{
    return std::set<int>(list);
}

} // namespace

void Qv_ColorProfileDCP::dumpCurve(const Qv_GradationCurve& curve, const char* label)
{
    const Label l(label, "toneCurve");
    const int n = curve.size();
    int line = 0;
    for (int i = 0; i < n; ++i) {
        // Curves of more than 32 points are thinned to every 16th point plus the last; for n = 100
        // it prints i = 0, 16, 32, 48, 64, 80, 96 and 99.
        if (n > 32 && i % 16 != 0 && i != n - 1)
            continue;
        const double x = curve.x(i);
        const double y = curve.y(i);
        QString text = QString::asprintf("%s[%10.6f] = %10.6f", qPrintable(l.at(line++)), x, y);
        // The slope y / x is shown only for positive x and y strictly between 0 and 1; the point
        // (0.5, 0.25) prints 0.5.
        if (x > 0.0 && y > 0.0 && y < 1.0)
            text += QString::asprintf(" - approx.slope = %10.6f", y / x);
        print(text + QLatin1Char('\n'));
    }
}

void Qv_ColorProfileDCP::dumpMatrix(const double m[3][3], const char* label)
{
    if (!m)
        return;
    const Label l(label, "matrix");
    for (int r = 0; r < 3; ++r)
        print(QString::asprintf("%s%s %10.6f %10.6f %10.6f\n", qPrintable(l.at(r)), r == 0 ? " =" : "  ", m[r][0],
                               m[r][1], m[r][2]));
}

void Qv_ColorProfileDCP::dumpVector(const double* v, const char* label)
{
    if (!v)
        return;
    const Label l(label, "vector");
    for (int r = 0; r < 3; ++r)
        print(QString::asprintf("%s%s %10.6f\n", qPrintable(l.at(r)), r == 0 ? " =" : "  ", v[r]));
}

void Qv_ColorProfileDCP::dumpHueSatMap(const double* table, int hue, int saturation, int value, const char* label)
{
    const Label l(label, "hueSatMap");
    // The header with the three dims is printed before the checks, so a rejected table still shows
    // the sizes it claimed.
    print(QString::asprintf("%s           :   hueDim = %d   satDim = %d   valDim = %d\n", qPrintable(l.at(0)), hue,
                           saturation, value));
    if (!table || hue <= 0 || saturation <= 0 || value <= 0)
        return;
    int line = 1;
    for (int vi : indices({0, (value - 1) / 2, value - 1})) {
        // Hue is sampled at its ends and thirds; hue = 6 gives 5 / 3 = 1 and 10 / 3 = 3, hence {0,
        // 1, 3, 5}.
        for (int hi : indices({0, (hue - 1) / 3, (2 * hue - 2) / 3, hue - 1})) {
            for (int si : indices({0, (saturation - 1) / 2, saturation - 1})) {
                // Value is the outermost index, then hue, then saturation, with three doubles per
                // entry; vi = 1, hi = 2, si = 3, hue = 6, saturation = 4 gives 3 x ((6 + 2) x 4 +
                // 3) = 105.
                const double* t = table + 3 * ((std::size_t(vi) * hue + hi) * saturation + si);
                print(QString::asprintf("%s[%2d,%2d,%2d] :   hDelta = %10.6f   sScale = %10.6f   vScale = %10.6f\n",
                                       qPrintable(l.at(line++)), hi, si, vi, t[0], t[1], t[2]));
            }
        }
    }
}

void Qv_ColorProfileDCP::dumpHueSatMap(const QVector<double>& table, const QVector<int>& dims, const char* label)
{
    // QVector::value returns 0 for a missing index, so dims shorter than three print zeros and the
    // pointer overload stops after the header.
    const int hue = dims.value(0);
    const int saturation = dims.value(1);
    const int value = dims.value(2);
    // The table is dumped only when it holds every triple the dims promise.
    const bool whole = dims.size() == 3 && DcpContent::tableSize(dims) == std::uint64_t(table.size());
    dumpHueSatMap(whole ? table.constData() : nullptr, hue, saturation, value, label);
}

// Only the first entry gets the neutral triple (hue shift 0, saturation scale 1, value scale 1);
// the dims only decide whether anything is written.
void Qv_ColorProfileDCP::fillHueSatMap(double* table, int hue, int saturation, int value)
{
    if (!table || hue <= 0 || saturation <= 0 || value <= 0)
        return;
    table[0] = 0.0;
    table[1] = 1.0;
    table[2] = 1.0;
}

void Qv_ColorProfileDCP::fillHueSatMap(QVector<double>& table, const QVector<int>& dims)
{
    // Requires a positive hue division and room for one triple; the saturation and value dims are
    // not consulted.
    if (dims.isEmpty() || dims[0] <= 0 || table.size() < 3)
        return;
    table[0] = 0.0;
    table[1] = 1.0;
    table[2] = 1.0;
}
