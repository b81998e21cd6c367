// The set-up an image is drawn through: the kinds a collection takes, the profile of each file and camera, and the set-up dialogs.

#include "../dialogs/ProfileFixtures.h"
#include "ImageTabFixtures.h"
#include "tests/support/SpoiltFile.h"
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"

#include <sys/stat.h>

static FreshHome freshHome;

// Shows `picture` in the window, drawn through `file` as its output profile (else as its working
// space); the caller asks QTest::currentTestFailed() after it.
static void showThroughSetUpProfile(Qv_Tarvik_CollectionWindow& window, const QString& picture, bool output,
                                    const QString& file)
{
    window.resize(900, 700);
    window.setImagePathList({picture});
    window.show();
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    TARVIK_TRY_VERIFY(!tab->shownImagePath().isEmpty() && !tab->isComputing(), "the image was not shown");
    P p = window.imageParameter();
    if (output) {
        p.setUseOutputProfile(true);
        p.setOutputType(P::outputTypeRGBPrinter);
        p.setOutputProfilePath(file);
    } else {
        p.setUseWorkProfile(true);
        p.setWorkProfilePath(file);
    }
    window.setImageParameter(p);
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(), "no picture through the profile");
}

class TestImageTabProfiles : public ImageTabTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeCommonFiles()); }
    void cleanup() { checkModalAnswers(); }
    void collectionFixesChannelsAndRefusesOthers();
    void requestImageType_data();
    void requestImageType();
    void refusalSaysWhatDiffers_data();
    void refusalSaysWhatDiffers();
    void panelsNameTheProfileInUse_data();
    void panelsNameTheProfileInUse();
    void rawOpensThroughItsCameraProfile_data();
    void rawOpensThroughItsCameraProfile();
    void firstPictureOfARawIsItsSettledPicture();
    void rawsAndPicturesKeepTheirOwnKindOfProfile_data();
    void rawsAndPicturesKeepTheirOwnKindOfProfile();
    void refusedEmbeddedProfileSaysWhy();
    void cancelledSetUpShowsNoLateResult();
    void aSetUpProfileGoneIsSaidNotSkipped_data();
    void aSetUpProfileGoneIsSaidNotSkipped();
    void aSetUpProfileGoneIsSaidOnReturn_data();
    void aSetUpProfileGoneIsSaidOnReturn();
};

void TestImageTabProfiles::collectionFixesChannelsAndRefusesOthers()
{
    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("rgb.png"), true);
    auto* first = window.imageTab(0);
    QVERIFY(first);
    QSignalSpy loaded(first, &Qv_Tarvik_ImageMatcher::imageLoaded);
    TARVIK_TRY_COMPARE(loaded.count(), 1);
    QCOMPARE(window.collectionChannels(), 3);
    QCOMPARE(window.collectionColorSpace(), Qv_ColorProfileIF::csRGB);
    // A new image took the collection's parameter, including the type chosen for it.
    QCOMPARE(first->imageParameter().imageType(), int(P::imageTypeDefault));
    QVERIFY(!first->isNewImage());

    // A grey image does not fit: the tab keeps showing the first image.
    const auto closing = qScopeGuard([] { closeWarnings(); });
    QSignalSpy failed(first, &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    first->setImagePath(path("grey.tif"), true);
    QVERIFY2(failed.wait(workdeadline::ms()), "the grey image was not refused");
    QCOMPARE(failed.first().at(0).toString(), path("grey.tif"));
    QCOMPARE(failed.first().at(1).toString(),
             QStringLiteral("it is a greyscale image; this collection holds RGB images; to view it, open it in a "
                            "new collection (Collection > New)"));
    TARVIK_TRY_VERIFY(!first->isLoading(), "the first tab still loads");
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(first->shownImageSize(), QSize(40, 30));
    QCOMPARE(first->imagePath(), path("rgb.png"));
    QCOMPARE(window.collectionColorSpace(), Qv_ColorProfileIF::csRGB);
    // The refusal says how the image can be seen after all.
    TARVIK_TRY_COMPARE(warningText(),
                       QStringLiteral("Cannot open image grey.tif:\nit is a greyscale image; this "
                                      "collection holds RGB images; to view it, open it in a new "
                                      "collection (Collection > New)."));
}

void TestImageTabProfiles::requestImageType_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("type");
    QTest::newRow("rgb without profile") << 3 << uint(Qv_ColorProfileIF::csRGB) << false << false << true
                                         << int(P::imageTypeDefault);
    QTest::newRow("rgb with profile") << 3 << uint(Qv_ColorProfileIF::csRGB) << true << false << true
                                      << int(P::imageTypeDefault);
    QTest::newRow("raw rgb") << 3 << uint(Qv_ColorProfileIF::csRGB) << false << true << true << int(P::imageTypeDCP);
    QTest::newRow("lab with profile") << 3 << uint(Qv_ColorProfileIF::csLab) << true << false << true
                                      << int(P::imageTypeLabSpace);
    QTest::newRow("spectral") << 31 << uint(Qv_ColorProfileIF::csNAME) << false << false << true
                              << int(P::imageTypeSpectral);
    QTest::newRow("cmyk") << 4 << uint(Qv_ColorProfileIF::csCMYK) << false << false << true << int(P::imageTypeDefault);
    QTest::newRow("raw grey") << 1 << uint(Qv_ColorProfileIF::cs1CLR) << false << true << true
                              << int(P::imageTypeDCPMono);
    QTest::newRow("two channels") << 2 << uint(Qv_ColorProfileIF::csNone) << false << false << false
                                  << int(P::imageTypeDefault);
    QTest::newRow("six channels") << 6 << uint(Qv_ColorProfileIF::cs6CLR) << false << false << true
                                  << int(P::imageTypeMultiCh);
}

void TestImageTabProfiles::requestImageType()
{
    QFETCH(int, channels);
    QFETCH(uint, space);
    QFETCH(bool, embedded);
    QFETCH(bool, raw);
    QFETCH(bool, accepted);
    QFETCH(int, type);
    Qv_Tarvik_CollectionWindow window;
    QCOMPARE(window.requestImageType(channels, Space(space), embedded, raw), accepted);
    QCOMPARE(window.imageParameter().imageType(), type);
    if (!accepted) {
        // The collection stays open: an RGB image fixes it next.
        QCOMPARE(window.collectionChannels(), 0);
        QVERIFY(window.requestImageType(3, Qv_ColorProfileIF::csRGB, true, false));
    }
    // Fixed: only the same channels and colour space come in, and nothing changes then.
    const P before = window.imageParameter();
    QVERIFY(!window.requestImageType(window.collectionChannels() + 1, window.collectionColorSpace(), false, false));
    QVERIFY(!window.requestImageType(window.collectionChannels(), Qv_ColorProfileIF::csXYZ, false, false));
    QVERIFY(window.requestImageType(window.collectionChannels(), window.collectionColorSpace(), false, raw));
    QVERIFY(window.imageParameter() == before);
}

void TestImageTabProfiles::refusalSaysWhatDiffers_data()
{
    QTest::addColumn<int>("firstChannels"); // 0: the image comes first
    QTest::addColumn<uint>("firstSpace");
    QTest::addColumn<bool>("firstRaw");
    QTest::addColumn<int>("channels");
    QTest::addColumn<uint>("space");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("refusal");
    const uint grey = Qv_ColorProfileIF::csGRAY, rgb = Qv_ColorProfileIF::csRGB, cmyk = Qv_ColorProfileIF::csCMYK,
               spectral = Qv_ColorProfileIF::csNAME, mono = Qv_ColorProfileIF::cs1CLR;
    const QString tail = QStringLiteral("; to view it, open it in a new collection (Collection > New)");
    QTest::newRow("grey, RGB collection") << 3 << rgb << false << 1 << grey << false
                                          << "it is a greyscale image; this collection holds RGB images" + tail;
    QTest::newRow("RGB, grey collection") << 1 << grey << false << 3 << rgb << false
                                          << "it is an RGB image; this collection holds greyscale images" + tail;
    QTest::newRow("CMYK, RGB collection") << 3 << rgb << false << 4 << cmyk << false
                                          << "it is a CMYK image; this collection holds RGB images" + tail;
    QTest::newRow("raw, RGB pictures")
        << 3 << rgb << false << 3 << rgb << true
        << "it is a camera raw file, read through a camera profile; this collection holds RGB images" + tail;
    QTest::newRow("RGB picture, raws")
        << 3 << rgb << true << 3 << rgb << false
        << "it is an RGB image; this collection holds camera raw files, read through a camera profile" + tail;
    QTest::newRow("one-channel raw, grey pictures")
        << 1 << grey << false << 1 << mono << true
        << "it is a camera raw file of one channel; this collection holds greyscale images" + tail;
    QTest::newRow("bands counted") << 31 << spectral << false << 36 << spectral << false
                                   << "it is a spectral image of 36 bands; this collection holds spectral images "
                                      "of 31 bands" + tail;
    QTest::newRow("channels counted")
        << 5 << uint(Qv_ColorProfileIF::cs5CLR) << false << 6 << uint(Qv_ColorProfileIF::cs6CLR) << false
        << "it is an image of 6 colour channels; this collection holds images of 5 colour channels" + tail;
    QTest::newRow("no collection shows it") << 0 << 0u << false << 2 << uint(Qv_ColorProfileIF::csNone) << false
                                            << "it holds 2 channels in no colour space that a collection can show";
}

// A refused image is told apart from what the collection holds, in words.
void TestImageTabProfiles::refusalSaysWhatDiffers()
{
    QFETCH(int, firstChannels);
    QFETCH(uint, firstSpace);
    QFETCH(bool, firstRaw);
    QFETCH(int, channels);
    QFETCH(uint, space);
    QFETCH(bool, raw);
    QFETCH(QString, refusal);
    Qv_Tarvik_CollectionWindow window;
    if (firstChannels > 0)
        QVERIFY(window.requestImageType(firstChannels, Space(firstSpace), false, firstRaw));
    QString said;
    QVERIFY(!window.requestImageType(channels, Space(space), false, raw, QString(), &said));
    QCOMPARE(said, refusal);
}

void TestImageTabProfiles::panelsNameTheProfileInUse_data()
{
    // The files added one after the other; the last one is shown. "first.tif" carries an
    // embedded profile, as does "embedded.tif".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("rgbSpace"); // the collection is set up with an RGB image profile first
    QTest::addColumn<QString>("panel"); // %A: Adobe RGB (1998), %E: the embedded profile, %S: the set-up's
    QTest::addColumn<QString>("tab");
    const QString assumed = QStringLiteral("%A (assumed: the file names no colour space)");
    QTest::newRow("plain PNG") << QStringList{"plain.png"} << false << assumed << assumed;
    // The collection stays with each file's own profile: the next one that names none is drawn
    // through the default all the same.
    QTest::newRow("plain PNG after one with a profile")
        << QStringList{"first.tif", "plain.png"} << false << assumed << assumed;
    QTest::newRow("declared sRGB") << QStringList{"declared.png"} << false << "sRGB (declared by the file)"
                                   << "sRGB (declared by the file)";
    QTest::newRow("embedded profile") << QStringList{"embedded.tif"} << false << "Embedded: %E" << "%E";
    QTest::newRow("embedded profile, collection's profile in its place")
        << QStringList{"embedded.tif"} << true << "%S"
        << "%S (the collection's image profile, in place of the file's own)";
    QTest::newRow("camera raw") << QStringList{"camera.dng"} << false << "Own Camera" << "Own Camera";
    // No default stands in for a grey file without a profile: the tab says so before an export
    // fails for it.
    QTest::newRow("untagged grey JPEG")
        << QStringList{"grey.jpg"} << false << "Embedded / Default" << "<none: no default profile for grey images>";
}

// The image panel and the tab name the profile an image is drawn through, and say why where the
// file did not choose it.
void TestImageTabProfiles::panelsNameTheProfileInUse()
{
    QFETCH(QStringList, files);
    QFETCH(bool, rgbSpace);
    QFETCH(QString, panel);
    QFETCH(QString, tab);
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    const auto cleanUp = qScopeGuard([&] { QDir(user).removeRecursively(); });
    QVERIFY(writeOwnCameraProfile(user + "/own.dcp"));
    QVERIFY(writeTestDng(path("camera.dng"), 64, 48));
    QVERIFY(writePng(path("plain.png"), 40, 30, QImage::Format_RGB888, qRgb(200, 100, 50)));
    QVERIFY(writeFile(path("declared.png"), DeclaredColourFiles::png(QByteArray("\xC8\x96\x78", 3), false,
                                                                     {DeclaredColourFiles::srgbChunk()})));
    QVERIFY(writeTiffWithProfile(path("first.tif"), QStringLiteral("First Own")));
    QVERIFY(writeTiffWithProfile(path("embedded.tif"), QStringLiteral("Embedded Own")));
    const std::unique_ptr<Qv_ColorProfileIF> adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    const std::unique_ptr<Qv_ColorProfileIF> p3(Qv_ColorProfileIF::createDCIP3Profile());
    QVERIFY(adobe && p3 && p3->save(path("p3.icc")));
    auto expand = [&](QString text) {
        return text.replace("%A", adobe->description()).replace("%E", "Embedded Own").replace("%S", p3->description());
    };

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    if (rgbSpace) {
        P p = window.imageParameter();
        p.setImageType(P::imageTypeRGBSpace);
        p.setImageProfilePath(path("p3.icc"));
        window.setImageParameter(p);
    }
    for (const QString& file : files) {
        window.catchAddTab(path(file), true);
        Qv_Tarvik_ImageMatcher* added = window.imageTab(window.tabWidget()->currentIndex());
        QVERIFY(added);
        TARVIK_TRY_VERIFY_WITHIN(!added->shownImagePath().isEmpty(),
                                 "the added tab shows no image: " + added->imagePath(), 60000);
    }
    Qv_Tarvik_ImageMatcher* shown = window.imageTab(window.tabWidget()->currentIndex());
    TARVIK_TRY_COMPARE(window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText(),
                       expand(panel));
    TARVIK_TRY_COMPARE(shown->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText(),
                       expand(tab));
}

void TestImageTabProfiles::rawOpensThroughItsCameraProfile_data()
{
    QTest::addColumn<QString>("userCamera");       // camera of a profile in the user's folder; empty: none
    QTest::addColumn<QString>("systemCamera");     // the same for the system's folder
    QTest::addColumn<bool>("storedDefault");       // the user chose a default camera profile
    QTest::addColumn<bool>("collectionNamesGone"); // the collection names a profile since removed
    QTest::addColumn<bool>("knownCamera");         // LibRaw holds a colour matrix for the raw's camera
    QTest::addColumn<QString>("chosen");           // user, system, default, matrix, none or gone
    const QString own = QStringLiteral("Tarvik Test Camera"); // what the raw's maker and model give
    const QString known = QStringLiteral("Canon EOS 30D");
    QTest::newRow("the system's profile of the camera")
        << ""
        << "TARVIK test  camera" << true << false << false << "system";
    QTest::newRow("the user's copy first") << own << own << true << false << false << "user";
    QTest::newRow("another camera's profile is not taken")
        << "Other Camera"
        << "Tarvik Test Camera II" << true << false << false << "default";
    QTest::newRow("no match and no default") << "Other Camera"
                                             << "" << false << false << false << "none";
    // The collection's own choice stays; it is no missing camera profile.
    QTest::newRow("the collection's profile is gone") << "" << own << true << true << false << "gone";
    // A camera whose matrix is known: drawn through it where nothing else is chosen.
    QTest::newRow("no match, the camera's matrix") << "Other Camera"
                                                   << "" << false << false << true << "matrix";
    QTest::newRow("the camera's profile before its matrix")
        << "" << known << false << false << true << "system";
    QTest::newRow("the user's default before the matrix") << ""
                                                          << "" << true << false << true << "default";
    QTest::newRow("the collection's profile before the matrix") << ""
                                                                << "" << false << true << true << "gone";
}

// A raw opens through the profile made for its camera, else the user's default; without either
// the image panel names the camera and says where camera profiles are looked for.
void TestImageTabProfiles::rawOpensThroughItsCameraProfile()
{
    QFETCH(QString, userCamera);
    QFETCH(QString, systemCamera);
    QFETCH(bool, storedDefault);
    QFETCH(bool, collectionNamesGone);
    QFETCH(bool, knownCamera);
    QFETCH(QString, chosen);
    const QString rawCamera =
        knownCamera ? QStringLiteral("Canon EOS 30D") : QStringLiteral("Tarvik Test Camera");
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    // FreshHome's one data folder stands for the system's.
    const QString system = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")) + "/rawtherapee/dcpprofiles";
    const QString fallback = path("default camera.dcp");
    const auto camera = [](const QString& model, const QByteArray& name) {
        DcpTestFile f;
        f.text(50708, model.toLatin1());
        f.matrix(50721, DcpFixture::colorMatrix1);
        f.shortValue(50778, 17);
        f.text(50936, name);
        return f.bytes();
    };
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto cleanUp = qScopeGuard([&] {
        QDir(user).removeRecursively();
        QDir(system).removeRecursively();
        Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(QString());
    });
    if (!userCamera.isEmpty())
        QVERIFY(write(user + "/mine.dcp", camera(userCamera, "Mine")));
    if (!systemCamera.isEmpty())
        QVERIFY(write(system + "/installed.dcp", camera(systemCamera, "Installed")));
    QVERIFY(write(fallback, camera("Some Camera", "Chosen Default")));
    Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(storedDefault ? fallback : QString());
    QVERIFY(writeTestDng(path("camera.dng"), 64, 48, false, 16,
                         knownCamera ? knownDngCamera() : testDngCamera()));

    Qv_Tarvik_CollectionWindow window;
    if (collectionNamesGone) {
        QVERIFY(write(path("gone.dcp"), camera("Some Camera", "Gone")));
        P named = window.imageParameter();
        named.setImageType(P::imageTypeDCP);
        named.setImageProfilePath(path("gone.dcp"));
        window.setImageParameter(named);
        QVERIFY(QFile::remove(path("gone.dcp")));
    }
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("camera.dng"), true);
    auto* tab = window.imageTab(0);
    QVERIFY(tab);
    QSignalSpy loaded(tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    TARVIK_TRY_COMPARE_WITHIN(loaded.count(), 1, 60000);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));

    const QString expected = chosen == "user"      ? user + "/mine.dcp"
                             : chosen == "system"  ? system + "/installed.dcp"
                             : chosen == "default" ? fallback
                             : chosen == "gone"    ? path("gone.dcp")
                                                   : QString();
    QCOMPARE(window.imageParameter().imageProfilePath(), expected);
    // The tab holds the profile made from its camera's matrix where that is known, whether
    // the set-up reads through it or not.
    QCOMPARE(tab->cameraMatrixProfile() != nullptr, knownCamera);
    if (knownCamera)
        QCOMPARE(tab->cameraMatrixProfile()->uniqueCameraModel(), rawCamera);
    const QString shown = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText();
    auto* note = window.findChild<QLabel*>("lblCameraProfileNote");
    QVERIFY(note);
    if (chosen == "none" || chosen == "matrix") {
        QCOMPARE(
            shown,
            chosen == "none"
                ? QStringLiteral("Tarvik Test Camera: no camera profile matches")
                : QStringLiteral(
                      "Canon EOS 30D: no camera profile found; drawn through the camera's standard matrix"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), "Camera profiles (.dcp) are looked for in: " + user + ", " + system);
    } else {
        QCOMPARE(shown, QString::fromLatin1(chosen == "user"     ? "Mine"
                                            : chosen == "system" ? "Installed"
                                            : chosen == "gone"   ? "gone.dcp cannot be used: the profile file cannot be "
                                                                   "read: no such file"
                                                                 : "Chosen Default"));
        // The default was made for another camera: the panel says so.
        if (chosen == "default") {
            QVERIFY(note->isVisible());
            QCOMPARE(note->text(), "Made for Some Camera, used for a " + rawCamera + " raw");
        } else {
            QVERIFY(note->isHidden());
        }
    }

    // The image profile dialog offers the same choice; without one it applies none, not the
    // first profile listed. (A collection's profile that is gone is no choice it can offer.)
    if (chosen != "gone") {
        QString offered = QStringLiteral("not asked");
        QString applied;
        answerModal<Qv_Tarvik_ImageProfileDialog>([&](Qv_Tarvik_ImageProfileDialog* dialog) {
            dialog->catchInitEmptyProfile();
            offered = dialog->imageProfilePath();
            applied = window.imageParameter().imageProfilePath();
            dialog->reject();
        });
        window.catchChooseImageProfile();
        QCOMPARE(offered, expected);
        QCOMPARE(applied, expected);
    }
}

// A raw's first picture comes as soon as its set-up is complete, without the pause that gathers
// a burst of changes: it is already the picture through the camera profile, the one the tab
// settles on, not one of the set-up the collection had before the raw came.
void TestImageTabProfiles::firstPictureOfARawIsItsSettledPicture()
{
    DcpFixture fx;
    fx.forward = true;
    fx.hue = 18, fx.saturation = 6, fx.value = 8, fx.srgbEncoding = true;
    const QString camera = path("first picture.dcp");
    {
        QFile f(camera);
        const QByteArray bytes = fx.bytes();
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(camera);
    const auto cleanUp = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setDefaultDCPProfilePath(QString()); });
    QVERIFY(writeTestDng(path("first picture.dng"), 96, 64));

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(path("first picture.dng"), true);
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    QList<QImage> pictures;
    connect(tab, &Qv_Tarvik_ImageMatcher::resultChanged, this, [&] {
        if (!tab->resultImage().isNull())
            pictures.append(tab->resultImage().copy());
    });
    TARVIK_TRY_VERIFY_WITHIN(
        !pictures.isEmpty() && !tab->isComputing(),
        QStringLiteral("%1 pictures, computing: %2").arg(pictures.size()).arg(tab->isComputing()), 60000);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));
    QCOMPARE(tab->imageParameter().imageProfilePath(), camera);
    QCOMPARE(pictures.first().size(), tab->scaledImageSize());
    for (const QImage& later : pictures)
        QVERIFY(later == pictures.first());
    QVERIFY(tab->resultImage() == pictures.first());
}

void TestImageTabProfiles::rawsAndPicturesKeepTheirOwnKindOfProfile_data()
{
    QTest::addColumn<QString>("first");   // "raw" or "png"
    QTest::addColumn<bool>("removed");    // the first one's tab is removed before the second comes
    QTest::addColumn<QString>("refusal"); // the second's refusal; empty: it is shown
    const QString picture = QStringLiteral(
        "it is an RGB image; this collection holds camera raw files, read through a camera profile; to view it, "
        "open it in a new collection (Collection > New)");
    const QString raw = QStringLiteral(
        "it is a camera raw file, read through a camera profile; this collection holds RGB images; to view it, "
        "open it in a new collection (Collection > New)");
    QTest::newRow("raw, then PNG") << "raw" << false << picture;
    QTest::newRow("PNG, then raw") << "png" << false << raw;
    QTest::newRow("raw removed, then PNG") << "raw" << true << "";
    QTest::newRow("PNG removed, then raw") << "png" << true << "";
}

// A camera raw is read through a camera profile, a picture through an ICC profile: one is never
// drawn through the other's, whichever comes first; a collection whose last image has gone takes
// the other kind afresh.
void TestImageTabProfiles::rawsAndPicturesKeepTheirOwnKindOfProfile()
{
    QFETCH(QString, first);
    QFETCH(bool, removed);
    QFETCH(QString, refusal);
    const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
    const auto cleanUp = qScopeGuard([&] {
        QDir(user).removeRecursively();
        closeWarnings();
    });
    QVERIFY(writeOwnCameraProfile(user + "/own.dcp"));
    QVERIFY(writeTestDng(path("kind.dng"), 64, 48));
    QVERIFY(writePng(path("grey128.png"), 40, 30, QImage::Format_RGB888, qRgb(128, 128, 128)));
    const QString rawPath = path("kind.dng"), pngPath = path("grey128.png");
    const QString second = first == "raw" ? pngPath : rawPath;

    Qv_Tarvik_CollectionWindow window;
    window.resize(900, 700);
    window.show();
    window.catchAddTab(first == "raw" ? rawPath : pngPath, true);
    TARVIK_TRY_VERIFY_WITHIN(window.imageTab(0) && !window.imageTab(0)->shownImagePath().isEmpty(),
                             "the first tab shows no image", 60000);
    if (removed) {
        window.catchClickedDelete();
        QCOMPARE(window.tabWidget()->count(), 0);
    }
    window.catchAddTab(second, true);
    QPointer<Qv_Tarvik_ImageMatcher> tab = window.imageTab(window.tabWidget()->currentIndex());
    QVERIFY(tab);
    QSignalSpy failed(tab.data(), &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    QSignalSpy loaded(tab.data(), &Qv_Tarvik_ImageMatcher::imageLoaded);
    TARVIK_TRY_VERIFY_WITHIN(failed.count() + loaded.count() == 1,
                             QStringLiteral("%1 failed, %2 loaded").arg(failed.count()).arg(loaded.count()),
                             60000);
    if (!refusal.isEmpty()) {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), refusal);
        // The refused file leaves no tab; the image the collection holds stays.
        TARVIK_TRY_VERIFY(!tab, "the refused tab is still there");
        QCOMPARE(window.tabWidget()->count(), 1);
    } else {
        QCOMPARE(loaded.count(), 1);
    }

    // The image the collection holds is read through its own kind of profile.
    const bool holdsRaw = removed ? second == rawPath : first == "raw";
    if (holdsRaw) {
        QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));
        QCOMPARE(window.imageParameter().imageProfilePath(), user + "/own.dcp");
    } else {
        QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDefault));
        QVERIFY(!window.imageParameter().imageProfilePath().endsWith(QLatin1String(".dcp")));
        // Mid grey stays mid grey (through a camera profile it came out near white).
        Qv_Tarvik_ImageMatcher* shown = removed ? tab.data() : window.imageTab(0);
        window.setImageIndex(window.tabWidget()->indexOf(shown));
        TARVIK_TRY_VERIFY(!shown->resultImage().isNull(), "no picture");
        const QImage result = shown->resultImage();
        const QRgb centre = result.pixel(result.width() / 2, result.height() / 2);
        QVERIFY2(std::abs(qRed(centre) - 128) <= 12 && std::abs(qGreen(centre) - 128) <= 12 &&
                     std::abs(qBlue(centre) - 128) <= 12,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(centre)).arg(qGreen(centre)).arg(qBlue(centre))));
    }
}

// An embedded profile that does not open leaves the image untagged, and the tab says why where
// the profile's name would be.
void TestImageTabProfiles::refusedEmbeddedProfileSaysWhy()
{
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(4.3);
    TestTiff t;
    t.icc = lcmsprofiles::toBytes(h);
    QVERIFY(!t.icc.isEmpty());
    t.icc.replace(36, 4, "xxxx"); // no ICC profile signature
    QVERIFY(t.write(path("badprofile.tif")));
    auto tab = loadedTab(path("badprofile.tif"));
    QVERIFY(tab);
    QVERIFY(!tab->embeddedProfile());
    auto* shown = tab->findChild<Qv_Tarvik_ElidedLabel*>(QStringLiteral("stxEmbeddedProfile"));
    QVERIFY(shown);
    QCOMPARE(shown->fullText(),
             QStringLiteral("<not used: Little CMS cannot read the profile: not an ICC profile, invalid signature>"));
    // The next image, with no profile, names the default it is drawn through.
    tab->setImagePath(path("rgb.png"), true);
    const std::unique_ptr<Qv_ColorProfileIF> adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    QVERIFY(adobe);
    TARVIK_TRY_COMPARE(shown->fullText(),
                       adobe->description() + QStringLiteral(" (assumed: the file names no colour space)"));
}

void TestImageTabProfiles::cancelledSetUpShowsNoLateResult()
{
    // A result the dialog's live preview started arrives after the Cancel: the tab keeps
    // showing what it showed before the dialog.
    Qv_Tarvik_CollectionWindow window;
    window.setImagePathList({path("rgb.png")});
    window.show();
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QVERIFY(tab);
    TARVIK_TRY_VERIFY(!tab->resultImage().isNull() && !tab->isComputing(),
                      QStringLiteral("picture: %1, computing: %2")
                          .arg(!tab->resultImage().isNull())
                          .arg(tab->isComputing()));
    QImage before(tab->resultImage().size(), QImage::Format_RGB32);
    before.fill(qRgb(1, 2, 3));
    tab->setResultImage(before, QImage());
    const int intent = window.imageParameter().monitorRenderIntent();
    bool started = false, finished = false;
    answerModal<Qv_Tarvik_MonitorProfileDialog>([&](Qv_Tarvik_MonitorProfileDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        if (!combo) {
            dialog->reject();
            return;
        }
        combo->setCurrentIndex(combo->findData(intent == 2 ? 0 : 2));
        // Run the preview until its worker starts, then let it finish without handling its
        // result: the result waits in the queue while the user presses Cancel. A small image's
        // worker can start and end within one pass of the event loop, so its start is told by
        // the count of workers ever started, not by the ones running.
        const int before = Qv_Tarvik_WorkerThreads::trackedSoFar();
        const int deadline = workdeadline::ms();
        QElapsedTimer clock;
        clock.start();
        while (Qv_Tarvik_WorkerThreads::trackedSoFar() == before && clock.elapsed() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        started = Qv_Tarvik_WorkerThreads::trackedSoFar() > before;
        while (Qv_Tarvik_WorkerThreads::count() > 0 && clock.elapsed() < 2 * deadline)
            QThread::msleep(5);
        finished = Qv_Tarvik_WorkerThreads::count() == 0;
        dialog->reject();
    });
    window.catchChooseMonitorProfile();
    QVERIFY2(started, "the preview's result worker did not start by the deadline");
    QVERIFY2(finished, "the preview's result worker did not finish by the deadline");
    // The worker has ended, so its result is queued by now: hand it to the tab.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(window.imageParameter().monitorRenderIntent(), intent);
    QCOMPARE(tab->resultImage(), before);
}

void TestImageTabProfiles::aSetUpProfileGoneIsSaidNotSkipped_data()
{
    QTest::addColumn<bool>("output"); // the output profile changes, else the working space
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why");   // after "<file> cannot be used: "
    QTest::addColumn<QString>("panel"); // the profile panel, %1 the file's name
    const QString unread = QStringLiteral("the profile file cannot be read");
    const QString said = QStringLiteral("%1 cannot be used: ");
    const QString gone = unread + ": no such file";
    QTest::newRow("working space removed") << false << "remove" << gone << said + gone;
    QTest::newRow("working space a FIFO") << false << "fifo" << unread + ": it is not a regular file"
                                          << said + unread + ": it is not a regular file";
    const QString damaged =
        QStringLiteral("the profile is damaged: its header or tag table does not fit its size");
    QTest::newRow("working space cut short") << false << "cut" << damaged << said + damaged;
    QTest::newRow("output removed") << true << "remove" << gone << said + gone;
    QTest::newRow("output cut short") << true << "cut" << damaged << said + damaged;
}

// A working-space or output profile of the set-up goes from disk while its picture is shown:
// the next picture is not drawn without it, but the tab, the profile panel and the readout
// under the pointer say which file and why; put back, the picture and the reading come back.
void TestImageTabProfiles::aSetUpProfileGoneIsSaidNotSkipped()
{
    QFETCH(bool, output);
    QFETCH(QString, change);
    QFETCH(QString, why);
    QFETCH(QString, panel);
    const QString name = output ? QStringLiteral("printer.icc") : QStringLiteral("work.icc");
    const QString file = path(name);
    const QString description = QStringLiteral("Set-up Profile");
    const cmsProfileClassSignature cls = output ? cmsSigOutputClass : cmsSigColorSpaceClass;
    QVERIFY(fixtures::writeRGB(file, description, cls));
    const auto cleanUp = qScopeGuard([&] { QFile::remove(file); });
    // The picture that names no profile is read through the Preferences' RGB default.
    const P srgb = srgbImageParameter();
    QVERIFY(!srgb.imageProfilePath().isEmpty());
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(srgb.imageProfilePath());

    Qv_Tarvik_CollectionWindow window;
    showThroughSetUpProfile(window, path("rgb.png"), output, file);
    if (QTest::currentTestFailed())
        return;
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    const auto* profilePanel = window.findChild<Qv_Tarvik_ElidedLabel*>(
        output ? QStringLiteral("lblOutputProfile") : QStringLiteral("lblWorkProfile"));
    const auto* readout = window.findChild<Qv_Tarvik_DensitometerWidget*>(QStringLiteral("wgtDensitometer"));
    const auto* viewer = tab->findChild<QLabel*>(QStringLiteral("lblImage"));
    QVERIFY(profilePanel && readout && viewer);
    QCOMPARE(profilePanel->fullText(), description);
    // The collection's readout shows the last Lab of the chain: through the output, else the
    // working space.
    auto shownL = [&] {
        const auto* value = readout->findChild<QLabel*>(QStringLiteral("stxOutL"));
        bool ok = false;
        const double L = value ? value->text().toDouble(&ok) : -1.0;
        return ok ? L : -1.0;
    };
    tab->catchMousePosImageViewer(tab->pixmapPosFromRelPos(QPointF(0.5, 0.5)).toPoint());
    const double before = shownL();
    QVERIFY2(before >= 0.0, "the readout shows no Lab through the profile");
    QVERIFY(!tab->resultCloud().isEmpty());

    QVERIFY(spoilFile(file, change));
    // A change of zoom draws the picture anew.
    QVERIFY(tab->setZoomFactor(tab->zoomFactor() / 2.0));
    const QString reason = name + QStringLiteral(" cannot be used: ") + why;
    TARVIK_TRY_VERIFY(!tab->isComputing() && viewer->text().contains(reason),
                      QStringLiteral("the tab says \"%1\"").arg(viewer->text()));
    QVERIFY2(tab->resultImage().isNull() && tab->resultCloud().isEmpty(),
             "a picture or a cloud drawn without the set-up's profile");
    // The reason takes the room of the tab, not the frame of the picture that went, however
    // small that was.
    QVERIFY2(viewer->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) && viewer->minimumSize().isNull(),
             qPrintable(QStringLiteral("the reason is held to %1 x %2")
                            .arg(viewer->maximumWidth())
                            .arg(viewer->maximumHeight())));
    TARVIK_TRY_COMPARE(profilePanel->fullText(), panel.arg(name));
    TARVIK_TRY_VERIFY(!(shownL() >= 0.0),
                      QStringLiteral("the readout still shows L* %1 of the picture that went").arg(shownL()));
    QVERIFY2(readout->refusal().contains(reason),
             qPrintable(QStringLiteral("the readout says \"%1\"").arg(readout->refusal())));

    QFile::remove(file);
    QVERIFY(fixtures::writeRGB(file, description, cls));
    QVERIFY(tab->setZoomFactor(tab->zoomFactor() * 2.0));
    TARVIK_TRY_VERIFY(!tab->isComputing() && !tab->resultImage().isNull(),
                      "no picture through the profile put back");
    TARVIK_TRY_COMPARE(profilePanel->fullText(), description);
    QVERIFY(!tab->resultCloud().isEmpty());
    TARVIK_TRY_VERIFY(std::abs(shownL() - before) < 0.01,
                      QStringLiteral("the readout under the profile put back shows L* %1, before %2")
                          .arg(shownL())
                          .arg(before));
    QVERIFY2(readout->refusal().isEmpty(), qPrintable(readout->refusal()));
}

void TestImageTabProfiles::aSetUpProfileGoneIsSaidOnReturn_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("output"); // the output profile goes, else the working space
    QTest::newRow("output, untagged grey JPEG") << "grey.jpg" << true;
    QTest::newRow("working space, untagged grey JPEG") << "grey.jpg" << false;
    QTest::newRow("output, untagged RGB") << "rgb.png" << true;
}

// A profile of the set-up removed in another program while the picture stays as it was drawn:
// back in the window, its panel says which file and why, whether or not the picture shown goes
// through it.
void TestImageTabProfiles::aSetUpProfileGoneIsSaidOnReturn()
{
    QFETCH(QString, picture);
    QFETCH(bool, output);
    const QString name = output ? QStringLiteral("gone-printer.icc") : QStringLiteral("gone-work.icc");
    const QString file = path(name);
    QVERIFY(fixtures::writeRGB(file, QStringLiteral("Set-up Profile"),
                               output ? cmsSigOutputClass : cmsSigColorSpaceClass));
    const auto cleanUp = qScopeGuard([&] { QFile::remove(file); });
    Qv_Tarvik_CollectionWindow window;
    showThroughSetUpProfile(window, path(picture), output, file);
    if (QTest::currentTestFailed())
        return;
    const auto* panel = window.findChild<Qv_Tarvik_ElidedLabel*>(output ? QStringLiteral("lblOutputProfile")
                                                                        : QStringLiteral("lblWorkProfile"));
    QVERIFY(panel);
    QCOMPARE(panel->fullText(), QStringLiteral("Set-up Profile"));

    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QFile::remove(file));
    QApplication::setActiveWindow(&window);
    QVERIFY(window.isActiveWindow());
    QCOMPARE(panel->fullText(),
             name + QStringLiteral(" cannot be used: the profile file cannot be read: no such file"));
}

QTEST_MAIN(TestImageTabProfiles)
#include "tst_imagetab_profiles.moc"
