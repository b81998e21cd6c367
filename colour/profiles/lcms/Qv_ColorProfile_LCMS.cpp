#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"

#include "colour/profiles/core/IccTagEditor.h"
#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/core/IccTagTable.h"
#include "colour/profiles/lcms/IccTagParse.h"
#include "colour/profiles/lcms/LcmsSharedBytes.h"
#include "colour/profiles/lcms/Qv_LcmsLog.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include <QCryptographicHash>

#include <limits>

// Little CMS skips tag-table entries it finds broken; a profile whose table lies about its
// sizes or offsets is refused as a whole here instead.
static cmsHPROFILE openFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !IccTagTable::isWellFormed(bytes))
        return nullptr;
    Qv_LcmsLog::install();
    return openLcmsProfileSharing(bytes);
}

static QByteArray readWholeFile(const QString& path)
{
    QByteArray bytes;
    ProfileFile::read(path, &bytes);
    return bytes;
}

static QByteArray digestOf(const QByteArray& bytes, const QByteArray& prefix = QByteArray())
{
    // The prefix is hashed ahead of the bytes rather than joined to a copy of them, which for a
    // large profile would cost a few milliseconds of fresh memory.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(prefix);
    hash.addData(bytes);
    return hash.result();
}

Qv_ColorProfile_LCMS::Qv_ColorProfile_LCMS() = default;

Qv_ColorProfile_LCMS::Qv_ColorProfile_LCMS(const QByteArray& bytes)
    : m_bytes(bytes) // Qt's implicit sharing: a later write to the caller's array copies it
{
    m_profile = openFromBytes(m_bytes);
    if (m_profile)
        m_identity = digestOf(m_bytes);
    else
        m_bytes.clear();
}

Qv_ColorProfile_LCMS::Qv_ColorProfile_LCMS(const QString& path)
    : Qv_ColorProfile_LCMS(readWholeFile(path))
{
    // The bytes read here are the profile from now on: its pixels, its copies, what is embedded
    // of it and its digest all come from this one reading, whatever the file holds later.
    if (isValid())
        m_path = path;
}

Qv_ColorProfile_LCMS::Qv_ColorProfile_LCMS(const Qv_ColorProfileIF& other)
{
    const auto* source = dynamic_cast<const Qv_ColorProfile_LCMS*>(&other);
    if (!source || !source->isValid())
        return;
    // The same bytes as the source parsed: its digest of them stands, and hashing a large
    // profile again would cost milliseconds on every copy.
    m_profile = openFromBytes(source->m_bytes);
    if (!m_profile)
        return;
    m_bytes = source->m_bytes;
    m_path = source->m_path;
    m_identity = source->m_edited ? digestOf(m_bytes) : source->m_identity;
}

Qv_ColorProfile_LCMS::Qv_ColorProfile_LCMS(const Qv_ColorProfile_LCMS& other)
    : Qv_ColorProfile_LCMS(static_cast<const Qv_ColorProfileIF&>(other))
{
}

Qv_ColorProfile_LCMS::~Qv_ColorProfile_LCMS()
{
    if (m_profile)
        cmsCloseProfile(m_profile);
}

void Qv_ColorProfile_LCMS::swap(Qv_ColorProfile_LCMS& other) noexcept
{
    m_bytes.swap(other.m_bytes);
    m_path.swap(other.m_path);
    std::swap(m_profile, other.m_profile);
    m_identity.swap(other.m_identity);
    std::swap(m_edited, other.m_edited);
}

void swap(Qv_ColorProfile_LCMS& a, Qv_ColorProfile_LCMS& b) noexcept
{
    a.swap(b);
}

cmsHPROFILE Qv_ColorProfile_LCMS::lcmsProfile() const
{
    return m_profile;
}

QByteArray Qv_ColorProfile_LCMS::identity() const
{
    return m_identity;
}

Qv_ColorProfile_LCMS* Qv_ColorProfile_LCMS::createSysProfile()
{
    return new Qv_ColorProfile_LCMS();
}

bool Qv_ColorProfile_LCMS::isValid() const
{
    return !m_bytes.isEmpty();
}

Qv_ColorProfileIF::eColorSpace Qv_ColorProfile_LCMS::dataColorSpace() const
{
    return m_profile ? eColorSpace(cmsGetColorSpace(m_profile)) : csNone;
}

Qv_ColorProfileIF::eColorSpace Qv_ColorProfile_LCMS::profileConnectionSpace() const
{
    return m_profile ? eColorSpace(cmsGetPCS(m_profile)) : csNone;
}

Qv_ColorProfileIF::eProfileClass Qv_ColorProfile_LCMS::profileClass() const
{
    return m_profile ? eProfileClass(cmsGetDeviceClass(m_profile)) : pcNone;
}

QByteArray Qv_ColorProfile_LCMS::rawTag(std::uint32_t sig) const
{
    if (!m_profile || !cmsIsTag(m_profile, cmsTagSignature(sig)))
        return {};
    const cmsUInt32Number size = cmsReadRawTag(m_profile, cmsTagSignature(sig), nullptr, 0);
    if (size == 0 || size > cmsUInt32Number(std::numeric_limits<int>::max()))
        return {};
    QByteArray tag(int(size), '\0');
    const cmsUInt32Number read = cmsReadRawTag(m_profile, cmsTagSignature(sig), tag.data(), size);
    if (read != size)
        return {};
    return tag;
}

QString Qv_ColorProfile_LCMS::description() const
{
    const QByteArray tag = rawTag(fourcc("desc"));
    QString text;
    switch (IccTagParse::typeOf(tag)) {
    case fourcc("desc"):
        IccTagParse::textDescription(tag, &text);
        break;
    case fourcc("mluc"):
        IccTagParse::localizedText(tag, "en", "US", &text);
        break;
    case fourcc("text"):
        IccTagParse::text(tag, &text);
        break;
    default:
        break;
    }
    return text;
}

QByteArray Qv_ColorProfile_LCMS::buffer() const
{
    return m_bytes;
}

QString Qv_ColorProfile_LCMS::path() const
{
    return m_path;
}

bool Qv_ColorProfile_LCMS::getMatrixTag(eTagID tag, double m[3][3]) const
{
    double v[9];
    if (!m || !IccTagParse::s15Fixed16Array(rawTag(iccTag(tag)), 9, v))
        return false;
    for (int i = 0; i < 9; ++i)
        m[i / 3][i % 3] = double(float(v[i]));
    return true;
}

bool Qv_ColorProfile_LCMS::getTextTag(eTagID tag, QString& text) const
{
    return IccTagParse::text(rawTag(iccTag(tag)), &text);
}

bool Qv_ColorProfile_LCMS::getXYZTag(eTagID tag, Qv_ColorimetryIF::xyzColor& value, int*) const
{
    double v[3];
    if (!IccTagParse::xyz(rawTag(iccTag(tag)), v))
        return false;
    value.x = v[0];
    value.y = v[1];
    value.z = v[2];
    return true;
}

bool Qv_ColorProfile_LCMS::setXYZTag(eTagID tag, const Qv_ColorimetryIF::xyzColor& value, int*)
{
    const std::uint32_t sig = iccTag(tag);
    const double v[3] = {value.x, value.y, value.z};
    const QByteArray replaced = IccTagParse::withFirstXYZ(rawTag(sig), v);
    if (replaced.isEmpty())
        return false;
    double stored[3];
    IccTagParse::xyz(replaced, stored);
    // A tag Little CMS knows is written in its cooked form, so transforms built afterwards see
    // the new value; only private signatures go in as raw bytes.
    bool written = false;
    switch (sig) {
    case fourcc("wtpt"): case fourcc("bkpt"): case fourcc("rXYZ"): case fourcc("gXYZ"): case fourcc("bXYZ"):
    case fourcc("lumi"): {
        cmsCIEXYZ xyz{stored[0], stored[1], stored[2]};
        written = cmsWriteTag(m_profile, cmsTagSignature(sig), &xyz);
        break;
    }
    default:
        written = cmsWriteRawTag(m_profile, cmsTagSignature(sig), replaced.constData(),
                                 cmsUInt32Number(replaced.size()));
        break;
    }
    // Worked out now rather than when first asked, so that identity() only reads and may be
    // called from many threads at once. From the digest before and the change, not from the
    // whole profile written out anew, which for a large table profile costs more than the
    // transform it keys; a write that failed part-way leaves the profile as it now stands, and
    // that is hashed.
    const quint32 tagSig = sig;
    const QByteArray change = written ? QByteArray(reinterpret_cast<const char*>(&tagSig), sizeof tagSig) + replaced
                                      : Qv_LcmsWorldContext::profileBytes(m_profile);
    m_identity = change.isEmpty() ? QByteArray() : digestOf(change, QByteArrayLiteral("edited") + m_identity);
    m_edited = true;
    return written;
}

bool Qv_ColorProfile_LCMS::getTRCTag(eTagID, QVector<int>*, double*)
{
    return false;
}

bool Qv_ColorProfile_LCMS::setTRCTag(eTagID, double)
{
    return false;
}

bool Qv_ColorProfile_LCMS::update() const
{
    return false;
}

bool Qv_ColorProfile_LCMS::getProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err)
{
    const QByteArray file = m_path.toUtf8();
    return ICC_PB_getProfileTag(file.constData(), sig, size, data, err);
}

bool Qv_ColorProfile_LCMS::setProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err)
{
    const QByteArray file = m_path.toUtf8();
    return ICC_PB_setProfileTag(file.constData(), sig, size, data, err);
}
