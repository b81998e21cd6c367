// The profile a file declares, as the tab and the collection's panel name it and the densitometer reads through it.

#include "FileProfileFixtures.h"

static FreshHome freshHome;

class TestFileProfileShown : public FileProfileTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpProfiles(); }
    void panelsAndReadout_data() { addDeclaredFiles(); }
    void panelsAndReadout();
};

// The image tab and the collection's image panel name the profile and where it came from, and
// the densitometer reads the pixels through it.
void TestFileProfileShown::panelsAndReadout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QFETCH(QByteArray, reference);
    QFETCH(QString, shown);
    QVERIFY(writeFile(path(name), bytes));
    Qv_Tarvik_CollectionWindow window;
    QVERIFY(shownInTab(window, path(name)));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QCOMPARE(tab->embeddedProfileOrigin(), origin);
    // The export is handed the tab's own profile.
    QCOMPARE(tab->embeddedProfile() != nullptr, origin != Origin::None);

    const QString panel = window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText();
    Image image;
    QCOMPARE(image.loadImage(path(name)), int(Image::cLoadOk));
    const bool grey = image.header().kind == ImageKind::Grey;
    const QString tabText = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText();
    if (origin == Origin::None && !grey) {
        // A file that says nothing is drawn through the Preferences' default (sRGB here), and
        // both the tab and the panel say it is assumed.
        const QString assumed = descriptionOf(Qv_ColorProfileIF::createSRGBProfile()) +
                                QStringLiteral(" (assumed: the file names no colour space)");
        QCOMPARE(tabText, assumed);
        QCOMPARE(panel, assumed);
    } else {
        QCOMPARE(tabText, shown);
    }
    if (origin == Origin::Embedded)
        QCOMPARE(panel, QStringLiteral("Embedded: ") + shown);
    else if (origin != Origin::None)
        QCOMPARE(panel, shown);
    // The Preferences have no grey default to read a grey file that says nothing by.
    if (origin == Origin::None && grey)
        return;

    Qv_ColorimetryIF::LabColor read{-1, 0, 0};
    connect(&window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel, this,
            [&read](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor lab) { read = lab; });
    if (grey)
        window.densitometer().setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csGRAY), {200 / 255.0},
                                            {1.0});
    else
        window.densitometer().setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csRGB),
                                            {200 / 255.0, 150 / 255.0, 120 / 255.0}, {1.0, 1.0, 1.0});
    const unsigned char skin[3] = {200, 150, 120};
    const Qv_ColorimetryIF::LabColor expected = labUnder(readThrough(reference), skin);
    QVERIFY(expected.L > 0);
    const QString off = outside(lab(read), lab(expected), 0.2);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

QTEST_MAIN(TestFileProfileShown)
#include "tst_fileprofile_shown.moc"
