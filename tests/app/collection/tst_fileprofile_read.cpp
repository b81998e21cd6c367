// The profile each reader takes from what a file declares, for the whole image and row by row.

#include "FileProfileFixtures.h"

static FreshHome freshHome;

class TestFileProfileRead : public FileProfileTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpProfiles(); }
    void profileTaken_data() { addDeclaredFiles(); }
    void profileTaken();
};

// The profile each reader's metadata give, loaded whole (tab, export, densitometer) and as the
// hot folder streams TIFF and JPEG rows, converts as the profile Little CMS makes of the
// declaration.
void TestFileProfileRead::profileTaken()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Origin, origin);
    QFETCH(QByteArray, reference);
    QFETCH(QString, shown);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFile(path(name), bytes));

    const auto check = [&](const Qv_Tarvik_FileProfile& own, const char* how) {
        QVERIFY2(own.origin() == origin, how);
        QVERIFY2(own.failure().isEmpty(), qPrintable(own.failure()));
        QVERIFY2((own.profile() != nullptr) == (origin != Origin::None), how);
        if (!own.profile())
            return;
        const double off = largestDifference(own.profile()->buffer(), reference);
        QVERIFY2(off < 0.05, qPrintable(QStringLiteral("%1: %2 ΔE off").arg(how).arg(off)));
        QCOMPARE(Qv_Tarvik_FileProfile::name(*own.profile(), own.origin()), shown);
    };

    Image whole;
    QCOMPARE(whole.loadImage(path(name)), int(Image::cLoadOk));
    const bool grey = !reference.isEmpty() ? isGrey(reference) : whole.header().kind == ImageKind::Grey;
    QCOMPARE(whole.header().kind, int(grey ? ImageKind::Grey : ImageKind::Rgb));
    check(Qv_Tarvik_FileProfile::of(whole, whole.pixels().getChannels()), "loaded whole");
    if (QTest::currentTestFailed())
        return;

    ImageHeader streamed;
    std::unique_ptr<TiffRows> tiffRows =
        name.endsWith(QLatin1String(".tif")) ? TiffRows::open(path(name), streamed) : nullptr;
    std::unique_ptr<JpegRows> jpegRows = tiffRows ? nullptr : JpegRows::open(path(name), streamed);
    if (!tiffRows && !jpegRows)
        return;
    check(Qv_Tarvik_FileProfile::of(streamed, tiffRows ? tiffRows->channels() : jpegRows->channels()),
          "by rows");
}

QTEST_MAIN(TestFileProfileRead)
#include "tst_fileprofile_read.moc"
