/*
 * Tests the colour-profile interface as a whole: how colour spaces, channel counts and ICC
 * signatures map to one another; the factories that build a profile from a path, from bytes, from
 * a built-in resource or from another profile; saving a profile to disk; listing the profiles
 * found under the user folder; and the registry of open profiles. Every factory result is held in
 * a Profile, a unique_ptr that owns it, and a null result means the input was refused. Test
 * profiles come from the fixtures, which build them with Little CMS. The list tests set the user
 * folder on a FakePlatform that stays alive for the whole test, since the listing calls read that
 * folder.
 */
#include "FakePlatform.h"
#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/core/Qv_ColorResource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using IF = Qv_ColorProfileIF;
using Profile = std::unique_ptr<IF>;

// Both enums are registered as metatypes so they can be data-table columns read back with QFETCH.
Q_DECLARE_METATYPE(IF::eColorSpace)
Q_DECLARE_METATYPE(IF::eProfileClass)

class TestProfileInterface : public QObject
{
    Q_OBJECT
private slots:
    void channelsFromSpace_data();
    void channelsFromSpace();
    void spacesFromChannels_data();
    void spacesFromChannels();
    void signatureConversions();

    void factoriesRefuseWhatIsNoProfile_data();
    void factoriesRefuseWhatIsNoProfile();
    void bytesFactoryRoutesCameraProfiles();
    void copyFactory();

    void builtInProfiles_data();
    void builtInProfiles();
    void builtInPathsAndBuffers();
    void builtInsFromManyThreads();

    void privateData_data();
    void privateData();

    void saveFromBytesIsAtomicCopy();
    void saveOntoOwnFileKeepsIt();
    void saveOfVanishedFileKeepsWhatWasRead();

    void profileListWalksUserFolder();
    void profileListFilters_data();
    void profileListFilters();
    void profileListWithoutFolderIsEmpty();
    void openProfileRegistry();
};

// Each row pairs a space with the channel count and multi-channel flag the interface reports for
// it, including the spaces it counts as 0.
void TestProfileInterface::channelsFromSpace_data()
{
    QTest::addColumn<IF::eColorSpace>("space");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("multi");
    QTest::newRow("XYZ") << IF::csXYZ << 3 << false;
    QTest::newRow("Lab") << IF::csLab << 3 << false;
    QTest::newRow("Luv") << IF::csLuv << 0 << false;
    QTest::newRow("RGB") << IF::csRGB << 3 << false;
    QTest::newRow("GRAY") << IF::csGRAY << 1 << false;
    QTest::newRow("CMYK") << IF::csCMYK << 4 << false;
    QTest::newRow("CMY") << IF::csCMY << 3 << false;
    QTest::newRow("3CLR") << IF::cs3CLR << 0 << false;
    QTest::newRow("4CLR") << IF::cs4CLR << 4 << true;
    QTest::newRow("7CLR") << IF::cs7CLR << 7 << true;
    QTest::newRow("FCLR") << IF::csFCLR << 15 << true;
    QTest::newRow("MCH6") << IF::csMCH6 << 6 << true;
    QTest::newRow("NAME") << IF::csNAME << 0 << false;
    QTest::newRow("none") << IF::csNone << 0 << false;
    // A value that no enumerator has, cast to the enum, checks the fallback for unknown spaces: no
    // channels and not multi-channel.
    QTest::newRow("unknown") << IF::eColorSpace(0x12345678) << 0 << false;
}

void TestProfileInterface::channelsFromSpace()
{
    QFETCH(IF::eColorSpace, space);
    QFETCH(int, channels);
    QFETCH(bool, multi);
    QCOMPARE(IF::colorChannelsFromSpace(space), channels);
    QCOMPARE(IF::isMultiChannelSpace(space), multi);
}

// Each row holds the one space a count gives and the whole set of spaces with that count; the set
// is a quint32 list because it is turned into a ColorSpaceSet only in the test.
void TestProfileInterface::spacesFromChannels_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<IF::eColorSpace>("single");
    QTest::addColumn<QList<quint32>>("set");
    // A count that matches no space gives a set holding csNone, not an empty set.
    QTest::newRow("0") << 0 << IF::csNone << QList<quint32>{IF::csNone};
    QTest::newRow("1") << 1 << IF::csGRAY << QList<quint32>{IF::csGRAY};
    QTest::newRow("2") << 2 << IF::csNone << QList<quint32>{IF::csNone};
    // Three and four channels are shared by several spaces, so their single answer is csNone.
    QTest::newRow("3") << 3 << IF::csNone << QList<quint32>{IF::csXYZ, IF::csLab, IF::csRGB, IF::csCMY};
    QTest::newRow("4") << 4 << IF::csNone << QList<quint32>{IF::csCMYK, IF::cs4CLR};
    // For six channels the single answer is cs6CLR, even though MCH6 is in the set as well.
    QTest::newRow("6") << 6 << IF::cs6CLR << QList<quint32>{IF::cs6CLR, IF::csMCH6};
    QTest::newRow("9") << 9 << IF::cs9CLR << QList<quint32>{IF::cs9CLR};
    QTest::newRow("15") << 15 << IF::csFCLR << QList<quint32>{IF::csFCLR};
    QTest::newRow("16") << 16 << IF::csNone << QList<quint32>{IF::csNone};
    QTest::newRow("-1") << -1 << IF::csNone << QList<quint32>{IF::csNone};
}

void TestProfileInterface::spacesFromChannels()
{
    QFETCH(int, n);
    QFETCH(IF::eColorSpace, single);
    QFETCH(QList<quint32>, set);
    QCOMPARE(IF::colorSpaceFromChannels(n), single);
    IF::ColorSpaceSet expected;
    for (quint32 s : set)
        expected.insert(IF::eColorSpace(s));
    QVERIFY(IF::colorSpacesFromChannels(n) == expected);
}

// Unknown inputs map to 0 or to the None value in each direction, and multi-channel names are
// mapped onto their ICC colorant forms.
void TestProfileInterface::signatureConversions()
{
    // MCH6 has no ICC signature of its own, so it is written as 6CLR.
    QCOMPARE(Qv_ColorProfile::iccColorSpace(IF::csMCH6), quint32(IF::cs6CLR));
    QCOMPARE(Qv_ColorProfile::iccColorSpace(IF::csNAME), fourcc("nmcl"));
    QCOMPARE(Qv_ColorProfile::iccColorSpace(IF::csNone), 0u);
    QCOMPARE(Qv_ColorProfile::iccColorSpace(IF::eColorSpace(fourcc("ZZZZ"))), 0u);
    QCOMPARE(Qv_ColorProfile::colorSpaceFromIcc(fourcc("nmcl")), IF::csNAME);
    QCOMPARE(Qv_ColorProfile::colorSpaceFromIcc(fourcc("ZZZZ")), IF::csNone);
    QCOMPARE(Qv_ColorProfile::iccProfileClass(IF::pcColorEncoding), fourcc("cenc"));
    QCOMPARE(Qv_ColorProfile::iccProfileClass(IF::pcNone), 0u);
    QCOMPARE(Qv_ColorProfile::profileClassFromIcc(fourcc("cenc")), IF::pcColorEncoding);
    QCOMPARE(Qv_ColorProfile::profileClassFromIcc(fourcc("mntr")), IF::pcDisplay);
    QCOMPARE(Qv_ColorProfile::profileClassFromIcc(fourcc("xxxx")), IF::pcNone);
    QCOMPARE(Qv_ColorProfile::iccTag(IF::tagNamedColor), fourcc("nmcl"));
    // A tag with no enumerator passes through to ICC unchanged, while an unknown signature read
    // back (wofl below) gives tagNone, so the two directions are not inverse for such tags.
    QCOMPARE(Qv_ColorProfile::iccTag(IF::eTagID(fourcc("Exif"))), fourcc("Exif"));
    QCOMPARE(Qv_ColorProfile::tagFromIcc(fourcc("nmcl")), IF::tagNamedColor);
    QCOMPARE(Qv_ColorProfile::tagFromIcc(fourcc("wtpt")), IF::tagMediaWhitePoint);
    QCOMPARE(Qv_ColorProfile::tagFromIcc(fourcc("wofl")), IF::tagNone);
    QCOMPARE(Qv_ColorProfile::iccColorSpaceFromPlain(fourcc("2CLR")), 0u);
    QCOMPARE(Qv_ColorProfile::iccColorSpaceFromPlain(fourcc("3CLR")), fourcc("3CLR"));
    // A plain MCHn signature becomes the ICC nCLR signature, while a count with no ICC form, such
    // as 2CLR, gives 0.
    QCOMPARE(Qv_ColorProfile::iccColorSpaceFromPlain(fourcc("MCH7")), fourcc("7CLR"));
    QCOMPARE(Qv_ColorProfile::iccProfileClassFromPlain(fourcc("spac")), fourcc("spac"));
    QCOMPARE(Qv_ColorProfile::iccProfileClassFromPlain(fourcc("mvis")), 0u);
    // pcNone stays in the converted set as 0 instead of being dropped.
    QVERIFY(Qv_ColorProfile::iccProfileClasses({IF::pcColorEncoding, IF::pcNone}) ==
            (std::set<std::uint32_t>{0u, fourcc("cenc")}));
}

// An empty file name marks the row whose file is never written, so the factory is asked for a path
// that does not exist.
void TestProfileInterface::factoriesRefuseWhatIsNoProfile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // The extension is matched by case, so a file named ".DCP" goes to the ICC parser, which
    // refuses these bytes.
    QTest::newRow("capital DCP extension is read as ICC") << "camera.DCP" << QByteArray("IIRC not an ICC profile");
    QTest::newRow("text file") << "notes.icc" << QByteArray("hello");
    QTest::newRow("empty file") << "empty.icc" << QByteArray();
    QTest::newRow("missing file") << "" << QByteArray();
}

void TestProfileInterface::factoriesRefuseWhatIsNoProfile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QString path = dir.filePath(fileName.isEmpty() ? QStringLiteral("missing.icc") : fileName);
    if (!fileName.isEmpty())
        QVERIFY(fixtures::writeFile(path, bytes));
    // Besides the row's file, an empty path and an empty byte array are refused in every row.
    QVERIFY(!Profile(IF::createProfile(path)));
    QVERIFY(!Profile(IF::createProfile(QString())));
    QVERIFY(!Profile(IF::createProfile(QByteArray())));
}

void TestProfileInterface::bytesFactoryRoutesCameraProfiles()
{
    const QByteArray profile = fixtures::rgb(2.1, "rgb");
    Profile icc(IF::createProfile(profile));
    QVERIFY(icc);
    QVERIFY(!icc->isDCP());
    // Bytes that begin like a camera profile never reach the ICC parser.
    // They give a camera profile in which nothing could be read: valid, grey, no conversion.
    QByteArray disguised = profile;
    // Writing MMRC over the first four bytes is all it takes to send the same profile to the
    // camera-profile reader.
    disguised.replace(0, 4, "MMRC");
    Profile camera(IF::createProfile(disguised));
    QVERIFY(camera && camera->isDCP());
    QCOMPARE(camera->dataColorSpace(), IF::csGRAY);
    // So do readable files named ".dcp", whatever they hold.
    QTemporaryDir dir;
    // A file named ".dcp" is routed by its name alone, so a valid ICC profile stored under it
    // comes back as a grey camera profile.
    const QString path = dir.filePath(QStringLiteral("camera.dcp"));
    QVERIFY(fixtures::writeFile(path, profile));
    Profile fromPath(IF::createProfile(path));
    QVERIFY(fromPath && fromPath->isDCP());
    QCOMPARE(fromPath->dataColorSpace(), IF::csGRAY);
    QByteArray iccBytes = profile;
    // setDescription reports failure for these bytes, and the comparison below shows that the
    // buffer is left exactly as it was.
    QVERIFY(!IF::setDescription(iccBytes, QStringLiteral("x")));
    QCOMPARE(iccBytes, profile);
}

// A copy keeps the source's path when the source came from a file and has an empty path when it
// came from bytes; in both cases its buffer equals the original bytes.
void TestProfileInterface::copyFactory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gray.icc"));
    const QByteArray bytes = fixtures::gray(4.3, "grey");
    QVERIFY(fixtures::writeFile(path, bytes));

    Profile fromFile(IF::createProfile(path));
    QVERIFY(fromFile);
    Profile fileCopy(IF::createProfile(*fromFile));
    QVERIFY(fileCopy);
    QCOMPARE(fileCopy->path(), path);
    QCOMPARE(fileCopy->buffer(), bytes);
    QCOMPARE(fileCopy->description(), QStringLiteral("grey"));

    Profile fromBytes(IF::createProfile(bytes));
    Profile bytesCopy(IF::createProfile(*fromBytes));
    QVERIFY(bytesCopy);
    QVERIFY(bytesCopy->path().isEmpty());
    QCOMPARE(bytesCopy->buffer(), bytes);
    QCOMPARE(bytesCopy->dataColorSpace(), IF::csGRAY);
}

// The row id is cast to eICCProfile, so ids 0 to 5 cover the built-ins; the red column is the
// first column of the colorant matrix, and it is empty where the profile has no colorants.
void TestProfileInterface::builtInProfiles_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<IF::eProfileClass>("cls");
    QTest::addColumn<IF::eColorSpace>("space");
    QTest::addColumn<IF::eColorSpace>("pcs");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QList<double>>("white");
    QTest::addColumn<QList<double>>("red"); // empty: no colorants

    QTest::newRow("Lab") << 0 << IF::pcColorSpace << IF::csLab << IF::csLab << "Generic Lab Profile"
                         << QList<double>{0.96419, 1.0, 0.82489} << QList<double>{};
    QTest::newRow("XYZ") << 1 << IF::pcColorSpace << IF::csXYZ << IF::csXYZ << "Generic XYZ Profile"
                         << QList<double>{0.96419, 1.0, 0.82489} << QList<double>{};
    QTest::newRow("Adobe RGB") << 2 << IF::pcDisplay << IF::csRGB << IF::csXYZ << "Adobe RGB (1998)"
                               << QList<double>{0.95045, 1.0, 1.08905} << QList<double>{0.60974, 0.31111, 0.01947};
    QTest::newRow("sRGB") << 3 << IF::pcDisplay << IF::csRGB << IF::csXYZ << "sRGB IEC61966-2.1"
                          << QList<double>{0.95045, 1.0, 1.08905} << QList<double>{0.43607, 0.22249, 0.01392};
    QTest::newRow("Vantor") << 4 << IF::pcDisplay << IF::csRGB << IF::csXYZ << "VantorRGB"
                            << QList<double>{0.9642, 1.0, 0.82491} << QList<double>{0.79767, 0.28804, 0.0};
    QTest::newRow("DCI-P3") << 5 << IF::pcDisplay << IF::csRGB << IF::csXYZ << "DCIP3.icc"
                            << QList<double>{0.9642, 1.0, 0.82491} << QList<double>{0.48616, 0.22668, -0.00081};
}

// Rounds to five decimals so tag values read from the profile match the table as written, e.g.
// 0.964203 becomes 96420.3, rounds to 96420, then 0.9642.
static double fiveplaces(double v)
{
    return std::round(v * 1e5) / 1e5;
}

void TestProfileInterface::builtInProfiles()
{
    QFETCH(int, id);
    QFETCH(IF::eProfileClass, cls);
    QFETCH(IF::eColorSpace, space);
    QFETCH(IF::eColorSpace, pcs);
    QFETCH(QString, description);
    QFETCH(QList<double>, white);
    QFETCH(QList<double>, red);

    Profile p(IF::createProfile(Qv_ColorResourceIF::eICCProfile(id)));
    QVERIFY(p);
    QCOMPARE(p->profileClass(), cls);
    QCOMPARE(p->dataColorSpace(), space);
    QCOMPARE(p->profileConnectionSpace(), pcs);
    QCOMPARE(p->description(), description);
    // A built-in profile comes from a resource, not from a file, so it reports no path.
    QVERIFY(p->path().isEmpty());
    Qv_ColorimetryIF::xyzColor w{};
    QVERIFY(p->getXYZTag(IF::tagMediaWhitePoint, w, nullptr));
    QCOMPARE(fiveplaces(w.x), white[0]);
    QCOMPARE(fiveplaces(w.y), white[1]);
    QCOMPARE(fiveplaces(w.z), white[2]);
    double m[3][3] = {};
    // getColorants succeeds only for the matrix-based RGB built-ins, the rows that have a red
    // column.
    QCOMPARE(p->getColorants(m), !red.isEmpty());
    if (!red.isEmpty()) {
        QCOMPARE(fiveplaces(m[0][0]), red[0]);
        QCOMPARE(fiveplaces(m[1][0]), red[1]);
        QCOMPARE(fiveplaces(m[2][0]), red[2]);
    }
    // The header names D50 as the connection-space illuminant.
    const QByteArray bytes = p->buffer();
    // Offset 68 is where the ICC header holds the connection-space illuminant, read big-endian.
    QCOMPARE(fixtures::be32(bytes, 68), 0x0000F6D6u);
}

void TestProfileInterface::builtInPathsAndBuffers()
{
    const QString prefix = QStringLiteral(":/Qv_Tessivo/Resources/ICC Profiles/");
    QCOMPARE(Qv_ColorResourceIF::ICCProfilePath(Qv_ColorResourceIF::genericXYZ),
             prefix + QStringLiteral("Generic XYZ Profile.icc"));
    // Id 6 is one past the last built-in: its path falls back to the bare prefix, its buffer is
    // empty and the factory refuses it, as it refuses -1.
    QCOMPARE(Qv_ColorResourceIF::ICCProfilePath(Qv_ColorResourceIF::eICCProfile(6)), prefix);
    QVERIFY(Qv_ColorResourceIF::ICCProfileBuffer(Qv_ColorResourceIF::eICCProfile(6)).isEmpty());
    QVERIFY(!Profile(IF::createProfile(Qv_ColorResourceIF::eICCProfile(6))));
    QVERIFY(!Profile(IF::createProfile(Qv_ColorResourceIF::eICCProfile(-1))));
    // The prefix on its own names a folder in the resources, not a profile, so it is refused.
    QVERIFY(!Profile(IF::createProfile(prefix)));
    // Resource paths are matched by case, so the lower-case spelling of the prefix finds nothing.
    QVERIFY(Qv_ColorResource::ICCProfileBuffer(QStringLiteral(":/qv_tessivo/Resources/ICC Profiles/Generic XYZ Profile.icc"))
                .isEmpty());
    QVERIFY(!Qv_ColorResource::ICCProfileBuffer(prefix + QStringLiteral("Generic XYZ Profile.icc")).isEmpty());

    // Other profiles stored under the same prefix load by path, yet like the built-ins they report
    // no file path.
    for (const char* name : {"P3D65.icc", "P3D60.icc", "sRGB_Profile.icc", "Generic_XYZ_Profile.icc"}) {
        Profile p(IF::createProfile(prefix + QLatin1String(name)));
        QVERIFY2(p, name);
        QVERIFY(p->path().isEmpty());
    }
    // Dereferenced without a null check, because the loop above has already verified that this
    // resource loads.
    Profile p3d65(IF::createProfile(prefix + QStringLiteral("P3D65.icc")));
    QCOMPARE(p3d65->profileClass(), IF::pcDisplay);

    Profile xyz(IF::createXYZProfile());
    // The XYZ shortcut gives exactly the bytes of the genericXYZ resource.
    QCOMPARE(xyz->buffer(), Qv_ColorResourceIF::ICCProfileBuffer(Qv_ColorResourceIF::genericXYZ));
    QCOMPARE(Profile(IF::createLabProfile())->dataColorSpace(), IF::csLab);
    QCOMPARE(Profile(IF::createAdobeRGBProfile())->description(), QStringLiteral("Adobe RGB (1998)"));
    QCOMPARE(Profile(IF::createSRGBProfile())->description(), QStringLiteral("sRGB IEC61966-2.1"));
    QCOMPARE(Profile(IF::createVantorRGBProfile())->description(), QStringLiteral("VantorRGB"));
    QCOMPARE(Profile(IF::createDCIP3Profile())->description(), QStringLiteral("DCIP3.icc"));
}

void TestProfileInterface::builtInsFromManyThreads()
{
    // The first use of the built-in set may come from several workers at once.
    std::atomic<int> valid{0};
    std::vector<std::thread> threads;
    // Twelve threads with i % 6 ask for each of the six built-ins twice, all at the same moment,
    // so a first use without locking would show up as an invalid or missing profile.
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([i, &valid] {
            Profile p(IF::createProfile(Qv_ColorResourceIF::eICCProfile(i % 6)));
            if (p && p->isValid())
                ++valid;
        });
    }
    // All threads are joined before the count is read, and before valid, which they capture by
    // reference, goes out of scope.
    for (auto& t : threads)
        t.join();
    QCOMPARE(valid.load(), 12);
}

void TestProfileInterface::privateData_data()
{
    // Expected private data is "Quorvel" followed by each known tag's signature and text,
    // separated by NULs with none at the end; the length is given explicitly because the literal
    // contains NULs, which would otherwise end it.
    QTest::addColumn<QStringList>("tags"); // signature, text, signature, text...
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << QStringList{} << QByteArray();
    QTest::newRow("targ only") << QStringList{"targ", "IT8.7/2"} << QByteArray("Quorvel\0targ\0IT8.7/2", 20);
    // Tags written as targ, wofl, Exif come back as Exif, wofl, targ, and the text is stored as
    // UTF-8: the u with diaeresis is the two bytes C3 BC, giving 30 bytes in all.
    QTest::newRow("all three, file order differs")
        << QStringList{"targ", "T", "wofl", "W\u00fc", "Exif", "E"}
        << QByteArray("Quorvel\0Exif\0E\0wofl\0W\xc3\xbc\0targ\0T", 30);
}

void TestProfileInterface::privateData()
{
    QFETCH(QStringList, tags);
    QFETCH(QByteArray, expected);
    cmsHPROFILE h = fixtures::rgbHandle(2.1, "private");
    // i + 1 < size stops at a signature that has no text after it; each pair is written as a raw
    // text tag before the profile is saved.
    for (int i = 0; i + 1 < tags.size(); i += 2)
        fixtures::writeRawText(h, tags[i].toLatin1().constData(), tags[i + 1].toUtf8());
    Profile p(IF::createProfile(fixtures::save(h)));
    QVERIFY(p);
    QCOMPARE(p->privateData(), expected);
}

void TestProfileInterface::saveFromBytesIsAtomicCopy()
{
    QTemporaryDir dir;
    const QByteArray bytes = fixtures::rgb(4.3, "saved");
    Profile p(IF::createProfile(bytes));
    const QString target = dir.filePath(QStringLiteral("out.icc"));
    // The old file is longer than the profile, so matching bytes afterwards show it was replaced
    // whole, not overwritten from the start.
    QVERIFY(fixtures::writeFile(target, QByteArray(5000, 'x')));
    QVERIFY(p->save(target));
    QCOMPARE(fixtures::readFile(target), bytes);
    // A destination that cannot be written is a failure, and nothing is left behind.
    QVERIFY(!p->save(dir.filePath(QStringLiteral("no/such/folder/out.icc"))));
    QVERIFY(!p->save(QString()));
    // Only out.icc remains, so the failed saves left no partial or temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.icc")});
}

void TestProfileInterface::saveOntoOwnFileKeepsIt()
{
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.icc"));
    const QByteArray bytes = fixtures::gray(2.1, "own");
    QVERIFY(fixtures::writeFile(own, bytes));
    Profile p(IF::createProfile(own));
    QVERIFY(p);
    // Saving onto the profile's own file must not empty it before it is read, which would lose the
    // profile.
    QVERIFY(p->save(own));
    QCOMPARE(fixtures::readFile(own), bytes);
    // The same file reached by another spelling of its path.
    QVERIFY(p->save(dir.path() + QStringLiteral("/./own.icc")));
    QCOMPARE(fixtures::readFile(own), bytes);
    const QString other = dir.filePath(QStringLiteral("copy.icc"));
    QVERIFY(p->save(other));
    QCOMPARE(fixtures::readFile(other), bytes);
}

void TestProfileInterface::saveOfVanishedFileKeepsWhatWasRead()
{
    // A profile is the file as it was read: its file going afterwards takes nothing from it.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("gone.icc"));
    const QByteArray bytes = fixtures::gray(2.1, "gone");
    QVERIFY(fixtures::writeFile(own, bytes));
    Profile p(IF::createProfile(own));
    QVERIFY(p);
    // The buffer still holds the bytes after the file is removed, so the profile kept the whole
    // file when it was created.
    QVERIFY(QFile::remove(own));
    QCOMPARE(p->buffer(), bytes);
    const QString target = dir.filePath(QStringLiteral("target.icc"));
    QVERIFY(p->save(target));
    QCOMPARE(fixtures::readFile(target), bytes);
}

void TestProfileInterface::profileListWalksUserFolder()
{
    QTemporaryDir dir;
    FakePlatform platform;
    // The listing searches only this temporary folder, with subfolders, upper-case extensions,
    // hidden entries, a broken file, a wrong extension and a loop in it.
    platform.folders[IF::domainUser] = dir.path();
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("sub/deeper")));
    QVERIFY(root.mkpath(QStringLiteral(".hidden")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("b.icc")), fixtures::rgb(2.1, "Same")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("sub/a.ICM")), fixtures::rgb(4.3, "Same")));
    // This profile is saved with no description; the check below on what Little CMS wrote decides
    // the name expected for it.
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("sub/deeper/no.desc.icc")), fixtures::save(fixtures::rgbHandle(2.1, nullptr))));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("sub/gray.icc")), fixtures::gray(2.1, "Alpha grey")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral(".hidden.icc")), fixtures::rgb(2.1, "Hidden")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral(".hidden/in.icc")), fixtures::rgb(2.1, "Hidden dir")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("broken.icc")), QByteArray("not a profile")));
    QVERIFY(fixtures::writeFile(root.filePath(QStringLiteral("other.txt")), fixtures::rgb(2.1, "Text ext")));
    // A link back to the root must not make the walk go round for ever.
    QVERIFY(QFile::link(dir.path(), root.filePath(QStringLiteral("sub/loop"))));

    // Empty class and space sets mean no filter, so every readable profile in the folder is
    // listed.
    const IF::ProfileList list = IF::getProfileList({}, {});
    const QString b = root.filePath(QStringLiteral("b.icc"));
    const QString a = root.filePath(QStringLiteral("sub/a.ICM"));
    IF::ProfileList expected{
        {QStringLiteral("Alpha grey"), root.filePath(QStringLiteral("sub/gray.icc"))},
        {QStringLiteral("Same"), a}, // "/sub/a.ICM" sorts after "/b.icc", so it comes first
        {QStringLiteral("Same"), b},
        {QStringLiteral("no"), root.filePath(QStringLiteral("sub/deeper/no.desc.icc"))},
    };
    // Entries with the same name are ordered by path, later path first; this swap keeps that order
    // whatever the two paths compare as.
    if (a < b)
        std::swap(expected[1], expected[2]);
    // A profile whose description is empty is listed under its base name up to the first dot;
    // Little CMS writes a description of its own into profiles made without one.
    Profile unnamed(IF::createProfile(root.filePath(QStringLiteral("sub/deeper/no.desc.icc"))));
    if (!unnamed->description().isEmpty()) {
        expected.removeLast();
        expected.append({unnamed->description(), root.filePath(QStringLiteral("sub/deeper/no.desc.icc"))});
        // Re-sorts by name, and by path descending for equal names, matching the order the listing
        // gives.
        std::sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : x.second > y.second;
        });
    }
    QCOMPARE(list, expected);
}

// Each row lists the descriptions expected for a class filter and a space filter, sorted by name;
// an empty filter matches everything.
void TestProfileInterface::profileListFilters_data()
{
    QTest::addColumn<QList<quint32>>("classes");
    QTest::addColumn<QList<quint32>>("spaces");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("display RGB") << QList<quint32>{IF::pcDisplay} << QList<quint32>{IF::csRGB} << QStringList{"RGB"};
    QTest::newRow("output") << QList<quint32>{IF::pcOutput} << QList<quint32>{} << QStringList{"CMYK", "Six"};
    // Asking for MCH6 finds the profile whose ICC space is 6CLR, as the mapping in
    // signatureConversions implies.
    QTest::newRow("MCH6 lists six-colorant profiles") << QList<quint32>{} << QList<quint32>{IF::csMCH6}
                                                      << QStringList{"Six"};
    QTest::newRow("colour space and display") << QList<quint32>{IF::pcColorSpace, IF::pcDisplay}
                                              << QList<quint32>{} << QStringList{"Lab", "RGB"};
    QTest::newRow("none matches") << QList<quint32>{IF::pcInput} << QList<quint32>{} << QStringList{};
}

void TestProfileInterface::profileListFilters()
{
    QFETCH(QList<quint32>, classes);
    QFETCH(QList<quint32>, spaces);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    FakePlatform platform;
    platform.folders[IF::domainUser] = dir.path();
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("rgb.icc")), fixtures::rgb(2.1, "RGB")));
    QByteArray lab = fixtures::lab(4.3, "Lab");
    // Offset 12 is the profile class in the ICC header, so this profile is listed under
    // pcColorSpace.
    fixtures::setBe32(lab, 12, fourcc("spac")); // Little CMS makes it an abstract profile
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("lab.icc")), lab));
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("cmyk.icc")), fixtures::cmyk(2.1, "CMYK", 3)));
    QByteArray six = fixtures::cmyk(2.1, "Six", 3);
    // Offset 16 is the data colour space, so this CMYK-built profile is listed as a six-colorant
    // output profile.
    fixtures::setBe32(six, 16, fourcc("6CLR"));
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("six.icc")), six));

    IF::ProfileClassSet classSet;
    for (quint32 c : classes)
        classSet.insert(IF::eProfileClass(c));
    IF::ColorSpaceSet spaceSet;
    for (quint32 s : spaces)
        spaceSet.insert(IF::eColorSpace(s));
    QStringList got;
    for (const auto& entry : IF::getProfileList(classSet, spaceSet))
        got << entry.first;
    QCOMPARE(got, names);
    // Only the output row checks the shortcut lists, against the same four files: output equals
    // the general output query, nothing is an input profile, and the colour-space list holds two
    // entries.
    if (classSet == IF::ProfileClassSet{IF::pcOutput}) {
        QCOMPARE(IF::getOutputProfileList(spaceSet), IF::getProfileList(classSet, spaceSet));
        QVERIFY(IF::getInputProfileList(spaceSet).isEmpty());
        QCOMPARE(IF::getColorSpaceProfileList({}).size(), 2);
    }
}

void TestProfileInterface::profileListWithoutFolderIsEmpty()
{
    // With no user folder the walk must not fall back to the working directory.
    QTemporaryDir dir;
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("here.icc")), fixtures::rgb(2.1, "Here")));
    const QString before = QDir::currentPath();
    // The working directory holds a profile and no user folder is set, so finding here.icc would
    // mean the listing fell back to it.
    QDir::setCurrent(dir.path());
    FakePlatform platform;
    const IF::ProfileList list = IF::getProfileList({}, {});
    // The old directory is restored before any check, so a failing QVERIFY cannot leave later
    // tests running in the temporary folder.
    QDir::setCurrent(before);
    QVERIFY(list.isEmpty());
}

void TestProfileInterface::openProfileRegistry()
{
    int a = 0, b = 0;
    // The flag is the read-only state: a is read-only under one.icc, b is read/write there, and a
    // is read/write again under two.icc.
    Qv_ColorProfile::addOpenProfile(QStringLiteral("/p/one.icc"), &a, true);
    Qv_ColorProfile::addOpenProfile(QStringLiteral("/p/one.icc"), &b, false);
    Qv_ColorProfile::addOpenProfile(QStringLiteral("/p/two.icc"), &a, false);
    // Ignored messages must be queued before the dump prints them; addresses change from run to
    // run, so handle lines are matched with regular expressions.
    QTest::ignoreMessage(QtDebugMsg, "Qv_ColorProfile::dumpOpenProfiles - number of different profile paths: 2");
    QTest::ignoreMessage(QtDebugMsg, "- 2 instance(s) for profile filePath '/p/one.icc'");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^-- 0x[0-9a-f]+ READ ONLY$")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^-- 0x[0-9a-f]+ READ/WRITE$")));
    QTest::ignoreMessage(QtDebugMsg, "- 1 instance(s) for profile filePath '/p/two.icc'");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^-- 0x[0-9a-f]+ READ/WRITE$")));
    Qv_ColorProfile::dumpOpenProfiles();
    // Removing a handle drops it under every path, and a path left without entries.
    Qv_ColorProfile::removeOpenProfile(&a);
    QTest::ignoreMessage(QtDebugMsg, "Qv_ColorProfile::dumpOpenProfiles - number of different profile paths: 1");
    QTest::ignoreMessage(QtDebugMsg, "- 1 instance(s) for profile filePath '/p/one.icc'");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^-- 0x[0-9a-f]+ READ/WRITE$")));
    Qv_ColorProfile::dumpOpenProfiles();
    // Removing b as well leaves no entries pointing at the local ints a and b once the test
    // returns.
    Qv_ColorProfile::removeOpenProfile(&b);
}

// The test needs no GUI; the moc output is included because the Q_OBJECT class is declared in this
// file.
QTEST_GUILESS_MAIN(TestProfileInterface)
#include "tst_profile_interface.moc"
