/*
 * Exercises the DCP camera-profile side of the profile interface. It covers parsing bytes and
 * files, refusing ICC-only queries, copying, the file cache that decides whether a path is read
 * again, the hue/saturation map setters, rewriting the buffer, swapping, and the interface
 * statics. It also covers the folder walk behind profile lists and camera matching, with its
 * search folders, de-duplication, per-file read counting, and limits on time and bytes. Profile
 * bytes come from DcpFixture and DcpTestFile. Tests that change XDG_DATA_DIRS or the working
 * folder put them back through scope guards, and tests that use the user's profile folder remove
 * it first so earlier runs leave nothing behind.
 */
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpFileCache.h"
#include "colour/profiles/dcp/DcpProfileFolder.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using CS = Qv_ColorProfileIF;

// Reports success only if the file opened and every byte was written. Opening a QFile WriteOnly
// truncates it, so an existing file is fully replaced.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns null when the profile is not a camera profile, which lets a caller compare it against
// null or reach DCP-only members.
const Qv_ColorProfileDCP* asDcp(const Profile& p)
{
    return dynamic_cast<const Qv_ColorProfileDCP*>(p.get());
}

// Working folder changed for one scope.
struct InFolder
{
    // The member initialiser runs before the constructor body, so the old folder is captured
    // before setCurrent changes it.
    QString old = QDir::currentPath();
    explicit InFolder(const QString& path) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(old); }
};

} // namespace

class TestDcpProfile : public QObject
{
    Q_OBJECT
private slots:
    void fromBytes_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("two");
        QTest::newRow("II, two illuminants") << false << true;
        QTest::newRow("MM, two illuminants") << true << true;
        QTest::newRow("II, one illuminant") << false << false;
        QTest::newRow("MM, one illuminant") << true << false;
    }
    // Every mix of byte order and illuminant count must parse to the same fields. In the data, big
    // selects "MM" order and two selects a second calibration.
    void fromBytes()
    {
        QFETCH(bool, big);
        QFETCH(bool, two);
        DcpFixture fx;
        fx.big = big;
        fx.twoIlluminants = two;
        const QByteArray bytes = fx.bytes();
        const Profile p(Qv_ColorProfileIF::createProfile(bytes));
        QVERIFY(p);
        QVERIFY(p->isDCP());
        QVERIFY(p->isValid());
        QCOMPARE(p->isTwoIlluminant(), two);
        QCOMPARE(p->lightSource1(), 17);
        // With one illuminant the second light source reads as 0.
        QCOMPARE(p->lightSource2(), two ? 21 : 0);
        QCOMPARE(p->description(), QStringLiteral("Q7 Fixture"));
        QCOMPARE(p->uniqueCameraModel(), QStringLiteral("Quorvel Q7"));
        QCOMPARE(p->dataColorSpace(), CS::csRGB);
        QCOMPARE(p->profileConnectionSpace(), CS::csXYZ);
        QCOMPARE(p->profileClass(), CS::pcInput);
        // A profile made from bytes keeps exactly those bytes as its buffer and has no path. Its
        // temperature stays 0 until one is set.
        QCOMPARE(p->buffer(), bytes);
        QVERIFY(p->path().isEmpty());
        QCOMPARE(p->temperature(), 0.0);
        QVERIFY(p->privateData().isEmpty());
        // The fixture's tone curve has seven points, and toneCurve returns them all.
        QCOMPARE(asDcp(p)->toneCurve().size(), 7);
    }

    // A camera profile answers none of the ICC-style tag, colourant, TRC, save or update calls.
    // The XYZ tag calls set the error to -1 whenever a pointer is given and accept a null one.
    // Only the temperature setter takes effect.
    void whatTheProfileDoesNotAnswer()
    {
        const Profile p(Qv_ColorProfileIF::createProfile(DcpFixture().bytes()));
        QVERIFY(p);
        double m[3][3];
        Qv_ColorimetryIF::xyzColor xyz{1, 2, 3};
        Qv_ColorimetryIF::xyzColor rgb[3];
        QString text;
        int err = 5;
        QVERIFY(!p->save(QDir::temp().filePath("never.dcp")));
        QVERIFY(!p->getColorants(m));
        QVERIFY(!p->getColorants(rgb));
        QVERIFY(!p->getColorants(&xyz, nullptr, nullptr));
        QVERIFY(!p->getMatrixTag(CS::tagRedColorant, m));
        QVERIFY(!p->getTextTag(CS::tagDescription, text));
        QVERIFY(!p->getXYZTag(CS::tagMediaWhitePoint, xyz, &err));
        QCOMPARE(err, -1);
        err = 5;
        QVERIFY(!p->setXYZTag(CS::tagMediaWhitePoint, xyz, &err));
        QCOMPARE(err, -1);
        QVERIFY(!p->getXYZTag(CS::tagMediaWhitePoint, xyz, nullptr));
        QVERIFY(!p->getTRCs(nullptr, nullptr, nullptr, nullptr));
        QVERIFY(!p->setTRCTag(CS::tagRedTRC, 2.2));
        QVERIFY(!p->update());
        p->setTemperature(5000);
        QCOMPARE(p->temperature(), 5000.0);
    }

    // Bytes that begin like a camera profile go to its parser: valid because bytes were given,
    // grey because nothing could be read.
    void bytesThatHoldNoProfile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dcp");
        // Empty bytes give no profile at all, and neither does a TIFF header. Only the "MMRC",
        // "MMCR" and "IIRC" openings listed here reach the camera-profile parser.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("MMRC then rubbish") << QByteArray("MMRC\0\0\0\x08\0\0acsp", 14) << true;
        QTest::newRow("MMCR then rubbish") << QByteArray("MMCR\0\0\0\x08\0\0acsp", 14) << true;
        QTest::newRow("IIRC only") << QByteArray("IIRC") << true;
        QTest::newRow("TIFF") << QByteArray("II*\0\x08\0\0\0", 8) << false;
    }
    void bytesThatHoldNoProfile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dcp);
        const Profile p(Qv_ColorProfileIF::createProfile(bytes));
        // A profile must exist exactly when the row expects a camera profile.
        QCOMPARE(bool(p), dcp);
        if (!p)
            return;
        QVERIFY(p->isDCP());
        // Having read nothing, the profile reports grey data with one illuminant and no tone
        // curve.
        QCOMPARE(p->dataColorSpace(), CS::csGRAY);
        QVERIFY(!p->isTwoIlluminant());
        QVERIFY(asDcp(p)->toneCurve().isEmpty());
    }

    void fromPath()
    {
        QTemporaryDir dir;
        DcpTestFile noName;
        noName.matrix(50721, DcpFixture::colorMatrix1);
        // The file holds a matrix but no name tag. The two dots show that only the final ".dcp" is
        // dropped when the description comes from the file name.
        const QString unnamed = dir.filePath("Q7 Studio.v2.dcp");
        QVERIFY(writeFile(unnamed, noName.bytes()));
        const Profile p(Qv_ColorProfileIF::createProfile(unnamed));
        QVERIFY(p);
        QCOMPARE(p->description(), QStringLiteral("Q7 Studio.v2"));
        QCOMPARE(p->path(), unnamed);
        // A profile opened from a path keeps its path and leaves its buffer empty.
        QVERIFY(p->buffer().isEmpty());
        QCOMPARE(p->dataColorSpace(), CS::csRGB);

        const QString named = dir.filePath("named.dcp");
        QVERIFY(writeFile(named, DcpFixture().bytes()));
        // A file whose bytes carry a name is described by that name, not by its file name.
        QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(named))->description(), QStringLiteral("Q7 Fixture"));

        // A readable ".dcp" that holds no profile is a valid grey profile; a missing one is none.
        const QString text = dir.filePath("text.dcp");
        QVERIFY(writeFile(text, "not a profile"));
        const Profile grey(Qv_ColorProfileIF::createProfile(text));
        QVERIFY(grey);
        QCOMPARE(grey->dataColorSpace(), CS::csGRAY);
        QVERIFY(!Profile(Qv_ColorProfileIF::createProfile(dir.filePath("missing.dcp"))));

        // The suffix is compared with case: ".DCP" goes to the ICC side, which refuses it.
        const QString upper = dir.filePath("UPPER.DCP");
        QVERIFY(writeFile(upper, DcpFixture().bytes()));
        QVERIFY(!Profile(Qv_ColorProfileIF::createProfile(upper)));
    }

    void copies()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("copy.dcp");
        QVERIFY(writeFile(path, DcpFixture().bytes()));

        Profile fromPath(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(fromPath);
        // The temperature is set before copying, and the copy checked below must carry it.
        fromPath->setTemperature(4200);
        // Tables set in memory do not reach a copy of a profile opened from a path.
        auto* dcp = dynamic_cast<Qv_ColorProfileDCP*>(fromPath.get());
        // The dims {1, 2, 1} have 2 entries, and with three values each that makes 6 floats. The
        // table is set only in this profile's memory.
        QVERIFY(dcp->setHueSatMap1({1, 2, 1}, QVector<float>(6, 1.0f)));
        const Profile copy(Qv_ColorProfileIF::createProfile(*fromPath));
        QVERIFY(copy);
        QVERIFY(copy.get() != fromPath.get());
        QCOMPARE(copy->temperature(), 4200.0);
        QCOMPARE(copy->path(), path);
        // The copy re-reads the file, so the table set in memory is missing from it.
        QVERIFY(asDcp(copy)->content().hueSatDims.isEmpty());

        // A profile unchanged since its file was read is copied as it stands, and so is the
        // copy of a copy; once the file holds another profile, a copy takes what it holds now.
        const Profile unchanged(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(unchanged);
        // This fixture is built now but written only at the end, after the copies that must still
        // match the file as it was first read.
        DcpFixture twoTables;
        twoTables.hue = 4;
        twoTables.saturation = 3;
        twoTables.value = 1;
        const Profile same(Qv_ColorProfileIF::createProfile(*unchanged));
        QVERIFY(same);
        QCOMPARE(asDcp(same)->content().hueSatDims, asDcp(unchanged)->content().hueSatDims);
        QCOMPARE(asDcp(Profile(Qv_ColorProfileIF::createProfile(*same)))->content().hueSatDims,
                 asDcp(unchanged)->content().hueSatDims);
        QVERIFY(writeFile(path, twoTables.bytes()));
        const Profile afterChange(Qv_ColorProfileIF::createProfile(*unchanged));
        QVERIFY(afterChange);
        // The rewritten file holds {4, 3, 1} maps, and the copy shows them. The profile it was
        // copied from keeps what it read before.
        QCOMPARE(asDcp(afterChange)->content().hueSatDims, QVector<int>({4, 3, 1}));
        QVERIFY(asDcp(unchanged)->content().hueSatDims.isEmpty());

        // The copy reads the file again: once it is gone there is nothing to copy.
        QVERIFY(QFile::remove(path));
        // Copying a profile whose file is gone fails. After that the profile itself reports that
        // it is not valid.
        QVERIFY(!Profile(Qv_ColorProfileIF::createProfile(*fromPath)));
        QVERIFY(!fromPath->isValid());

        const Profile fromBytes(Qv_ColorProfileIF::createProfile(DcpFixture().bytes()));
        const Profile bytesCopy(Qv_ColorProfileIF::createProfile(*fromBytes));
        QVERIFY(bytesCopy);
        // A profile made from bytes is copied from its buffer, so the copy needs no file.
        QCOMPARE(bytesCopy->buffer(), fromBytes->buffer());
        QCOMPARE(bytesCopy->description(), fromBytes->description());

        // A profile of another kind gives no camera profile copy.
        const Profile icc(Qv_ColorProfileIF::createSRGBProfile());
        QVERIFY(icc);
        // The DCP factory returns null when given an ICC profile such as sRGB.
        QVERIFY(!std::unique_ptr<Qv_ColorProfileDCP>(Qv_ColorProfileDCP::createProfile(*icc)));
    }

    // A file read again is parsed again only when its bytes changed, however they changed: in
    // place with its size and, within a clock tick, its times kept, or by another file put in
    // its place. What one profile changes in memory reaches no other profile of the file.
    void fileReadAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "none";
        QTest::newRow("rewritten in place, same size") << "in place";
        QTest::newRow("replaced by another file") << "replaced";
        QTest::newRow("the first profile changed in memory") << "in memory";
    }
    void fileReadAgain()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath("camera.dcp");
        DcpFixture fx;
        // The dims 6 × 3 × 2 give a table of 36 entries of three values, which is 108 numbers.
        fx.hue = 6, fx.saturation = 3, fx.value = 2;
        const QByteArray bytes = fx.bytes();
        QByteArray other = bytes;
        // The two models have names of the same length, so the altered bytes keep the file size.
        // Change can then be found only from the content or the file's times and identity.
        other.replace("Quorvel Q7", "Quorvel Q8");
        QCOMPARE(other.size(), bytes.size());
        QVERIFY(writeFile(path, bytes));
        Profile first(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(first);
        QCOMPARE(first->uniqueCameraModel(), QStringLiteral("Quorvel Q7"));
        const QVector<double> table = asDcp(first)->content().hueSatTable1;
        QCOMPARE(table.size(), 6 * 3 * 2 * 3);

        if (change == "in place") {
            QFile f(path);
            // ReadWrite does not truncate, so the same file and inode are overwritten with bytes
            // of the same size.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.write(other) == other.size());
        } else if (change == "replaced") {
            QVERIFY(writeFile(dir.filePath("new.dcp"), other));
            // rename puts a different file, with another inode, at the path in one step.
            QVERIFY(std::rename(qPrintable(dir.filePath("new.dcp")), qPrintable(path)) == 0);
        } else if (change == "in memory") {
            auto* dcp = dynamic_cast<Qv_ColorProfileDCP*>(first.get());
            // Both maps of the first profile are replaced in memory, and the second profile must
            // not see either change.
            QVERIFY(dcp->setHueSatMap1({1, 2, 1}, QVector<float>(6, 1.0f)));
            QVERIFY(dcp->setHueSatMap2({1, 2, 1}, QVector<float>(6, 1.0f)));
        }
        const Profile second(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(second);
        const bool changed = change == "in place" || change == "replaced";
        QCOMPARE(second->uniqueCameraModel(), QString::fromLatin1(changed ? "Quorvel Q8" : "Quorvel Q7"));
        // Only the model string differs between the two byte sets, so the description and the
        // tables read the same in every row.
        QCOMPARE(second->description(), QStringLiteral("Q7 Fixture"));
        QCOMPARE(asDcp(second)->content().hueSatDims, QVector<int>({6, 3, 2}));
        QCOMPARE(asDcp(second)->content().hueSatTable1, table);
        if (change == "in memory")
            QCOMPARE(asDcp(first)->content().hueSatDims, QVector<int>({1, 2, 1}));
        // The same bytes under another name make a profile of that name.
        DcpTestFile unnamed;
        unnamed.matrix(50721, DcpFixture::colorMatrix1);
        QVERIFY(writeFile(dir.filePath("a.dcp"), unnamed.bytes()));
        QVERIFY(writeFile(dir.filePath("b.dcp"), unnamed.bytes()));
        // Identical bytes under two names must still yield each file's own name. Whatever the
        // cache shares, the description still comes from the path.
        QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(dir.filePath("a.dcp")))->description(), QStringLiteral("a"));
        QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(dir.filePath("b.dcp")))->description(), QStringLiteral("b"));
    }

    // A file that stands as it did when its bytes were read, and had been left alone for a
    // while then, is taken as it was kept without being read; any difference in what identifies
    // it, or a change just before that reading, sends it to be read. The content kept here (a
    // Q7) is not what the file holds (a Q8): which one a new profile of the path names shows
    // whether the file was read.
    void settledFileTakenWithoutReading_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("withoutReading");
        QTest::newRow("as the file stands, settled") << "same" << true;
        QTest::newRow("changed just before it was read") << "unsettled" << false;
        QTest::newRow("another size") << "size" << false;
        QTest::newRow("another modification time") << "modified" << false;
        QTest::newRow("another change time") << "changed" << false;
        QTest::newRow("another file in its place") << "inode" << false;
        QTest::newRow("the file could not be looked at") << "unknown" << false;
    }
    void settledFileTakenWithoutReading()
    {
        QFETCH(QString, kept);
        QFETCH(bool, withoutReading);
        QTemporaryDir dir;
        const QString path = dir.filePath("settled.dcp");
        DcpFixture fx;
        const QByteArray q7 = fx.bytes();
        QByteArray q8 = q7;
        q8.replace("Quorvel Q7", "Quorvel Q8");
        // The kept content is parsed from the Q7 bytes, while the file on disk holds the Q8 bytes.
        const Profile keptProfile(Qv_ColorProfileIF::createProfile(q7));
        QVERIFY(keptProfile);
        QVERIFY(writeFile(path, q8));

        FileStamp stamp = FileStamp::of(QFile::encodeName(path).constData());
        QVERIFY(stamp.known);
        // A taken time exactly cSettledNs after the change time counts as settled. The base row
        // relies on that boundary.
        stamp.takenNs = stamp.changedNs + FileStamp::cSettledNs;
        if (kept == "unsettled")
            stamp.takenNs = stamp.changedNs + FileStamp::cSettledNs / 2;
        else if (kept == "size")
            stamp.size += 1;
        else if (kept == "modified")
            stamp.modifiedNs -= 1;
        else if (kept == "changed")
            stamp.changedNs -= 1000, stamp.takenNs -= 1000;
        else if (kept == "inode")
            stamp.inode += 1;
        else if (kept == "unknown")
            stamp.known = false;
        // Puts the Q7 content into the cache under the path, together with the altered stamp.
        DcpFileCache::keep(path, q7, stamp, asDcp(keptProfile)->content());

        const Profile opened(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(opened);
        // A Q7 model shows that the cached content was used without reading. A Q8 model shows that
        // the file was read.
        QCOMPARE(opened->uniqueCameraModel(), QString::fromLatin1(withoutReading ? "Quorvel Q7" : "Quorvel Q8"));
        // What was read is kept with the file's own stamp: a later profile of the path, and a
        // copy, name what the file holds (the fixture's file is not settled, so it is read).
        if (!withoutReading) {
            QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(path))->uniqueCameraModel(),
                     QStringLiteral("Quorvel Q8"));
            QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(*opened))->uniqueCameraModel(),
                     QStringLiteral("Quorvel Q8"));
        }
    }

    void hueSatSetters_data()
    {
        QTest::addColumn<QVector<int>>("dims");
        QTest::addColumn<int>("size1");
        QTest::addColumn<int>("size2");
        QTest::addColumn<bool>("ok1");
        QTest::addColumn<bool>("ok2");
        QTest::addColumn<bool>("okBoth");
        // Each table holds hue × saturation × value entries of three floats, for example 6 × 6 × 1
        // × 3 = 108 and 4 × 3 × 2 × 3 = 72.
        QTest::newRow("2-D") << QVector<int>{6, 6, 1} << 108 << 108 << true << true << true;
        QTest::newRow("3-D") << QVector<int>{4, 3, 2} << 72 << 72 << true << true << true;
        // With 71 floats the second table is one short, so every call that sets table 2 is
        // refused.
        QTest::newRow("second table too short") << QVector<int>{4, 3, 2} << 72 << 71 << true << false << false;
        // A single saturation division is refused even though the size matches 6 × 1 × 1 × 3.
        QTest::newRow("one saturation division") << QVector<int>{6, 1, 1} << 18 << 18 << false << false << false;
        QTest::newRow("no hue division") << QVector<int>{0, 2, 1} << 0 << 0 << false << false << false;
        QTest::newRow("two dims") << QVector<int>{6, 6} << 108 << 108 << false << false << false;
        // The product 0x40000000 × 0x40000000 × 4 overflows int, so these dims are refused rather
        // than wrapped to a small size.
        QTest::newRow("dims that overflow") << QVector<int>{0x40000000, 0x40000000, 4} << 0 << 0 << false
                                            << false << false;
    }
    void hueSatSetters()
    {
        QFETCH(QVector<int>, dims);
        QFETCH(int, size1);
        QFETCH(int, size2);
        QFETCH(bool, ok1);
        QFETCH(bool, ok2);
        QFETCH(bool, okBoth);
        DcpFixture fx;
        // The fixture starts with a 2 × 2 × 1 map, so the checks below show what each call leaves
        // behind.
        fx.hue = 2, fx.saturation = 2, fx.value = 1;
        std::unique_ptr<Qv_ColorProfileDCP> p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        QVERIFY(p);
        const QVector<float> d1(size1, 0.5f);
        const QVector<float> d2(size2, 1.5f);
        // After each call the content holds only what that call set. A successful single setter
        // leaves just its own table, and a refused call leaves no dims and no tables, even where a
        // map was set before.
        const auto check = [&](bool ok, bool table1, bool table2) {
            const DcpContent& c = p->content();
            QCOMPARE(c.hueSatDims, ok ? dims : QVector<int>());
            QCOMPARE(c.hueSatTable1.size(), ok && table1 ? size1 : 0);
            QCOMPARE(c.hueSatTable2.size(), ok && table2 ? size2 : 0);
        };
        QCOMPARE(p->setHueSatMap1(dims, d1), ok1);
        check(ok1, true, false);
        QCOMPARE(p->setHueSatMap2(dims, d2), ok2);
        check(ok2, false, true);
        QCOMPARE(p->setHueSatMaps(dims, d1, d2), okBoth);
        check(okBoth, true, true);
        if (okBoth)
            QCOMPARE(p->content().hueSatTable2.value(0), 1.5);
    }

    // updateBuffer writes every field, so the rewritten profile converts exactly as before.
    void updateBufferRoundTrip_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("srgb");
        QTest::newRow("II, 2-D map") << false << 1 << false;
        QTest::newRow("MM, 3-D map, sRGB value axis") << true << 3 << true;
    }
    void updateBufferRoundTrip()
    {
        QFETCH(bool, big);
        QFETCH(int, value);
        QFETCH(bool, srgb);
        DcpFixture fx;
        fx.big = big;
        fx.hue = 6, fx.saturation = 4, fx.value = value;
        fx.srgbEncoding = srgb;
        fx.forward = true;
        // Both rows set the forward matrices and a tone curve. The second row also uses big-endian
        // bytes, a 3-D map and the sRGB value encoding.
        std::unique_ptr<Qv_ColorProfileDCP> p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        QVERIFY(p);
        QVERIFY(p->updateBuffer());
        // The rewritten buffer starts with "IIRC" even when the fixture was big-endian.
        QVERIFY(p->buffer().startsWith("IIRC"));
        const Profile again(Qv_ColorProfileIF::createProfile(p->buffer()));
        QVERIFY(again);
        const DcpContent& a = p->content();
        const DcpContent& b = asDcp(again)->content();
        QCOMPARE(b.hueSatEncoding, a.hueSatEncoding);
        QCOMPARE(b.hueSatDims, a.hueSatDims);
        QCOMPARE(b.hueSatTable1, a.hueSatTable1);
        QCOMPARE(b.hueSatTable2, a.hueSatTable2);
        QCOMPARE(b.toneCurve.points(), a.toneCurve.points());
        QCOMPARE(again->description(), p->description());
        QCOMPARE(again->uniqueCameraModel(), p->uniqueCameraModel());
        // The forward matrix is compared byte for byte, so even a rounding change would fail.
        QCOMPARE(std::memcmp(b.forwardMatrix2, a.forwardMatrix2, sizeof a.forwardMatrix2), 0);

        QVector<Qv_ColorimetryIF::rgbColor> in;
        for (int i = 0; i < 64; ++i)
            in.append({(i % 4) / 3.0, ((i / 4) % 4) / 3.0, (i / 16) / 3.0});
        QVector<Qv_ColorimetryIF::xyzColor> before(in.size()), after(in.size());
        // Both profiles use the same temperature, so any difference in XYZ can come only from the
        // rewritten fields.
        p->setTemperature(5000);
        again->setTemperature(5000);
        QVERIFY(p->matchColors(in.constData(), before.data(), in.size(), nullptr));
        QVERIFY(dynamic_cast<const Qv_ColorProfileDCPIF*>(again.get())
                    ->matchColors(in.constData(), after.data(), in.size(), nullptr));
        for (int i = 0; i < in.size(); ++i) {
            QVERIFY(std::abs(before[i].x - after[i].x) < 1e-4);
            QVERIFY(std::abs(before[i].y - after[i].y) < 1e-4);
            QVERIFY(std::abs(before[i].z - after[i].z) < 1e-4);
        }
    }

    void swapExchangesEverything()
    {
        std::unique_ptr<Qv_ColorProfileDCP> a(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        DcpTestFile other;
        other.text(50936, "Other");
        // The other profile has a name and private data but no matrix, so it parses as grey.
        other.data(50740, 1, 5, "12345");
        std::unique_ptr<Qv_ColorProfileDCP> b(Qv_ColorProfileDCP::createProfile(other.bytes()));
        a->setTemperature(3100);
        a->swap(*b);
        QCOMPARE(a->description(), QStringLiteral("Other"));
        QCOMPARE(a->privateData(), QByteArray("12345"));
        // The temperature moves with the swap as well: a gets b's unset 0 and b gets 3100.
        QCOMPARE(a->temperature(), 0.0);
        QCOMPARE(a->dataColorSpace(), CS::csGRAY);
        QCOMPARE(b->description(), QStringLiteral("Q7 Fixture"));
        QCOMPARE(b->temperature(), 3100.0);
        QCOMPARE(b->dataColorSpace(), CS::csRGB);
    }

    // The statics of the profile interface reach the camera profile side.
    void interfaceStatics()
    {
        QByteArray bytes = DcpFixture().bytes();
        // The static edits the description inside the bytes, and a profile parsed from them reads
        // the new name.
        QVERIFY(Qv_ColorProfileIF::setDescription(bytes, QStringLiteral("Renamed through the interface")));
        QCOMPARE(Profile(Qv_ColorProfileIF::createProfile(bytes))->description(),
                 QStringLiteral("Renamed through the interface"));
        int points = 0;
        void* data = nullptr;
        // Only the point count and the data pointer are asked for. Null is passed for every output
        // that is not wanted.
        QVERIFY(Qv_ColorProfileIF::dataDCPCurve(bytes, nullptr, &points, nullptr, nullptr, &data, nullptr, nullptr));
        QCOMPARE(points, 7);
        float x1;
        // memcpy avoids an unaligned float read. Offset 8 skips the first two 4-byte floats of the
        // point data.
        std::memcpy(&x1, static_cast<const char*>(data) + 8, 4);
        QCOMPARE(x1, 0.1f);
    }

    // The lists cover the user's folder, then "rawtherapee/dcpprofiles" under each absolute
    // folder of $XDG_DATA_DIRS in its order; a profile met again is listed once, from its
    // first place; the camera match takes the first such profile.
    void searchFolders_data()
    {
        QTest::addColumn<QString>("dataDirs");   // $L local, $S system, $N a folder without profiles
        QTest::addColumn<uint>("space");         // 0: every space
        QTest::addColumn<QStringList>("listed"); // name@folder, in list order
        QTest::addColumn<QString>("nikonFrom");  // where the NIKON D700 profile is taken from
        QTest::newRow("local, then system") << "$L:$S" << 0u
                                            << QStringList{"Canon EOS 20D@user", "Canon EOS 20D@system",
                                                           "Nikon D700@local", "grey@local", "shared@user"}
                                            << "local";
        QTest::newRow("RGB only") << "$L:$S" << uint(CS::csRGB)
                                  << QStringList{"Canon EOS 20D@user", "Canon EOS 20D@system",
                                                 "Nikon D700@local", "shared@user"}
                                  << "local";
        // The system folder's link to the local profile now comes first, under its own name.
        QTest::newRow("system, then local") << "$S:$L" << 0u
                                            << QStringList{"Canon EOS 20D@user", "Canon EOS 20D@system",
                                                           "grey@local", "link@system", "shared@user"}
                                            << "system";
        QTest::newRow("relative and repeated entries")
            << "relative/share:$S:$S/:$S/../share-system:$L:" << 0u
            << QStringList{"Canon EOS 20D@user", "Canon EOS 20D@system", "grey@local", "link@system",
                           "shared@user"}
            << "system";
        QTest::newRow("no system profiles")
            << "$N" << 0u << QStringList{"Canon EOS 20D@user", "shared@user"} << "";
    }
    void searchFolders()
    {
        QFETCH(QString, dataDirs);
        QFETCH(uint, space);
        QFETCH(QStringList, listed);
        QFETCH(QString, nikonFrom);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The base path ends in a slash, and cleanPath drops it so the folder compares equal to
        // QFileInfo::absolutePath.
        const QString user = QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath());
        QDir(user).removeRecursively(); // left by an earlier run
        const QString localRoot = dir.filePath("share-local"), systemRoot = dir.filePath("share-system");
        const QString local = localRoot + "/rawtherapee/dcpprofiles",
                      system = systemRoot + "/rawtherapee/dcpprofiles";
        for (const QString& folder :
             {user, local, system, dir.filePath("relative/share/rawtherapee/dcpprofiles"),
              dir.filePath("none")})
            QVERIFY(QDir().mkpath(folder));
        // Builds a profile with the given model, a colour matrix unless colour is false, and the
        // given name. Without the matrix it parses as grey.
        const auto camera = [](const QByteArray& model, const QByteArray& name, bool colour = true) {
            DcpTestFile f;
            f.text(50708, model);
            if (colour)
                f.matrix(50721, DcpFixture::colorMatrix1);
            f.shortValue(50778, 17);
            f.text(50936, name);
            return f.bytes();
        };
        // The same bytes go to the user, local and system folders under various names, and only
        // the first place reached is listed.
        const QByteArray shared = camera("Quorvel Q7", "Shared");
        QVERIFY(writeFile(user + "/Canon EOS 20D.dcp", camera("Canon EOS 20D", "Mine")));
        QVERIFY(writeFile(user + "/shared.dcp", shared));
        QVERIFY(writeFile(local + "/Nikon D700.dcp", camera("NIKON D700", "Nikon")));
        QVERIFY(writeFile(local + "/copy of shared.dcp", shared));
        QVERIFY(writeFile(local + "/grey.dcp", camera("Grey Cam", "Grey", false)));
        QVERIFY(writeFile(system + "/Canon EOS 20D.dcp", camera("Canon EOS 20D", "Installed")));
        QVERIFY(writeFile(system + "/shared.dcp", shared));
        // A link in the system folder leads to the local Nikon file, so the two names reach one
        // profile. Which name is listed depends on the folder order.
        QVERIFY(QFile::link(local + "/Nikon D700.dcp", system + "/link.dcp"));
        // A hidden file, an upper-case suffix, a text file and the relative folder's profile all
        // appear in no expected list.
        QVERIFY(writeFile(system + "/.hidden.dcp", camera("Hidden", "Hidden")));
        QVERIFY(writeFile(system + "/upper.DCP", camera("Upper", "Upper")));
        QVERIFY(writeFile(system + "/notes.txt", camera("Text", "Text")));
        QVERIFY(writeFile(dir.filePath("relative/share/rawtherapee/dcpprofiles/relative.dcp"),
                          camera("Relative", "Relative")));

        QString dirs = dataDirs;
        // Each placeholder becomes an absolute temporary folder. In the relative row,
        // "relative/share" stays relative and the trailing colon leaves an empty entry.
        dirs.replace("$L", localRoot).replace("$S", systemRoot).replace("$N", dir.filePath("none"));
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", saved); });
        // The relative entry would resolve to the temporary folder that holds a profile. It is
        // never listed, which shows that relative entries are dropped rather than resolved.
        InFolder here(dir.path()); // where the relative entry would point

        const auto where = [&](const QString& path) {
            const QString folder = QFileInfo(path).absolutePath();
            // Folders other than the three known ones are returned as paths, so an unexpected
            // source shows up in a failed comparison.
            return folder == user     ? QStringLiteral("user")
                   : folder == local  ? QStringLiteral("local")
                   : folder == system ? QStringLiteral("system")
                                      : folder;
        };
        // A space of 0 becomes the empty set, which asks for profiles of every colour space.
        const std::set<CS::eColorSpace> spaces =
            space ? std::set<CS::eColorSpace>{CS::eColorSpace(space)} : std::set<CS::eColorSpace>{};
        QStringList got;
        for (const auto& entry : Qv_ColorProfileDCPIF::getDcpProfileList(spaces))
            got << entry.first + "@" + where(entry.second);
        QCOMPARE(got, listed);

        // Maker and model as the raw decoder gives them; case and spacing do not count.
        QCOMPARE(where(Qv_ColorProfileDCPIF::dcpProfileForCamera(
                     Qv_ColorProfileDCPIF::cameraName("Canon", "EOS 20D"), spaces)),
                 QStringLiteral("user"));
        const QString nikon = Qv_ColorProfileDCPIF::dcpProfileForCamera(
            Qv_ColorProfileDCPIF::cameraName("Nikon", "D700"), spaces);
        QCOMPARE(nikon.isEmpty() ? QString() : where(nikon), nikonFrom);
        // A hand-typed name with other case and spacing must find the same profile as the name
        // that cameraName builds.
        QVERIFY(Qv_ColorProfileDCPIF::dcpProfileForCamera("nikon  d 700", spaces) == nikon);
        QVERIFY(Qv_ColorProfileDCPIF::dcpProfileForCamera("Canon EOS 30D", spaces).isEmpty());
        // An empty camera name matches nothing, not even a profile without a model.
        QVERIFY(Qv_ColorProfileDCPIF::dcpProfileForCamera(QString(), spaces).isEmpty());
        // Removes the user's profiles again so later tests start from an empty folder.
        QDir(user).removeRecursively();
    }

    // Folders others fill: a pipe named like a profile (opening it for reading would wait for a
    // writer for ever), a link to it and a file far larger than any profile are passed over.
    void hostileSystemFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("share/rawtherapee/dcpprofiles");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/good.dcp", DcpFixture().bytes()));
        // A FIFO named like a profile is created. Opening it to read would block, so the walk must
        // skip it without opening.
        QVERIFY(::mkfifo(QFile::encodeName(folder + "/pipe.dcp").constData(), 0600) == 0);
        QVERIFY(QFile::link(folder + "/pipe.dcp", folder + "/pipelink.dcp"));
        QFile huge(folder + "/huge.dcp"); // sparse: no disk is used
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write(DcpFixture().bytes()) > 0);
        // resize extends the file sparsely to 65 MB, beyond what the walk accepts, while its first
        // bytes are still a valid profile.
        QVERIFY(huge.resize(qint64(65) * 1024 * 1024));
        huge.close();
        QVERIFY(QFile::link(folder, folder + "/loop.dcp")); // a folder named like a profile

        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("share")));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", saved); });
        QDir(Qv_ColorProfileDCPIF::dcpProfileBasePath()).removeRecursively();
        const Qv_ColorProfileIF::ProfileList listed = Qv_ColorProfileDCPIF::getDcpProfileList({});
        // Of the six names, only good.dcp may be listed.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().second, folder + "/good.dcp");
    }

    // Many links to one large profile are not each read in full: a listing reads no more than
    // 256 MB in all, so of ten links to a 60 MB profile at most four are read and listed.
    void walkReadsABoundedAmount()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("share/rawtherapee/dcpprofiles");
        QVERIFY(QDir().mkpath(folder));
        const QString large = dir.filePath("large.dcp");
        QFile file(large); // sparse: no disk is used
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(DcpFixture().bytes()) > 0);
        // Each of the ten links leads to one 60 MB sparse file, and 256 / 60 ≈ 4.3, so at most
        // four whole reads fit the budget.
        QVERIFY(file.resize(qint64(60) * 1024 * 1024));
        file.close();
        for (int i = 0; i < 10; ++i)
            QVERIFY(QFile::link(large, folder + QStringLiteral("/link%1.dcp").arg(i)));

        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("share")));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", saved); });
        QDir(Qv_ColorProfileDCPIF::dcpProfileBasePath()).removeRecursively();
        const Qv_ColorProfileIF::ProfileList listed = Qv_ColorProfileDCPIF::getDcpProfileList({});
        // At least one must be listed, showing that the bound stops the walk rather than refusing
        // it outright.
        QVERIFY2(listed.size() >= 1 && listed.size() <= 4, qPrintable(QString::number(listed.size())));
    }

    // What one listing read is known to the next: a file is read whole once, however many
    // names lead to it, and again only when it changed.
    void walkReadsEachFileOnce_data()
    {
        QTest::addColumn<QString>("before");       // done before the first listing
        QTest::addColumn<QString>("between");      // done between the two listings
        QTest::addColumn<int>("firstReads");
        QTest::addColumn<QStringList>("firstListed"); // name:camera@folder
        QTest::addColumn<int>("secondReads");
        QTest::addColumn<QStringList>("secondListed");
        // The cameras have no name tag, so entries are named from their file names.
        const QStringList two{"a:Cam A@user", "b:Camera B@user"};
        QTest::newRow("unchanged") << "" << "" << 2 << two << 0 << two;
        QTest::newRow("a file rewritten") << "" << "rewrite b" << 2 << two << 1
                                          << QStringList{"a:Cam A@user", "b:Camera B2@user"};
        QTest::newRow("a file added") << "" << "add c" << 2 << two << 1
                                      << QStringList{"a:Cam A@user", "b:Camera B@user", "c:Cam C@user"};
        // Removing a file needs no read: the second listing lists only what remains.
        QTest::newRow("a file removed") << "" << "remove b" << 2 << two << 0 << QStringList{"a:Cam A@user"};
        // A link is the file it leads to: read once, listed once, by its first name.
        QTest::newRow("symbolic link in the same folder") << "symlink user/z" << "" << 2 << two << 0 << two;
        QTest::newRow("hard link in the same folder") << "hardlink user/z" << "" << 2 << two << 0 << two;
        QTest::newRow("symbolic link in a later folder") << "symlink system/a" << "" << 2 << two << 0 << two;
        QTest::newRow("link added between the listings") << "" << "symlink system/a" << 2 << two << 0 << two;
        // The link's own name comes first in path order: the file is listed by it.
        QTest::newRow("link named before its file") << "symlink user/0" << "" << 2
                                                    << QStringList{"0:Cam A@user", "b:Camera B@user"} << 0
                                                    << QStringList{"0:Cam A@user", "b:Camera B@user"};
    }
    void walkReadsEachFileOnce()
    {
        QFETCH(QString, before);
        QFETCH(QString, between);
        QFETCH(int, firstReads);
        QFETCH(QStringList, firstListed);
        QFETCH(int, secondReads);
        QFETCH(QStringList, secondListed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString user = dir.filePath("user"), system = dir.filePath("system");
        QVERIFY(QDir().mkpath(user) && QDir().mkpath(system));
        // Builds a profile with the given model and matrix but no name, so the entry name comes
        // from the file name.
        const auto camera = [](const QByteArray& model) {
            DcpTestFile f;
            f.text(50708, model);
            f.matrix(50721, DcpFixture::colorMatrix1);
            f.shortValue(50778, 17);
            return f.bytes();
        };
        QVERIFY(writeFile(user + "/a.dcp", camera("Cam A")));
        QVERIFY(writeFile(user + "/b.dcp", camera("Camera B")));
        // "symlink F/N": a link N.dcp in folder F to a.dcp; "rewrite b", "add c", "remove b".
        const auto act = [&](const QString& action) {
            // An empty action counts as done. Any other phrase must have exactly two words.
            const QStringList words = action.split(' ', Qt::SkipEmptyParts);
            if (words.size() != 2)
                return words.isEmpty();
            // The target is the named folder under the temporary folder plus ".dcp", for example
            // "user/z" becomes …/user/z.dcp.
            const QString target = dir.filePath(words[1]) + ".dcp";
            if (words[0] == "symlink")
                return QFile::link(user + "/a.dcp", target);
            if (words[0] == "hardlink")
                return ::link(QFile::encodeName(user + "/a.dcp").constData(),
                              QFile::encodeName(target).constData()) == 0;
            if (words[0] == "rewrite")
                return writeFile(user + "/" + words[1] + ".dcp", camera("Camera B2"));
            if (words[0] == "add")
                return writeFile(user + "/" + words[1] + ".dcp", camera("Cam C"));
            if (words[0] == "remove")
                return QFile::remove(user + "/" + words[1] + ".dcp");
            return false;
        };
        const auto listing = [&] {
            QStringList got;
            for (const DcpProfileFolder::Entry& e : DcpProfileFolder::walk({user, system}, {}))
                got << e.name + ":" + e.cameraModel + "@" + QFileInfo(QFileInfo(e.path).absolutePath()).fileName();
            return got;
        };

        QVERIFY2(act(before), qPrintable(before));
        // wholeReads is a running count, so each listing is measured by the difference taken
        // around it.
        int reads = DcpProfileFolder::wholeReads();
        QCOMPARE(listing(), firstListed);
        QCOMPARE(DcpProfileFolder::wholeReads() - reads, firstReads);
        QVERIFY2(act(between), qPrintable(between));
        reads = DcpProfileFolder::wholeReads();
        QCOMPARE(listing(), secondListed);
        QCOMPARE(DcpProfileFolder::wholeReads() - reads, secondReads);
    }

    // A listing that runs out of time or of bytes to read stops with what it has and says so;
    // the next one goes on from what the earlier one read.
    void walkStopsShort_data()
    {
        QTest::addColumn<qint64>("fileBytes"); // 0: a small profile
        QTest::addColumn<qint64>("startMs");   // the clock when the listing begins
        QTest::addColumn<qint64>("msPerRead"); // how far it moves with each file read
        QTest::addColumn<int>("listed");       // by the first listing, of five
        QTest::addColumn<QString>("warning");  // what the log says; empty: nothing
        QTest::newRow("in time") << qint64(0) << qint64(0) << qint64(1000) << 5 << QString();
        QTest::newRow("out of time after three files")
            << qint64(0) << qint64(0) << qint64(2000) << 3
            << "^Camera profile list: stopped after 5000 ms, in .*/p4\\.dcp$";
        QTest::newRow("out of time before the first file")
            << qint64(0) << qint64(5001) << qint64(0) << 0
            << "^Camera profile list: stopped after 5000 ms, in .*/profiles$";
        QTest::newRow("out of bytes after four files of 60 MB")
            << qint64(60) * 1024 * 1024 << qint64(0) << qint64(0) << 4
            << "^Camera profile list: stopped after reading 256 MB, at .*/p5\\.dcp$";
    }
    void walkStopsShort()
    {
        QFETCH(qint64, fileBytes);
        QFETCH(qint64, startMs);
        QFETCH(qint64, msPerRead);
        QFETCH(int, listed);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("profiles");
        QVERIFY(QDir().mkpath(folder));
        QStringList all;
        // Makes five profiles, p1 to p5, each with its own model so every one is listed.
        for (int i = 1; i <= 5; ++i) {
            DcpTestFile f;
            f.text(50708, "Cam " + QByteArray::number(i));
            f.matrix(50721, DcpFixture::colorMatrix1);
            QFile file(folder + QStringLiteral("/p%1.dcp").arg(i)); // padded sparse: no disk is used
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(f.bytes()) > 0);
            // When fileBytes is set, each profile is padded sparsely to that size so the byte
            // budget is spent without using disk.
            QVERIFY(fileBytes == 0 || file.resize(fileBytes));
            file.close();
            all << QStringLiteral("p%1").arg(i);
        }
        const auto names = [](const QList<DcpProfileFolder::Entry>& entries) {
            QStringList n;
            for (const DcpProfileFolder::Entry& e : entries)
                n << e.name;
            return n;
        };

        const int before = DcpProfileFolder::wholeReads();
        // A fake clock moves msPerRead forward with each whole read. With 2000 ms per read it
        // reads 0, 2000, 4000 and 6000 before p1 to p4, so the 5000 ms limit stops the walk at p4
        // after three files.
        const auto clock = [&] { return startMs + msPerRead * (DcpProfileFolder::wholeReads() - before); };
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        // Four files of 60 MB use 240 MB. Reading p5 would make 300 MB, which is over 256, so the
        // bytes row stops there with four listed.
        QCOMPARE(names(DcpProfileFolder::walk({folder}, {}, clock)), all.mid(0, listed));
        // Each listed file cost exactly one whole read, and the file where the walk stopped was
        // not read.
        QCOMPARE(DcpProfileFolder::wholeReads() - before, listed);
        // On the program's own clock the next listing lists all, reading only the rest.
        QCOMPARE(names(DcpProfileFolder::walk({folder}, {})), all);
        // The total over both listings is five reads, so the second listing read only the files
        // the first had not.
        QCOMPARE(DcpProfileFolder::wholeReads() - before, all.size());
    }

    void searchFolderNames_data()
    {
        QTest::addColumn<QByteArray>("dataDirs");
        QTest::addColumn<QStringList>("system");
        // With XDG_DATA_DIRS unset, the two standard system data folders are used in this order.
        QTest::newRow("unset") << QByteArray()
                               << QStringList{"/usr/local/share/rawtherapee/dcpprofiles",
                                              "/usr/share/rawtherapee/dcpprofiles"};
        // The relative and empty entries are dropped, "/opt/data/" and "/opt/data" count as one,
        // and "/srv//x/../data" is cleaned to /srv/data.
        QTest::newRow("relative, empty and repeated entries")
            << QByteArray("share::/opt/data/:/opt/data:/srv//x/../data")
            << QStringList{"/opt/data/rawtherapee/dcpprofiles", "/srv/data/rawtherapee/dcpprofiles"};
    }
    void searchFolderNames()
    {
        QFETCH(QByteArray, dataDirs);
        QFETCH(QStringList, system);
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        // Whether the variable was set at all is recorded, so restoring can tell unset apart from
        // set but empty.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        if (dataDirs.isNull())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", dataDirs);
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("XDG_DATA_DIRS", saved);
            else
                qunsetenv("XDG_DATA_DIRS");
        });
        // The cleaned user folder always comes first, and the system folders follow in order.
        QCOMPARE(Qv_ColorProfileDCPIF::dcpProfileSearchFolders(),
                 QStringList{QDir::cleanPath(Qv_ColorProfileDCPIF::dcpProfileBasePath())} + system);
    }

    void profileFolder()
    {
        const QString base = Qv_ColorProfileDCPIF::dcpProfileBasePath();
        // The user's folder lies under the application data location and ends with a slash, so
        // file names can be appended directly.
        QVERIFY(base.endsWith("/CameraProfiles/"));
        QVERIFY(base.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QDir(base).removeRecursively(); // left by an earlier run
        // The user's folder alone: no data folder with camera profiles of the system's.
        QTemporaryDir noData;
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        // The data folders point at an empty temporary folder, so only the user's folder can hold
        // profiles.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(noData.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", saved); });
        // Right after the removal the user's folder does not exist, and the list is empty rather
        // than failing.
        QVERIFY(Qv_ColorProfileDCPIF::getDcpProfileList({}).isEmpty()); // no folder yet

        QVERIFY(QDir().mkpath(base));
        DcpTestFile grey;
        grey.text(50936, "grey");
        QVERIFY(writeFile(base + "b.dcp", DcpFixture().bytes()));
        QVERIFY(writeFile(base + "a.dcp", DcpFixture().bytes()));
        QVERIFY(writeFile(base + "grey.dcp", grey.bytes()));
        // Neither this upper-case suffix, the text file nor the subfolder's profile appears in the
        // list: the walk matches only lower-case ".dcp" and does not descend into subfolders.
        QVERIFY(writeFile(base + "Capital.DCP", DcpFixture().bytes())); // listed name, but opens as ICC
        QVERIFY(writeFile(base + "notes.txt", "x"));
        QVERIFY(QDir().mkpath(base + "sub"));
        QVERIFY(writeFile(base + "sub/c.dcp", DcpFixture().bytes()));

        const auto names = [](const Qv_ColorProfileIF::ProfileList& list) {
            QStringList n;
            for (const auto& p : list)
                n << p.first;
            return n;
        };
        const Qv_ColorProfileIF::ProfileList all = Qv_ColorProfileDCPIF::getDcpProfileList({});
        // The names come back sorted even though b.dcp was written before a.dcp.
        QCOMPARE(names(all), (QStringList{"a", "b", "grey"}));
        QCOMPARE(all.at(0).second, QDir(base).absoluteFilePath("a.dcp"));
        // Filtering by space keeps the RGB fixtures apart from the grey profile, and a space no
        // profile has gives an empty list.
        QCOMPARE(names(Qv_ColorProfileDCPIF::getDcpProfileList({CS::csRGB})), (QStringList{"a", "b"}));
        QCOMPARE(names(Qv_ColorProfileDCPIF::getDcpProfileList({CS::csGRAY})), QStringList{"grey"});
        QCOMPARE(names(Qv_ColorProfileDCPIF::getDcpProfileList({CS::csCMYK})), QStringList{});

        // An empty folder path lists nothing, even where the working folder holds profiles.
        InFolder here(base);
        // An empty folder argument lists nothing, while "." lists the working folder's three
        // profiles, so the empty path is not taken as the current folder.
        QVERIFY(DcpProfileFolder::list(QString(), {}).isEmpty());
        QCOMPARE(names(DcpProfileFolder::list(QStringLiteral("."), {})).size(), 3);
    }

    // Every camera profile the set-up installs opens and converts.
    void installedProfilesOpen()
    {
        const QDir folder(QStringLiteral("/usr/share/rawtherapee/dcpprofiles"));
        // Only regular files matching "*.dcp" are taken, sorted by name, so a failure always names
        // the same first profile.
        const QStringList names = folder.entryList({QStringLiteral("*.dcp")}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QSKIP("no camera profiles installed");
        // Converts a mid grey and one saturated colour through each profile.
        const Qv_ColorimetryIF::rgbColor grey[2] = {{0.18, 0.18, 0.18}, {0.9, 0.5, 0.2}};
        for (const QString& name : names) {
            const Profile p(Qv_ColorProfileIF::createProfile(folder.filePath(name)));
            QVERIFY2(p, qPrintable(name));
            QVERIFY(p->isDCP());
            QCOMPARE(p->dataColorSpace(), CS::csRGB);
            QVERIFY2(!p->description().isEmpty(), qPrintable(name));
            p->setTemperature(5200);
            Qv_ColorimetryIF::xyzColor out[2];
            QVERIFY2(dynamic_cast<const Qv_ColorProfileDCPIF*>(p.get())->matchColors(grey, out, 2, nullptr),
                     qPrintable(name));
            for (const auto& c : out) {
                // Every XYZ component of both colours must stay within 0 to 1.
                QVERIFY2(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 1 && c.z >= 0 && c.z <= 1, qPrintable(name));
            }
            // A neutral camera grey comes out nearly neutral after the tone curve.
            QVERIFY2(out[0].y > 0.02 && out[0].y < 0.6, qPrintable(name));
        }
    }
};

// Runs every slot of the profile test and returns QTest's result, which is zero when all pass.
int runDcpProfileTests(int argc, char** argv)
{
    TestDcpProfile t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpprofile.moc"
