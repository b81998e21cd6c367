#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include "../../image/BinaryFixtures.h"
#include "../../image/TestDng.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/NoisePicture.h"
#include "tests/support/SwapAfterOpen.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return folder().filePath(name);
}

// The Canon EOS 30D raw that the rawtran documentation ships, copied beside the other files; a
// test row that needs it is skipped where the package is not installed.
const QString cCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

bool writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A measurement file of device values or spectra: "rgb", "cmyk" or "spectral".
QByteArray chart(const QByteArray& kind)
{
    QByteArray columns = "SAMPLE_LOC";
    QList<QByteArray> lines{"A", "B"};
    if (kind == "rgb" || kind == "measured rgb") {
        columns += " RGB_R RGB_G RGB_B";
        lines[0] += " 200 50 50";
        lines[1] += " 20 120 220";
        if (kind == "measured rgb") {
            columns += " LAB_L LAB_A LAB_B";
            lines[0] += " 48.2 58.1 36.4";
            lines[1] += " 50.3 -3.2 -52.7";
        }
    } else if (kind == "cmyk") {
        columns += " CMYK_C CMYK_M CMYK_Y CMYK_K";
        lines[0] += " 100 0 0 0";
        lines[1] += " 0 60 80 10";
    } else {
        for (int wl = 380; wl <= 730; wl += 10) {
            columns += " SPECTRAL_NM" + QByteArray::number(wl);
            lines[0] += " 40";
            lines[1] += " " + QByteArray::number(wl / 10);
        }
    }
    QByteArray text = "CGATS.17\nORIGINATOR \"tests\"\n";
    if (kind == "cmyk")
        text += "DataRange=100\n";
    text += "BEGIN_DATA_FORMAT\n" + columns + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n";
    for (const QByteArray& line : lines)
        text += line + "\n";
    return text + "END_DATA\n";
}

// An RGB TIFF embedding the profile of the given bytes.
bool writeTiffWithProfile(const QString& file, const QByteArray& icc, quint16 spp = 3)
{
    TestTiff tiff;
    tiff.width = 16;
    tiff.height = 12;
    tiff.spp = spp;
    tiff.photometric = spp == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
    tiff.icc = icc;
    return tiff.write(file);
}

// Every file the tables choose from, written once.
bool writeFixtures()
{
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(qRgb(200, 50, 50));
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(120);
    TestTiff deep;
    deep.width = 80;
    deep.height = 60;
    deep.bps = 16;
    TestTiff cmyk;
    cmyk.spp = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    TestTiff lab;
    lab.photometric = PHOTOMETRIC_CIELAB;
    TestTiff five;
    five.spp = 5;
    five.photometric = PHOTOMETRIC_SEPARATED;
    QFile gsCmyk(lcmsprofiles::ghostscriptCmykPath());
    const QByteArray cmykProfile = gsCmyk.open(QIODevice::ReadOnly) ? gsCmyk.readAll() : QByteArray();
    const QImage large = noisePicture(3000, 2000, QImage::Format_RGB888);
    const QImage largeGrey = noisePicture(3000, 2000, QImage::Format_Grayscale8, 54321);
    Envi spectral;
    spectral.width = 6;
    spectral.height = 4;
    spectral.sample = [](int x, int, int b) { return 1000 + 30 * x + 20 * b; };
    return large.save(path("large.png"), "PNG", 0) && largeGrey.save(path("large grey.png"), "PNG", 0) &&
           writeBytes(path("cmyk.pdf"), pdfDocument(false)) && writeBytes(path("spots.pdf"), pdfDocument(true)) && photo.save(path("photo.jpg"), "JPG", 90) && grey.save(path("grey.png"), "PNG") &&
           photo.save(path("untagged.png"), "PNG") && deep.write(path("deep.tif")) && cmyk.write(path("cmyk.tif")) &&
           cmyk.write(path("cmyk2.tif")) && lab.write(path("lab.tif")) && five.write(path("five.tif")) &&
           !cmykProfile.isEmpty() && writeTiffWithProfile(path("tagged cmyk.tif"), cmykProfile, 4) &&
           writeTiffWithProfile(path("srgb.tif"), lcmsprofiles::toBytes(cmsCreate_sRGBProfile())) &&
           writeBytes(path("declared.png"),
                      DeclaredColourFiles::png(QByteArray("\xC8\x32\x32", 3), false, {DeclaredColourFiles::srgbChunk()})) &&
           writeTestDng(path("raw.dng"), 600, 400, false, 16, knownDngCamera()) &&
           writeBytes(path("rgb chart.txt"), chart("rgb")) &&
           writeBytes(path("measured rgb chart.txt"), chart("measured rgb")) && writeBytes(path("cmyk chart.txt"), chart("cmyk")) &&
           writeBytes(path("spectral chart.txt"), chart("spectral")) && QFileInfo(spectral.write(path("spectral"))).isFile();
}

void closeWarnings()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            w->close();
}

// The text of the one warning window; empty while none is open.
QString warningText()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal())
            return box->text();
    return QString();
}

// Adds files to the window as a user does: chosen together in the Add dialog, or dropped
// together on the tab bar.
void add(Qv_Tarvik_CollectionWindow& window, const QStringList& files, bool drop)
{
    if (drop) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(path(file));
        mime->setUrls(urls);
        QWidget* target = window.tabWidget();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        delete mime;
        return;
    }
    answerModal<QFileDialog>([files](QFileDialog* dialog) {
        dialog->setDirectory(folder().path());
        QStringList names;
        for (const QString& file : files)
            names << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
        typeIntoFileDialog(dialog, names.join(QLatin1Char(' ')));
    });
    window.findChild<QPushButton*>("pbnAdd")->click();
}

// The files the tabs show, in tab order; a tab that shows none is named with its file.
QStringList shownFiles(const Qv_Tarvik_CollectionWindow& window)
{
    QStringList names;
    for (int i = 0; i < window.tabWidget()->count(); ++i) {
        const Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        names << (tab->shownImagePath().isEmpty() ? QFileInfo(tab->imagePath()).fileName() + QStringLiteral(" (not shown)")
                                                  : QFileInfo(tab->shownImagePath()).fileName());
    }
    return names;
}

// Waits until no tab loads any more and none holds a loaded image that waits for a file chosen
// before it (a refused tab goes as it is refused). On a busy machine a picture can end its load
// before the file that decides the collection's kind; until that one is read, it is not shown.
void settle(const Qv_Tarvik_CollectionWindow& window)
{
    auto settled = [&window] {
        for (int i = 0; i < window.tabWidget()->count(); ++i)
            if (window.imageTab(i)->isLoading() || window.imageTab(i)->isRefused() ||
                window.imageTab(i)->hasWaitingImage())
                return false;
        return true;
    };
    TARVIK_TRY_VERIFY_WITHIN(settled(),
                             qPrintable(QStringLiteral("awaited the loads, the window has: %1")
                                            .arg(shownFiles(window).join(QStringLiteral(", ")))),
                             60000);
}

// The files the window kept, whether its kind takes camera raws, and the warning it gave (none
// where refusal is empty).
void keptAndRefused(const Qv_Tarvik_CollectionWindow& window, const QStringList& shown, bool raws,
                    const QString& refusal)
{
    QCOMPARE(shownFiles(window), shown);
    QCOMPARE(Qv_Tarvik_HotfolderWorker::takesCameraRaws(window.imageParameter().imageType()), raws);
    if (refusal.isEmpty())
        QVERIFY2(warningText().isEmpty(), qPrintable(warningText()));
    else
        TARVIK_TRY_COMPARE(warningText(), refusal);
}

QString panelText(const Qv_Tarvik_CollectionWindow& window)
{
    auto* label = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile");
    return label ? label->fullText() : QStringLiteral("<missing>");
}

QString tabProfileText(const Qv_Tarvik_ImageMatcher* tab)
{
    auto* label = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile");
    return label ? label->fullText() : QStringLiteral("<missing>");
}

} // namespace

class TestCollectionKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup()
    {
        closeWarnings();
        checkModalAnswers();
    }
    void rawChosenFirstStaysARaw_data();
    void rawChosenFirstStaysARaw();
    void imagesStillLoadingKeepTheirPlace_data();
    void imagesStillLoadingKeepTheirPlace();
    void untaggedFirstLeavesTheProfilesToTheFiles_data();
    void untaggedFirstLeavesTheProfilesToTheFiles();
    void onlyCameraRawsCountAsRaws_data();
    void onlyCameraRawsCountAsRaws();
    void eachWarningListsItsOwnAdd();
    void waitingImageIsTheFileLoaded_data();
    void waitingImageIsTheFileLoaded();
    void loadedImageIsTheFileLoaded_data();
    void loadedImageIsTheFileLoaded();
};

void TestCollectionKinds::initTestCase()
{
    QVERIFY(folder().isValid());
    QVERIFY(writeFixtures());
    if (QFileInfo::exists(cCanonRaw))
        QVERIFY(QFile::copy(cCanonRaw, path(QFileInfo(cCanonRaw).fileName())));
}

void TestCollectionKinds::rawChosenFirstStaysARaw_data()
{
    QTest::addColumn<QStringList>("chosen"); // in the order chosen in one Add or one drop
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QStringList>("shown");  // the files the collection takes, in tab order
    QTest::addColumn<bool>("raws");          // the collection (and a hot folder made from it) takes raws
    const QString raw = QStringLiteral("raw.dng");
    QTest::newRow("raw, one picture") << QStringList{raw, "photo.jpg"} << false << QStringList{raw} << true;
    QTest::newRow("raw, two pictures") << QStringList{raw, "photo.jpg", "deep.tif"} << false << QStringList{raw}
                                       << true;
    QTest::newRow("raw, three pictures")
        << QStringList{raw, "photo.jpg", "deep.tif", "grey.png"} << false << QStringList{raw} << true;
    QTest::newRow("raw, three pictures, dropped")
        << QStringList{raw, "photo.jpg", "deep.tif", "grey.png"} << true << QStringList{raw} << true;
    QTest::newRow("Canon raw, three pictures")
        << QStringList{"IMG_5952.CR2", "photo.jpg", "deep.tif", "grey.png"} << false << QStringList{"IMG_5952.CR2"}
        << true;
    QTest::newRow("pictures, then a raw")
        << QStringList{"photo.jpg", raw, "deep.tif", "grey.png"} << false << QStringList{"photo.jpg", "deep.tif"}
        << false;
    QTest::newRow("pictures, then a raw, dropped")
        << QStringList{"deep.tif", "photo.jpg", raw} << true << QStringList{"deep.tif", "photo.jpg"} << false;
}

// A raw chosen together with pictures stays a raw, drawn through its camera's profile, however
// many pictures the collection refuses beside it and whatever tab is current meanwhile.
void TestCollectionKinds::rawChosenFirstStaysARaw()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, drop);
    QFETCH(QStringList, shown);
    QFETCH(bool, raws);
    if (chosen.contains(QFileInfo(cCanonRaw).fileName()) && !QFileInfo::exists(cCanonRaw))
        QSKIP("the Canon EOS 30D raw of rawtran-doc is not installed");
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, workdeadline::windowMs()));
    add(window, chosen, drop);
    settle(window);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownFiles(window), shown);
    const int type = window.imageParameter().imageType();
    QCOMPARE(Qv_Tarvik_HotfolderWorker::takesCameraRaws(type), raws);
    for (int i = 0; i < window.tabWidget()->count(); ++i) {
        const Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        // Every tab reads its image through the collection's set-up.
        QCOMPARE(tab->imageParameter().imageType(), type);
        if (raws) {
            QVERIFY2(tab->cameraMatrixProfile(), qPrintable(tab->shownImagePath()));
            QVERIFY2(tabProfileText(tab).contains(QStringLiteral("Canon EOS 30D")), qPrintable(tabProfileText(tab)));
        }
    }
    if (raws)
        QVERIFY2(panelText(window).contains(QStringLiteral("standard matrix")), qPrintable(panelText(window)));
    else
        QVERIFY2(!panelText(window).contains(QStringLiteral("camera")), qPrintable(panelText(window)));
}

void TestCollectionKinds::imagesStillLoadingKeepTheirPlace_data()
{
    QTest::addColumn<QStringList>("chosen"); // dropped together on an RGB collection
    QTest::addColumn<QString>("shown");      // the one the collection takes once its image has gone
    QTest::addColumn<int>("channels");
    // The large RGB picture loads long after the small grey one.
    QTest::newRow("large RGB, then small grey") << QStringList{"large.png", "grey.png"} << "large.png" << 3;
    QTest::newRow("small grey, then large RGB") << QStringList{"grey.png", "large.png"} << "grey.png" << 1;
    QTest::newRow("small grey alone") << QStringList{"grey.png"} << "grey.png" << 1;
}

// The collection's only shown image goes while the files dropped after it still load: the first
// of them chosen fixes the kind afresh, whatever order their loads end in.
void TestCollectionKinds::imagesStillLoadingKeepTheirPlace()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, shown);
    QFETCH(int, channels);
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    add(window, {"photo.jpg"}, true);
    settle(window);
    add(window, chosen, true);
    QCOMPARE(window.tabWidget()->count(), 1 + chosen.size());
    QVERIFY(window.imageTab(1)->isLoading());
    window.setImageIndex(0);
    window.findChild<QPushButton*>("pbnDelete")->click();
    settle(window);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownFiles(window), QStringList{shown});
    QCOMPARE(window.collectionChannels(), channels);
}

void TestCollectionKinds::untaggedFirstLeavesTheProfilesToTheFiles_data()
{
    QTest::addColumn<bool>("chosenSpace");    // the user chose an RGB colour space for the collection first
    QTest::addColumn<QString>("first");       // added alone
    QTest::addColumn<QStringList>("later");   // added together after it
    QTest::addColumn<int>("type");            // the collection's image type then
    QTest::addColumn<QStringList>("profiles"); // each tab's profile line; empty: not looked at
    // %A, %C: the profiles assumed for RGB and CMYK; %E: the embedded sRGB profile, %K: the
    // embedded CMYK profile, %S: the profile chosen for the collection.
    const QString assumed = QStringLiteral(" (assumed: the file names no colour space)");
    const QString inPlace = QStringLiteral(" (the collection's image profile, in place of the file's own)");
    QTest::newRow("untagged PNG, then an sRGB TIFF")
        << false << "untagged.png" << QStringList{"srgb.tif"} << int(P::imageTypeDefault)
        << QStringList{"%A" + assumed, "%E"};
    QTest::newRow("untagged JPEG, then a PNG declaring sRGB and an sRGB TIFF")
        << false << "photo.jpg" << QStringList{"declared.png", "srgb.tif"} << int(P::imageTypeDefault)
        << QStringList{"%A" + assumed, "sRGB (declared by the file)", "%E"};
    QTest::newRow("sRGB TIFF, then an untagged PNG")
        << false << "srgb.tif" << QStringList{"untagged.png"} << int(P::imageTypeDefault)
        << QStringList{"%E", "%A" + assumed};
    QTest::newRow("untagged CMYK, then a tagged CMYK")
        << false << "cmyk.tif" << QStringList{"tagged cmyk.tif"} << int(P::imageTypeDefault)
        << QStringList{"%C" + assumed, "%K"};
    // A space the user chose applies to every file.
    QTest::newRow("chosen space, untagged PNG, then an sRGB TIFF")
        << true << "untagged.png" << QStringList{"srgb.tif"} << int(P::imageTypeRGBSpace)
        << QStringList{"%S", "%S" + inPlace};
    // First images of other kinds keep their set-ups.
    QTest::newRow("raw") << false << "raw.dng" << QStringList{} << int(P::imageTypeDCP) << QStringList{};
    QTest::newRow("grey") << false << "grey.png" << QStringList{} << int(P::imageTypeDefault) << QStringList{};
    QTest::newRow("Lab") << false << "lab.tif" << QStringList{} << int(P::imageTypeLabSpace) << QStringList{};
    QTest::newRow("spectral") << false << "spectral.hdr" << QStringList{} << int(P::imageTypeSpectral)
                              << QStringList{};
    QTest::newRow("five inks") << false << "five.tif" << QStringList{} << int(P::imageTypeMultiCh) << QStringList{};
}

// A first file that names no colour space fixes the collection's kind, not the profile of the
// files after it: each is read through what it embeds or declares, and the untagged one through
// the profile assumed for it, named as assumed; a hot folder made from the collection does the
// same.
void TestCollectionKinds::untaggedFirstLeavesTheProfilesToTheFiles()
{
    QFETCH(bool, chosenSpace);
    QFETCH(QString, first);
    QFETCH(QStringList, later);
    QFETCH(int, type);
    QFETCH(QStringList, profiles);
    auto description = [](const QString& file) {
        std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(file));
        return profile ? profile->description() : QStringLiteral("<%1 does not open>").arg(file);
    };
    const std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(
        lcmsprofiles::toBytes(cmsCreate_sRGBProfile())));
    const std::unique_ptr<Qv_ColorProfileIF> p3(Qv_ColorProfileIF::createDCIP3Profile());
    QVERIFY(srgb && p3 && p3->save(path("chosen.icc")));
    auto expand = [&](QString text) {
        return text.replace("%A", description(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false)))
            .replace("%C", description(Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csCMYK, false)))
            .replace("%E", srgb->description())
            .replace("%K", description(lcmsprofiles::ghostscriptCmykPath()))
            .replace("%S", p3->description());
    };
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    if (chosenSpace) {
        P p = window.imageParameter();
        p.setImageType(P::imageTypeRGBSpace);
        p.setImageProfilePath(path("chosen.icc"));
        window.setImageParameter(p);
    }
    add(window, {first}, true);
    settle(window);
    if (!later.isEmpty()) {
        add(window, later, false);
        settle(window);
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownFiles(window), QStringList{first} + later);
    QCOMPARE(window.imageParameter().imageType(), type);
    for (int i = 0; i < profiles.size(); ++i) {
        Qv_Tarvik_ImageMatcher* tab = window.imageTab(i);
        QCOMPARE(tab->imageParameter().imageType(), type);
        TARVIK_TRY_COMPARE(tabProfileText(tab), expand(profiles.at(i)));
    }
}

void TestCollectionKinds::onlyCameraRawsCountAsRaws_data()
{
    QTest::addColumn<QString>("first");      // added alone
    QTest::addColumn<QStringList>("later");  // added together after it
    QTest::addColumn<QStringList>("shown");  // the files the collection takes
    QTest::addColumn<bool>("raws");          // the collection (and a hot folder made from it) takes raws
    QTest::addColumn<QString>("refusal");    // the warning after the later files; empty: none
    const QString tail = QStringLiteral("; to view it, open it in a new collection (Collection > New).");
    QTest::newRow("RGB chart, then an RGB picture")
        << "rgb chart.txt" << QStringList{"photo.jpg"} << QStringList{"rgb chart.txt", "photo.jpg"} << false << "";
    QTest::newRow("RGB picture, then an RGB chart")
        << "photo.jpg" << QStringList{"rgb chart.txt"} << QStringList{"photo.jpg", "rgb chart.txt"} << false << "";
    QTest::newRow("CMYK chart, then a CMYK picture")
        << "cmyk chart.txt" << QStringList{"cmyk.tif"} << QStringList{"cmyk chart.txt", "cmyk.tif"} << false << "";
    QTest::newRow("spectral chart, then a spectral image")
        << "spectral chart.txt" << QStringList{"spectral.hdr"} << QStringList{"spectral chart.txt", "spectral.hdr"}
        << false << "";
    QTest::newRow("PDF, then a CMYK picture")
        << "cmyk.pdf" << QStringList{"cmyk.tif"} << QStringList{"cmyk.pdf", "cmyk.tif"} << false << "";
    QTest::newRow("RGB chart, then a raw")
        << "rgb chart.txt" << QStringList{"raw.dng"} << QStringList{"rgb chart.txt"} << false
        << "Cannot open image raw.dng:\nit is a camera raw file, read through a camera profile; this collection "
           "holds measurement charts of RGB values" + tail;
    QTest::newRow("raw, then an RGB chart")
        << "raw.dng" << QStringList{"rgb chart.txt"} << QStringList{"raw.dng"} << true
        << "Cannot open image rgb chart.txt:\nit is a measurement chart of RGB values; this collection holds camera "
           "raw files, read through a camera profile" + tail;
    QTest::newRow("spectral chart, then an RGB picture")
        << "spectral chart.txt" << QStringList{"photo.jpg"} << QStringList{"spectral chart.txt"} << false
        << "Cannot open image photo.jpg:\nit is an RGB image; this collection holds measurement charts of spectra "
           "in 31 bands" + tail;
    // A measured RGB target is drawn from its Lab columns: it is no RGB picture, and says so.
    QTest::newRow("RGB picture, then a measured RGB chart")
        << "photo.jpg" << QStringList{"measured rgb chart.txt"} << QStringList{"photo.jpg"} << false
        << "Cannot open image measured rgb chart.txt:\nit is a measurement chart of Lab values, drawn from its measured "
           "columns (Lab or XYZ), not from device values beside them; this collection holds RGB images" + tail;
    QTest::newRow("PDF with spot colours, then an RGB picture")
        << "spots.pdf" << QStringList{"photo.jpg"} << QStringList{"spots.pdf"} << false
        << "Cannot open image photo.jpg:\nit is an RGB image; this collection holds PDF documents of 6 "
           "separations" + tail;
}

// Measurement charts and PDF documents are pictures of their values: they share a collection
// with pictures of the same kind, never with camera raws, and a refusal names them as what they
// are.
void TestCollectionKinds::onlyCameraRawsCountAsRaws()
{
    QFETCH(QString, first);
    QFETCH(QStringList, later);
    QFETCH(QStringList, shown);
    QFETCH(bool, raws);
    QFETCH(QString, refusal);
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    add(window, {first}, false);
    settle(window);
    closeWarnings();
    add(window, later, true);
    settle(window);
    if (QTest::currentTestFailed())
        return;
    keptAndRefused(window, shown, raws, refusal);
}

// Each warning lists the refusals of the add that caused it, in the order its files were
// chosen, whatever order their loads end in: none of an earlier add, nor of another collection.
void TestCollectionKinds::eachWarningListsItsOwnAdd()
{
    const QString tail = QStringLiteral("; this collection holds RGB images; to view it, open it in a new collection "
                                        "(Collection > New).");
    Qv_Tarvik_CollectionWindow one;
    Qv_Tarvik_CollectionWindow two;
    for (Qv_Tarvik_CollectionWindow* window : {&one, &two}) {
        window->resize(1300, 740);
        window->show();
        add(*window, {"photo.jpg"}, true);
        settle(*window);
    }
    add(one, {"grey.png"}, true);
    TARVIK_TRY_COMPARE(warningText(), "Cannot open image grey.png:\nit is a greyscale image" + tail);
    settle(one);
    // The large grey picture is refused long after the small CMYK one chosen after it.
    add(two, {"large grey.png", "photo.jpg", "cmyk.tif"}, false);
    settle(two);
    TARVIK_TRY_COMPARE(warningText(),
                       "Cannot open 2 image files:\n\nlarge grey.png: it is a greyscale image" + tail +
                           "\ncmyk.tif: it is a CMYK image" + tail);
    add(one, {"cmyk2.tif"}, true);
    settle(one);
    TARVIK_TRY_COMPARE(warningText(), "Cannot open image cmyk2.tif:\nit is a CMYK image" + tail);
}

void TestCollectionKinds::waitingImageIsTheFileLoaded_data()
{
    QTest::addColumn<QString>("first");       // chosen first; it waits for the raw gate, which the test holds
    QTest::addColumn<QString>("renamedOver"); // renamed over the picture chosen after it, once that has loaded
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("raws");
    QTest::addColumn<QString>("refusal"); // empty: none
    const QString refused = QStringLiteral("Cannot open image picture:\nit is an RGB image; this collection holds "
                                           "camera raw files, read through a camera profile; to view it, open it "
                                           "in a new collection (Collection > New).");
    QTest::newRow("chart, then a picture a raw is renamed over")
        << "rgb chart.txt" << "raw.dng" << QStringList{"rgb chart.txt", "picture"} << false << "";
    QTest::newRow("raw, then a picture a raw is renamed over")
        << "raw.dng" << "raw.dng" << QStringList{"raw.dng"} << true << refused;
    QTest::newRow("raw, then a picture a chart is renamed over")
        << "raw.dng" << "rgb chart.txt" << QStringList{"raw.dng"} << true << refused;
}

// A picture that loaded while a file chosen before it still decided the collection's kind waits
// for that decision; a stranger renames a file of another kind over its name meanwhile. The
// collection takes or refuses the picture that was loaded, as what it is.
void TestCollectionKinds::waitingImageIsTheFileLoaded()
{
    QFETCH(QString, first);
    QFETCH(QString, renamedOver);
    QFETCH(QStringList, shown);
    QFETCH(bool, raws);
    QFETCH(QString, refusal);
    // A name without a suffix: only the first bytes of the file say what it is.
    const QString picture = path(QStringLiteral("picture")), stranger = path(QStringLiteral("stranger"));
    QVERIFY(QFile::copy(path("untagged.png"), picture));
    QVERIFY(QFile::copy(path(renamedOver), stranger));
    const auto removed = qScopeGuard([&] {
        QFile::remove(picture);
        QFile::remove(stranger);
    });
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate->requestAccess());
    auto released = qScopeGuard([gate] { gate->releaseAccess(); });
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    add(window, {first, "picture"}, true);
    QCOMPARE(window.tabWidget()->count(), 2);
    TARVIK_TRY_VERIFY(window.imageTab(1)->hasWaitingImage(), "the picture did not wait for the file chosen first");
    QVERIFY(std::rename(QFile::encodeName(stranger).constData(), QFile::encodeName(picture).constData()) == 0);
    released.dismiss();
    gate->releaseAccess();
    settle(window);
    if (QTest::currentTestFailed())
        return;
    keptAndRefused(window, shown, raws, refusal);
}

void TestCollectionKinds::loadedImageIsTheFileLoaded_data()
{
    QTest::addColumn<QString>("loaded");      // copied to a name of its suffix, which the tab opens
    QTest::addColumn<QString>("renamedOver"); // renamed over that name right after the load opened it
    QTest::addColumn<QString>("later");       // added once the first has come in
    QTest::addColumn<QString>("refusal");
    const QString tail = QStringLiteral("; this collection holds RGB images; to view it, open it in a new collection "
                                        "(Collection > New).");
    QTest::newRow("PNG, a chart renamed over it")
        << "untagged.png" << "rgb chart.txt" << "grey.png"
        << "Cannot open image grey.png:\nit is a greyscale image" + tail;
    QTest::newRow("JPEG, a chart renamed over it")
        << "photo.jpg" << "rgb chart.txt" << "cmyk.tif" << "Cannot open image cmyk.tif:\nit is a CMYK image" + tail;
}

// A stranger renames a file of another kind over the name of a picture right after its load
// opened it: the tab and the collection describe the picture that was read, and the collection
// names itself after it when it refuses a file added later.
void TestCollectionKinds::loadedImageIsTheFileLoaded()
{
    QFETCH(QString, loaded);
    QFETCH(QString, renamedOver);
    QFETCH(QString, later);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("loaded.") + QFileInfo(loaded).suffix();
    const QString stranger = path(QStringLiteral("stranger"));
    QVERIFY(QFile::copy(path(loaded), path(name)));
    QVERIFY(QFile::copy(path(renamedOver), stranger));
    const auto removed = qScopeGuard([&] {
        SwapAfterOpen::armed = false;
        QFile::remove(path(name));
        QFile::remove(stranger);
    });
    Qv_Tarvik_CollectionWindow window;
    window.resize(1300, 740);
    window.show();
    SwapAfterOpen::arm(path(name), stranger);
    add(window, {name}, true);
    settle(window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!QFile::exists(stranger), "the name was not renamed over: the load never opened it");
    QCOMPARE(shownFiles(window), QStringList{name});
    add(window, {later}, true);
    settle(window);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownFiles(window), QStringList{name});
    TARVIK_TRY_COMPARE(warningText(), refusal);
}

QTEST_MAIN(TestCollectionKinds)
#include "tst_collectionkinds.moc"
