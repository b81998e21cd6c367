#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include "../FreshHome.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WorkDeadline.h"

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <lcms2.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;
using P = Qv_Tarvik_ImageParameter;

namespace {

// A blue paint at 400, 410, .. 700 nm, in percent.
const double cBlue[31] = {22.11, 26.04, 30.82, 35.93, 40.56, 43.82, 45.0,  43.82, 40.56, 35.93, 30.82,
                          26.04, 22.11, 19.23, 17.32, 16.17, 15.55, 15.24, 15.09, 15.03, 15.01, 15.0,
                          15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0};

// Its Lab against D50 by Argyll's spec2cie (2.3.1), -i <light> -o <observer>.
const C::LabColor cD50TwoDegrees{50.0293, 2.23205, -33.5836};
const C::LabColor cD50TenDegrees{51.3418, -2.96593, -30.644};
const C::LabColor cD65TenDegrees{52.1167, -1.95678, -43.2416};

// A measurement file of one patch of the blue paint: the program opens it as a spectral chart.
QByteArray blueChart()
{
    QByteArray columns = "SAMPLE_LOC";
    QByteArray values = "A1";
    for (int k = 0; k < 31; ++k) {
        columns += " SPECTRAL_NM" + QByteArray::number(400 + 10 * k);
        values += ' ' + QByteArray::number(cBlue[k], 'f', 2);
    }
    return "CGATS.17\nORIGINATOR \"tests\"\nBEGIN_DATA_FORMAT\n" + columns +
           "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
}

QString text(const C::LabColor& lab)
{
    return QStringLiteral("%1 %2 %3").arg(lab.L, 0, 'f', 2).arg(lab.a, 0, 'f', 2).arg(lab.b, 0, 'f', 2);
}

// Empty when each of the three values lies within tolerance of the expected one, else both.
QString outside(const C::LabColor& got, const C::LabColor& expected, double tolerance)
{
    const bool near = std::abs(got.L - expected.L) < tolerance && std::abs(got.a - expected.a) < tolerance &&
                      std::abs(got.b - expected.b) < tolerance;
    return near ? QString() : QStringLiteral("reads %1, expected %2").arg(text(got), text(expected));
}

// The Lab a readout panel shows in a column ("Org" the original, "Out" the last, which the
// collection's panel shows); L* -1 where it shows none.
C::LabColor shownLab(const Qv_Tarvik_DensitometerWidget* panel, const QString& column)
{
    double lab[3] = {-1, 0, 0};
    const char* names[3] = {"L", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        const auto* value = panel->findChild<QLabel*>(QStringLiteral("stx") + column + QLatin1String(names[i]));
        bool ok = false;
        const double v = value ? value->text().toDouble(&ok) : 0.0;
        if (!ok)
            return C::LabColor{-1, 0, 0};
        lab[i] = v;
    }
    return C::LabColor{lab[0], lab[1], lab[2]};
}

// The original Lab the first fixed point's panel of the tab shows; L* -1 where it shows none.
C::LabColor fixedPointLab(const Qv_Tarvik_ImageMatcher* tab)
{
    const Qv_Tarvik_FixedDensiListWidget* list = tab->fixedDensiListWidget();
    if (!list || list->itemWidgets().isEmpty())
        return C::LabColor{-1, 0, 0};
    return shownLab(list->itemWidgets().first(), QStringLiteral("Org"));
}

// An equal-energy light at 10 nm, up to the end of its data block.
QByteArray evenLightUnended()
{
    QByteArray columns, values;
    for (int k = 0; k < 31; ++k) {
        columns += " nm" + QByteArray::number(400 + 10 * k);
        values += " 100";
    }
    return "BEGIN_DATA_FORMAT\n" + columns + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + values + "\n";
}

// A warm light at 10 nm, rising from 20 at 400 nm to 200 at 700 nm, whole.
QByteArray warmLight()
{
    QByteArray columns, values;
    for (int k = 0; k < 31; ++k) {
        columns += " nm" + QByteArray::number(400 + 10 * k);
        values += ' ' + QByteArray::number(20 + 6 * k);
    }
    return "BEGIN_DATA_FORMAT\n" + columns + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
}

// A light of the size the even one has, whole, warmer: rising from 100 at 400 nm to 190 at 700 nm.
QByteArray warmLightOfEvenSize()
{
    QByteArray columns, values;
    for (int k = 0; k < 31; ++k) {
        columns += " nm" + QByteArray::number(400 + 10 * k);
        values += ' ' + QByteArray::number(100 + 3 * k);
    }
    return "BEGIN_DATA_FORMAT\n" + columns + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
}

// Writes bytes over the file in place, without truncating it, and sets its times back to what
// they were: only its change time (where the clock ticks in time) tells of the change.
bool rewriteKeepingTimes(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    const bool timed = ::futimens(fd, times) == 0;
    return ::close(fd) == 0 && written && timed;
}

// The picture's colour at its centre (the chart is one patch); 0 where there is no picture.
QRgb pictureColour(const Qv_Tarvik_ImageMatcher* tab)
{
    const QImage& picture = tab->resultImage();
    return picture.isNull() ? QRgb(0) : picture.pixel(picture.width() / 2, picture.height() / 2) | 0xFF000000u;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("%1/%2/%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// That Lab (D50) on the display the window draws for, by Little CMS at relative colorimetric
// intent, in 8 bits: through the profile the screen has, else the RGB profile taken for images
// without one, as the tab takes it.
QRgb displayOfLab(const QWidget& window, const C::LabColor& lab)
{
    const QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QRect g = screen ? screen->geometry() : QRect();
    const std::unique_ptr<Qv_ColorProfileIF> monitor(
        Qv_ColorProfileIF::createMonitorProfile(QPoint((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2)));
    QByteArray bytes = monitor ? monitor->buffer() : QByteArray();
    if (!monitor) {
        QFile assumed(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB));
        if (assumed.open(QIODevice::ReadOnly))
            bytes = assumed.readAll();
    }
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE display = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    cmsHTRANSFORM toRgb = display ? cmsCreateTransform(labProfile, TYPE_Lab_DBL, display, TYPE_RGB_DBL,
                                                       INTENT_RELATIVE_COLORIMETRIC,
                                                       cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
                                  : nullptr;
    const cmsCIELab in{lab.L, lab.a, lab.b};
    double rgb[3] = {0, 0, 0};
    if (toRgb)
        cmsDoTransform(toRgb, &in, rgb, 1);
    if (toRgb)
        cmsDeleteTransform(toRgb);
    if (display)
        cmsCloseProfile(display);
    cmsCloseProfile(labProfile);
    auto byte = [](double v) { return qBound(0, int(std::lround(v * 255.0)), 255); };
    return qRgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// Empty where each channel lies within tolerance of the expected one, else both.
QString outsideRgb(QRgb got, QRgb expected, int tolerance)
{
    const bool near = std::abs(qRed(got) - qRed(expected)) <= tolerance &&
                      std::abs(qGreen(got) - qGreen(expected)) <= tolerance &&
                      std::abs(qBlue(got) - qBlue(expected)) <= tolerance;
    return near ? QString() : QStringLiteral("shows %1, expected %2").arg(rgbText(got), rgbText(expected));
}

} // namespace

// Each collection reads its spectral images under the observer and light of its own image
// set-up: a choice made in one collection's set-up dialog changes neither the picture nor the
// readouts of another, and a change of a collection's set-up recomputes its readout and its
// fixed measuring points. The figures are held to Argyll's spec2cie.
class TestCollectionObserver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachCollectionReadsUnderItsOwnObserver();
    void aLightFileCutShortIsSaidNotReplaced();
    void aLightFileDeletedIsSaidWhenNextDrawn();
    void aLightFileGoneEmptiesTheShownReadout_data();
    void aLightFileGoneEmptiesTheShownReadout();
    void thePictureFollowsItsLightFile_data();
    void thePictureFollowsItsLightFile();
    void aFixedPointReadsUnderThePicturesLight();
    void theTabNamesTheLightItWeighs_data();
    void theTabNamesTheLightItWeighs();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Opens the chart in the window and waits until it shows it as a spectral image.
    bool showChart(Qv_Tarvik_CollectionWindow& window);
    // The original Lab the window's densitometer reads at the centre of the tab's patch.
    C::LabColor readAtCentre(Qv_Tarvik_CollectionWindow& window);
    // Sets observer and illuminant in the window's image set-up dialog, as the user does, and
    // presses OK.
    void chooseInDialog(Qv_Tarvik_CollectionWindow& window, int observer, int illuminant);
    // Chooses the light file of that name (without its suffix) in the set-up dialog, and OK.
    void chooseLightFile(Qv_Tarvik_CollectionWindow& window, const QString& name);
    // Writes a light file into the illuminants folder, and a Lab profile into the Preferences:
    // the clouds of spectra are Lab, drawn through it.
    void writeLightWithLabProfile(QFile& light, const QByteArray& bytes);
    // Writes the even light as the light file "Lamp", shows the chart under it and waits until its picture is drawn as the
    // readout's Lab at the centre, *lab, gives it.
    void showUnderLamp(Qv_Tarvik_CollectionWindow& window, C::LabColor* lab);

    QTemporaryDir m_dir;
};

void TestCollectionObserver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile chart(path("blue chart.txt"));
    QVERIFY(chart.open(QIODevice::WriteOnly));
    const QByteArray bytes = blueChart();
    QCOMPARE(chart.write(bytes), qint64(bytes.size()));
}

bool TestCollectionObserver::showChart(Qv_Tarvik_CollectionWindow& window)
{
    window.resize(900, 600);
    window.show();
    window.catchAddTab(path("blue chart.txt"), true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    return tab &&
           QTest::qWaitFor([tab] { return !tab->shownImagePath().isEmpty() && !tab->isComputing(); },
                           workdeadline::ms()) &&
           tab->imageChannels() == 31 && window.imageParameter().imageType() == P::imageTypeSpectral;
}

C::LabColor TestCollectionObserver::readAtCentre(Qv_Tarvik_CollectionWindow& window)
{
    C::LabColor read{-1, 0, 0};
    const QMetaObject::Connection c =
        connect(&window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel,
                [&read](QPoint, int, QVector<double>, C::LabColor orgLab) { read = orgLab; });
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    tab->catchMousePosImageViewer(tab->pixmapPosFromRelPos(QPointF(0.5, 0.5)).toPoint());
    disconnect(c);
    return read;
}

void TestCollectionObserver::chooseInDialog(Qv_Tarvik_CollectionWindow& window, int observer, int illuminant)
{
    bool found = false;
    answerModal<Qv_Tarvik_ImageProfileDialog>([&](Qv_Tarvik_ImageProfileDialog* dialog) {
        auto* observers = dialog->findChild<QComboBox*>(QStringLiteral("cbbObserver"));
        auto* illuminants = dialog->findChild<QComboBox*>(QStringLiteral("cbbIlluminant"));
        found = observers && illuminants && observers->findData(observer) >= 0 &&
                illuminants->findData(illuminant) >= 0;
        if (found) {
            observers->setCurrentIndex(observers->findData(observer));
            illuminants->setCurrentIndex(illuminants->findData(illuminant));
        }
        dialog->accept();
    });
    window.catchChooseImageProfile();
    QVERIFY2(found, "the set-up dialog offers no such observer or illuminant");
    QCOMPARE(window.imageParameter().imageObserver(), observer);
    QCOMPARE(window.imageParameter().imageIlluminant(), illuminant);
}

void TestCollectionObserver::chooseLightFile(Qv_Tarvik_CollectionWindow& window, const QString& name)
{
    bool found = false;
    answerModal<Qv_Tarvik_ImageProfileDialog>([&](Qv_Tarvik_ImageProfileDialog* dialog) {
        auto* illuminants = dialog->findChild<QComboBox*>(QStringLiteral("cbbIlluminant"));
        const int index = illuminants ? illuminants->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
        found = index >= 0;
        if (found)
            illuminants->setCurrentIndex(index);
        dialog->accept();
    });
    window.catchChooseImageProfile();
    QVERIFY2(found, "the set-up dialog offers no such light file");
    QCOMPARE(window.imageParameter().imageIlluminantName(), name);
}

void TestCollectionObserver::writeLightWithLabProfile(QFile& light, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(light.fileName()).absolutePath()));
    QVERIFY(light.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(light.write(bytes), qint64(bytes.size()));
    light.close();
    const std::unique_ptr<Qv_ColorProfileIF> lab(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(lab && lab->save(path("lab.icc")));
    Qv_Tarvik_Settings::instance()->setDefaultLabProfilePath(path("lab.icc"));
}

void TestCollectionObserver::showUnderLamp(Qv_Tarvik_CollectionWindow& window, C::LabColor* lab)
{
    QFile light(Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Lamp.txt"));
    writeLightWithLabProfile(light, evenLightUnended() + "END_DATA\n");
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
    chooseLightFile(window, QStringLiteral("Lamp"));
    if (QTest::currentTestFailed())
        return;
    const Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    *lab = readAtCentre(window);
    QVERIFY2(lab->L >= 0.0, "no reading under the light file");
    // The picture of the table light the chart opened under goes once the set-up's pause is over.
    const QRgb expected = displayOfLab(window, *lab);
    TARVIK_TRY_VERIFY(!tab->isComputing() && outsideRgb(pictureColour(tab), expected, 2).isEmpty(),
                      QStringLiteral("under the even light the picture ") +
                          outsideRgb(pictureColour(tab), expected, 2));
}

// A collection whose set-up names a light file that was cut short on disk shows neither a
// picture, nor clouds, nor a reading under another light: the tab and the densitometer say why.
void TestCollectionObserver::aLightFileCutShortIsSaidNotReplaced()
{
    const QByteArray whole = evenLightUnended();
    QFile light(Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Even.txt"));
    writeLightWithLabProfile(light, whole + "END_DATA\n");
    if (QTest::currentTestFailed())
        return;
    {
        Qv_Tarvik_CollectionWindow window;
        QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
        chooseLightFile(window, QStringLiteral("Even"));
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
        TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture under the light file");
        QVERIFY2(readAtCentre(window).L >= 0.0, "no reading under the light file");
        QVERIFY2(tab->lightFailure().isEmpty(), qPrintable(tab->lightFailure()));
        QVERIFY(!tab->imageCloud().isEmpty());
    }

    // The file cut short, and the collection opened again with the same set-up.
    QVERIFY(light.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(light.write(whole) > 0);
    light.close();
    Qv_Tarvik_CollectionWindow window;
    QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
    chooseLightFile(window, QStringLiteral("Even"));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const QString reason = QStringLiteral("Even.txt cannot be read: the file is cut short");
    TARVIK_TRY_VERIFY(!tab->isComputing() && tab->lightFailure().contains(reason),
                      QStringLiteral("the tab says \"%1\"").arg(tab->lightFailure()));
    TARVIK_TRY_VERIFY(!tab->isComputing() && tab->resultImage().isNull(), "a picture under another light");
    QVERIFY2(tab->imageCloud().isEmpty() && tab->resultCloud().isEmpty(), "clouds under another light");
    // Beside the light's name, shortened at the window's edge and whole on hover.
    const auto* said = tab->findChild<Qv_Tarvik_ElidedLabel*>(QStringLiteral("stxEmbeddedProfile"));
    QVERIFY(said);
    QVERIFY2(said->isVisible() && said->fullText().contains(reason), qPrintable(said->fullText()));
    QVERIFY2(said->toolTip().contains(reason), qPrintable(said->toolTip()));
    // And in place of the picture.
    const auto* viewer = tab->findChild<QLabel*>(QStringLiteral("lblImage"));
    QVERIFY(viewer);
    QVERIFY2(viewer->text().contains(reason), qPrintable(viewer->text()));
    const C::LabColor read = readAtCentre(window);
    QVERIFY2(!(read.L >= 0.0), qPrintable(QStringLiteral("a reading under another light: ") + text(read)));
    const auto* panel = window.findChild<Qv_Tarvik_DensitometerWidget*>(QStringLiteral("wgtDensitometer"));
    QVERIFY(panel);
    QVERIFY2(panel->refusal().contains(reason), qPrintable(panel->refusal()));
    QVERIFY(light.remove());
}

// A light file deleted while a collection is shown under it: the next picture says the light is
// gone, as the export does, the clouds go with it, and the next reading gives no Lab but why.
void TestCollectionObserver::aLightFileDeletedIsSaidWhenNextDrawn()
{
    QFile light(Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Brief.txt"));
    writeLightWithLabProfile(light, evenLightUnended() + "END_DATA\n");
    if (QTest::currentTestFailed())
        return;

    Qv_Tarvik_CollectionWindow window;
    QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
    chooseLightFile(window, QStringLiteral("Brief"));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture under the light file");
    QVERIFY2(readAtCentre(window).L >= 0.0, "no reading under the light file");
    QVERIFY(!tab->imageCloud().isEmpty());

    QVERIFY(light.remove());
    QVERIFY(tab->setZoomFactor(tab->zoomFactor() * 2.0));
    const QString reason = QStringLiteral("There is no light file \"Brief\"");
    TARVIK_TRY_VERIFY(!tab->isComputing() && tab->lightFailure().contains(reason),
                      QStringLiteral("the tab says \"%1\"").arg(tab->lightFailure()));
    QVERIFY2(tab->resultImage().isNull(), "a picture under a light that is gone");
    QVERIFY2(tab->imageCloud().isEmpty() && tab->resultCloud().isEmpty(),
             "clouds under a light that is gone");
    const C::LabColor read = readAtCentre(window);
    QVERIFY2(!(read.L >= 0.0),
             qPrintable(QStringLiteral("a reading under a light that is gone: ") + text(read)));
    const auto* panel = window.findChild<Qv_Tarvik_DensitometerWidget*>(QStringLiteral("wgtDensitometer"));
    QVERIFY(panel);
    QVERIFY2(panel->refusal().contains(reason), qPrintable(panel->refusal()));
}

void TestCollectionObserver::aLightFileGoneEmptiesTheShownReadout_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    const QString none = QStringLiteral("There is no light file \"Lamp\"");
    QTest::newRow("removed") << QStringLiteral("remove") << none;
    QTest::newRow("renamed to a backup") << QStringLiteral("rename") << none;
    QTest::newRow("cut short") << QStringLiteral("cut")
                               << QStringLiteral("Lamp.txt cannot be read: the file is cut short");
}

// The light file goes while the pointer rests on the picture: once the tab draws the reason in
// place of the picture, the readout panel shows no Lab of the picture that went but why, without
// waiting for the pointer to move; and the light put back brings the picture and the readout back.
void TestCollectionObserver::aLightFileGoneEmptiesTheShownReadout()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QByteArray whole = evenLightUnended() + "END_DATA\n";
    const QString lamp = Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Lamp.txt");
    QFile light(lamp);
    writeLightWithLabProfile(light, whole);
    if (QTest::currentTestFailed())
        return;

    Qv_Tarvik_CollectionWindow window;
    QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
    chooseLightFile(window, QStringLiteral("Lamp"));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture under the light file");
    const auto* panel = window.findChild<Qv_Tarvik_DensitometerWidget*>(QStringLiteral("wgtDensitometer"));
    QVERIFY(panel);
    const QString out = QStringLiteral("Out");
    QVERIFY2(readAtCentre(window).L >= 0.0, "no reading under the light file");
    const C::LabColor before = shownLab(panel, out);
    QVERIFY2(before.L >= 0.0, "the panel shows no Lab under the light file");

    if (change == QLatin1String("remove")) {
        QVERIFY(light.remove());
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(lamp, lamp + QLatin1Char('~')));
    } else {
        QVERIFY(light.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(light.write(evenLightUnended()) > 0);
        light.close();
    }
    QVERIFY(tab->setZoomFactor(tab->zoomFactor() * 2.0));
    TARVIK_TRY_VERIFY(!tab->isComputing() && tab->lightFailure().contains(reason),
                      QStringLiteral("the tab says \"%1\"").arg(tab->lightFailure()));
    QVERIFY2(tab->resultImage().isNull(), "a picture under a light that is gone");
    TARVIK_TRY_VERIFY(!(shownLab(panel, out).L >= 0.0),
                      QStringLiteral("the panel still shows the Lab of the picture that went: ") +
                          text(shownLab(panel, out)));
    QVERIFY2(panel->refusal().contains(reason),
             qPrintable(QStringLiteral("the panel says \"%1\"").arg(panel->refusal())));

    if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(lamp + QLatin1Char('~'), lamp));
    } else {
        QVERIFY(light.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(light.write(whole), qint64(whole.size()));
        light.close();
    }
    QVERIFY(tab->setZoomFactor(tab->zoomFactor() / 2.0));
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture under the light put back");
    TARVIK_TRY_VERIFY(outside(shownLab(panel, out), before, 0.01).isEmpty(),
                      QStringLiteral("the panel under the light put back ") +
                          outside(shownLab(panel, out), before, 0.01));
    QVERIFY2(panel->refusal().isEmpty(), qPrintable(panel->refusal()));
    QVERIFY(light.remove());
}

void TestCollectionObserver::thePictureFollowsItsLightFile_data()
{
    QTest::addColumn<QString>("change");
    // What tells the tab: its watch of the file and its folder, or, with the watch silent (a
    // file system that tells nothing), the pointer moved over the picture, the window come to
    // the front or the set-up left with OK as it was.
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("reason");
    const QString none = QStringLiteral("There is no light file \"Lamp\"");
    const QString cut = QStringLiteral("Lamp.txt cannot be read: the file is cut short");
    QTest::newRow("rewritten with another light") << "rewrite" << "watch" << QString();
    QTest::newRow("rewritten in place to its size, its times set back") << "in place" << "watch" << QString();
    QTest::newRow("rewritten in place to its size, the pointer moved") << "in place" << "pointer" << QString();
    QTest::newRow("another light renamed over it") << "replace" << "watch" << QString();
    QTest::newRow("removed, and put back") << "remove" << "watch" << none;
    QTest::newRow("cut short, and made whole") << "cut" << "watch" << cut;
    QTest::newRow("cut short and made whole, the pointer moved") << "cut" << "pointer" << cut;
    QTest::newRow("replaced, the window come to the front") << "replace" << "front" << QString();
    QTest::newRow("rewritten, the set-up left with OK") << "rewrite" << "setup" << QString();
    QTest::newRow("removed and put back, the set-up left with OK") << "remove" << "setup" << none;
}

// A spectral picture is weighed under its light file as the folder holds it: a light rewritten
// or replaced is drawn at once in the new light's colours (those the readout gives, put on the
// display by Little CMS), with its result cloud; a light gone leaves no picture and no
// cloud but the reason, and the light put back brings the picture back as it was.
void TestCollectionObserver::thePictureFollowsItsLightFile()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(QString, reason);
    const QByteArray even = evenLightUnended() + "END_DATA\n";
    const QString lamp = Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Lamp.txt");
    const auto removeLamp = qScopeGuard([&lamp] { QFile::remove(lamp); });
    Qv_Tarvik_CollectionWindow window;
    C::LabColor beforeLab;
    showUnderLamp(window, &beforeLab);
    if (QTest::currentTestFailed())
        return;
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const QRgb before = pictureColour(tab);
    QVERIFY(!tab->resultCloud().isEmpty());
    QString off;

    auto* watch = tab->findChild<QFileSystemWatcher*>();
    QVERIFY2(watch, "the tab does not watch its light file");
    if (told != QLatin1String("watch"))
        watch->blockSignals(true);
    // Tells the tab as the row says, without a change of zoom or set-up.
    auto tell = [&] {
        if (told == QLatin1String("pointer"))
            tab->catchMousePosImageViewer(tab->pixmapPosFromRelPos(QPointF(0.25, 0.25)).toPoint());
        else if (told == QLatin1String("setup"))
            chooseLightFile(window, QStringLiteral("Lamp"));
        else if (told == QLatin1String("front")) {
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(&window);
        }
    };
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };

    if (change == QLatin1String("rewrite")) {
        QVERIFY(write(lamp, warmLight()));
    } else if (change == QLatin1String("in place")) {
        QCOMPARE(warmLightOfEvenSize().size(), even.size());
        QVERIFY(rewriteKeepingTimes(lamp, warmLightOfEvenSize()));
    } else if (change == QLatin1String("replace")) {
        QVERIFY(write(lamp + QStringLiteral(".new"), warmLight()));
        QVERIFY(::rename(QFile::encodeName(lamp + QStringLiteral(".new")).constData(),
                         QFile::encodeName(lamp).constData()) == 0);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(lamp));
    } else {
        QVERIFY(write(lamp, evenLightUnended()));
    }
    tell();

    if (reason.isEmpty()) {
        TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull() && pictureColour(tab) != before,
                          QStringLiteral("the picture still shows %1 under the new light").arg(rgbText(before)));
        const QRgb now = pictureColour(tab);
        const C::LabColor read = readAtCentre(window);
        QVERIFY2(read.L >= 0.0, "no reading under the new light");
        QVERIFY2(!outside(read, beforeLab, 1.0).isEmpty(), "the readout reads as under the even light");
        off = outsideRgb(now, displayOfLab(window, read), 2);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("under the new light the picture ") + off));
        // The result cloud has the patch where the readout reads it, and no longer where it was.
        const QList<C::LabColor>& cloud = tab->resultCloud();
        auto holds = [&cloud](const C::LabColor& lab) {
            return std::any_of(cloud.cbegin(), cloud.cend(),
                               [&lab](const C::LabColor& c) { return outside(c, lab, 1.0).isEmpty(); });
        };
        QVERIFY2(holds(read), qPrintable(QStringLiteral("the result cloud has no patch at ") + text(read)));
        QVERIFY2(!holds(beforeLab),
                 qPrintable(QStringLiteral("the result cloud keeps the patch at ") + text(beforeLab)));
        QVERIFY2(tab->lightFailure().isEmpty(), qPrintable(tab->lightFailure()));
        return;
    }

    TARVIK_TRY_VERIFY(!tab->isComputing() && tab->resultImage().isNull(),
                      QStringLiteral("the picture still shows %1 under a light that is gone")
                          .arg(rgbText(pictureColour(tab))));
    QVERIFY2(tab->lightFailure().contains(reason), qPrintable(tab->lightFailure()));
    const auto* viewer = tab->findChild<QLabel*>(QStringLiteral("lblImage"));
    QVERIFY(viewer);
    QVERIFY2(viewer->text().contains(reason), qPrintable(viewer->text()));
    QVERIFY2(tab->imageCloud().isEmpty() && tab->resultCloud().isEmpty(), "clouds under a light that is gone");

    QVERIFY(write(lamp, even));
    tell();
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture under the light put back");
    off = outsideRgb(pictureColour(tab), before, 0);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("under the light put back the picture ") + off));
    QVERIFY2(tab->lightFailure().isEmpty(), qPrintable(tab->lightFailure()));
    QVERIFY2(viewer->text().isEmpty(), qPrintable(viewer->text()));
    QVERIFY(!tab->resultCloud().isEmpty());
}

// A tab's readouts weigh under the light its picture is weighed under, never under a reading of
// the file of their own: a fixed point set while the tab has not yet been told of a change to the
// light file reads what the picture shows, and both follow the file together once it is told.
void TestCollectionObserver::aFixedPointReadsUnderThePicturesLight()
{
    const QString lamp = Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Lamp.txt");
    const auto removeLamp = qScopeGuard([&lamp] { QFile::remove(lamp); });
    Qv_Tarvik_CollectionWindow window;
    C::LabColor evenLab;
    showUnderLamp(window, &evenLab);
    if (QTest::currentTestFailed())
        return;
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const QRgb evenPicture = pictureColour(tab);

    auto* watch = tab->findChild<QFileSystemWatcher*>();
    QVERIFY2(watch, "the tab does not watch its light file");
    watch->blockSignals(true);
    QVERIFY(rewriteKeepingTimes(lamp, warmLightOfEvenSize()));
    tab->addFixedDensiPt(QPointF(0.5, 0.5));
    TARVIK_TRY_VERIFY(fixedPointLab(tab).L >= 0.0, "the fixed point reads nothing");
    QString off = outside(fixedPointLab(tab), evenLab, 0.2);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("beside the picture under the even light, the fixed point ") + off));
    QCOMPARE(rgbText(pictureColour(tab)), rgbText(evenPicture));

    // Told, as when the window comes to the front.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&window);
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull() && pictureColour(tab) != evenPicture,
                      QStringLiteral("the picture still shows %1 under the new light").arg(rgbText(evenPicture)));
    const C::LabColor warmLab = readAtCentre(window);
    QVERIFY2(!outside(warmLab, evenLab, 1.0).isEmpty(), "the readout reads as under the even light");
    off = outsideRgb(pictureColour(tab), displayOfLab(window, warmLab), 2);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("under the new light the picture ") + off));
    TARVIK_TRY_VERIFY(outside(fixedPointLab(tab), warmLab, 0.2).isEmpty(),
                      QStringLiteral("under the new light the fixed point ") + outside(fixedPointLab(tab), warmLab, 0.2));
}

void TestCollectionObserver::eachCollectionReadsUnderItsOwnObserver()
{
    Qv_Tarvik_CollectionWindow first;
    Qv_Tarvik_CollectionWindow second;
    QVERIFY2(showChart(first), "the first collection did not show the chart as a spectral image in time");
    QVERIFY2(showChart(second), "the second collection did not show the chart as a spectral image in time");
    Qv_Tarvik_ImageMatcher* secondTab = second.imageTab(0);
    secondTab->addFixedDensiPt(QPointF(0.5, 0.5));

    // The first collection goes to D65 and 10°; the second keeps D50 and 2°.
    chooseInDialog(first, C::CIE_1964_10deg, C::illuminantD65);
    QCOMPARE(second.imageParameter().imageObserver(), int(C::CIE_1931_2deg));
    QCOMPARE(second.imageParameter().imageIlluminant(), int(C::illuminantD50));
    QString off = outside(readAtCentre(first), cD65TenDegrees, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("first collection, D65 and 10°: ") + off));
    off = outside(readAtCentre(second), cD50TwoDegrees, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("second collection, D50 and 2°: ") + off));
    // Its fixed point, shown to one decimal.
    TARVIK_TRY_VERIFY(outside(fixedPointLab(secondTab), cD50TwoDegrees, 0.2).isEmpty(),
                      QStringLiteral("second collection's fixed point, D50 and 2°: ") +
                          outside(fixedPointLab(secondTab), cD50TwoDegrees, 0.2));

    // The second collection goes to 10°: its readout and its fixed point follow; the first
    // collection's stays.
    chooseInDialog(second, C::CIE_1964_10deg, C::illuminantD50);
    off = outside(readAtCentre(second), cD50TenDegrees, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("second collection, D50 and 10°: ") + off));
    TARVIK_TRY_VERIFY(outside(fixedPointLab(secondTab), cD50TenDegrees, 0.2).isEmpty(),
                      QStringLiteral("second collection's fixed point, D50 and 10°: ") +
                          outside(fixedPointLab(secondTab), cD50TenDegrees, 0.2));
    off = outside(readAtCentre(first), cD65TenDegrees, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("first collection after the second's change: ") + off));

    // And back to 2°, the observer the first collection's dialog did not leave behind.
    chooseInDialog(second, C::CIE_1931_2deg, C::illuminantD50);
    TARVIK_TRY_VERIFY(outside(fixedPointLab(secondTab), cD50TwoDegrees, 0.2).isEmpty(),
                      QStringLiteral("second collection's fixed point, back at 2°: ") +
                          outside(fixedPointLab(secondTab), cD50TwoDegrees, 0.2));
    off = outside(readAtCentre(first), cD65TenDegrees, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("first collection after the second's return: ") + off));
}

void TestCollectionObserver::theTabNamesTheLightItWeighs_data()
{
    QTest::addColumn<int>("observer");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<QString>("line");
    QTest::addColumn<C::LabColor>("lab");
    const QString d50TwoDegrees = QString::fromUtf8("CIE D50, observer CIE 2\u00B0 (1931)");
    QTest::newRow("D65, 10 degrees") << 1 << int(C::illuminantD65)
                                     << QString::fromUtf8("CIE D65, observer CIE 10\u00B0 (1964)") << cD65TenDegrees;
    QTest::newRow("D50, 10 degrees") << 1 << int(C::illuminantD50)
                                     << QString::fromUtf8("CIE D50, observer CIE 10\u00B0 (1964)") << cD50TenDegrees;
    // A set-up that did not come from the dialog (the open of a collection names and replaces
    // such values) names what its spectra are weighed under: neither an F light nor an observer
    // without a table has a weighting, and both weigh as D50 and 2°.
    QTest::newRow("CIE F1") << 0 << int(C::illuminantF1) << d50TwoDegrees << cD50TwoDegrees;
    QTest::newRow("CIE F1, 10 degrees") << 1 << int(C::illuminantF1) << d50TwoDegrees << cD50TwoDegrees;
    QTest::newRow("D65, observer 2") << 2 << int(C::illuminantD65) << d50TwoDegrees << cD50TwoDegrees;
    QTest::newRow("illuminant 0 without a light file") << 1 << 0 << d50TwoDegrees << cD50TwoDegrees;
}

// The tab's light line names the light and the observer that the picture and the readout are
// weighed under (Argyll's spec2cie gives the figures).
void TestCollectionObserver::theTabNamesTheLightItWeighs()
{
    QFETCH(int, observer);
    QFETCH(int, illuminant);
    QFETCH(QString, line);
    QFETCH(C::LabColor, lab);
    Qv_Tarvik_CollectionWindow window;
    QVERIFY2(showChart(window), "the collection did not show the chart as a spectral image in time");
    P p = window.imageParameter();
    p.setImageObserver(observer);
    p.setImageIlluminant(illuminant);
    window.setImageParameter(p);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const auto* shown = tab->findChild<QLabel*>(QStringLiteral("stxIlluminant"));
    QVERIFY(shown);
    QVERIFY(shown->isVisibleTo(tab));
    QCOMPARE(shown->text(), line);
    const QString off = outside(readAtCentre(window), lab, 0.15);
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("the readout ") + off));
    const QRgb expected = displayOfLab(window, lab);
    TARVIK_TRY_VERIFY(!tab->isComputing() && outsideRgb(pictureColour(tab), expected, 2).isEmpty(),
                      QStringLiteral("the picture ") + outsideRgb(pictureColour(tab), expected, 2));
}

QTEST_MAIN(TestCollectionObserver)
#include "tst_collectionobserver.moc"
