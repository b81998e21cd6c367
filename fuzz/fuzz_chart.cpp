// Chart descriptions as the chart import takes them: a QTX file turned into measurement text,
// and measurement text drawn as the chart picture the program loads (square patches with a
// border), read once and drawn from that text as the load does. The input is tried both as QTX
// and as measurement text.
#include "FuzzSupport.h"

#include "image/chart/QTX2Target.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/MeasurementText.h"
#include "image/writing/ChartPicture.h"

#include <QFile>

#include <string>

namespace {

// Small patches keep the picture of a large chart small: the readers are under test, not the
// TIFF writer.
constexpr int cPatchSize = 2;

void drawChart(const QByteArray& measurements, const QByteArray& picture)
{
    std::string text;
    if (readMeasurementText(measurements.constData(), &text) != 0)
        return;
    CgatsRefusal why;
    chartPicture(text, picture.constData(), -1, -1, cPatchSize, &why);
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
        drawChart(converted, picture);
    drawChart(in, picture);
    return 0;
}
