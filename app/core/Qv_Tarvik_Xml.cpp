#include "app/core/Qv_Tarvik_Xml.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/framework/settings/Qv_IniFile.h"
#include "colour/framework/settings/Qv_XmlFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The reduced form of a spot-list name read from a store: a bare file name, so that a name
// from a collection file cannot lead out of the spot-list folder.
QString spotListFileName(const QString& stored)
{
    const QString name = QFileInfo(stored).fileName();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// A stored value as a line of the message names it: plain text, shortened, as a hand-edited
// value may be anything.
QString shownValue(const QVariant& stored)
{
    QString text = stored.toString().simplified();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return text;
}

} // namespace

Qv_Tarvik_Xml::Qv_Tarvik_Xml()
    : settings(new QSettings(Qv_IniFile::iniFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                             QCoreApplication::applicationName()))
{
}

Qv_Tarvik_Xml::Qv_Tarvik_Xml(const QString& path)
    : settings(new QSettings(path, Qv_XmlFile::xmlFormat()))
{
}

Qv_Tarvik_Xml::Qv_Tarvik_Xml(QSettings* own)
    : settings(own)
{
}

Qv_Tarvik_Xml::~Qv_Tarvik_Xml()
{
    delete settings;
}

QSettings* Qv_Tarvik_Xml::exchangeStore(QSettings* other)
{
    QSettings* previous = settings;
    settings = other;
    return previous;
}

QVector<int> Qv_Tarvik_Xml::beginReadHeldArray(QSettings& s, const QString& prefix, int cap)
{
    const int stored = s.beginReadArray(prefix);
    QVector<int> held;
    if (stored > 0) {
        // Elements are the groups "1" to "size" inside the array.
        const QStringList groups = s.childGroups();
        for (const QString& group : groups) {
            bool ok = false;
            const int index = group.toInt(&ok, 10);
            if (ok && index > 0 && index <= stored && index <= cap)
                held.append(index - 1);
        }
        std::sort(held.begin(), held.end());
        held.erase(std::unique(held.begin(), held.end()), held.end());
    }
    return held;
}

int Qv_Tarvik_Xml::heldArrayLength(QSettings& s, const QString& prefix, int cap)
{
    const QVector<int> held = beginReadHeldArray(s, prefix, cap);
    s.endArray();
    return held.isEmpty() ? 0 : held.last() + 1;
}

template <typename List, typename Read>
List Qv_Tarvik_Xml::readHeldArray(QSettings& s, const QString& prefix, int cap, Read read)
{
    List list;
    const QVector<int> held = beginReadHeldArray(s, prefix, cap);
    bool haveMissing = false;
    typename List::value_type missing{};
    int next = 0;
    for (int index : held) {
        for (; next < index; ++next) {
            if (!haveMissing) {
                s.setArrayIndex(next);
                missing = read();
                haveMissing = true;
            }
            list.push_back(missing);
        }
        s.setArrayIndex(index);
        list.push_back(read());
        next = index + 1;
    }
    s.endArray();
    return list;
}

QVariant Qv_Tarvik_Xml::value(const QString& key, const QVariant& defaultValue) const
{
    return settings->value(key, defaultValue);
}

void Qv_Tarvik_Xml::setValue(const QString& key, const QVariant& value)
{
    settings->setValue(key, value);
}

int Qv_Tarvik_Xml::beginReadArray(const QString& prefix)
{
    return settings->beginReadArray(prefix);
}

void Qv_Tarvik_Xml::beginWriteArray(const QString& prefix, int size)
{
    settings->beginWriteArray(prefix, size);
}

void Qv_Tarvik_Xml::setArrayIndex(int i)
{
    settings->setArrayIndex(i);
}

void Qv_Tarvik_Xml::endArray()
{
    settings->endArray();
}

void Qv_Tarvik_Xml::beginGroup(const QString& prefix)
{
    settings->beginGroup(prefix);
}

void Qv_Tarvik_Xml::endGroup()
{
    settings->endGroup();
}

QString Qv_Tarvik_Xml::group() const
{
    return settings->group();
}

void Qv_Tarvik_Xml::remove(const QString& key)
{
    settings->remove(key);
}

QString Qv_Tarvik_Xml::collectionName() const
{
    return settings->value(QStringLiteral("name")).toString();
}

int Qv_Tarvik_Xml::collectionImageIndex() const
{
    bool ok = false;
    const int index = settings->value(QStringLiteral("currentImageIndex")).toInt(&ok);
    return ok ? index : 0;
}

QStringList Qv_Tarvik_Xml::collectionImageList()
{
    QSettings& s = *settings;
    // A count that differs from the elements the list holds (a list cut short, an element
    // missing, elements beyond the count) is named: the images opened are those held.
    const int claimed = s.beginReadArray(QStringLiteral("imageList"));
    s.endArray();
    const int held = beginReadHeldArray(s, QStringLiteral("imageList"), kMaxHeldElements).size();
    s.endArray();
    const QStringList list = readHeldArray<QStringList>(s, QStringLiteral("imageList"), kMaxHeldElements,
                                                        [&] { return s.value(QStringLiteral("path")).toString(); });
    if (claimed != held || list.size() != held)
        noteFieldProblem(tr("the image count reads %1, but the list holds %2")
                             .arg(claimed)
                             .arg(held));
    return list;
}

void Qv_Tarvik_Xml::noteFieldProblem(const QString& text)
{
    // Bounded: a store read again and again (the application settings) keeps only the first.
    if (fieldProblems.size() < kMaxFieldProblems)
        fieldProblems.append(FieldProblem{settings->group(), text});
    else
        ++droppedFieldProblems;
}

int Qv_Tarvik_Xml::takeDroppedFieldProblems()
{
    return std::exchange(droppedFieldProblems, 0);
}

QList<Qv_Tarvik_Xml::FieldProblem> Qv_Tarvik_Xml::takeFieldProblems()
{
    QList<FieldProblem> taken;
    taken.swap(fieldProblems);
    return taken;
}

Qv_Tarvik_ImageParameter Qv_Tarvik_Xml::readImageParameter()
{
    return readImageParameter(Qv_Tarvik_ImageParameter());
}

Qv_Tarvik_ImageParameter Qv_Tarvik_Xml::collectionImageParameter()
{
    return readImageParameter();
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_Xml::collectionImageParameterList()
{
    return collectionImageParameterList(Qv_Tarvik_ImageParameter());
}

Qv_Tarvik_ImageParameter Qv_Tarvik_Xml::readImageParameter(const Qv_Tarvik_ImageParameter& start)
{
    Qv_Tarvik_ImageParameter p(start);
    QSettings& s = *settings;
    bool ok = false;

    // A field is taken as written or named (noteFieldProblem): a value that cannot be read, or
    // that the record does not take, leaves the field as it was before, and a field the record
    // lacks reads as it always has. A record without any key is one a writer left out (fewer
    // records than images): it reads as the start record without a word.
    const bool written = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
    const auto note = [&](const QString& key, const QString& field) {
        if (!written)
            return;
        if (!s.contains(key)) {
            noteFieldProblem(tr("%1 is missing").arg(field));
            return;
        }
        noteFieldProblem(tr("%1 reads '%2'").arg(field, shownValue(s.value(key))));
    };
    using P = Qv_Tarvik_ImageParameter;
    const auto takeInt = [&](const QString& key, const QString& field, void (P::*set)(int), int (P::*get)() const) {
        bool isNumber = false;
        const int v = s.value(key).toInt(&isNumber);
        if (isNumber) {
            (p.*set)(v);
            if ((p.*get)() == v)
                return;
        }
        note(key, field);
    };
    const auto readBool = [&](const QString& key, const QString& field) {
        const QString stored = s.value(key).toString().trimmed().toLower();
        if (stored == QLatin1String("true") || stored == QLatin1String("1"))
            return true;
        if (stored != QLatin1String("false") && stored != QLatin1String("0"))
            note(key, field);
        return false;
    };

    takeInt(QStringLiteral("imageType"), tr("the image type"), &P::setImageType, &P::imageType);
    const double kelvin = s.value(QStringLiteral("imageColorTemp")).toDouble(&ok);
    if (ok && kelvin > 0.0)
        p.setImageColorTemp(kelvin);
    else
        note(QStringLiteral("imageColorTemp"), tr("the colour temperature"));
    takeInt(QStringLiteral("imageIlluminant"), tr("the illuminant"), &P::setImageIlluminant, &P::imageIlluminant);
    takeInt(QStringLiteral("imageObserver"), tr("the observer"), &P::setImageObserver, &P::imageObserver);
    takeInt(QStringLiteral("imageIlluRenderIntent"), tr("the rendering intent of the illuminant"),
            &P::setImageIlluRenderIntent, &P::imageIlluRenderIntent);
    takeInt(QStringLiteral("workRenderIntent"), tr("the rendering intent of the working space"),
            &P::setWorkRenderIntent, &P::workRenderIntent);
    takeInt(QStringLiteral("outputRenderIntent"), tr("the rendering intent of the output"),
            &P::setOutputRenderIntent, &P::outputRenderIntent);
    takeInt(QStringLiteral("monitorRenderIntent"), tr("the rendering intent of the monitor"),
            &P::setMonitorRenderIntent, &P::monitorRenderIntent);
    takeInt(QStringLiteral("outputType"), tr("the output type"), &P::setOutputType, &P::outputType);
    const int depth = s.value(QStringLiteral("wantBitDepth")).toInt(&ok);
    p.setWantBitDepth(ok ? depth : 0);
    if (!ok)
        note(QStringLiteral("wantBitDepth"), tr("the bit depth"));
    p.setUseWorkProfile(readBool(QStringLiteral("useWorkProfile"), tr("the use of the working space")));
    p.setUseOutputProfile(readBool(QStringLiteral("useOutputProfile"), tr("the use of the output profile")));
    p.setImageObserverName(s.value(QStringLiteral("imageObserverName")).toString());
    p.setImageIlluminantName(s.value(QStringLiteral("imageIlluminantName")).toString());
    if (written && p.imageType() == P::imageTypeSpectral)
        takeOfferedLight(p);
    p.setSpotListName(spotListFileName(s.value(QStringLiteral("spotListName")).toString()));

    // A path is kept as stored, also when its file is missing today (an unplugged disk, a
    // profile the user will put back): it is named among the fields not taken as written, the
    // consumer reports it, and the next save keeps it.
    // A shipped profile stored under the folder it lay in before comes from where it lies now.
    using Paths = Qv_Tarvik_ApplicationPaths;
    p.m_imageProfilePath = Paths::shippedProfileNowAt(s.value(QStringLiteral("imageProfilePath")).toString());
    p.m_workProfilePath = Paths::shippedProfileNowAt(s.value(QStringLiteral("workProfilePath")).toString());
    p.m_outputProfilePath = Paths::shippedProfileNowAt(s.value(QStringLiteral("outputProfilePath")).toString());
    // Kept, but named: the file of a profile in use is not there today.
    const auto profileThere = [&](bool used, const QString& stored, const QString& field) {
        if (written && used && !stored.isEmpty() && !QFileInfo::exists(stored))
            noteFieldProblem(tr("%1 names %2, which does not exist").arg(field, stored));
    };
    profileThere(true, p.m_imageProfilePath, tr("the image profile"));
    profileThere(p.useWorkProfile(), p.m_workProfilePath, tr("the working-space profile"));
    profileThere(p.useOutputProfile(), p.m_outputProfilePath, tr("the output profile"));

    p.setSpotOpacityList(readHeldArray<std::vector<double>>(s, QStringLiteral("spotOpacityList"), kMaxHeldElements, [&] {
        bool isNumber = false;
        const double opacity = s.value(QStringLiteral("spot")).toDouble(&isNumber);
        return isNumber ? opacity : 0.5;
    }));
    p.setSpotNameList(readHeldArray<QStringList>(s, QStringLiteral("spotNameList"), kMaxHeldElements,
                                                 [&] { return s.value(QStringLiteral("spot")).toString(); }));

    // A record stored without a channel list keeps the default flags; an empty stored list
    // stays empty.
    if (s.contains(QStringLiteral("channelList/size"))) {
        p.setChannelActiveList(readHeldArray<std::vector<bool>>(s, QStringLiteral("channelList"), kMaxHeldElements, [&] {
            return s.value(QStringLiteral("isChannelActive"), false).toBool();
        }));
    }
    return p;
}

void Qv_Tarvik_Xml::takeOfferedLight(Qv_Tarvik_ImageParameter& p)
{
    // The set-up dialog offers the lights of the weighting tables, a light file by its name
    // (illuminant 0), and the 2° and 10° observers. Whatever else a hand-edited file holds the
    // weighting takes for another light than the one the tab and the dialog would name (an F
    // light, which has no table, or 0 without a light file, for D50; a table light under
    // observer 2 or 3 for D50 and 2°): it is named with what is used, and the record holds that.
    using C = Qv_ColorimetryIF;
    const QString notOffered = tr("%1 reads '%2', which the set-up does not offer: %3 is used");
    const int observer = p.imageObserver();
    const bool observerKept = C::observerID(C::eObserver(observer)) >= 0;
    if (!observerKept) {
        p.setImageObserver(C::CIE_1931_2deg);
        noteFieldProblem(notOffered.arg(tr("the observer"), QString::number(observer),
                                        C::observerName(C::CIE_1931_2deg)));
    }
    const int illuminant = p.imageIlluminant();
    const QString name = p.imageIlluminantName();
    const QString tableName = C::illuminantName(C::eIlluminant(illuminant));
    if (C::spectralWeightID(C::eIlluminant(illuminant)) >= 0) {
        // Weighed from its table: a light file's name beside it is not weighed under.
        if (!name.isEmpty()) {
            p.setImageIlluminantName(QString());
            noteFieldProblem(tr("%1 reads '%2' beside the table light %3, which the set-up does not offer: %3 is "
                                "used")
                                 .arg(tr("the light file"), shownValue(name), tableName));
        }
        return;
    }
    if (illuminant == 0 && !name.isEmpty())
        return;
    // A light file's name is weighed whatever number stands beside it; without one, D50.
    p.setImageIlluminant(name.isEmpty() ? int(C::illuminantD50) : 0);
    const QString used = name.isEmpty() ? C::illuminantName(C::illuminantD50) : shownValue(name);
    const QString stored = QString::number(illuminant);
    if (!observerKept) {
        noteFieldProblem(tableName.isEmpty()
                             ? notOffered.arg(tr("the illuminant"), stored, used)
                             : tr("%1 reads '%2' (%3), which the set-up does not offer: %4 is used")
                                   .arg(tr("the illuminant"), stored, tableName, used));
        return;
    }
    // Only the light is replaced: the observer the record names stays, and the message says so,
    // lest the user take the replacement for the weighting's D50 and 2° default.
    const QString kept = C::observerName(C::eObserver(observer));
    noteFieldProblem(tableName.isEmpty()
                         ? tr("%1 reads '%2', which the set-up does not offer: %3 is used, under the observer "
                              "kept, %4")
                               .arg(tr("the illuminant"), stored, used, kept)
                         : tr("%1 reads '%2' (%3), which the set-up does not offer: %4 is used, under the observer "
                              "kept, %5")
                               .arg(tr("the illuminant"), stored, tableName, used, kept));
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_Xml::collectionImageParameterList(const Qv_Tarvik_ImageParameter& start)
{
    return readHeldArray<QList<Qv_Tarvik_ImageParameter>>(*settings, QStringLiteral("imageParameterList"),
                                                           kMaxHeldElements, [&] { return readImageParameter(start); });
}

QList<QList<QPointF> > Qv_Tarvik_Xml::collectionFixedDensiPtsList()
{
    return readHeldArray<QList<QList<QPointF> >>(*settings, QStringLiteral("fixedDensiPtsList"), kMaxHeldElements,
                                                 [&] { return readFixedDensiPts(); });
}

QList<QPointF> Qv_Tarvik_Xml::readFixedDensiPts()
{
    // A point without both numbers is left out, so a missing element is too.
    QList<QPointF> points;
    const QVector<int> held = beginReadHeldArray(*settings, QStringLiteral("fixedDensiPts"), kMaxHeldElements);
    for (int j : held) {
        settings->setArrayIndex(j);
        bool ok = false;
        const double x = settings->value(QStringLiteral("pt_x")).toDouble(&ok);
        if (!ok)
            continue;
        const double y = settings->value(QStringLiteral("pt_y")).toDouble(&ok);
        if (ok)
            points << QPointF(x, y);
    }
    settings->endArray();
    return points;
}

bool Qv_Tarvik_Xml::collectionWantSyncParameter()
{
    // Read as the records' yes and no are: a value that is neither is named and reads as no, as
    // a collection without the field does.
    const QString key = QStringLiteral("wantSyncParameter");
    const QVariant stored = settings->value(key);
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (settings->contains(key) && text != QLatin1String("false") && text != QLatin1String("0"))
        noteFieldProblem(
            tr("%1 reads '%2'").arg(tr("the use of one set-up for all images"), shownValue(stored)));
    return false;
}

void Qv_Tarvik_Xml::writeCollection(const QString& name, int currentImageIndex, const QStringList& imagePaths,
                                    const QList<Qv_Tarvik_ImageParameter>& parameterList,
                                    const Qv_Tarvik_ImageParameter& parameter,
                                    const QList<QList<QPointF> >& fixedDensiPtsList, bool wantSyncParameter)
{
    QSettings& s = *settings;
    if (!name.isEmpty())
        s.setValue(QStringLiteral("name"), name);
    s.setValue(QStringLiteral("currentImageIndex"), currentImageIndex);

    const int n = imagePaths.size();
    s.beginWriteArray(QStringLiteral("imageList"), n);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("path"), imagePaths.at(i));
    }
    s.endArray();

    // One record per image; a caller that passes fewer leaves the rest to read as defaults.
    s.beginWriteArray(QStringLiteral("imageParameterList"), n);
    for (int i = 0; i < n && i < parameterList.size(); ++i) {
        s.setArrayIndex(i);
        writeImageParameter(parameterList.at(i));
    }
    s.endArray();

    writeImageParameter(parameter);

    s.beginWriteArray(QStringLiteral("fixedDensiPtsList"), fixedDensiPtsList.size());
    for (int i = 0; i < fixedDensiPtsList.size(); ++i) {
        s.setArrayIndex(i);
        writeFixedDensiPts(fixedDensiPtsList.at(i));
    }
    s.endArray();

    s.setValue(QStringLiteral("wantSyncParameter"), wantSyncParameter);
}

void Qv_Tarvik_Xml::writeImageParameter(const Qv_Tarvik_ImageParameter& p)
{
    QSettings& s = *settings;
    s.setValue(QStringLiteral("imageType"), p.imageType());
    s.setValue(QStringLiteral("imageColorTemp"), p.imageColorTemp());
    s.setValue(QStringLiteral("imageObserver"), p.imageObserver());
    s.setValue(QStringLiteral("imageObserverName"), p.imageObserverName());
    s.setValue(QStringLiteral("imageIlluminant"), p.imageIlluminant());
    s.setValue(QStringLiteral("imageIlluminantName"), p.imageIlluminantName());
    s.setValue(QStringLiteral("imageIlluRenderIntent"), p.imageIlluRenderIntent());
    s.setValue(QStringLiteral("imageProfilePath"), p.imageProfilePath());
    s.setValue(QStringLiteral("wantBitDepth"), p.wantBitDepth());
    s.setValue(QStringLiteral("useWorkProfile"), p.useWorkProfile());
    s.setValue(QStringLiteral("workProfilePath"), p.workProfilePath());
    s.setValue(QStringLiteral("workRenderIntent"), p.workRenderIntent());
    s.setValue(QStringLiteral("useOutputProfile"), p.useOutputProfile());
    s.setValue(QStringLiteral("outputType"), p.outputType());
    s.setValue(QStringLiteral("outputProfilePath"), p.outputProfilePath());
    s.setValue(QStringLiteral("outputRenderIntent"), p.outputRenderIntent());
    s.setValue(QStringLiteral("monitorRenderIntent"), p.monitorRenderIntent());
    s.setValue(QStringLiteral("spotListName"), p.spotListName());

    const std::vector<double>& opacities = p.spotOpacityList();
    s.beginWriteArray(QStringLiteral("spotOpacityList"), static_cast<int>(opacities.size()));
    for (size_t i = 0; i < opacities.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        s.setValue(QStringLiteral("spot"), opacities[i]);
    }
    s.endArray();

    const QStringList& names = p.spotNameList();
    s.beginWriteArray(QStringLiteral("spotNameList"), names.size());
    for (int i = 0; i < names.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("spot"), names.at(i));
    }
    s.endArray();

    const std::vector<bool>& flags = p.channelActiveList();
    s.beginWriteArray(QStringLiteral("channelList"), static_cast<int>(flags.size()));
    for (size_t i = 0; i < flags.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        s.setValue(QStringLiteral("isChannelActive"), static_cast<bool>(flags[i]));
    }
    s.endArray();
}

void Qv_Tarvik_Xml::writeFixedDensiPts(const QList<QPointF>& points)
{
    QSettings& s = *settings;
    s.beginWriteArray(QStringLiteral("fixedDensiPts"), points.size());
    for (int j = 0; j < points.size(); ++j) {
        s.setArrayIndex(j);
        s.setValue(QStringLiteral("pt_x"), points.at(j).x());
        s.setValue(QStringLiteral("pt_y"), points.at(j).y());
    }
    s.endArray();
}
