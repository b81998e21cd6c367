#include "colour/maths/FourCC.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"

#include "tests/support/LabApart.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

// Spectra that reach past the wavelengths colour is weighed over (D50 and the 2° observer:
// 360-780 nm) read as the colour of their part within it, or are refused for their grid; and
// what the writers write, at its widest, the reader reads back or the writer refuses before it
// writes.

namespace {

// A reflectance in percent at a wavelength: a colour within the weighed range, and wild values
// beyond it, which must carry no weight.
double reflectance(int patch, int wl)
{
    if (wl > 780)
        return (wl / 10) % 2 ? 0.0 : 150.0;
    const double x = (wl - 380) / 400.0;
    return patch == 0 ? 20.0 + 60.0 * x * x : 70.0 - 40.0 * std::sin(3.0 * x);
}

// A measurement text of two patches whose spectra run from `first` at `step` nm, `bands` of them.
QByteArray spectralText(int first, int step, int bands)
{
    QByteArray text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (int k = 0; k < bands; ++k)
        text += " nm" + QByteArray::number(first + k * step);
    text += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int patch = 0; patch < 2; ++patch) {
        text += QByteArray::number(patch + 1);
        for (int k = 0; k < bands; ++k)
            text += " " + QByteArray::number(reflectance(patch, first + k * step), 'f', 4);
        text += "\n";
    }
    return text + "END_DATA\n";
}

struct Read
{
    std::unique_ptr<CollectData> set{new CollectData};
    CgatsRefusal why;
    short status = -5;
};

Read readText(const QByteArray& text)
{
    Read r;
    std::string chart(text.constData(), size_t(text.size()));
    CollectData* raw = r.set.get();
    r.status = CollectTheDataText(chart, &raw, &r.why);
    return r;
}

Read readFile(const QString& path)
{
    Read r;
    CollectData* raw = r.set.get();
    r.status = CollectTheData(QFile::encodeName(path).constData(), &raw, &r.why);
    return r;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestSpectraGrid : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A spectrum read whole where a writer can write it again beside a patch's name and control
    // (117 samples as held; a 20 nm one refined to 10 nm), weighed over the range the tables
    // cover: its Lab is that of the same spectrum cut at 780 nm. A wider one is cut to that
    // range first.
    void beyondTheWeighedRangeReadsAsCut_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("bands");
        QTest::addColumn<QVector<int>>("kept"); // start, end, step of the spectrum read
        QTest::newRow("10 nm, 380-1000 nm") << 10 << 63 << QVector<int>{380, 1000, 10};
        QTest::newRow("10 nm, 117 bands") << 10 << 117 << QVector<int>{380, 1540, 10};
        QTest::newRow("10 nm, 118 bands") << 10 << 118 << QVector<int>{380, 780, 10};
        QTest::newRow("20 nm, 59 bands, refined whole") << 20 << 59 << QVector<int>{380, 1540, 10};
        QTest::newRow("20 nm, 60 bands") << 20 << 60 << QVector<int>{380, 780, 10};
        QTest::newRow("20 nm, 61 bands") << 20 << 61 << QVector<int>{380, 780, 10};
        QTest::newRow("20 nm, 118 bands") << 20 << 118 << QVector<int>{380, 780, 10};
        QTest::newRow("5 nm, 117 bands") << 5 << 117 << QVector<int>{380, 960, 5};
        QTest::newRow("5 nm, 118 bands") << 5 << 118 << QVector<int>{380, 780, 5};
    }
    void beyondTheWeighedRangeReadsAsCut()
    {
        QFETCH(int, step);
        QFETCH(int, bands);
        QFETCH(QVector<int>, kept);
        const Read whole = readText(spectralText(380, step, bands));
        QVERIFY2(whole.status == 0, qPrintable(QStringLiteral("refused: fault %1, format fault %2")
                                                   .arg(int(whole.why.fault))
                                                   .arg(int(whole.why.format))));
        const Read cut = readText(spectralText(380, step, (780 - 380) / step + 1));
        QCOMPARE(cut.status, short(0));
        QCOMPARE(whole.set->count, 2);
        for (int i = 0; i < 2; ++i) {
            const G_COLOR& p = whole.set->patches[i];
            QCOMPARE(QVector<int>({p.spectrum.start, p.spectrum.end, p.spectrum.step}), kept);
            const LABCol& a = p.lab;
            const LABCol& b = cut.set->patches[i].lab;
            QVERIFY2(std::isfinite(a.L) && a.L > 10.0f, qPrintable(QString::number(a.L)));
            const QString apart = labApart(i + 1, a, b, QStringLiteral("cut at 780 nm"));
            QVERIFY2(apart.isEmpty(), qPrintable(apart));
        }
    }

    // Spectra that cannot be weighed are refused by their grid, which the refusal names with the
    // range weighed; never as values that give no colour. Steps other than 5, 10 and 20 nm read
    // where they can be put on 5 or 10 nm over the weighed range.
    void spectraRefusedForTheirGrid_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<QVector<int>>("grid"); // bands, first, last, step
        const int outside = int(CgatsFormatFault::OutsideWeighed);
        QTest::newRow("infrared alone") << spectralText(800, 10, 21) << outside << QVector<int>{21, 800, 1000, 10};
        QTest::newRow("ultraviolet alone") << spectralText(200, 10, 16) << outside << QVector<int>{16, 200, 350, 10};
        QTest::newRow("infrared alone, 20 nm, 61 bands")
            << spectralText(1000, 20, 61) << outside << QVector<int>{61, 1000, 2200, 20};
        QTest::newRow("600 nm apart") << spectralText(100, 600, 3) << int(CgatsFormatFault::Unweighable)
                                      << QVector<int>{3, 100, 1300, 600};
        const int none = int(CgatsFormatFault::None);
        QTest::newRow("15 nm, 118 bands") << spectralText(380, 15, 118) << none << QVector<int>{};
        QTest::newRow("7 nm from 383, 118 bands") << spectralText(383, 7, 118) << none << QVector<int>{};
        QTest::newRow("300 nm apart") << spectralText(380, 300, 3) << none << QVector<int>{};
    }
    void spectraRefusedForTheirGrid()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, format);
        QFETCH(QVector<int>, grid);
        const Read r = readText(text);
        QCOMPARE(int(r.why.format), format);
        if (format == int(CgatsFormatFault::None)) {
            QCOMPARE(r.status, short(0));
            QVERIFY(std::isfinite(r.set->patches[0].lab.L) && r.set->patches[0].lab.L > 10.0f);
            return;
        }
        QCOMPARE(r.status, short(-1));
        QCOMPARE(int(r.why.fault), int(CgatsFault::BadFormat));
        QCOMPARE(QVector<int>({r.why.formatWavelengths, r.why.firstWavelength, r.why.lastWavelength,
                               r.why.wavelengthStep}),
                 grid);
        QCOMPARE(r.why.formatColumns, grid[0] + 1);
        QCOMPARE(QVector<int>({r.why.weighedFrom, r.why.weighedTo}), QVector<int>({360, 780}));
        QCOMPARE(r.set->count, 0);
    }

    // One rule for what is read whole and what is written: every width the reader takes, at 5,
    // 10 and 20 nm, is written again with its patches' names and controls (as a spot list is)
    // and reads back on the same grid with the same Lab. The widest spectrum kept whole is the
    // widest such a writer writes.
    void whatIsReadIsWritten_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("widestWhole"); // bands of the file
        QTest::newRow("5 nm") << 5 << kMaxWholeSpectrumSamples;
        QTest::newRow("10 nm") << 10 << kMaxWholeSpectrumSamples;
        QTest::newRow("20 nm") << 20 << (kMaxWholeSpectrumSamples + 1) / 2;
    }
    void whatIsReadIsWritten()
    {
        QFETCH(int, step);
        QFETCH(int, widestWhole);
        QCOMPARE(kMaxWholeSpectrumSamples, 117); // the README's number
        const QString path = dir.filePath(QStringLiteral("again.txt"));
        const QByteArray local = QFile::encodeName(path);
        int widest = 0;
        // A SAMPLE_ID column beside the bands: the widest file the reader takes.
        for (int bands = 2; bands < kMaxMeasurementColumns; ++bands) {
            const QString where = QStringLiteral("%1 bands").arg(bands);
            const Read read = readText(spectralText(380, step, bands));
            QVERIFY2(read.status == 0,
                     qPrintable(where + QStringLiteral(": refused, fault %1").arg(int(read.why.fault))));
            const SPECTRUM& held = read.set->patches[0].spectrum;
            if (held.end == 380 + (bands - 1) * step)
                widest = bands;
            constexpr int kNamesControlsSpectra = 0x1005;
            const short written = read.set->mSave(local.constData(), kNamesControlsSpectra, 0, nullptr);
            QVERIFY2(written == 0,
                     qPrintable(where + QStringLiteral(": read, then not written: status %1").arg(written)));
            const Read back = readFile(path);
            QVERIFY2(back.status == 0, qPrintable(where + QStringLiteral(": written, then refused")));
            QCOMPARE(back.set->count, 2);
            const SPECTRUM& again = back.set->patches[0].spectrum;
            QCOMPARE(QVector<int>({again.start, again.end, again.step}),
                     QVector<int>({held.start, held.end, held.step}));
            for (int i = 0; i < 2; ++i) {
                const QString apart = labApart(i + 1, back.set->patches[i].lab, read.set->patches[i].lab,
                                               QStringLiteral("read first"));
                QVERIFY2(apart.isEmpty(), qPrintable(where + QStringLiteral(", ") + apart));
            }
        }
        QCOMPARE(widest, widestWhole);
    }

    // Each writer at every width of spectra: what it writes the reader reads back, spectra and
    // all; what the reader would refuse it refuses before writing (the file there is left as it
    // was). The widest it writes is the reader's 119 columns, all it names counted.
    void writersWriteWhatTheReaderReads_data()
    {
        QTest::addColumn<int>("flags"); // of the general writer; -1 for the fixed CMYK one
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("others"); // the columns named beside the spectra
        for (int step : {5, 10, 20}) {
            const QByteArray at = " at " + QByteArray::number(step) + " nm";
            QTest::newRow(("names and spectra" + at).constData()) << 0x5 << step << 1;
            QTest::newRow(("names, controls and spectra" + at).constData()) << 0x1005 << step << 2;
            QTest::newRow(("every column" + at).constData()) << 0x7fff << step << 34;
            QTest::newRow(("fixed CMYK" + at).constData()) << -1 << step << 13;
        }
    }
    void writersWriteWhatTheReaderReads()
    {
        QFETCH(int, flags);
        QFETCH(int, step);
        QFETCH(int, others);
        const QString path = dir.filePath(QStringLiteral("written.txt"));
        const QByteArray local = QFile::encodeName(path);
        int widest = 0;
        for (int bands = 2; bands <= kSpectrumSamples; ++bands) {
            CollectData set;
            QCOMPARE(set.mAllocate(2), short(0));
            set.hasSpectra = true;
            set.deviceSpace = fourcc("CMYK");
            set.measSpace = fourcc("Lab ");
            set.channelCount = 8;
            for (int i = 0; i < 2; ++i) {
                G_COLOR& p = set.patches[i];
                // A black at XYZ 0 beside a colour: every column the writer derives must be a
                // number the reader takes (a black has no chromaticity).
                p = G_COLOR{};
                if (i == 1)
                    p.xyz = XYZCol{41.2f, 21.3f, 1.9f};
                std::snprintf(p.name, sizeof p.name, "p%d", i + 1);
                p.spectrum.start = 380;
                p.spectrum.step = step;
                p.spectrum.end = 380 + (bands - 1) * step;
                for (int k = 0; k < bands; ++k)
                    p.spectrum.values[k] = reflectance(i, 380 + k * step);
            }
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate) && old.write("OLD") == 3);
            old.close();
            const short status = flags < 0 ? set.mSave(local.constData(), true) : set.mSave(local.constData(), flags, 0, nullptr);
            const QString where = QStringLiteral("%1 bands").arg(bands);
            if (status != 0) {
                QVERIFY2(status == kStatusTooManyColumns, qPrintable(where + QStringLiteral(": status %1").arg(status)));
                QVERIFY2(contents(path) == "OLD", qPrintable(where + QStringLiteral(": the old file was replaced")));
                continue;
            }
            const Read back = readFile(path);
            QVERIFY2(back.status == 0, qPrintable(where + QStringLiteral(": written, then refused: fault %1, format %2")
                                                              .arg(int(back.why.fault))
                                                              .arg(int(back.why.format))));
            QCOMPARE(back.set->count, 2);
            QVERIFY2(std::isfinite(back.set->patches[1].lab.L), qPrintable(where));
            widest = bands;
        }
        QCOMPARE(widest, kMaxMeasurementColumns - others);
    }

};

QTEST_MAIN(TestSpectraGrid)
#include "tst_spectragrid.moc"
