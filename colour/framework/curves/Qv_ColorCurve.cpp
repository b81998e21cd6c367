/*
 * Holds one point map per colour channel, with the channel count taken from the type string, and
 * moves the set to and from an XML settings file. load clears everything, reads curveType and
 * sizes the tables through setType. It then visits one group per channel, named by channelGroup,
 * and reads the range parameters, the expected point count and a text block of "x y" lines; a
 * table whose parsed count differs from that count is dropped. save writes the same layout into a
 * temporary file, reads its bytes back and passes them to Qv_SaveFile. A channel converts to a
 * Bezier look-up table in percent or to a cubic spline over the same points.
 */
#include "colour/framework/curves/Qv_ColorCurve.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include "colour/framework/settings/Qv_XmlFile.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

const QString kRoot = QStringLiteral("Qv_ColorCurve");
// Only channel groups marked with this mode are read, and saving always writes it.
const QString kTableMode = QStringLiteral("table");

// More channels than any colour space has: a count beyond it in a file is no channel count
// but a request for unbounded memory.
constexpr int kMaxChannels = 256;

// Shared by addPoint, transpose and file loading, so all three drop the same points.
void insertPoint(QMap<double, double>& points, double x, double y)
{
    // A key that is not a number would break the order of the map.
    if (!std::isnan(x))
        points.insert(x, y);
}

// On failure *out is left untouched, so a missing or malformed value keeps the caller's default;
// e.g. "0.5" gives 0.5, while "abc" returns false.
bool readDouble(const QVariant& v, double* out)
{
    if (!v.isValid())
        return false;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

} // namespace

const QString Qv_ColorCurve::cMultiChannelToken = QStringLiteral("multiChannel");

// Three tables to match the three letters of "rgb".
Qv_ColorCurve::Qv_ColorCurve()
    : mType(QStringLiteral("rgb")), mTables(3)
{
}

// mType starts empty, so load's setType runs for any non-empty type in the file.
Qv_ColorCurve::Qv_ColorCurve(const QString& path)
{
    load(path);
}

Qv_ColorCurve::~Qv_ColorCurve() = default;

bool Qv_ColorCurve::isMultiChannel(const QString& type)
{
    return type.startsWith(cMultiChannelToken, Qt::CaseInsensitive);
}

int Qv_ColorCurve::channels(const QString& type)
{
    // A word longer than any colour space names no channels: from a file it would be a
    // request for a table per character.
    if (!isMultiChannel(type))
        return type.size() <= kMaxChannels ? type.size() : 0;
    // Examples: "rgb" gives 3 through the word rule, "MULTICHANNEL6" matches the token regardless
    // of case and gives 6, and "multiChannel" alone or "multiChannel300" give 0.
    bool ok = false;
    const int n = type.mid(cMultiChannelToken.size()).toInt(&ok, 10);
    return ok && n > 0 && n <= kMaxChannels ? n : 0;
}

int Qv_ColorCurve::channels() const
{
    // Bounded by the table count, so indexes checked against channels() stay inside mTables even
    // if the type and the tables disagree.
    return std::min(channels(mType), int(mTables.size()));
}

QString Qv_ColorCurve::type() const
{
    return mType;
}

void Qv_ColorCurve::setType(const QString& type)
{
    if (type == mType)
        return;
    // A new type drops every point; setting the same type keeps them.
    clear();
    mType = type;
    mTables.resize(channels(type));
}

void Qv_ColorCurve::clear()
{
    for (int i = 0; i < mTables.size(); ++i)
        clear(i);
    // Leaves neither a type nor tables, so channels() is 0 until the next setType.
    mType = QString();
    mTables.clear();
}

void Qv_ColorCurve::clear(int channel)
{
    if (channel < 0 || channel >= mTables.size())
        return;
    // Resets both the points and the ranges to the zero defaults.
    mTables[channel] = tableT();
}

bool Qv_ColorCurve::hasChannel(int channel) const
{
    return channel >= 0 && channel < channels();
}

bool Qv_ColorCurve::isEmpty() const
{
    // Only channels below channels() are inspected.
    for (int i = 0; i < channels(); ++i)
        if (!mTables.at(i).points.isEmpty())
            return false;
    return true;
}

bool Qv_ColorCurve::isEmpty(int channel) const
{
    return !hasChannel(channel) || mTables.at(channel).points.isEmpty();
}

int Qv_ColorCurve::size(int channel) const
{
    return hasChannel(channel) ? mTables.at(channel).points.size() : 0;
}

void Qv_ColorCurve::setRanges(double xMin, double xMax, double yMin, double yMax, int channel)
{
    if (!hasChannel(channel))
        return;
    tableT& t = mTables[channel];
    t.xMin = xMin;
    t.xMax = xMax;
    t.yMin = yMin;
    t.yMax = yMax;
}

void Qv_ColorCurve::addPoint(double x, double y, int channel)
{
    if (hasChannel(channel))
        insertPoint(mTables[channel].points, x, y);
}

void Qv_ColorCurve::removePoint(double x, int channel)
{
    if (hasChannel(channel))
        mTables[channel].points.remove(x);
}

bool Qv_ColorCurve::isMonotonicallyInc(int channel) const
{
    if (!hasChannel(channel))
        return true;
    const QMap<double, double>& points = mTables.at(channel).points;
    bool first = true;
    double previous = 0.0;
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        // Equal y values count as increasing, and a channel with one point or none passes.
        if (!first && it.value() < previous)
            return false;
        previous = it.value();
        first = false;
    }
    return true;
}

bool Qv_ColorCurve::isMonotonicallyInc() const
{
    for (int i = 0; i < channels(); ++i)
        if (!isMonotonicallyInc(i))
            return false;
    return true;
}

void Qv_ColorCurve::transpose(int channel)
{
    if (!hasChannel(channel))
        return;
    tableT& t = mTables[channel];
    // The ranges swap along with the axes.
    std::swap(t.xMin, t.yMin);
    std::swap(t.xMax, t.yMax);
    QMap<double, double> swapped;
    // In ascending order of the old x: of two points with equal y the larger x stays.
    for (auto it = t.points.constBegin(); it != t.points.constEnd(); ++it)
        insertPoint(swapped, it.value(), it.key());
    t.points = swapped;
}

void Qv_ColorCurve::transpose()
{
    for (int i = 0; i < channels(); ++i)
        transpose(i);
}

Qv_BezierLut Qv_ColorCurve::toBezierLut(int channel) const
{
    Qv_BezierLut lut;
    if (!hasChannel(channel))
        return lut;
    const QMap<double, double>& points = mTables.at(channel).points;
    // Normalised coordinates become the percent the look-up table expects, e.g. (0.25, 0.5)
    // becomes (25, 50); the table keeps its default length and maximum.
    for (auto it = points.constBegin(); it != points.constEnd(); ++it)
        lut.addPoint(100.0 * it.key(), 100.0 * it.value());
    return lut;
}

Qv_Spline1 Qv_ColorCurve::toSpline1(int channel) const
{
    return hasChannel(channel) ? Qv_Spline1(mTables.at(channel).points) : Qv_Spline1();
}

QString Qv_ColorCurve::channelGroup(int channel) const
{
    // Callers check hasChannel first, so channel indexes a letter of a plain type. E.g. "rgb"
    // channel 1 gives "gCurve", and channel 2 of a multi-channel set gives "2Curve", which the
    // check below turns into "_2Curve".
    QString group = isMultiChannel(mType) ? QString::number(channel) : QString(mType.at(channel));
    group += QStringLiteral("Curve");
    // An element name cannot begin with a digit (the groups of a multi-channel set) or with
    // most punctuation; an underscore in front keeps such a group storable.
    const QChar c = group.at(0);
    if (!c.isLetter() && c != QLatin1Char('_'))
        group.prepend(QLatin1Char('_'));
    return group;
}

void Qv_ColorCurve::load(const QString& path)
{
    // Because of the clear, a file without a type, or with a type naming no channels, leaves
    // nothing loaded.
    clear();
    Qv_XmlFile file(path);
    file.beginGroup(kRoot);
    const QString type = file.value(QStringLiteral("curveType")).toString();
    // When the file's type is empty it equals the cleared mType, and the tables stay empty.
    if (type != mType)
        setType(type);
    for (int i = 0; i < channels(); ++i)
        loadChannel(file, i);
    file.endGroup();
}

bool Qv_ColorCurve::save(const QString& path) const
{
    // The settings store merges into what a file already holds, so the set is written into a
    // new private file first and then put in place of the old one in one step.
    QTemporaryFile scratch;
    // The temporary file is removed when scratch goes out of scope, on every return path.
    if (!scratch.open())
        return false;
    const QString scratchPath = scratch.fileName();
    {
        // The settings object lives only in this block, so it is gone before the scratch file is
        // read back.
        Qv_XmlFile file(scratchPath);
        file.beginGroup(kRoot);
        file.setValue(QStringLiteral("curveType"), mType);
        for (int i = 0; i < channels(); ++i)
            saveChannel(file, i);
        file.endGroup();
        file.sync();
        // A write or format error returns here, before the target path is touched.
        if (file.status() != QSettings::NoError)
            return false;
    }
    QFile written(scratchPath);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = written.readAll();

    return Qv_SaveFile::write(path, bytes);
}

void Qv_ColorCurve::loadChannel(Qv_XmlFile& file, int channel)
{
    if (!hasChannel(channel))
        return;
    file.beginGroup(channelGroup(channel));
    // A group that is absent or has another mode leaves the channel as load cleared it.
    if (file.value(QStringLiteral("curveMode")).toString() == kTableMode)
        loadTable(file, mTables[channel]);
    file.endGroup();
}

void Qv_ColorCurve::saveChannel(Qv_XmlFile& file, int channel) const
{
    if (!hasChannel(channel))
        return;
    const tableT& t = mTables.at(channel);
    // Channels without points are not written, so reading them back gives empty tables again.
    if (t.points.isEmpty())
        return;
    file.beginGroup(channelGroup(channel));
    file.setValue(QStringLiteral("curveMode"), kTableMode);
    saveTable(file, t);
    file.endGroup();
}

void Qv_ColorCurve::loadTable(Qv_XmlFile& file, tableT& table)
{
    // Starting from defaults means any parameter absent from the file reads as 0.
    table = tableT();
    file.beginGroup(QStringLiteral("tableParameters"));
    readDouble(file.value(QStringLiteral("xMin")), &table.xMin);
    readDouble(file.value(QStringLiteral("xMax")), &table.xMax);
    readDouble(file.value(QStringLiteral("yMin")), &table.yMin);
    readDouble(file.value(QStringLiteral("yMax")), &table.yMax);
    // A missing or non-numeric count reads as 0, which matches only a table without points.
    const int expected = file.value(QStringLiteral("numTablePoints")).toString().toInt();
    file.endGroup();

    const QString text = file.value(QStringLiteral("table")).toString();
    // Empty lines are dropped here, and whitespace-only lines yield no token below.
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QStringRef& line : lines) {
        QStringList parts;
        int start = -1;
        // Splits on whitespace by hand; the extra pass at i == size closes the last token, and a
        // third token stops the scan because the line can no longer be used.
        for (int i = 0; i <= line.size(); ++i) {
            const bool space = i == line.size() || line.at(i).isSpace();
            if (space && start >= 0) {
                parts.append(line.mid(start, i - start).toString());
                start = -1;
            } else if (!space && start < 0) {
                start = i;
            }
            if (parts.size() > 2)
                break;
        }
        // Lines with one token, or with more than two, are ignored.
        if (parts.size() != 2)
            continue;
        bool okX = false, okY = false;
        const double x = parts.at(0).toDouble(&okX);
        const double y = parts.at(1).toDouble(&okY);
        if (okX && okY)
            insertPoint(table.points, x, y);
    }
    // Duplicate x values collapse in the map and unparsable lines are absent, so either makes the
    // count differ and the whole channel is dropped; e.g. numTablePoints 3 with lines "0 0", "0.5
    // 0.4" and "0.5 0.6" gives two points and an empty table.
    if (table.points.size() != expected)
        table = tableT();
}

void Qv_ColorCurve::saveTable(Qv_XmlFile& file, const tableT& table) const
{
    file.beginGroup(QStringLiteral("tableParameters"));
    file.setValue(QStringLiteral("xMin"), table.xMin);
    file.setValue(QStringLiteral("xMax"), table.xMax);
    file.setValue(QStringLiteral("yMin"), table.yMin);
    file.setValue(QStringLiteral("yMax"), table.yMax);
    // Written so that load can tell a complete table from a partial one.
    file.setValue(QStringLiteral("numTablePoints"), int(table.points.size()));
    file.endGroup();

    // One point a line under the element, indented like the document; numbers in the C
    // locale with 15 significant digits.
    const QString indent(12, QLatin1Char(' '));
    QString text = QStringLiteral("\n");
    // Keys are padded to 25 characters so the y values line up in a column; longer numbers are not
    // cut.
    for (auto it = table.points.constBegin(); it != table.points.constEnd(); ++it)
        text += indent + QString::number(it.key(), 'g', 15).leftJustified(25, QLatin1Char(' ')) + QLatin1Char(' ')
              + QString::number(it.value(), 'g', 15) + QLatin1Char('\n');
    text += QString(8, QLatin1Char(' '));
    file.setValue(QStringLiteral("table"), text);
}
