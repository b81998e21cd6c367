// Chart descriptions as the chart import takes them: a QTX file turned into measurement text,
// and measurement text drawn as chart pictures (square patches with a border, and one pixel
// per patch). The input is tried both as QTX and as measurement text.
#include "FuzzSupport.h"

#include "image/chart/QTX2Target.h"
#include "image/writing/Target2TIFF.h"

#include <QFile>

namespace {

// Small patches keep the picture of a large chart small: the readers are under test, not the
// TIFF writer.
constexpr int cPatchSize = 2;

void drawCharts(const QByteArray& measurements, const QByteArray& picture)
{
    Target2TIFF(measurements.constData(), picture.constData(), -1, -1, cPatchSize);
    Target2TIFF(measurements.constData(), picture.constData(), -1, -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = FuzzSupport::writeInput(QStringLiteral("chart.qtx"), data, size);
    if (input.isEmpty())
        return 0;
    const QByteArray in = QFile::encodeName(input);
    const QByteArray converted = QFile::encodeName(FuzzSupport::folder().filePath(QStringLiteral("chart.txt")));
    const QByteArray picture = QFile::encodeName(FuzzSupport::folder().filePath(QStringLiteral("chart.tif")));

    QFile::remove(QFile::decodeName(converted));
    if (QTX2Target(in.constData(), converted.constData()) == 0)
        drawCharts(converted, picture);
    drawCharts(in, picture);
    return 0;
}
