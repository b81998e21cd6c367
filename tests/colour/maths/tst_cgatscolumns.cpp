#include "colour/maths/files/CgatsColumns.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using CgatsColumns::Column;
using CgatsColumns::Group;

// The general writer's flag that writes a group, with the flags it needs beside it: names, and
// for the further device channels the RGB ones, after which they start at MCH0. 0: none known.
int flagsOf(Group group)
{
    constexpr int names = 0x1;
    switch (group) {
    case Group::None: return 0;
    case Group::Cmyk: return names | 0x100;
    case Group::Cmy: return names | 0x200;
    case Group::Rgb: return names | 0x80;
    case Group::MoreChannels: return names | 0x80 | 0x400;
    case Group::DE2000: return names | 0x2000;
    case Group::Xyz: return names | 0x8;
    case Group::XyY: return names | 0x10;
    case Group::UvY: return names | 0x20;
    case Group::Lab: return names | 0x40;
    case Group::Lch: return names | 0x800;
    }
    return 0;
}

const Column* rowNamed(const QByteArray& name)
{
    for (const Column* c = CgatsColumns::begin(); c != CgatsColumns::end(); ++c)
        if (name == c->name)
            return c;
    return nullptr;
}

} // namespace

class TestCgatsColumns : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void everyWrittenColumnReadsBack_data();
    void everyWrittenColumnReadsBack();
};

void TestCgatsColumns::everyWrittenColumnReadsBack_data()
{
    QTest::addColumn<QByteArray>("name");
    int written = 0;
    for (const Column* c = CgatsColumns::begin(); c != CgatsColumns::end(); ++c) {
        if (c->written.group == Group::None)
            continue;
        QTest::newRow(c->name) << QByteArray(c->name);
        ++written;
    }
    // The table holds the writers' columns at all.
    QVERIFY(written >= 30);
}

// Each column a writer puts down, written with its group by the general writer and read back:
// the reader takes the name by that very row (no row before it takes it for itself) and the
// value lands in the field it was written from, to the last place written.
void TestCgatsColumns::everyWrittenColumnReadsBack()
{
    QFETCH(QByteArray, name);
    const Column* row = rowNamed(name);
    QVERIFY(row);
    QCOMPARE(CgatsColumns::ruleFor(row->name), row);
    const int flags = flagsOf(row->written.group);
    QVERIFY2(flags != 0, "a group the general writer has no flag for");
    QVERIFY(row->written.value);

    CollectData set;
    constexpr int n = 3;
    QCOMPARE(set.mAllocate(n), short(0));
    set.channelCount = kChannelSlots;
    for (int i = 0; i < n; ++i) {
        G_COLOR& p = set.patches[i];
        std::memset(&p, 0, sizeof p);
        p.id = i;
        std::snprintf(p.name, sizeof p.name, "P%d", i);
        for (int c = 0; c < kChannelSlots; ++c)
            p.channels[c] = float(11 * c + 3 * i) + 0.25f;
        p.xyz = {40.5f + 7 * i, 42.25f + 5 * i, 30.125f + 9 * i};
        XYZ2Lab(&p.xyz, &p.lab);
        p.lch = {p.lab.L, 12.5f + i, 200.0f + 30 * i};
        p.de2000 = 1.5f * (i + 1);
    }
    const QByteArray path = dir.filePath(QString::fromLatin1(name) + ".txt").toLocal8Bit();
    QCOMPARE(set.mSave(path.constData(), flags, 0, nullptr), short(0));

    auto back = std::make_unique<CollectData>();
    CollectData* raw = back.get();
    QCOMPARE(CollectTheData(path.constData(), &raw), short(0));
    QCOMPARE(back->count, n);
    const double place = std::pow(10.0, -row->written.precision);
    for (int i = 0; i < n; ++i) {
        const double wrote = row->written.value(set.patches[i]), read = row->written.value(back->patches[i]);
        QVERIFY2(std::abs(read - wrote) <= place,
                 qPrintable(QString("patch %1: wrote %2, read %3").arg(i).arg(wrote).arg(read)));
    }
}

QTEST_GUILESS_MAIN(TestCgatsColumns)
#include "tst_cgatscolumns.moc"
