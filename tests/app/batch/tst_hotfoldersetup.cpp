// A running hot folder converts each file under the profiles and the light file of its set-up,
// and the profile the Preferences assume for files that name none, as they are when the file is
// taken: one deleted sends the file to the error folder naming the
// profile (or light) and why, one put back serves the next file without the folder being
// activated again, and one replaced by another gives that other's colours.
#include "../../image/BinaryFixtures.h"
#include "../../image/TestFiles.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderItemWidget.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "tests/support/ColordSpectra.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/TiffLabPixel.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <vector>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

// The picture every file holds: one 8-bit RGB colour, in sRGB.
const unsigned char cColour[3] = {200, 120, 60};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An RGB profile of sRGB's primaries and white whose curves are straight lines: its numbers for
// the same colour are far from sRGB's.
QString linearRgb(const QString& dir)
{
    return densifixture::saveProfile(lcmsprofiles::rgbWithGamma(1.0, 4.3), dir + QStringLiteral("/linear.icc"));
}

// The first pixel of an 8-bit RGB TIFF and the profile it embeds; an empty pixel where it is none.
QByteArray rgbPixel(const QString& path, QByteArray* icc)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    const auto closed = qScopeGuard([tif] { TIFFClose(tif); });
    quint16 bits = 0, photometric = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    quint32 size = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) && data)
        *icc = QByteArray(static_cast<const char*>(data), int(size));
    if (bits != 8 || photometric != PHOTOMETRIC_RGB || samples != 3)
        return {};
    QByteArray row(int(TIFFScanlineSize(tif)), '\0');
    if (TIFFReadScanline(tif, row.data(), 0) < 0)
        return {};
    return row.left(3);
}

// cColour read through the profile `from` and written through `to`, relative colorimetric, by
// Little CMS.
QByteArray expectedRgb(const QString& from, const QString& to)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(QFile::encodeName(from).constData(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(QFile::encodeName(to).constData(), "r");
    cmsHTRANSFORM t = in && out ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0)
                                : nullptr;
    QByteArray rgb(3, '\0');
    if (t)
        cmsDoTransform(t, cColour, rgb.data(), 1);
    if (t)
        cmsDeleteTransform(t);
    if (in)
        cmsCloseProfile(in);
    if (out)
        cmsCloseProfile(out);
    return t ? rgb : QByteArray();
}

// The reflectance of the spectral files: band b (of 31, 400..700 nm) as 16-bit ENVI samples on
// the 4095 scale, rising from 20 % to 80 %.
double sampleOf(int band)
{
    return 819.0 + 82.0 * band;
}

QByteArray lightText(const std::vector<double>& light)
{
    QByteArray names, values;
    for (size_t i = 0; i < light.size(); ++i) {
        names += " nm" + QByteArray::number(360 + 5 * int(i));
        values += ' ' + QByteArray::number(light[i] * 100.0, 'f', 4);
    }
    return "BEGIN_DATA_FORMAT\n" + names + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
}

// Lab (D50) of the spectral files' reflectance under the light, seen by the 2° observer adapted
// to it, straight from colord-data's CIE tables at 5 nm: the reflectance linear between its
// bands and held at its end values beyond them, taken to D50 by the ratio of the light's white.
cmsCIELab expectedLab(const std::vector<double>& light)
{
    int cmfStart = 0;
    const auto cmf = colordRows("/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf", &cmfStart);
    if (cmf.size() != 3 || cmfStart != 360 || light.size() != 85)
        return {-1, 0, 0};
    double sum[3] = {0, 0, 0}, white[3] = {0, 0, 0};
    for (int i = 0; i < 85; ++i) {
        const double at = std::min(std::max((5 * i - 40) / 10.0, 0.0), 30.0);
        const int k = std::min(int(at), 29);
        const double r = (sampleOf(k) * (k + 1 - at) + sampleOf(k + 1) * (at - k)) / 4095.0;
        for (int c = 0; c < 3; ++c) {
            sum[c] += r * light[size_t(i)] * cmf[size_t(c)][size_t(i)];
            white[c] += light[size_t(i)] * cmf[size_t(c)][size_t(i)];
        }
    }
    const cmsCIEXYZ xyz{sum[0] / white[0] * cmsD50_XYZ()->X, sum[1] / white[1], sum[2] / white[2] * cmsD50_XYZ()->Z};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

} // namespace

class TestHotfolderSetUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setUpFilesTakenPerFile_data();
    void setUpFilesTakenPerFile();
    void panelNamesWhatFilesWentOutIn();

private:
    QTemporaryDir m_dir;
    QString m_srgb, m_linear;
    QByteArray m_picture, m_untagged;
    std::vector<double> m_lightA, m_lightD65;
    Envi m_envi;
};

void TestHotfolderSetUp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(withoutOutsidePrograms(m_dir));
    m_srgb = densifixture::srgb(m_dir.path());
    m_linear = linearRgb(m_dir.path());
    QVERIFY(!m_srgb.isEmpty() && !m_linear.isEmpty());
    TestTiff t;
    t.icc = bytesOf(m_srgb);
    t.pixels = QByteArray(int(t.rowBytes() * t.height), '\0');
    for (int i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = char(cColour[i % 3]);
    QVERIFY(t.write(m_dir.filePath("picture.tif")));
    m_picture = bytesOf(m_dir.filePath("picture.tif"));
    QVERIFY(!m_picture.isEmpty());
    t.icc.clear();
    QVERIFY(t.write(m_dir.filePath("untagged.tif")));
    m_untagged = bytesOf(m_dir.filePath("untagged.tif"));
    QVERIFY(!m_untagged.isEmpty());
    m_lightA = colordLight("A");
    m_lightD65 = colordLight("D65");
    QCOMPARE(m_lightA.size(), size_t(85));
    QCOMPARE(m_lightD65.size(), size_t(85));
    QVERIFY(QDir().mkpath(Qv_Tarvik_ApplicationPaths::illuminantsDirPath()));
    m_envi.dataType = 12;
    m_envi.sample = [](int, int, int b) { return sampleOf(b); };
}

void TestHotfolderSetUp::setUpFilesTakenPerFile_data()
{
    QTest::addColumn<QString>("role"); // the file of the set-up that changes under the running hot folder
    QTest::addColumn<QString>("deleted"); // what the file sent after it was deleted is refused with
    QTest::addColumn<bool>("inPlace");    // replaced by writing over the file itself, else by a new file
    const QString noProfile = QStringLiteral("%1 cannot be used: the profile file cannot be read: no such file");
    const QString noLight = QStringLiteral("There is no light file \"Lamp\" in the illuminants folder %1.")
                                .arg(QDir::toNativeSeparators(Qv_Tarvik_ApplicationPaths::illuminantsDirPath()));
    QTest::newRow("working space") << "work" << noProfile.arg("work.icc") << false;
    QTest::newRow("working space, written over") << "work" << noProfile.arg("work.icc") << true;
    QTest::newRow("output profile") << "output" << noProfile.arg("output.icc") << false;
    QTest::newRow("image profile") << "image" << noProfile.arg("image.icc") << false;
    const QString noAssumed = QStringLiteral("The file has no colour profile of its own, and the Preferences' default "
                                             "profile for it: %1.")
                                  .arg(noProfile.arg("assumed.icc"));
    QTest::newRow("default RGB profile of the Preferences") << "assumed" << noAssumed << false;
    QTest::newRow("default RGB profile of the Preferences, written over") << "assumed" << noAssumed << true;
    QTest::newRow("light file") << "light" << noLight << false;
    QTest::newRow("light file, written over") << "light" << noLight << true;
}

// Each file is sent once the change before it is made: converted under the file as it was at
// activation, refused once it is deleted, converted again once it is back, and converted under
// the other profile or light once it was replaced, all without the folder being activated again.
void TestHotfolderSetUp::setUpFilesTakenPerFile()
{
    QFETCH(QString, role);
    QFETCH(QString, deleted);
    QFETCH(bool, inPlace);
    Folders f;
    const bool light = role == "light";
    const QString file = light ? Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + "/Lamp.txt"
                               : f.dir.filePath(role + ".icc");
    // What the file holds at first and once it is replaced.
    const QByteArray first = light ? lightText(m_lightA) : bytesOf(m_srgb);
    const QByteArray other = light ? lightText(m_lightD65) : bytesOf(m_linear);
    QVERIFY(writeFile(file, first));
    const auto removed = qScopeGuard([file] { QFile::remove(file); });
    P p;
    p.setWorkRenderIntent(INTENT_RELATIVE_COLORIMETRIC);
    p.setOutputRenderIntent(INTENT_RELATIVE_COLORIMETRIC);
    if (light) {
        p.setImageType(P::imageTypeSpectral);
        p.setImageObserver(0);
        p.setImageIlluminant(0);
        p.setImageIlluminantName("Lamp");
    } else if (role == "output") {
        p.setUseOutputProfile(true);
        p.setOutputType(P::outputTypeRGBPrinter);
        p.setOutputProfilePath(file);
    } else {
        p.setUseWorkProfile(true);
        p.setWorkProfilePath(role == "work" ? file : m_srgb);
        // The pictures sent name no profile: they are read through the one the Preferences
        // assume for RGB.
        if (role == "assumed")
            Qv_Tarvik_Settings::instance()->setDefaultImgRGBProfilePath(file);
        if (role == "image") {
            p.setImageType(P::imageTypeRGBSpace);
            p.setImageProfilePath(file);
        }
    }
    const auto assumedAgain = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setDefaultImgRGBProfilePath(QString()); });
    HotfolderRun run(p, f.input, f.processed, f.done, f.error);

    // Sends the file `name` and waits until it has left the input folder.
    auto send = [&](const QString& name) {
        if (light) {
            m_envi.write(f.dir.filePath(name));
            return QFile::rename(f.dir.filePath(name + ".raw"), f.input + "/" + name + ".raw") &&
                   QFile::rename(f.dir.filePath(name + ".hdr"), f.input + "/" + name + ".hdr");
        }
        return writeFile(f.dir.filePath(name + ".tif"), role == "assumed" ? m_untagged : m_picture) &&
               QFile::rename(f.dir.filePath(name + ".tif"), f.input + "/" + name + ".tif");
    };
    const QString suffix = light ? ".hdr" : ".tif";
    // Its result holds the colours of the set-up's file holding `held`.
    auto convertedUnder = [&](const QString& name, const QByteArray& held) -> QString {
        const QString result = f.processed + "/" + name + ".tif";
        if (light) {
            const cmsCIELab want = expectedLab(held == first ? m_lightA : m_lightD65);
            const Qv_ColorimetryIF::LabColor got = tifflab::pixel(result);
            if (std::abs(got.L - want.L) < 0.05 && std::abs(got.a - want.a) < 0.05 && std::abs(got.b - want.b) < 0.05)
                return {};
            return QStringLiteral("%1 holds Lab %2 %3 %4, not %5 %6 %7")
                .arg(name).arg(got.L).arg(got.a).arg(got.b).arg(want.L).arg(want.a).arg(want.b);
        }
        const QString heldPath = held == first ? m_srgb : m_linear;
        // The picture's own sRGB into the working space or output profile, or the pixels read
        // through the image profile into the sRGB working space.
        const bool readThrough = role == "image" || role == "assumed";
        const QByteArray want = readThrough ? expectedRgb(heldPath, m_srgb) : expectedRgb(m_srgb, heldPath);
        QByteArray icc;
        const QByteArray got = rgbPixel(result, &icc);
        bool near = got.size() == 3 && want.size() == 3;
        for (int c = 0; near && c < 3; ++c)
            near = std::abs(int(uchar(got[c])) - int(uchar(want[c]))) <= 1;
        // The result says which profile its numbers are in.
        const QByteArray embedded = readThrough ? bytesOf(m_srgb) : held;
        if (near && icc == embedded)
            return {};
        return QStringLiteral("%1 holds %2 (%3 its profile), not %4")
            .arg(name, QString::fromLatin1(got.toHex(' ')), icc == embedded ? "with" : "without",
                 QString::fromLatin1(want.toHex(' ')));
    };

    // As at activation.
    QVERIFY(send("a"));
    TARVIK_TRY_VERIFY(f.files(f.done).contains("a" + suffix), f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(convertedUnder("a", first), QString());

    // Deleted: the next file is refused, naming the file and why.
    QVERIFY(QFile::remove(file));
    QVERIFY(send("b"));
    TARVIK_TRY_VERIFY(f.files(f.error).contains("b" + suffix), f.seen());
    QCOMPARE(run.failed->size(), 1);
    QCOMPARE(run.failed->first().at(0).toString(), "b" + suffix);
    QCOMPARE(run.failed->first().at(1).toString(), deleted);
    QVERIFY(!QFile::exists(f.processed + "/b.tif"));

    // Put back: the next file is converted as the first was.
    QVERIFY(writeFile(file, first));
    QVERIFY(send("c"));
    TARVIK_TRY_VERIFY(f.files(f.done).contains("c" + suffix), f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(convertedUnder("c", first), QString());

    // Replaced by another profile or light: as an editor saves it (a new file under the name),
    // or written over in place, the same file.
    if (inPlace) {
        QVERIFY(writeFile(file, other));
    } else {
        QVERIFY(writeFile(file + ".new", other));
        QVERIFY(::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0);
    }
    QVERIFY(send("d"));
    TARVIK_TRY_VERIFY(f.files(f.done).contains("d" + suffix), f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(convertedUnder("d", other), QString());
    QCOMPARE(run.failed->size(), 1);
    QCOMPARE(run.succeeded->size(), 3);
}

// The output profile's file replaced while the hot folder runs: the panel names the profile the
// last file went out in, not the one its file held when the panel was made, nor the one it holds
// now.
void TestHotfolderSetUp::panelNamesWhatFilesWentOutIn()
{
    Folders f;
    const QString file = f.dir.filePath("output.icc");
    QVERIFY(writeFile(file, bytesOf(m_srgb)));
    P p;
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeRGBPrinter);
    p.setOutputProfilePath(file);
    p.setOutputRenderIntent(INTENT_RELATIVE_COLORIMETRIC);
    Qv_Tarvik_HotfolderList list;
    const int id = list.append(p, f.input, f.processed, f.done, f.error, "output");
    Qv_Tarvik_HotfolderListWidget w(&list);
    auto output = [&] { return w.panel(id)->findChild<Qv_Tarvik_ElidedLabel*>("stxOutput")->fullText(); };
    auto stop = [&] {
        list.setItemIsActive(id, false);
        TARVIK_TRY_VERIFY(!list.itemIsActive(id), "the hot folder is still active");
    };
    auto stopped = qScopeGuard(stop);
    auto replace = [&](const QString& by) {
        return writeFile(file + ".new", bytesOf(by)) &&
               ::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0;
    };
    auto send = [&](const QString& name) {
        return writeFile(f.dir.filePath(name), m_picture) && QFile::rename(f.dir.filePath(name), f.input + "/" + name);
    };
    // Little CMS's own descriptions of its sRGB and of an RGB it was given the primaries of.
    const QString srgb = "sRGB built-in, Relative Colorimetric", other = "RGB built-in, Relative Colorimetric";
    QCOMPARE(output(), srgb);
    list.setItemIsActive(id, true);
    QVERIFY(list.itemIsActive(id));
    QVERIFY(send("a.tif"));
    TARVIK_TRY_VERIFY(f.files(f.done).contains("a.tif"), f.seen());
    QCOMPARE(output(), srgb);
    QVERIFY(replace(m_linear));
    QVERIFY(send("b.tif"));
    TARVIK_TRY_VERIFY(f.files(f.done).contains("b.tif"), f.seen());
    TARVIK_TRY_COMPARE(output(), other);
    // Put back: until a file went out in it, the panel names what the last one did.
    QVERIFY(replace(m_srgb));
    QCOMPARE(list.const_map().value(id)->outputText(), other);
    // Started again, the hot folder names it as its file holds it.
    stop();
    list.setItemIsActive(id, true);
    QVERIFY(list.itemIsActive(id));
    QCOMPARE(output(), srgb);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderSetUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldersetup.moc"
