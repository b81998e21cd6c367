#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"

#include "colour/profiles/core/ProfileFile.h"

#include "colour/profiles/dcp/DcpByteEditor.h"
#include "colour/profiles/dcp/DcpFileCache.h"
#include "colour/profiles/dcp/DcpReader.h"
#include "colour/profiles/dcp/DcpWriter.h"

#include <QFile>
#include <QFileInfo>

#include <utility>


Qv_ColorProfileDCP::Qv_ColorProfileDCP(const QByteArray& bytes) : m_bytes(bytes)
{
    parse(m_bytes);
}

Qv_ColorProfileDCP::Qv_ColorProfileDCP(const QString& path)
{
    readFile(path);
}

Qv_ColorProfileDCP::Qv_ColorProfileDCP(const Qv_ColorProfileIF& source) : m_temperature(source.temperature())
{
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCP*>(&source);
    if (dcp && dcp->isValid()) {
        // What the source's origin holds now: its file read again, or its bytes parsed again,
        // so tables set in memory do not reach the copy. While the source is unchanged and its
        // file stands as it was read, settled then (DcpFileCache), that is the content the
        // source holds: it is taken as it is (its tables shared until either side changes them),
        // instead of reading and comparing the file's megabyte for each of the many copies a
        // raw's first picture makes.
        const bool same =
            !dcp->m_edited &&
            (dcp->m_path.isEmpty() ||
             dcp->m_stamp.unchangedAt(FileStamp::of(QFile::encodeName(dcp->m_path).constData())));
        if (same) {
            m_path = dcp->m_path;
            m_stamp = dcp->m_stamp;
            m_bytes = dcp->m_bytes;
            m_content = dcp->m_content;
        } else if (!dcp->m_path.isEmpty()) {
            readFile(dcp->m_path);
        } else {
            m_bytes = dcp->m_bytes;
            parse(m_bytes);
        }
        return;
    }
    m_content.privateData = source.privateData();
}

void Qv_ColorProfileDCP::readFile(const QString& path)
{
    m_path = path;
    m_content.profileName = QFileInfo(path).completeBaseName();
    // A file that cannot be read whole leaves no profile: its name alone is none.
    OpenedFile file;
    if (!ProfileFile::open(path, &file)) {
        m_path.clear();
        return;
    }
    // Taken before the bytes: a change while they are read then shows as another stamp.
    m_stamp = FileStamp::of(file.fd());
    if (DcpFileCache::findUnchanged(path, m_stamp, m_content))
        return;
    QByteArray read;
    if (!DcpFileCache::readWhole(file, &read)) {
        m_path.clear();
        return;
    }
    if (DcpFileCache::find(path, read, m_stamp, m_content))
        return;
    const QByteArray bytes(read.constData(), read.size());
    parse(bytes);
    DcpFileCache::keep(path, bytes, m_stamp, m_content);
}

void Qv_ColorProfileDCP::parse(const QByteArray& bytes)
{
    DcpReader::read(bytes, m_content);
}

Qv_ColorProfileDCP* Qv_ColorProfileDCP::createProfile(const QByteArray& bytes)
{
    std::unique_ptr<Qv_ColorProfileDCP> p(new Qv_ColorProfileDCP(bytes));
    return p->isValid() ? p.release() : nullptr;
}

Qv_ColorProfileDCP* Qv_ColorProfileDCP::createProfile(const QString& path)
{
    std::unique_ptr<Qv_ColorProfileDCP> p(new Qv_ColorProfileDCP(path));
    return p->isValid() ? p.release() : nullptr;
}

Qv_ColorProfileDCP* Qv_ColorProfileDCP::createProfile(const Qv_ColorProfileIF& source)
{
    std::unique_ptr<Qv_ColorProfileDCP> p(new Qv_ColorProfileDCP(source));
    return p->isValid() ? p.release() : nullptr;
}

bool Qv_ColorProfileDCP::isTwoIlluminant() const
{
    return !Qv_ColorimetryIF::isNull(m_content.colorMatrix1) && m_content.lightSource1 != 0 &&
           !Qv_ColorimetryIF::isNull(m_content.colorMatrix2) && m_content.lightSource2 != 0;
}

bool Qv_ColorProfileDCP::isValid() const
{
    if (!m_path.isEmpty())
        return QFileInfo::exists(m_path);
    return !m_bytes.isEmpty();
}

Qv_ColorProfileIF::eColorSpace Qv_ColorProfileDCP::dataColorSpace() const
{
    return Qv_ColorimetryIF::isNull(m_content.colorMatrix1) ? csGRAY : csRGB;
}

bool Qv_ColorProfileDCP::getXYZTag(eTagID, Qv_ColorimetryIF::xyzColor&, int* err) const
{
    if (err)
        *err = -1;
    return false;
}

bool Qv_ColorProfileDCP::setXYZTag(eTagID, const Qv_ColorimetryIF::xyzColor&, int* err)
{
    if (err)
        *err = -1;
    return false;
}

void Qv_ColorProfileDCP::setTemperature(double kelvin)
{
    if (kelvin == m_temperature)
        return;
    m_temperature = kelvin;
    dropImageTables();
}

bool Qv_ColorProfileDCP::setHueSatTables(const QVector<int>& dims, const QVector<float>* data1,
                                          const QVector<float>* data2)
{
    dropImageTables();
    m_edited = true;
    m_content.hueSatDims.clear();
    m_content.hueSatTable1.clear();
    m_content.hueSatTable2.clear();
    if (!DcpContent::usableHueSatDims(dims))
        return false;
    // Dims too large to describe any table give size 0, which no data may match.
    const std::uint64_t size = DcpContent::tableSize(dims);
    if (size == 0)
        return false;
    for (const QVector<float>* data : {data1, data2}) {
        if (data && std::uint64_t(data->size()) != size)
            return false;
    }
    const auto toDouble = [](const QVector<float>& v) {
        QVector<double> d(v.size());
        for (int i = 0; i < v.size(); ++i)
            d[i] = v[i];
        return d;
    };
    m_content.hueSatDims = dims;
    if (data1)
        m_content.hueSatTable1 = toDouble(*data1);
    if (data2)
        m_content.hueSatTable2 = toDouble(*data2);
    return true;
}

bool Qv_ColorProfileDCP::setHueSatMap1(const QVector<int>& dims, const QVector<float>& data)
{
    return setHueSatTables(dims, &data, nullptr);
}

bool Qv_ColorProfileDCP::setHueSatMap2(const QVector<int>& dims, const QVector<float>& data)
{
    return setHueSatTables(dims, nullptr, &data);
}

bool Qv_ColorProfileDCP::setHueSatMaps(const QVector<int>& dims, const QVector<float>& data1,
                                       const QVector<float>& data2)
{
    return setHueSatTables(dims, &data1, &data2);
}

bool Qv_ColorProfileDCP::updateBuffer()
{
    QByteArray bytes = DcpWriter::write(m_content);
    if (bytes.isEmpty())
        return false;
    m_bytes = std::move(bytes);
    return true;
}

void Qv_ColorProfileDCP::swap(Qv_ColorProfileDCP& other)
{
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_path, other.m_path);
    std::swap(m_stamp, other.m_stamp);
    std::swap(m_content, other.m_content);
    std::swap(m_edited, other.m_edited);
    std::swap(m_temperature, other.m_temperature);
    dropImageTables();
    other.dropImageTables();
}

bool Qv_ColorProfileDCP::dataDCPCurve(QByteArray& bytes, int* curveCount, int* pointCount, int* bits, bool* flag,
                                      void** data, void** second, void** third)
{
    return DcpByteEditor::dataDCPCurve(bytes, curveCount, pointCount, bits, flag, data, second, third);
}

bool Qv_ColorProfileDCP::setDescription(QByteArray& bytes, const QString& name)
{
    return DcpByteEditor::setDescription(bytes, name);
}
