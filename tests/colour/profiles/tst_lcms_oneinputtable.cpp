// The one-input table plug-in as Little CMS calls it, against the pipeline it was shown,
// evaluated by Little CMS itself.

#include "colour/profiles/lcms/LcmsOneInputTable.h"

#include <QtTest>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <vector>

namespace {

// A grey pipeline as a grey profile into a CMYK press gives one: a steep curve, a matrix and a
// grid of three inputs and four outputs. Made in the default context.
cmsPipeline* greyToInks()
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 1, 4);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / 2.6);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 1, &curve));
    cmsFreeToneCurve(curve);
    const cmsFloat64Number spread[3] = {0.9642, 1.0, 0.8249};
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 1, spread, nullptr));
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    cmsStageSampleCLut16bit(
        grid,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            out[0] = cmsUInt16Number(65535 - in[0]);
            out[1] = cmsUInt16Number(65535 - in[1] / 2u);
            out[2] = cmsUInt16Number((65535u - in[2]) * 3u / 4u);
            out[3] = cmsUInt16Number(in[1] < 20000 ? 20000 - in[1] : 0);
            return TRUE;
        },
        nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, grid);
    return lut;
}

struct Pipelines
{
    cmsPipeline* original = greyToInks();
    cmsPipeline* optimised = cmsPipelineDup(original);
    ~Pipelines()
    {
        cmsPipelineFree(original);
        if (optimised)
            cmsPipelineFree(optimised);
    }
};

// Words where the pipeline differs from the optimised one, as "word: theirs / ours".
QByteArray differences(const cmsPipeline* original, const cmsPipeline* optimised, const std::vector<int>& words)
{
    QByteArray seen;
    for (int w : words) {
        const cmsUInt16Number in = cmsUInt16Number(w);
        cmsUInt16Number theirs[4], ours[4];
        cmsPipelineEval16(&in, theirs, original);
        cmsPipelineEval16(&in, ours, optimised);
        for (int k = 0; k < 4 && seen.size() < 200; ++k)
            if (theirs[k] != ours[k])
                seen += QByteArray::number(w) + ": " + QByteArray::number(theirs[k]) + " / " +
                        QByteArray::number(ours[k]) + "; ";
    }
    return seen;
}

} // namespace

class TestLcmsOneInputTable : public QObject
{
    Q_OBJECT

private slots:
    void givesThePipelinesWords_data();
    void givesThePipelinesWords();
    void leavesOtherPipelines_data();
    void leavesOtherPipelines();
};

void TestLcmsOneInputTable::givesThePipelinesWords_data()
{
    QTest::addColumn<uint>("inputFormat");
    QTest::newRow("16-bit grey") << uint(TYPE_GRAY_16);
    QTest::newRow("8-bit grey") << uint(TYPE_GRAY_8);
    QTest::newRow("16-bit grey with alpha, reversed") << uint(TYPE_GRAYA_16 | FLAVOR_SH(1));
}

void TestLcmsOneInputTable::givesThePipelinesWords()
{
    // Every word, those an 8-bit input cannot give included, and a copy of the optimised
    // pipeline (Little CMS copies a transform's) gives the same.
    QFETCH(uint, inputFormat);
    LcmsOneInputTable::Plugin plugin;
    Pipelines p;
    QVERIFY(p.original && p.optimised);
    cmsUInt32Number in = inputFormat, out = TYPE_CMYK_16, flags = cmsFLAGS_HIGHRESPRECALC;
    QVERIFY(plugin.optimiser()(&p.optimised, INTENT_PERCEPTUAL, &in, &out, &flags));
    std::vector<int> words(65536);
    for (int w = 0; w < 65536; ++w)
        words[std::size_t(w)] = w;
    QByteArray seen = differences(p.original, p.optimised, words);
    QVERIFY2(seen.isEmpty(), seen.constData());
    cmsPipeline* copy = cmsPipelineDup(p.optimised);
    QVERIFY(copy);
    cmsPipelineFree(p.optimised);
    p.optimised = copy;
    seen = differences(p.original, p.optimised, {0, 1, 257, 300, 12345, 65534, 65535});
    QVERIFY2(seen.isEmpty(), seen.constData());
}

void TestLcmsOneInputTable::leavesOtherPipelines_data()
{
    QTest::addColumn<uint>("inputFormat");
    QTest::addColumn<uint>("outputFormat");
    QTest::newRow("floating-point grey") << uint(TYPE_GRAY_FLT) << uint(TYPE_CMYK_16);
    QTest::newRow("into floating point") << uint(TYPE_GRAY_16) << uint(TYPE_CMYK_DBL);
    QTest::newRow("RGB") << uint(TYPE_RGB_16) << uint(TYPE_CMYK_16);
}

void TestLcmsOneInputTable::leavesOtherPipelines()
{
    QFETCH(uint, inputFormat);
    QFETCH(uint, outputFormat);
    LcmsOneInputTable::Plugin plugin;
    Pipelines p;
    QVERIFY(p.original && p.optimised);
    cmsUInt32Number in = inputFormat, out = outputFormat, flags = cmsFLAGS_HIGHRESPRECALC;
    QVERIFY(!plugin.optimiser()(&p.optimised, INTENT_PERCEPTUAL, &in, &out, &flags));
    QCOMPARE(cmsPipelineStageCount(p.optimised), cmsPipelineStageCount(p.original));
    const QByteArray seen = differences(p.original, p.optimised, {0, 1, 300, 65535});
    QVERIFY2(seen.isEmpty(), seen.constData());
}

QTEST_GUILESS_MAIN(TestLcmsOneInputTable)
#include "tst_lcms_oneinputtable.moc"
