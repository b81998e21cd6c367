#include "colour/profiles/lcms/Qv_LcmsLabV2Reader.h"

#include <QtTest>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <vector>

namespace {

// Intents of the tests' own, one for each context, which tell the contexts' plug-in chains apart.
constexpr cmsUInt32Number kFirstIntent = 0x7A01;
constexpr cmsUInt32Number kSecondIntent = 0x7A02;

// How often each intent's link was asked for.
int firstLinks = 0;
int secondLinks = 0;

cmsPipeline* linkFirst(cmsContext, cmsUInt32Number, cmsUInt32Number[], cmsHPROFILE[], cmsBool[], cmsFloat64Number[],
                       cmsUInt32Number)
{
    ++firstLinks;
    return nullptr;
}

cmsPipeline* linkSecond(cmsContext, cmsUInt32Number, cmsUInt32Number[], cmsHPROFILE[], cmsBool[], cmsFloat64Number[],
                        cmsUInt32Number)
{
    ++secondLinks;
    return nullptr;
}

// Which of the two intents the context links: a transform at each is asked for (the links
// make none), and the counts tell whose link was reached.
void linkedIntents(cmsContext context, bool* first, bool* second)
{
    cmsHPROFILE lab = cmsCreateLab4ProfileTHR(context, nullptr);
    firstLinks = secondLinks = 0;
    for (cmsUInt32Number intent : {kFirstIntent, kSecondIntent}) {
        if (cmsHTRANSFORM t = lab ? cmsCreateTransformTHR(context, lab, TYPE_Lab_16, lab, TYPE_Lab_16, intent, 0)
                                  : nullptr)
            cmsDeleteTransform(t);
    }
    if (lab)
        cmsCloseProfile(lab);
    *first = firstLinks > 0;
    *second = secondLinks > 0;
}

// The version 2 words through an identity transform of CIELab in the context, as version 4 words.
std::vector<cmsUInt16Number> throughContext(cmsContext context, const std::vector<cmsUInt16Number>& v2)
{
    cmsHPROFILE lab = cmsCreateLab4ProfileTHR(context, nullptr);
    cmsHTRANSFORM t = lab ? cmsCreateTransformTHR(context, lab, TYPE_LabV2_16, lab, TYPE_Lab_16,
                                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                          : nullptr;
    std::vector<cmsUInt16Number> v4(v2.size(), 0);
    if (t) {
        cmsDoTransform(t, v2.data(), v4.data(), cmsUInt32Number(v2.size() / 3));
        cmsDeleteTransform(t);
    }
    if (lab)
        cmsCloseProfile(lab);
    return t ? v4 : std::vector<cmsUInt16Number>();
}

} // namespace

class TestLcmsLabV2Reader : public QObject
{
    Q_OBJECT

private slots:
    void eachContextReadsWithItsOwnChain();
};

// Two contexts, each made with a reader record of its own chained ahead of an intent of its
// own, both records made before either context: each context reads the version 2 words as the
// version 4 encoding holds them, and has its own intent and not the other's.
void TestLcmsLabV2Reader::eachContextReadsWithItsOwnChain()
{
    cmsPluginRenderingIntent firstIntent = {
        {cmsPluginMagicNumber, 2060, cmsPluginRenderingIntentSig, nullptr}, kFirstIntent, linkFirst, "First"};
    cmsPluginRenderingIntent secondIntent = {
        {cmsPluginMagicNumber, 2060, cmsPluginRenderingIntentSig, nullptr}, kSecondIntent, linkSecond, "Second"};
    Qv_LcmsLabV2Reader::Plugin firstReader(&firstIntent.base), secondReader(&secondIntent.base);
    const cmsContext first = cmsCreateContext(firstReader.base(), nullptr);
    const cmsContext second = cmsCreateContext(secondReader.base(), nullptr);
    const cmsContext plain = cmsCreateContext(nullptr, nullptr);
    QVERIFY(first && second && plain);

    // Low bytes that share bits with their high bytes, which a reading by OR-ing the high byte
    // gets wrong, and the ends of the encoding.
    const std::vector<cmsUInt16Number> v2{0x7F7F, 0x8080, 0x3F3F, 0xFF00, 0x0000, 0xFFFF, 0x1234, 0xABCD, 0x5A5A};
    std::vector<cmsUInt16Number> expected;
    for (cmsUInt16Number w : v2)
        expected.push_back(Qv_LcmsLabV2Reader::toVersion4(w));

    const std::vector<cmsUInt16Number> byFirst = throughContext(first, v2);
    const std::vector<cmsUInt16Number> bySecond = throughContext(second, v2);
    const std::vector<cmsUInt16Number> byPlain = throughContext(plain, v2);
    bool firstHasFirst = false, firstHasSecond = false, secondHasFirst = false, secondHasSecond = false;
    linkedIntents(first, &firstHasFirst, &firstHasSecond);
    linkedIntents(second, &secondHasFirst, &secondHasSecond);
    cmsDeleteContext(first);
    cmsDeleteContext(second);
    cmsDeleteContext(plain);

    QCOMPARE(byFirst, expected);
    QCOMPARE(bySecond, expected);
    // Without the reader the words come out otherwise: the comparison above tells the reader's
    // reading from Little CMS's own.
    QVERIFY(!byPlain.empty());
    QVERIFY(byPlain != expected);
    QVERIFY(firstHasFirst);
    QVERIFY(!firstHasSecond);
    QVERIFY(secondHasSecond);
    QVERIFY(!secondHasFirst);
}

QTEST_GUILESS_MAIN(TestLcmsLabV2Reader)
#include "tst_lcms_labv2reader.moc"
