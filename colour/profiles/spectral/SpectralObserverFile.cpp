/*
 * Reads an observer file of text lines "wavelength x̄ ȳ z̄" into three spectra on one equal-step
 * grid, or gives three nulls when any check fails. Two passes run over the same lines: the first
 * finds the range and count of wavelengths, the second fills the spectra and checks that the i-th
 * data line sits exactly on step i. On success the caller owns the three spectra; on failure the
 * unique pointers free them.
 */
#include "colour/profiles/spectral/Qv_SpectralCMM_LCMS.h"

#include "colour/framework/spectra/Qv_ColorSpectrum.h"
#include "colour/profiles/core/ProfileFile.h"

#include <charconv>
#include <cmath>
#include <memory>

namespace {

// Observer files are small tables; anything larger is not one.
constexpr std::uint64_t kMaxObserverFileSize = std::uint64_t(16) << 20;

// A whole field as a finite number in the C locale.
bool number(const QByteArray& field, double* out)
{
    const char* begin = field.constData();
    const char* end = begin + field.size();
    double v = 0.0;
    // The field is refused unless from_chars uses all of it, so leading spaces, a tab or a
    // trailing character leave r.ptr short of end and fail; an empty field fails too.
    const auto r = std::from_chars(begin, end, v);
    if (field.isEmpty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

QList<QByteArray> fieldsOf(QByteArray line)
{
    // Strips a trailing CR as well as LF, so lines from CRLF files parse the same.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Fields are split on single spaces, so two spaces in a row make an empty field, which
    // number() then refuses.
    return line.split(' ');
}

} // namespace

QVector<Qv_ColorSpectrumIF*> Qv_SpectralCMM_LCMS::createSpectralObserver(const QString& path)
{
    QVector<Qv_ColorSpectrumIF*> result(3, nullptr);
    OpenedFile file;
    QByteArray text;
    if (!ProfileFile::open(path, &file, nullptr, kMaxObserverFileSize) || !ProfileFile::readAll(file, &text))
        return result;
    QList<QByteArray> lines = text.split('\n');
    // Drops the empty piece that a final newline leaves; any other empty line gives one empty
    // field and fails the read.
    if (text.endsWith('\n'))
        lines.removeLast();

    // First pass: the wavelengths.
    double smallest = 0.0;
    double largest = 0.0;
    qint64 n = 0;
    for (const QByteArray& line : qAsConst(lines)) {
        const QList<QByteArray> fields = fieldsOf(line);
        // Only a line whose first field is exactly TITLE is skipped, in both passes.
        if (fields.first() == "TITLE")
            continue;
        double lambda = 0.0;
        if (!number(fields.first(), &lambda))
            return result;
        smallest = n == 0 ? lambda : std::min(smallest, lambda);
        largest = n == 0 ? lambda : std::max(largest, lambda);
        ++n;
    }
    // Needs at least two data lines, a positive start and a non-empty range.
    if (n < 2 || !(smallest > 0.0) || !(largest > smallest))
        return result;

    std::unique_ptr<Qv_ColorSpectrumIF> x(new Qv_ColorSpectrum(smallest, largest, int(n)));
    std::unique_ptr<Qv_ColorSpectrumIF> y(new Qv_ColorSpectrum(smallest, largest, int(n)));
    std::unique_ptr<Qv_ColorSpectrumIF> z(new Qv_ColorSpectrum(smallest, largest, int(n)));

    // Second pass: the data lines, on the equal steps the first pass found.
    int i = 0;
    for (const QByteArray& line : qAsConst(lines)) {
        const QList<QByteArray> fields = fieldsOf(line);
        if (fields.first() == "TITLE")
            continue;
        // A line cut short would leave its wavelength at 0 in all three functions.
        if (fields.size() < 4)
            return result;
        double v[4];
        for (int k = 0; k < 4; ++k)
            if (!number(fields[k], &v[k]))
                return result;
        // Data lines must come in ascending order with no gaps or repeats: for 380 to 780 nm in 81
        // lines the step is 400 / 80 = 5, so the third data line (i = 2) must read exactly 390.
        if (i >= n || v[0] != smallest + i * (largest - smallest) / double(n - 1))
            return result;
        (*x)[i] = v[1];
        (*y)[i] = v[2];
        (*z)[i] = v[3];
        ++i;
    }
    if (i != n)
        return result;
    // Ownership passes to the caller only here, once every check has held.
    result = {x.release(), y.release(), z.release()};
    return result;
}
