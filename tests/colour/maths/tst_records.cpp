/*
 * Tests the CollectData record directly: its empty state, allocation and resizing, deletion and
 * copying of patches, the Lab and XYZ accessors chosen by the set's space codes, the entry
 * setters, the bounded fixed-text copy and the spectrum sample count. fillPatches numbers each
 * patch through its id and name so that moves and copies can be traced, and statuses are compared
 * with the named kStatus constants. Under AddressSanitizer the allocator returns null for
 * impossible sizes, which is what the out-of-memory test relies on; without it that test is
 * skipped.
 */
#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <QtTest>

#include <climits>
#include <cstring>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
// Lets an impossible allocation come back as null, so the out-of-memory path can be tested.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

// Compile-time checks on the record's shape. The 32-byte name and 12-byte control fields are where
// the 31- and 11-character limits in fixedTextIsBounded come from.
static_assert(!std::is_copy_constructible_v<CollectData> && !std::is_copy_assignable_v<CollectData>,
              "a set owns its arrays; copies are explicit");
static_assert(sizeof(G_COLOR::name) == 32 && sizeof(G_COLOR::control) == 12, "fixed text fields");
static_assert(sizeof(CollectData::fieldNames) == 18 * 64, "field-name table");

namespace {

// Marks every patch so that moves and copies can be traced: id = index, name = "P<index>".
void fillPatches(CollectData& set)
{
    for (int i = 0; i < set.count; ++i) {
        G_COLOR& p = set.patches[i];
        std::memset(&p, 0, sizeof p);
        p.id = i;
        copyFixedText(p.name, ("P" + std::to_string(i)));
        p.xyz = {float(i), float(i) + 0.5f, float(i) + 0.25f};
        p.lab = {float(10 * i), float(i), -float(i)};
    }
}

// The ids in array order, used to see which patches survived and where they went.
QList<int> ids(const CollectData& set)
{
    QList<int> out;
    for (int i = 0; i < set.count; ++i)
        out << set.patches[i].id;
    return out;
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // Reading entry 0 of an empty set reports kStatusBadIndex, and deleting entry 0 returns the
    // unchanged count 0.
    void emptySet()
    {
        CollectData set;
        QCOMPARE(set.count, 0);
        QCOMPARE(set.deviceSpace, fourcc("    "));
        QCOMPARE(set.measSpace, fourcc("    "));
        QCOMPARE(set.channelCount, short(0));
        QCOMPARE(set.pcsCount, short(0));
        QCOMPARE(set.customCount, short(0));
        QVERIFY(!set.hasSpectra);
        QVERIFY(!set.patches);
        QVERIFY(!set.gamut);
        LABCol lab{};
        QCOMPARE(set.mLAB_Entry(0, &lab), kStatusBadIndex);
        QCOMPARE(set.mDeleteEntry(0), 0);
    }

    // gamut gets a malloc'd block; mDispose must release both arrays and null them, and after
    // mInit the same object allocates again.
    void disposeKeepsSetUsable()
    {
        CollectData set;
        QCOMPARE(set.mAllocate(4), kStatusOk);
        set.gamut = static_cast<float*>(std::malloc(21 * 51 * sizeof(float)));
        set.mDispose();
        QVERIFY(!set.patches);
        QVERIFY(!set.gamut);
        set.mInit();
        QCOMPARE(set.count, 0);
        QCOMPARE(set.mAllocate(2), kStatusOk);
        QCOMPARE(set.count, 2);
    }

    // mAllocate replaces the array rather than growing it, so 7 followed by 3 leaves 3. Zero gives
    // an empty set, and any negative n, down to INT_MIN, is refused with the earlier count kept.
    void allocate_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("n");
        QTest::addColumn<short>("status");
        QTest::addColumn<int>("after");
        QTest::newRow("fresh") << 0 << 5 << kStatusOk << 5;
        QTest::newRow("over an existing array") << 7 << 3 << kStatusOk << 3;
        QTest::newRow("zero") << 4 << 0 << kStatusOk << 0;
        QTest::newRow("negative") << 4 << -1 << kStatusUnusableData << 4;
        QTest::newRow("most negative") << 2 << INT_MIN << kStatusUnusableData << 2;
    }
    void allocate()
    {
        QFETCH(int, before);
        QFETCH(int, n);
        QFETCH(short, status);
        QFETCH(int, after);
        CollectData set;
        if (before > 0)
            QCOMPARE(set.mAllocate(before), kStatusOk);
        // The old array is released (the leak checker watches), the new one is fully usable.
        QCOMPARE(set.mAllocate(n), status);
        QCOMPARE(set.count, after);
        // patches is null exactly when the count is zero. fillPatches then writes every new patch
        // to show the array is usable.
        QCOMPARE(set.patches == nullptr, after == 0);
        fillPatches(set);
    }

    // Neither mAllocate nor mAppend can obtain INT_MAX patches, and both report kStatusOutOfMemory
    // instead of aborting.
    void allocationFailureIsAStatus()
    {
#if !defined(__SANITIZE_ADDRESS__)
        QSKIP("needs the sanitizer allocator, which refuses impossible sizes deterministically");
#endif
        CollectData set;
        QCOMPARE(set.mAllocate(3), kStatusOk);
        fillPatches(set);
        QCOMPARE(set.mAllocate(INT_MAX), kStatusOutOfMemory);
        QCOMPARE(set.mAppend(INT_MAX), kStatusOutOfMemory);
        // A failed allocation leaves the set as it was.
        QCOMPARE(set.count, 3);
        QCOMPARE(ids(set), (QList<int>{0, 1, 2}));
    }

    // mAppend resizes to n and keeps the first min(before, n) patches: growing from 3 keeps 0, 1
    // and 2, and truncating 5 to 2 keeps 0 and 1. A negative n is refused, leaving the count and
    // the array pointer as they were.
    void append_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("n");
        QTest::addColumn<short>("status");
        QTest::addColumn<QList<int>>("keptIds");
        QTest::newRow("grow") << 3 << 5 << kStatusOk << QList<int>{0, 1, 2};
        QTest::newRow("truncate") << 5 << 2 << kStatusOk << QList<int>{0, 1};
        QTest::newRow("same size") << 3 << 3 << kStatusOk << QList<int>{0, 1, 2};
        QTest::newRow("to empty") << 3 << 0 << kStatusOk << QList<int>{};
        QTest::newRow("from empty") << 0 << 2 << kStatusOk << QList<int>{};
        QTest::newRow("negative") << 3 << -2 << kStatusUnusableData << QList<int>{0, 1, 2};
    }
    void append()
    {
        QFETCH(int, before);
        QFETCH(int, n);
        QFETCH(short, status);
        QFETCH(QList<int>, keptIds);
        CollectData set;
        QCOMPARE(set.mAllocate(before), kStatusOk);
        fillPatches(set);
        const G_COLOR* old = set.patches;
        QCOMPARE(set.mAppend(n), status);
        if (status != kStatusOk) {
            QCOMPARE(set.count, before);
            QCOMPARE(set.patches, old);
        } else {
            QCOMPARE(set.count, n);
            QCOMPARE(set.patches == nullptr, n == 0);
        }
        // Only the kept prefix is compared, because patches added by growing have no defined id
        // here.
        QCOMPARE(ids(set).mid(0, keptIds.size()), keptIds);
        for (int i = 0; i < keptIds.size(); ++i)
            QCOMPARE(QByteArray(set.patches[i].name), QByteArray("P") + QByteArray::number(i));
    }

    // In a set with spectra, appended patches take patch 0's spectral sampling, so 380..730 by 10
    // reappears at indexes 2 and 3.
    void appendGivesNewPatchesTheSampling_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        QTest::newRow("grow") << 2 << 4 << 380 << 730 << 10;
        // No first patch to copy from: the added patches hold no spectrum.
        QTest::newRow("empty set") << 0 << 3 << 0 << 0 << 0;
    }
    void appendGivesNewPatchesTheSampling()
    {
        QFETCH(int, before);
        QFETCH(int, n);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, step);
        CollectData set;
        set.hasSpectra = true;
        QCOMPARE(set.mAllocate(before), kStatusOk);
        fillPatches(set);
        for (int i = 0; i < before; ++i)
            set.patches[i].spectrum = {380, 730, 10, {}};
        QCOMPARE(set.mAppend(n), kStatusOk);
        // Only the patches mAppend added, indexes before..n-1, are checked.
        for (int i = before; i < n; ++i) {
            QCOMPARE(set.patches[i].spectrum.start, start);
            QCOMPARE(set.patches[i].spectrum.end, end);
            QCOMPARE(set.patches[i].spectrum.step, step);
        }
    }

    // mDeleteEntry returns the new count and shifts the later patches down. An index outside 0..3
    // removes nothing and returns 4.
    void deleteEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("remaining");
        QTest::newRow("first") << 0 << 3 << QList<int>{1, 2, 3};
        QTest::newRow("middle") << 1 << 3 << QList<int>{0, 2, 3};
        QTest::newRow("last") << 3 << 3 << QList<int>{0, 1, 2};
        QTest::newRow("count") << 4 << 4 << QList<int>{0, 1, 2, 3};
        QTest::newRow("negative") << -1 << 4 << QList<int>{0, 1, 2, 3};
    }
    void deleteEntry()
    {
        QFETCH(int, index);
        QFETCH(int, result);
        QFETCH(QList<int>, remaining);
        CollectData set;
        QCOMPARE(set.mAllocate(4), kStatusOk);
        fillPatches(set);
        const G_COLOR* array = set.patches;
        QCOMPARE(set.mDeleteEntry(index), result);
        QCOMPARE(set.count, result);
        QCOMPARE(set.patches, array); // never reallocated
        QCOMPARE(ids(set), remaining);
    }

    // mCopy_Entry overwrites the target with the source, so patch 2 becomes a copy of patch 0, id
    // included. Copying onto itself changes nothing, and an index out of range on either side
    // gives kStatusBadIndex with no change.
    void copyEntry_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<short>("status");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("forward") << 0 << 2 << kStatusOk << QList<int>{0, 1, 0};
        QTest::newRow("onto itself") << 1 << 1 << kStatusOk << QList<int>{0, 1, 2};
        QTest::newRow("from beyond") << 3 << 0 << kStatusBadIndex << QList<int>{0, 1, 2};
        QTest::newRow("to negative") << 0 << -1 << kStatusBadIndex << QList<int>{0, 1, 2};
    }
    void copyEntry()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(short, status);
        QFETCH(QList<int>, after);
        CollectData set;
        QCOMPARE(set.mAllocate(3), kStatusOk);
        fillPatches(set);
        QCOMPARE(set.mCopy_Entry(from, to), status);
        QCOMPARE(ids(set), after);
    }

    // Which stored value an accessor hands out, by the set's codes. The patch holds xyz
    // (2, 2.5, 2.25) and lab (20, 2, -2), which do not correspond, so the source shows.
    void entryAccessors_data()
    {
        QTest::addColumn<bool>("spectra");
        QTest::addColumn<quint32>("device");
        QTest::addColumn<quint32>("meas");
        QTest::addColumn<short>("status");
        QTest::addColumn<QString>("labFrom");
        QTest::addColumn<QString>("xyzFrom");
        // With spectra, both values are stored. Otherwise a device or measurement code of Lab or
        // XYZ marks which value is stored, and the other is converted from it. With neither, both
        // accessors give kStatusNoColorimetry.
        const quint32 none = fourcc("    "), xyz = fourcc("XYZ "), lab = fourcc("Lab "), rgb = fourcc("RGB ");
        QTest::newRow("spectra") << true << rgb << lab << kStatusOk << "stored"
                                 << "stored";
        QTest::newRow("device XYZ") << false << xyz << lab << kStatusOk << "converted"
                                    << "stored";
        QTest::newRow("device Lab") << false << lab << xyz << kStatusOk << "stored"
                                    << "converted";
        QTest::newRow("measured Lab") << false << rgb << lab << kStatusOk << "stored"
                                      << "converted";
        QTest::newRow("measured XYZ") << false << rgb << xyz << kStatusOk << "converted"
                                      << "stored";
        QTest::newRow("none") << false << none << none << kStatusNoColorimetry << ""
                              << "";
        QTest::newRow("device only") << false << rgb << none << kStatusNoColorimetry << ""
                                     << "";
    }
    void entryAccessors()
    {
        QFETCH(bool, spectra);
        QFETCH(quint32, device);
        QFETCH(quint32, meas);
        QFETCH(short, status);
        QFETCH(QString, labFrom);
        QFETCH(QString, xyzFrom);
        CollectData set;
        QCOMPARE(set.mAllocate(3), kStatusOk);
        fillPatches(set);
        set.hasSpectra = spectra;
        set.deviceSpace = device;
        set.measSpace = meas;
        // A copy taken before the calls, so the expected values come from the untouched patch.
        const G_COLOR p = set.patches[2];

        LABCol lab{-7, -7, -7};
        XYZCol xyz{-7, -7, -7};
        QCOMPARE(set.mLAB_Entry(2, &lab), status);
        QCOMPARE(set.mXYZ_Entry(2, &xyz), status);
        QCOMPARE(set.mLAB_Entry(3, &lab), kStatusBadIndex);
        QCOMPARE(set.mXYZ_Entry(-1, &xyz), kStatusBadIndex);
        // On refusal both outputs still hold -7.
        if (status != kStatusOk) {
            QCOMPARE(lab.L, -7.0f);
            QCOMPARE(xyz.X, -7.0f);
            return;
        }
        LABCol expectLab = p.lab;
        if (labFrom == "converted")
            XYZ2Lab(&p.xyz, &expectLab);
        XYZCol expectXyz = p.xyz;
        if (xyzFrom == "converted")
            Lab2XYZ(&p.lab, &expectXyz);
        QCOMPARE(lab.L, expectLab.L);
        QCOMPARE(lab.a, expectLab.a);
        QCOMPARE(lab.b, expectLab.b);
        QCOMPARE(xyz.X, expectXyz.X);
        QCOMPARE(xyz.Y, expectXyz.Y);
        QCOMPARE(xyz.Z, expectXyz.Z);
    }

    // mPut_LAB_Entry needs a colorimetric measSpace and then stores the Lab together with the XYZ
    // converted from it. mPut_RGB_Entry writes three channels and sets the fourth, here 42, to -1,
    // while mPut_CMYK_Entry writes all four. An index outside 0..1 gives kStatusBadIndex.
    void putEntries()
    {
        CollectData set;
        QCOMPARE(set.mAllocate(2), kStatusOk);
        fillPatches(set);
        LABCol lab{50, 10, -20};
        QCOMPARE(set.mPut_LAB_Entry(0, &lab), kStatusNoColorimetry);
        QCOMPARE(set.patches[0].lab.L, 0.0f);

        set.measSpace = fourcc("Lab ");
        QCOMPARE(set.mPut_LAB_Entry(2, &lab), kStatusBadIndex);
        QCOMPARE(set.mPut_LAB_Entry(1, &lab), kStatusOk);
        XYZCol expect{};
        Lab2XYZ(&lab, &expect);
        QCOMPARE(set.patches[1].lab.a, 10.0f);
        QCOMPARE(set.patches[1].xyz.X, expect.X);
        QCOMPARE(set.patches[1].xyz.Y, expect.Y);
        QCOMPARE(set.patches[1].xyz.Z, expect.Z);

        set.patches[1].channels[3] = 42;
        RGBCol rgb{255, 128, 0};
        QCOMPARE(set.mPut_RGB_Entry(1, &rgb), kStatusOk);
        QCOMPARE(set.patches[1].channels[0], 255.0f);
        QCOMPARE(set.patches[1].channels[2], 0.0f);
        QCOMPARE(set.patches[1].channels[3], -1.0f);
        QCOMPARE(set.mPut_RGB_Entry(-1, &rgb), kStatusBadIndex);

        CMYKCol cmyk{10, 20, 30, 40};
        QCOMPARE(set.mPut_CMYK_Entry(0, &cmyk), kStatusOk);
        QCOMPARE(set.patches[0].channels[3], 40.0f);
        QCOMPARE(set.mPut_CMYK_Entry(2, &cmyk), kStatusBadIndex);
    }

    // The 32-byte name holds 31 characters plus the terminator. Text of 32 or more is cut to 31,
    // and copyFixedText then returns false.
    void fixedTextIsBounded_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << QByteArray("A1") << QByteArray("A1") << true;
        QTest::newRow("empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("exactly 31") << QByteArray(31, 'x') << QByteArray(31, 'x') << true;
        QTest::newRow("32 cut") << QByteArray(32, 'y') << QByteArray(31, 'y') << false;
        QTest::newRow("long cut") << QByteArray(500, 'z') << QByteArray(31, 'z') << false;
    }
    void fixedTextIsBounded()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, stored);
        QFETCH(bool, whole);
        G_COLOR p;
        // Filling the patch with 0x55 makes any write past a field visible in control[0] and id.
        std::memset(&p, 0x55, sizeof p);
        QCOMPARE(copyFixedText(p.name, std::string_view(text.constData(), size_t(text.size()))), whole);
        QCOMPARE(QByteArray(p.name), stored);
        QCOMPARE(p.control[0], char(0x55)); // the next field is untouched

        // The control field keeps 11 characters.
        QCOMPARE(copyFixedText(p.control, std::string_view(text.constData(), size_t(text.size()))),
                 text.size() <= 11);
        QCOMPARE(QByteArray(p.control), stored.left(11));
        // id still holds the fill pattern after both copies.
        QCOMPARE(p.id, int(0x55555555));
    }

    // With start 380, end 730 and step 10, the count is 36 samples, from (730 - 380) / 10 + 1. A
    // zero step, or an end below the start, gives 0. Spans longer than the record, including
    // INT_MIN to INT_MAX, where end - start does not fit in an int, give kSpectrumSamples.
    void spectrumSamples_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("samples");
        QTest::newRow("380-730/10") << 380 << 730 << 10 << 36;
        QTest::newRow("one sample") << 500 << 500 << 10 << 1;
        QTest::newRow("no spectrum") << 380 << 0 << 10 << 0;
        QTest::newRow("zero step") << 380 << 730 << 0 << 0;
        QTest::newRow("reversed") << 730 << 380 << 10 << 0;
        QTest::newRow("beyond the record") << 300 << 1500 << 5 << kSpectrumSamples;
        QTest::newRow("extreme range") << INT_MIN << INT_MAX << 1 << kSpectrumSamples;
    }
    void spectrumSamples()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, step);
        QFETCH(int, samples);
        SPECTRUM s{start, end, step, {}};
        QCOMPARE(spectrumSampleCount(s), samples);
    }
};

QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
