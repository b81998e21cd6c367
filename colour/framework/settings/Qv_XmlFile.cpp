#include "colour/framework/settings/Qv_XmlFile.h"

#include "colour/framework/io/Qv_SaveFile.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString kArrayPrefix = QStringLiteral("arrayElement_");

bool isXmlSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D;
}

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (!isXmlSpace(c))
            return false;
    return true;
}

// Characters an XML 1.0 document can carry (as text or as a character reference).
bool isXmlText(const QString& s)
{
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = s.at(i).unicode();
        if (u == 0x09 || u == 0x0A || u == 0x0D)
            continue;
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(s.at(i + 1).unicode()))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(u))
            return false;
    }
    return true;
}

bool isNameStart(uint c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// An XML name without a colon (a colon would ask the reader for a namespace).
bool isXmlName(const QString& s)
{
    if (s.isEmpty() || !isXmlText(s))
        return false;
    const QVector<uint> ucs4 = s.toUcs4();
    if (!isNameStart(ucs4.first()))
        return false;
    for (uint c : ucs4)
        if (!isNameChar(c))
            return false;
    return true;
}

QString elementName(const QString& segment)
{
    bool isInt = false;
    segment.toInt(&isInt, 10);
    return isInt ? kArrayPrefix + segment : segment;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const int t = a.userType();
    if (t == QMetaType::Double || t == QMetaType::Float) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

bool isEmptyValue(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::QStringList: return v.toStringList().isEmpty();
    case QMetaType::QVariantList: return v.toList().isEmpty();
    case QMetaType::QVariantMap: return v.toMap().isEmpty();
    case QMetaType::QVariantHash: return v.toHash().isEmpty();
    case QMetaType::QByteArray: return v.toByteArray().isEmpty();
    default: return false;
    }
}

// The text under which a value is stored, or false when that text would not give the value
// back. Values read back as strings, so "gives back" means: the text converts to the same
// value of the original type.
bool valueText(const QVariant& v, QString* text)
{
    if (!v.isValid()) {
        text->clear();
        return true;
    }
    *text = v.toString();
    if (!isXmlText(*text))
        return false;
    if (v.userType() == QMetaType::QString)
        return true;
    // Written as empty, read as absent: right only for a value that is itself empty.
    if (isBlank(*text))
        return text->isEmpty() && (v.isNull() || isEmptyValue(v));
    QVariant back(*text);
    if (!back.convert(v.userType()))
        return false;
    return sameValue(back, v);
}

// Writes the map into bytes; false when the map cannot be written so that it reads back.
bool render(const QSettings::SettingsMap& map, QByteArray* bytes, QSettings::SettingsMap* expected)
{
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();

    QStringList open;
    QString root;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QStringList segments = it.key().split(QLatin1Char('/'), Qt::KeepEmptyParts, Qt::CaseSensitive);
        // A document has one root element.
        if (root.isNull())
            root = segments.first();
        else if (segments.first() != root)
            return false;

        QString text;
        if (!valueText(it.value(), &text))
            return false;

        int e = 0;
        while (e < open.size() && e < segments.size() && open.at(e) == segments.at(e))
            ++e;
        // The map is sorted, so a key never ends inside the open path; a key that did would
        // put its value into another key's element.
        if (e == segments.size())
            return false;
        for (int i = open.size(); i > e; --i)
            writer.writeEndElement();
        for (int i = e; i < segments.size(); ++i) {
            const QString name = elementName(segments.at(i));
            if (!isXmlName(name))
                return false;
            writer.writeStartElement(name);
        }
        // A carriage return as such would come back as a line feed.
        const QStringList lines = text.split(QLatin1Char('\r'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                writer.writeEntityReference(QStringLiteral("#13"));
            if (!lines.at(i).isEmpty())
                writer.writeCharacters(lines.at(i));
        }
        if (!isBlank(text))
            expected->insert(it.key(), text);
        open = segments;
    }
    for (int i = open.size(); i > 0; --i)
        writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

} // namespace

QSettings::Format Qv_XmlFile::xmlFormat()
{
    // Registered on first use rather than by a static initialiser, which the linker may drop
    // from a static library; a function-local static is built once even under threads.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("xml"), readXmlFile, writeXmlFile, Qt::CaseSensitive);
    return format;
}

bool Qv_XmlFile::readXmlFile(QIODevice& device, QSettings::SettingsMap& map)
{
    if (device.size() > kMaxFileBytes)
        return false;
    QXmlStreamReader reader(&device);
    // The key of the open element, kept as elements open and close (rather than joined anew
    // for every text), and where each open element's segment starts in it.
    QString path;
    QVector<int> segmentStarts;
    bool sawElement = false;
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Every key is stored whole: a document nested without end, or with names without
            // end, would cost time and memory with the square of its size.
            if (segmentStarts.size() >= kMaxDepth)
                return false;
            QStringRef name = reader.qualifiedName();
            if (name.startsWith(kArrayPrefix))
                name = name.mid(kArrayPrefix.size());
            segmentStarts.append(path.size());
            if (!path.isEmpty())
                path += QLatin1Char('/');
            path += name;
            if (path.size() > kMaxKeyLength)
                return false;
            sawElement = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!segmentStarts.isEmpty())
                path.truncate(segmentStarts.takeLast());
            break;
        case QXmlStreamReader::Characters: {
            const QString text = reader.text().toString();
            if (!isBlank(text) && !segmentStarts.isEmpty())
                map.insert(path, text);
            break;
        }
        default:
            break;
        }
    }
    // An empty store is written as the declaration alone; reading it back gives no keys and
    // is no error.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !sawElement)
        return true;
    return !reader.hasError();
}

bool Qv_XmlFile::writeXmlFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QByteArray bytes;
    QSettings::SettingsMap expected;
    if (!render(map, &bytes, &expected) || bytes.size() > kMaxFileBytes)
        return false;

    // Read the document back before it goes out: what the reader makes of it is what the
    // store will see next time, and it must be the map just written.
    QBuffer check(&bytes);
    check.open(QIODevice::ReadOnly);
    QSettings::SettingsMap back;
    if (!readXmlFile(check, back) || back != expected)
        return false;

    // The settings store commits its save file without looking at the final flush.
    return Qv_SaveFile::writeDevice(device, bytes);
}

Qv_XmlFile::Qv_XmlFile(const QString& path)
    : mSettings(new QSettings(path, xmlFormat()))
{
}

Qv_XmlFile::~Qv_XmlFile()
{
    delete mSettings;
}

void Qv_XmlFile::beginGroup(const QString& prefix) { mSettings->beginGroup(prefix); }
void Qv_XmlFile::endGroup() { mSettings->endGroup(); }
QString Qv_XmlFile::group() const { return mSettings->group(); }
int Qv_XmlFile::beginReadArray(const QString& prefix) { return mSettings->beginReadArray(prefix); }
void Qv_XmlFile::beginWriteArray(const QString& prefix, int size) { mSettings->beginWriteArray(prefix, size); }
void Qv_XmlFile::endArray() { mSettings->endArray(); }
void Qv_XmlFile::setArrayIndex(int i) { mSettings->setArrayIndex(i); }
void Qv_XmlFile::setValue(const QString& key, const QVariant& value) { mSettings->setValue(key, value); }

QVariant Qv_XmlFile::value(const QString& key, const QVariant& defaultValue) const
{
    return mSettings->value(key, defaultValue);
}

void Qv_XmlFile::sync() { mSettings->sync(); }
QSettings::Status Qv_XmlFile::status() const { return mSettings->status(); }
