/*
 * Exercises the measurement set CollectData together with the integer HLS, Lab and spectral
 * helpers it relies on. Each slot builds its own sets from hand-made patches and checks returned
 * status codes and the resulting fields. The anonymous-namespace helpers build every patch with
 * the reader's sentinel presets (-1 for unset values, -999 for unset a* and b*) and load the
 * patches through fill. Many slots pair a working case with its refusals and check that a refused
 * call leaves the set's fields as they were. No state is shared between slots.
 */
#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/conversions/IntegerHls.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"

#include <QColor>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// These are the gamut table's dimensions, indexed as gamut[row * kColumns + column]. cellOf shows
// where the sizes come from: a row is the lightness percent times 0.2, giving rows 0..20, and a
// column is the hue percent times 0.5, giving columns 0..50.
constexpr int kRows = 21;
constexpr int kColumns = 51;

// A patch with reader defaults and the given device values.
G_COLOR patch(std::initializer_list<float> channels)
{
    // Zeroing first gives the text fields, the spectrum and any padding a defined value. The
    // memcmp of whole patches in copyIsDeep depends on this.
    G_COLOR p;
    std::memset(&p, 0, sizeof p);
    // Patches built only by patch() carry no colorimetry, as noValues in mediaRefusals and none in
    // blackOffsetAndExpansion expect.
    p.id = -1;
    for (int& w : p.work)
        w = -1;
    for (float& c : p.channels)
        c = -1;
    // The given values fill the leading channels in order and the rest keep -1. A three-value RGB
    // patch therefore has channels[3] at -1 until a conversion writes it.
    int k = 0;
    for (float c : channels)
        p.channels[k++] = c;
    p.xyz = {-1, -1, -1};
    p.lab = {-1, -999, -999};
    p.lch = {-1, -999, -999};
    return p;
}

void fill(CollectData& set, std::uint32_t device, short channels, const std::vector<G_COLOR>& patches)
{
    // tooMany and grids call fill twice on one set and rely on mAllocate giving an array sized for
    // the new list. Device space and channel count are written after the copy without being
    // checked against the patches. This lets tests pair unusual combinations, such as RGB with
    // four channels.
    set.mAllocate(int(patches.size()));
    for (size_t i = 0; i < patches.size(); ++i)
        set.patches[i] = patches[i];
    set.deviceSpace = device;
    set.channelCount = channels;
}

// Cell and rounded saturation of an 8-bit RGB colour, from the integer HLS model.
struct Cell
{
    // row and column index the gamut table; saturation is a percent.
    int row, column, saturation;
};
Cell cellOf(int r, int g, int b)
{
    unsigned char h, l, s;
    rgb_to_hls(r, g, b, &h, &l, &s);
    // Each 8-bit value is widened to 16 bits by *257 (255 becomes 65535), turned into a percent,
    // scaled, and rounded by adding 0.5 before truncation. For example, l = 127 gives 49.80 %,
    // times 0.2 is 9.96, and 10.46 truncates to row 10.
    return Cell{int(l * 257 / 65535.0 * 100 * 0.2 + 0.5), int(h * 257 / 65535.0 * 100 * 0.5 + 0.5),
                int(s * 257 / 65535.0 * 100 + 0.5)};
}

// Each sample holds base plus its own wavelength, so a value still shows which wavelength it came
// from after resampling or alignment.
SPECTRUM spectrumOf(int start, int end, int step, double base)
{
    SPECTRUM s{};
    s.start = start;
    s.end = end;
    s.step = step;
    // The end is inclusive: 380..730 nm at 10 nm gives (730 - 380) / 10 + 1 = 36 samples, at
    // indices 0..35.
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = base + start + k * step;
    return s;
}

// The id also goes into channel 0, so patches with different ids differ in their device values as
// well.
G_COLOR spectralPatch(int id, const SPECTRUM& s)
{
    G_COLOR p = patch({float(id)});
    p.id = id;
    p.spectrum = s;
    return p;
}

// A CMYK chart of levels of K, each a full C x M x Y cube of the given values (C slowest).
std::vector<G_COLOR> cmykChart(std::initializer_list<float> ks, std::initializer_list<float> values)
{
    // The nesting fixes the layout: K outermost, then C and M, with Y innermost. With three K
    // values and three levels per ink, each K level holds 3 x 3 x 3 = 27 patches and starts at a
    // multiple of 27, 81 patches in all.
    std::vector<G_COLOR> out;
    for (float k : ks)
        for (float c : values)
            for (float m : values)
                for (float y : values)
                    out.push_back(patch({c, m, y, k}));
    return out;
}

// XYZ is derived from the given Lab so that both forms in the patch agree. The media,
// normalisation and lightness tests compare against Lab2XYZ on that basis.
G_COLOR labPatch(std::initializer_list<float> channels, LABCol lab)
{
    G_COLOR p = patch(channels);
    p.lab = lab;
    Lab2XYZ(&p.lab, &p.xyz);
    return p;
}

} // namespace

class TestMeasurementSets : public QObject
{
    Q_OBJECT
private slots:
    void integerHlsAgreesWithQColor()
    {
        // Each channel steps by 15 through 0..255, which is 18 values including both ends, so 5832
        // colours are compared.
        for (int r = 0; r < 256; r += 15) {
            for (int g = 0; g < 256; g += 15) {
                for (int b = 0; b < 256; b += 15) {
                    unsigned char h, l, s;
                    rgb_to_hls(r, g, b, &h, &l, &s);
                    const QColor ref = QColor::fromRgb(r, g, b);
                    // This message is printed on failure and gives the RGB input and the HLS
                    // output that broke a tolerance.
                    const QByteArray where = QStringLiteral("%1,%2,%3 -> %4,%5,%6").arg(r).arg(g).arg(b).arg(h).arg(l).arg(s).toLatin1();
                    // Lightness may lie one step from QColor's value and saturation two steps.
                    QVERIFY2(std::abs(l - ref.lightness()) <= 1, where.constData());
                    QVERIFY2(std::abs(s - ref.hslSaturation()) <= 2, where.constData());
                    // QColor reports hue -1 for achromatic colours, so hue is only compared where
                    // QColor gives one and saturation exceeds 8.
                    if (ref.hslHue() >= 0 && ref.hslSaturation() > 8) {
                        const double hueGap = std::fabs(h * 360.0 / 255.0 - ref.hslHue());
                        // The gap is measured the short way round the circle, so hues of 359° and
                        // 1° are 2° apart, not 358°.
                        QVERIFY2(std::min(hueGap, 360 - hueGap) <= 2.5, where.constData());
                    }
                    // And back: one step of the 8-bit hue moves a saturated channel by up to 6,
                    // and the hue is truncated, not rounded.
                    unsigned char r2, g2, b2;
                    hls_to_rgb(h, l, s, &r2, &g2, &b2);
                    QVERIFY2(std::abs(r2 - r) <= 8 && std::abs(g2 - g) <= 8 && std::abs(b2 - b) <= 8, where.constData());
                    // The 8-bit hue is scaled to degrees and rounded. The % 360 folds h = 255,
                    // which is exactly 360°, back to 0 for fromHsl.
                    const QColor back = QColor::fromHsl(int(h * 360 / 255.0 + 0.5) % 360, s, l);
                    QVERIFY2(std::abs(r2 - back.red()) <= 6 && std::abs(g2 - back.green()) <= 6 && std::abs(b2 - back.blue()) <= 6,
                             where.constData());

                    // Multiplying by 257 widens exactly (255 becomes 65535). RGB2HSLa must then
                    // return the 8-bit results times 257, with hue, saturation and lightness in
                    // that order.
                    const unsigned short rgb16[3] = {static_cast<unsigned short>(r * 257), static_cast<unsigned short>(g * 257),
                                                     static_cast<unsigned short>(b * 257)};
                    unsigned short hsl[3];
                    RGB2HSLa(rgb16, hsl);
                    QVERIFY(hsl[0] == h * 257 && hsl[1] == s * 257 && hsl[2] == l * 257);
                }
            }
        }
    }

    void integerHlsEdges()
    {
        unsigned char h, l, s, r, g, b;
        // For pure red, lightness 127 is (255 + 0) / 2 truncated, and saturation is full.
        rgb_to_hls(255, 0, 0, &h, &l, &s);
        QVERIFY(h == 0 && l == 127 && s == 255);
        // Zero saturation gives a grey at the given lightness whatever the hue.
        hls_to_rgb(0, 128, 0, &r, &g, &b);
        QVERIFY(r == 128 && g == 128 && b == 128);
        // A grey keeps its level as lightness, with hue and saturation both 0.
        rgb_to_hls(90, 90, 90, &h, &l, &s);
        QVERIFY(h == 0 && l == 90 && s == 0);
        // Values beyond 0..255 are taken as the nearest end rather than dividing by zero.
        rgb_to_hls(-5, 5, 0, &h, &l, &s);
        // With -5 taken as 0, lightness is (0 + 5) / 2 = 2 after truncation. A minimum of 0 makes
        // saturation full.
        QVERIFY(l == 2 && s == 255);
        hls_to_rgb(300, -4, 900, &r, &g, &b);
        // Lightness -4 taken as 0 gives black whatever the hue and saturation.
        QVERIFY(r == 0 && g == 0 && b == 0);
    }

    void gamutTable()
    {
        CollectData set;
        // Two colours in the lightness row 10: columns 10 (saturation 40) and 14 (60).
        fill(set, fourcc("RGB "), 3, {patch({147, 171, 73}), patch({90, 196, 48})});
        // The cells are recomputed here, so a change in the HLS model fails on these checks before
        // the table loop.
        const Cell a = cellOf(147, 171, 73), b = cellOf(90, 196, 48);
        QVERIFY(a.row == 10 && a.column == 10 && a.saturation == 40);
        QVERIFY(b.row == 10 && b.column == 14 && b.saturation == 60);
        // On success mComputeGamut allocates the table. The loop expects -1, the empty marker, in
        // every cell except row 10 between the two measured columns.
        QCOMPARE(set.mComputeGamut(), kStatusOk);
        QVERIFY(set.gamut);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const float v = set.gamut[r * kColumns + c];
                // Between measured columns the maximum saturation is filled in linearly: (60 - 40)
                // / (14 - 10) = 5 per column, so columns 10..14 hold 40, 45, 50, 55 and 60.
                if (r == 10 && c >= 10 && c <= 14)
                    QCOMPARE(v, 40.0f + 5.0f * (c - 10));
                else
                    QCOMPARE(v, -1.0f);
            }
        }

        // Inside, beyond and in an empty cell.
        RGBCol inside{147, 171, 73};
        // A colour at its own cell's stored maximum is not out of gamut and answers 0.
        QCOMPARE(set.mOutOfGamut(&inside), 0.0f);
        RGBCol grey{128, 128, 128}; // saturation 0, hue 0, row 10: an empty cell
        // An empty cell (-1) answers 0.01 instead of a distance.
        QCOMPARE(set.mOutOfGamut(&grey), 0.01f);
        RGBCol vivid{120, 255, 0};
        const Cell v = cellOf(120, 255, 0);
        QCOMPARE(v.row, 10);
        unsigned char h, l, s;
        rgb_to_hls(120, 255, 0, &h, &l, &s);
        // The expected excess is the colour's saturation percent minus the cell's stored maximum,
        // divided by 100, which makes it a fraction of full saturation.
        const float expected = float((s * 257 / 65535.0 * 100 - set.gamut[10 * kColumns + v.column]) / 100);
        QVERIFY(expected > 0);
        QVERIFY(std::fabs(set.mOutOfGamut(&vivid) - expected) < 1e-5f);

        // A later table replaces the earlier one; a copy takes all entries.
        CollectData other;
        // A set that has no table answers -1.
        QCOMPARE(other.mOutOfGamut(&inside), -1.0f);
        // mAddGamut copies the other set's table into separate storage of its own, entry for
        // entry.
        QCOMPARE(other.mAddGamut(&set), kStatusOk);
        QVERIFY(other.gamut != set.gamut);
        QVERIFY(std::memcmp(other.gamut, set.gamut, sizeof(float) * kRows * kColumns) == 0);
        CollectData none;
        // A source with no table is refused, and the receiving set keeps the table it already had.
        QCOMPARE(other.mAddGamut(&none), kStatusNoPatches);
        QVERIFY(other.gamut);
    }

    void gamutOfCmykAndGreys()
    {
        CollectData set;
        // Paper, the solid cyan (RGB 0, 255, 255 on the model) and greys of K.
        fill(set, fourcc("CMYK"), 4,
             {patch({0, 0, 0, 0}), patch({100, 0, 0, 0}), patch({0, 0, 0, 50}), patch({0, 0, 0, 100})});
        // CMYK patches reach the table through the device-to-RGB model mentioned above, with paper
        // as white.
        QCOMPARE(set.mComputeGamut(), kStatusOk);
        QCOMPARE(set.gamut[20 * kColumns + 0], 0.0f); // paper: row 20, grey in column 0
        QCOMPARE(set.gamut[10 * kColumns + 0], 0.0f); // 50 % K
        QCOMPARE(set.gamut[0], 0.0f);                 // solid K
        const Cell cyan = cellOf(0, 255, 255);
        // Solid cyan fills its cell with full saturation.
        QCOMPARE(set.gamut[cyan.row * kColumns + cyan.column], 100.0f);
        // Columns between grey (0) and cyan in row 10 are filled in between.
        QVERIFY(set.gamut[10 * kColumns + cyan.column / 2] > 0 && set.gamut[10 * kColumns + cyan.column / 2] < 100);
    }

    void gamutRefusals()
    {
        CollectData empty;
        empty.deviceSpace = fourcc("RGB ");
        QCOMPARE(empty.mComputeGamut(), kStatusNoPatches);
        CollectData cmy;
        fill(cmy, fourcc("CMY "), 3, {patch({10, 20, 30})});
        // A CMY set is refused and gets no table at all, although CMYK is accepted.
        QCOMPARE(cmy.mComputeGamut(), kStatusWrongSpace);
        QVERIFY(!cmy.gamut);
        // Device values beyond their range land in the nearest cell, never outside the table.
        CollectData wild;
        // Each kind of extreme value is tried: the unset -1, values past 255, NaN, values near the
        // float maximum, and -infinity.
        fill(wild, fourcc("RGB "), 3, {patch({-1, -1, -1}), patch({900, 0, -50}), patch({NAN, 3e38f, -INFINITY})});
        QCOMPARE(wild.mComputeGamut(), kStatusOk);
    }

    void cmyAndRgb()
    {
        CollectData set;
        // 127.5 is exactly halfway, so the conversion can be checked without rounding.
        fill(set, fourcc("RGB "), 3, {patch({255, 127.5f, 0})});
        // mCMYtoRGB refuses an RGB set and leaves its channels as they were.
        QCOMPARE(set.mCMYtoRGB(), kStatusWrongSpace);
        QCOMPARE(set.patches[0].channels[0], 255.0f);
        // RGB to CMY maps a channel v to 100 - v * 100 / 255: 255 gives 0, 127.5 gives 50 and 0
        // gives 100. The unused fourth channel, -1 from patch(), becomes 0.
        QCOMPARE(set.mRGBtoCMY(), kStatusOk);
        QCOMPARE(set.deviceSpace, fourcc("CMY "));
        QCOMPARE(set.patches[0].channels[0], 0.0f);
        QCOMPARE(set.patches[0].channels[1], 50.0f);
        QCOMPARE(set.patches[0].channels[2], 100.0f);
        QCOMPARE(set.patches[0].channels[3], 0.0f);
        // Each direction is refused from the wrong starting space, so repeating a conversion
        // cannot apply it twice.
        QCOMPARE(set.mRGBtoCMY(), kStatusWrongSpace);
        // The inverse restores the original values exactly here, because 50 and 100 map back to
        // 127.5 and 0.
        QCOMPARE(set.mCMYtoRGB(), kStatusOk);
        QCOMPARE(set.deviceSpace, fourcc("RGB "));
        QCOMPARE(set.patches[0].channels[0], 255.0f);
        QCOMPARE(set.patches[0].channels[1], 127.5f);
        QCOMPARE(set.patches[0].channels[2], 0.0f);
    }

    void copyIsDeep()
    {
        CollectData src;
        // Pairing RGB with four channels gives channelCount a value that can only have come from
        // src.
        fill(src, fourcc("RGB "), 4, {patch({255, 0, 0, 7}), patch({0, 255, 0, 8}), patch({0, 0, 255, 9})});
        src.measSpace = fourcc("Lab ");
        src.pcsCount = 3;
        src.customCount = 1;
        copyFixedText(src.fieldNames[3], "DENSITY");
        src.kLevels.levelCount = 2;
        src.kLevels.levelStart[1] = 2;
        copyFixedText(src.patches[1].name, "B2");
        QCOMPARE(src.mComputeGamut(), kStatusOk);

        CollectData dst;
        fill(dst, fourcc("CMYK"), 4, {patch({1, 2, 3, 4})});
        QCOMPARE(dst.mComputeGamut(), kStatusOk);
        // The argument is the destination. dst, which had its own CMYK patch and table, takes
        // src's three patches, a separate copy of its table and every header field.
        QCOMPARE(src.mCopy(&dst), kStatusOk);
        QCOMPARE(dst.count, 3);
        QVERIFY(dst.patches != src.patches && dst.gamut && dst.gamut != src.gamut);
        // Comparing whole patches byte by byte is meaningful because patch() zeroed each one
        // first.
        QVERIFY(std::memcmp(dst.patches, src.patches, 3 * sizeof(G_COLOR)) == 0);
        QVERIFY(std::memcmp(dst.gamut, src.gamut, sizeof(float) * kRows * kColumns) == 0);
        QVERIFY(dst.deviceSpace == fourcc("RGB ") && dst.measSpace == fourcc("Lab ") && dst.channelCount == 4 &&
                dst.pcsCount == 3 && !dst.hasSpectra);
        QCOMPARE(dst.kLevels.levelCount, short(2));
        QCOMPARE(dst.kLevels.levelStart[1], 2);
        QCOMPARE(dst.customCount, short(1));
        QCOMPARE(QByteArray(dst.fieldNames[3]), QByteArray("DENSITY"));
        // Writing through dst leaves src unchanged, so no patch storage is shared.
        dst.patches[0].channels[0] = 1;
        QCOMPARE(src.patches[0].channels[0], 255.0f);

        // Without a table the copy has none; a CMY set's table cannot be recomputed.
        CollectData plain, plainCopy;
        fill(plain, fourcc("CMY "), 3, {patch({1, 2, 3})});
        QCOMPARE(plain.mCopy(&plainCopy), kStatusOk);
        QVERIFY(!plainCopy.gamut);
        // The table's contents are left unset. What matters is that plain now has a table, so the
        // copy meets the CMY refusal noted above.
        plain.gamut = static_cast<float*>(std::malloc(sizeof(float) * kRows * kColumns));
        QCOMPARE(plain.mCopy(&plainCopy), kStatusWrongSpace);
        // The patches are still copied despite the refusal: plainCopy holds one patch and no
        // table.
        QCOMPARE(plainCopy.count, 1);
        QVERIFY(!plainCopy.gamut);

        // Onto itself: nothing happens.
        QCOMPARE(src.mCopy(&src), kStatusOk);
        QCOMPARE(src.count, 3);
        QCOMPARE(QByteArray(src.patches[1].name), QByteArray("B2"));
    }

    void appendSets()
    {
        CollectData a, b;
        // a samples 380..740 nm every 20 nm (19 values), and b samples 380..730 nm every 10 nm (36
        // values).
        fill(a, fourcc("RGB "), 3, {spectralPatch(0, spectrumOf(380, 740, 20, 0)), spectralPatch(1, spectrumOf(380, 740, 20, 1))});
        a.hasSpectra = true;
        fill(b, fourcc("CMYK"), 4, {spectralPatch(10, spectrumOf(380, 730, 10, 0.5))});
        b.hasSpectra = true;
        QCOMPARE(a.mComputeGamut(), kStatusOk);
        float* table = a.gamut;
        // The receiving set keeps its space, channel count and table pointer even though b is
        // CMYK. b's patch is appended after a's two patches.
        QCOMPARE(a.mAppend(&b), kStatusOk);
        QCOMPARE(a.count, 3);
        QCOMPARE(b.count, 1);
        QVERIFY(a.hasSpectra && a.gamut == table && a.deviceSpace == fourcc("RGB ") && a.channelCount == 3);
        QCOMPARE(a.patches[2].id, 10);
        // The 10 nm spectrum now has the first patch's 20 nm sampling.
        const SPECTRUM& s = a.patches[2].spectrum;
        QVERIFY(s.start == 380 && s.end == 740 && s.step == 20);
        // Every 20 nm sample from 380 to 720 nm falls on b's 10 nm grid, so each holds 0.5 plus
        // its wavelength exactly.
        for (int k = 0; k <= 17; ++k)
            QCOMPARE(s.values[k], 0.5 + 380 + 20 * k);
        QCOMPARE(s.values[18], 0.0); // 740 nm lies beyond the appended spectrum
        // The source set keeps its own 10 nm sampling.
        QCOMPARE(b.patches[0].spectrum.step, 10);

        // Appending a set without spectra clears the flag; the spectra stay as they were.
        CollectData noSpectra;
        fill(noSpectra, fourcc("RGB "), 3, {patch({1, 2, 3})});
        QCOMPARE(a.mAppend(&noSpectra), kStatusOk);
        QCOMPARE(a.count, 4);
        QVERIFY(!a.hasSpectra);

        // An empty set: the patches stay as they were.
        CollectData empty;
        G_COLOR* before = a.patches;
        QCOMPARE(a.mAppend(&empty), kStatusOk);
        QCOMPARE(a.count, 4);
        // The append gives a new array even when nothing is added, so earlier pointers into
        // patches no longer match. The contents stay the same.
        QVERIFY(a.patches != before);
        QCOMPARE(a.patches[2].id, 10);

        // A set appended to itself doubles.
        QCOMPARE(a.mAppend(&a), kStatusOk);
        QCOMPARE(a.count, 8);
        QCOMPARE(a.patches[6].id, 10);
        // The cast gives the null the pointer type of the argument. A null set is refused.
        QCOMPARE(a.mAppend(static_cast<const CollectData*>(nullptr)), kStatusUnusableData);
    }

    void kLevels()
    {
        CollectData set;
        // Three K levels, each a 3 x 3 x 3 CMY cube, as cmykChart lays them out.
        fill(set, fourcc("CMYK"), 4, cmykChart({0, 20, 40}, {0, 50, 100}));
        QCOMPARE(set.count, 81);
        QCOMPARE(set.mGetKLevels(), kStatusOk);
        QCOMPARE(set.kLevels.levelCount, short(3));
        // levelStart holds one more entry than levelCount. The last entry, 81, is the end of the
        // final level, so level i spans levelStart[i] up to levelStart[i + 1].
        QCOMPARE(set.kLevels.levelStart[0], 0);
        QCOMPARE(set.kLevels.levelStart[1], 27);
        QCOMPARE(set.kLevels.levelStart[2], 54);
        QCOMPARE(set.kLevels.levelStart[3], 81);
        // levelK records the K value each level was built with.
        QCOMPARE(set.kLevels.levelK[1], 20.0f);
        QCOMPARE(set.kLevels.levelK[2], 40.0f);
        for (int s : {0, 27, 54}) {
            // From the level's paper patch: C stays 0 for 9 patches, M for 3, Y for 1.
            QCOMPARE(set.patches[s].work[0], 9);
            QCOMPARE(set.patches[s].work[1], 3);
            QCOMPARE(set.patches[s].work[2], 1);
            QCOMPARE(set.patches[s].work[3], s == 54 ? 0 : 27);
        }
        QCOMPARE(set.kLevels.levelRamp[0], short(3));

        // Three levels of the smallest form, a ramp of nine patches each.
        CollectData small;
        std::vector<G_COLOR> p;
        for (float k : {0.0f, 20.0f, 40.0f})
            for (int i = 0; i < 9; ++i)
                p.push_back(patch({float(10 * i), 0, 0, k}));
        fill(small, fourcc("CMYK"), 4, p);
        QCOMPARE(small.mGetKLevels(), kStatusOk);
        QCOMPARE(small.kLevels.levelCount, short(3));
        QCOMPARE(small.kLevels.levelStart[1], 9);
        QCOMPARE(small.kLevels.levelStart[2], 18);
        QCOMPARE(small.kLevels.levelStart[3], 27);
    }

    void kLevelRefusals()
    {
        CollectData set;
        // The first patch is not paper (C 50), which is refused. levelCount keeps its preset 7, so
        // a refusal leaves the level table alone.
        fill(set, fourcc("CMYK"), 4, {patch({50, 0, 0, 0}), patch({0, 0, 0, 10})});
        set.kLevels.levelCount = 7;
        QCOMPARE(set.mGetKLevels(), kStatusBadFirstPatch);
        QCOMPARE(set.kLevels.levelCount, short(7));

        // Solid first patch and 101 rising K values: one level too many.
        std::vector<G_COLOR> many;
        // K rises by one on each patch, so each patch starts its own level: 101 levels, one more
        // than the 100 accepted just below.
        for (int k = 0; k <= 100; ++k)
            many.push_back(patch({100, 100, 100, float(k)}));
        CollectData tooMany;
        fill(tooMany, fourcc("CMYK"), 4, many);
        QCOMPARE(tooMany.mGetKLevels(), kStatusTooManyKLevels);
        many.pop_back();
        fill(tooMany, fourcc("CMYK"), 4, many);
        QCOMPARE(tooMany.mGetKLevels(), kStatusOk);
        // 100 levels pass, with levelStart[100] = 100 as the end entry.
        QCOMPARE(tooMany.kLevels.levelCount, short(100));
        QCOMPARE(tooMany.kLevels.levelStart[100], 100);

        // Loose patches after the last level (as characterisation files append them) stay in it;
        // a whole grid of lower K there would be lost inside that level: refused, table untouched.
        auto grid = [&](std::vector<G_COLOR>& to, float k) {
            for (float c : {0.0f, 100.0f})
                for (float m : {0.0f, 100.0f})
                    for (float y : {0.0f, 100.0f})
                        to.push_back(patch({c, m, y, k}));
        };
        std::vector<G_COLOR> chart;
        // The chart has a K 0 grid at 0..7, a K 50 grid at 8..15, and then two loose K 0 patches
        // at 16 and 17.
        grid(chart, 0);
        grid(chart, 50);
        chart.push_back(patch({30, 30, 30, 0}));
        chart.push_back(patch({0, 0, 0, 0}));
        CollectData loose;
        fill(loose, fourcc("CMYK"), 4, chart);
        QCOMPARE(loose.mGetKLevels(), kStatusOk);
        QCOMPARE(loose.kLevels.levelCount, short(2));
        // The loose patches at 16 and 17 belong to the K 50 level, which therefore ends at 18.
        QCOMPARE(loose.kLevels.levelStart[2], 18);
        // A further K 20 grid after the K 50 level is refused, and levelCount keeps its preset.
        grid(chart, 20);
        CollectData falling;
        fill(falling, fourcc("CMYK"), 4, chart);
        falling.kLevels.levelCount = 7;
        QCOMPARE(falling.mGetKLevels(), kStatusUnusableData);
        QCOMPARE(falling.kLevels.levelCount, short(7));

        CollectData empty;
        QCOMPARE(empty.mGetKLevels(), kStatusNoPatches);
    }

    void mediaWhiteAndBlack_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<float>("whiteL");
        QTest::addColumn<float>("blackL");
        QTest::addColumn<float>("blackC");
        // For RGB the lightest and darkest Lab give white and black. For the ink spaces the black
        // is the patch with most ink (CMY) or the darkest one (CMYK, 6CLR), and blackC is that
        // patch's device C.
        QTest::newRow("RGB: lightest and darkest") << QByteArray("RGB ") << 96.0f << 4.0f << 0.0f;
        QTest::newRow("CMY: most ink is black") << QByteArray("CMY ") << 95.0f << 12.0f << 90.0f;
        QTest::newRow("CMYK: darkest is black") << QByteArray("CMYK") << 95.0f << 4.0f << 80.0f;
        QTest::newRow("6CLR") << QByteArray("6CLR") << 95.0f << 4.0f << 80.0f;
    }
    void mediaWhiteAndBlack()
    {
        QFETCH(QByteArray, space);
        QFETCH(float, whiteL);
        QFETCH(float, blackL);
        QFETCH(float, blackC);
        CollectData set;
        // fourcc takes a NUL-terminated code, so the four bytes are copied out of the QByteArray
        // with a terminator.
        const char code[5] = {space[0], space[1], space[2], space[3], 0};
        // Ink sums 0 (L 95), 270 (L 12), 239 after truncation (L 4), 10 (L 96) and 0.9 truncated to 0 (L 50).
        fill(set, fourcc(code), 4,
             {labPatch({0, 0, 0, 0}, {95, 1, -2}), labPatch({90, 90, 90, 0}, {12, 0, 0}),
              labPatch({80, 80, 79.9f, 0.5f}, {4, 1, 1}), labPatch({10, 0, 0, 0}, {96, -3, 3}),
              labPatch({0, 0.4f, 0.5f, 0}, {50, 0, 0})});
        set.measSpace = fourcc("Lab ");
        // The two extra channels are zeroed because patch() leaves them at -1, so they add nothing
        // to the ink sums.
        if (space == "6CLR") {
            set.channelCount = 6;
            for (int i = 0; i < set.count; ++i)
                set.patches[i].channels[4] = set.patches[i].channels[5] = 0;
        }
        XYZCol white{}, black{};
        LABCol wl{}, bl{};
        // The preset -5 shows that the device values were written.
        CMYKCol device{-5, -5, -5, -5};
        QCOMPARE(set.mGetMediaWhiteBlack(&white, &black, &wl, &bl, &device), kStatusOk);
        // The last patch sums to 0.9, truncated to 0: paper too, and the last paper wins.
        const float expectedWhiteL = space == "RGB " ? whiteL : 50.0f;
        QCOMPARE(wl.L, expectedWhiteL);
        QCOMPARE(bl.L, blackL);
        // RGB has no ink-based black, so the device values are only checked for the ink spaces.
        if (space != "RGB ")
            QCOMPARE(device.C, blackC);
        XYZCol expected{};
        Lab2XYZ(&wl, &expected);
        // The XYZ outputs must be the Lab2XYZ of the chosen Lab values; one component of each is
        // checked.
        QCOMPARE(white.Y, expected.Y);
        Lab2XYZ(&bl, &expected);
        QCOMPARE(black.X, expected.X);
    }

    void mediaWithAbsurdDeviceValues_data()
    {
        QTest::addColumn<quint32>("space");
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<float>("blackL");
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const quint32 cmy = fourcc("CMY ");
        // In CMY a third-patch sum above the dark patch's 270 makes it the black (L 30). Otherwise
        // the dark patch (L 12) stays the black.
        QTest::newRow("CMY 1e10 is the most ink") << cmy << 1e10f << 0.0f << 30.0f;
        // 2e9 + 2e9 exceeds the int range, yet the pair is expected to count as the most ink.
        QTest::newRow("CMY two values past int together") << cmy << 2e9f << 2e9f << 30.0f;
        QTest::newRow("CMY infinity is the most ink") << cmy << inf << 0.0f << 30.0f;
        QTest::newRow("CMY -1e10 is no ink") << cmy << -1e10f << 0.0f << 12.0f;
        // A NaN is expected to make the patch neither the most ink nor paper.
        QTest::newRow("CMY not a number is neither") << cmy << nan << 0.0f << 12.0f;
        // CMYK picks the black by lightness, so the L 12 patch wins whatever the device values of
        // the third patch.
        QTest::newRow("CMYK 1e10 goes by lightness") << quint32(fourcc("CMYK")) << 1e10f << -1e10f << 12.0f;
    }
    void mediaWithAbsurdDeviceValues()
    {
        // Paper, a dark patch and a patch of the values under test; the paper stays the white,
        // as no sum of these values is 0.
        QFETCH(quint32, space);
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(float, blackL);
        std::vector<G_COLOR> patches{labPatch({0, 0, 0, 0}, {95, 0, 0}), labPatch({90, 90, 90, 0}, {12, 0, 0}),
                                     labPatch({first, second, 0, 0}, {30, 0, 0})};
        CollectData media;
        fill(media, space, 4, patches);
        media.measSpace = fourcc("Lab ");
        XYZCol xyz[2] = {};
        LABCol lab[2] = {};
        CMYKCol device{};
        QCOMPARE(media.mGetMediaWhiteBlack(&xyz[0], &xyz[1], &lab[0], &lab[1], &device), kStatusOk);
        QCOMPARE(lab[0].L, 95.0f);
        QCOMPARE(lab[1].L, blackL);
    }

    void mediaRefusals()
    {
        XYZCol w, b;
        LABCol wl, bl;
        CMYKCol d;
        CollectData empty;
        QCOMPARE(empty.mGetMediaWhiteBlack(&w, &b, &wl, &bl, &d), kStatusNoPatches);
        // On refusal the outputs still carry presets: white L -1 and black L 999.
        QCOMPARE(wl.L, -1.0f);
        QCOMPARE(bl.L, 999.0f);
        CollectData hexa;
        fill(hexa, fourcc("XYZ "), 3, {patch({1, 2, 3})});
        // XYZ is refused as a device space.
        QCOMPARE(hexa.mGetMediaWhiteBlack(&w, &b, &wl, &bl, &d), kStatusWrongSpace);
        CollectData noValues;
        fill(noValues, fourcc("RGB "), 3, {patch({1, 2, 3})});
        // Patches with only device values, whose Lab is left at the sentinel, give no colorimetry.
        QCOMPARE(noValues.mGetMediaWhiteBlack(&w, &b, &wl, &bl, &d), kStatusNoColorimetry);
        // Without a paper patch there is no white to normalise to.
        CollectData noPaper;
        fill(noPaper, fourcc("CMYK"), 4, {labPatch({10, 0, 0, 0}, {80, 0, 0})});
        noPaper.measSpace = fourcc("Lab ");
        // Without a paper patch normalisation is refused and the Lab stays as read.
        QCOMPARE(noPaper.mNormalizeToWhite(false), kStatusNoPatches);
        QCOMPARE(noPaper.patches[0].lab.L, 80.0f);
        XYZCol offset{};
        QCOMPARE(noPaper.mGetBlackOffset(&offset), kStatusNoPatches);
    }

    void normaliseToWhite()
    {
        CollectData set;
        G_COLOR paper = patch({0, 0, 0, 0});
        paper.xyz = {90, 95, 70};
        G_COLOR ink = patch({100, 0, 0, 0});
        ink.xyz = {20, 30, 50};
        fill(set, fourcc("CMYK"), 4, {paper, ink});
        set.measSpace = fourcc("XYZ ");
        set.hasSpectra = false;
        // Each XYZ channel is scaled by D50 over the paper's value, so the paper becomes D50 and
        // every other patch takes the same factors.
        QCOMPARE(set.mNormalizeToWhite(false), kStatusOk);
        XYZCol d50{kD50X, kD50Y, kD50Z};
        // The media white lands on D50 (through Lab: a rounding step away).
        QVERIFY(std::fabs(set.patches[0].xyz.X - d50.X) < 0.02f);
        QVERIFY(std::fabs(set.patches[0].xyz.Y - d50.Y) < 0.02f);
        QVERIFY(std::fabs(set.patches[0].xyz.Z - d50.Z) < 0.02f);
        QVERIFY(std::fabs(set.patches[0].lab.L - 100) < 0.01f && std::fabs(set.patches[0].lab.a) < 0.02f);
        // The factors are read back from the paper's result rather than computed, because the path
        // through Lab moves them slightly.
        const float fX = set.patches[0].xyz.X / 90, fY = set.patches[0].xyz.Y / 95;
        QVERIFY(std::fabs(set.patches[1].xyz.X - 20 * fX) < 0.01f && std::fabs(set.patches[1].xyz.Y - 30 * fY) < 0.01f);

        // Averaged: X and Z factors meet the Y factor halfway.
        CollectData avg;
        paper.xyz = {90, 95, 70};
        fill(avg, fourcc("CMYK"), 4, {paper});
        avg.measSpace = fourcc("XYZ ");
        // With averaging, X and Z each use the mean of their own factor and the Y factor.
        QCOMPARE(avg.mNormalizeToWhite(true), kStatusOk);
        LABCol wl{95, 0, 0};
        XYZ2Lab(&paper.xyz, &wl);
        XYZCol white{};
        Lab2XYZ(&wl, &white);
        // white is the paper after a Lab round trip, and X is expected as white.X times (kD50X /
        // white.X + 100 / white.Y) / 2.
        const float expectedX = white.X * float((kD50X / white.X + 100.0 / white.Y) / 2);
        QVERIFY(std::fabs(avg.patches[0].xyz.X - expectedX) < 1e-3f);

        // Lab sets and spectra: the spectrum scales by the Y factor.
        CollectData spectral;
        // labPatch derives xyz from L 90, so sp.xyz.Y is the white Y by which the spectrum is
        // scaled.
        G_COLOR sp = labPatch({0, 0, 0, 0}, {90, 0, 0});
        sp.spectrum = spectrumOf(400, 420, 10, 0);
        fill(spectral, fourcc("CMYK"), 4, {sp});
        spectral.measSpace = fourcc("Lab ");
        spectral.hasSpectra = true;
        QCOMPARE(spectral.mNormalizeToWhite(false), kStatusOk);
        QVERIFY(std::fabs(spectral.patches[0].lab.L - 100) < 0.01f);
        // values[0] is 400, because base is 0 at 400 nm, so after scaling it must read 400 * 100 /
        // Y.
        QVERIFY(std::fabs(spectral.patches[0].spectrum.values[0] - 400 * 100 / sp.xyz.Y) < 1e-3);
    }

    void blackOffsetAndExpansion()
    {
        CollectData set;
        fill(set, fourcc("RGB "), 3, {labPatch({255, 255, 255}, {100, 0, 0}), labPatch({0, 0, 0}, {20, 0, 0})});
        set.measSpace = fourcc("Lab ");
        XYZCol offset{};
        // The offset is the black's Y as a percent of the white's Y. X and Z form a D50 neutral of
        // that Y, for example X = kD50X * Y / 100.
        QCOMPARE(set.mGetBlackOffset(&offset), kStatusOk);
        const float Y = set.patches[1].xyz.Y * 100 / set.patches[0].xyz.Y;
        QVERIFY(std::fabs(offset.Y - Y) < 1e-3f);
        QVERIFY(std::fabs(offset.X - kD50X * Y / 100) < 1e-3f && std::fabs(offset.Z - kD50Z * Y / 100) < 1e-3f);

        // Zero black: unchanged (but for the Lab round trip).
        CollectData xyzSet;
        G_COLOR a = patch({10, 20, 30});
        a.xyz = {30, 40, 20};
        fill(xyzSet, fourcc("RGB "), 3, {a});
        xyzSet.measSpace = fourcc("XYZ ");
        // A zero offset changes nothing: 40 comes back exactly, despite the Lab round trip.
        QCOMPARE(xyzSet.mExpandBlack(XYZCol{0, 0, 0}), kStatusOk);
        QCOMPARE(xyzSet.patches[0].xyz.Y, 40.0f);
        // The black itself goes to 0, D50 stays.
        CollectData two;
        G_COLOR blackPatch = patch({0, 0, 0}), whitePatch = patch({255, 255, 255});
        blackPatch.xyz = offset;
        whitePatch.xyz = {kD50X, kD50Y, kD50Z};
        fill(two, fourcc("RGB "), 3, {blackPatch, whitePatch});
        two.measSpace = fourcc("XYZ ");
        // Expanding by the black's own offset maps that black to 0 and leaves D50 in place.
        QCOMPARE(two.mExpandBlack(offset), kStatusOk);
        QVERIFY(std::fabs(two.patches[0].xyz.Y) < 1e-4f && std::fabs(two.patches[1].xyz.Y - 100) < 1e-3f);
        QVERIFY(std::fabs(two.patches[1].xyz.X - kD50X) < 1e-3f);
        QVERIFY(std::fabs(two.patches[0].lab.L) < 1e-3f);
        QCOMPARE(two.mExpandBlack(XYZCol{kD50X, 50, 10}), kStatusUnusableData);
        // A Lab-measured set is accepted as well as an XYZ one.
        QCOMPARE(set.mExpandBlack(XYZCol{0, 0, 0}), kStatusOk);
        CollectData none;
        fill(none, fourcc("RGB "), 3, {patch({1, 2, 3})});
        QCOMPARE(none.mExpandBlack(XYZCol{0, 0, 0}), kStatusNoColorimetry);
    }

    void translateLightness()
    {
        // A curve through (0,0), (50,25), (100,100): its inverse maps 25 back to 50.
        short err = 0;
        Curves curve(2, -1.0f, 256, &err);
        QCOMPARE(err, short(0));
        const float x[3] = {0, 50, 100}, y[3] = {0, 25, 100};
        curve.mControls(x, y, 3);
        CollectData set;
        fill(set, fourcc("RGB "), 3,
             {labPatch({0, 0, 0}, {0, 0, 0}), labPatch({1, 1, 1}, {25, 5, -5}), labPatch({2, 2, 2}, {100, 0, 0})});
        set.measSpace = fourcc("Lab ");
        // Only L changes: a and b keep their values, and XYZ is recomputed from the new Lab.
        QCOMPARE(set.mTranslateL(&curve), kStatusOk);
        QVERIFY(std::fabs(set.patches[0].lab.L) < 0.5f);
        QVERIFY2(std::fabs(set.patches[1].lab.L - 50) < 1.0f, qPrintable(QString::number(set.patches[1].lab.L)));
        QVERIFY(std::fabs(set.patches[2].lab.L - 100) < 0.5f);
        QCOMPARE(set.patches[1].lab.a, 5.0f);
        XYZCol expected{};
        Lab2XYZ(&set.patches[1].lab, &expected);
        QCOMPARE(set.patches[1].xyz.Y, expected.Y);
        // The given curve is left as it was.
        QCOMPARE(curve.ctrlY[1], 25.0f);

        // A null curve is refused.
        QCOMPARE(set.mTranslateL(nullptr), kStatusUnusableData);
        CollectData none;
        fill(none, fourcc("RGB "), 3, {patch({1, 2, 3})});
        QCOMPARE(none.mTranslateL(&curve), kStatusNoColorimetry);
    }

    void classifyPatches()
    {
        CollectData set;
        // The six patches are paper, M, M+Y, K, M+K and C+M+K.
        fill(set, fourcc("CMYK"), 4,
             {patch({0, 0, 0, 0}), patch({0, 40, 0, 0}), patch({0, 40, 20, 0}), patch({0, 0, 0, 60}),
              patch({0, 30, 0, 60}), patch({10, 30, 0, 60})});
        copyFixedText(set.patches[1].control, "IGNORE");
        copyFixedText(set.patches[2].control, "BK");
        copyFixedText(set.patches[3].control, "BK2");
        copyFixedText(set.patches[4].control, "LC");
        int n = -1;
        // Five of the six patches are counted, one being marked IGNORE. BK and BK2 count as two
        // blacks and LC as one.
        QCOMPARE(set.mCountPatches(&n), kStatusOk);
        QCOMPARE(n, 5);
        QCOMPARE(set.mNumBlacks(), 2);
        QCOMPARE(set.mNumLC(), 1);

        struct Expect
        {
            bool white, single;
            short channel;
            bool isK;
            short kChannel;
        };
        // In this table, channel is the last non-zero channel (-1 for paper), and isK holds for K
        // with at most one other ink. kChannel is the last non-zero of C, M and Y, or -1 when
        // there is none.
        const Expect expected[6] = {{true, true, -1, false, -1}, {false, true, 1, false, 1}, {false, false, 2, false, 2},
                                    {false, true, 3, true, -1},  {false, false, 3, true, 1}, {false, false, 3, false, 1}};
        for (int i = 0; i < 6; ++i) {
            // The outputs are preset to values no patch should give, so each check proves that a
            // write happened.
            bool white = true, single = false, isK = true;
            short channel = 9, kChannel = 9;
            QCOMPARE(set.mIsWhite(i, &white), kStatusOk);
            QCOMPARE(set.mIsSingleColor(i, &single, &channel), kStatusOk);
            QCOMPARE(set.mIsSingleKColor(i, &isK, &kChannel), kStatusOk);
            const QByteArray at = QByteArray::number(i);
            QVERIFY2(white == expected[i].white && single == expected[i].single && channel == expected[i].channel, at.constData());
            QVERIFY2(isK == expected[i].isK && kChannel == expected[i].kChannel, at.constData());
        }
        bool flag = true;
        short channel = 0;
        // Index 6 equals count, one past the end.
        QCOMPARE(set.mIsWhite(6, &flag), kStatusBadIndex);
        QCOMPARE(set.mIsSingleColor(-1, &flag, &channel), kStatusBadIndex);
        QCOMPARE(set.mIsSingleKColor(99, &flag, &channel), kStatusBadIndex);

        G_COLOR probe = patch({0, 30, 0, 60});
        int at = -1;
        QVERIFY(set.mExists(&probe, &at));
        // mExists reports the index of the equal patch. mIsEqual compares with one given index and
        // answers false, not an error, for index 60.
        QCOMPARE(at, 4);
        QVERIFY(set.mIsEqual(&probe, 4));
        QVERIFY(!set.mIsEqual(&probe, 3));
        QVERIFY(!set.mIsEqual(&probe, 60));
        probe.channels[0] = 1;
        QVERIFY(!set.mExists(&probe, &at));

        CollectData empty;
        QCOMPARE(empty.mCountPatches(&n), kStatusNoPatches);
        QCOMPARE(empty.mIsWhite(0, &flag), kStatusNoPatches);
        // An empty set clears the flag even while refusing.
        QVERIFY(!flag);
        QCOMPARE(empty.mNumBlacks(), 0);
    }

    void greysAndRgb()
    {
        CollectData set;
        // 200.004 on all three channels still counts as grey.
        fill(set, fourcc("RGB "), 3, {patch({10, 10, 10}), patch({200.004f, 200.004f, 200.004f})});
        QVERIFY(set.mIsGrayscale());
        RGBCol close{200.01f, 199.995f, 200.0f}, far{200.02f, 200, 200};
        // close is within 0.01 of patch 1 on every channel and is found. far is 0.016 off on red
        // and is not found.
        QVERIFY(set.mRGBexists(&close));
        QVERIFY(!set.mRGBexists(&far));
        set.patches[1].channels[2] = 201;
        QVERIFY(!set.mIsGrayscale());
        CollectData emptyRgb;
        emptyRgb.deviceSpace = fourcc("RGB ");
        // An RGB set with no patches counts as grayscale. A CMY set does not, even when its
        // channels are equal.
        QVERIFY(emptyRgb.mIsGrayscale());
        set.deviceSpace = fourcc("CMY ");
        set.patches[1].channels[2] = 200.004f;
        QVERIFY(!set.mIsGrayscale());
    }

    void ramps()
    {
        CollectData cmy;
        fill(cmy, fourcc("CMY "), 3, {patch({0, 0, 0}), patch({0, 100, 0}), patch({0, 50, 0})});
        bool found = false;
        // mHaveRamp needs paper plus patches on that channel alone. The M ramp (channel 1) is
        // found, a C ramp is not, and channel 40 answers not found instead of being refused.
        QCOMPARE(cmy.mHaveRamp(1, &found), kStatusOk);
        QVERIFY(found);
        QCOMPARE(cmy.mHaveRamp(0, &found), kStatusOk);
        QVERIFY(!found);
        CollectData noPaper;
        fill(noPaper, fourcc("CMY "), 3, {patch({0, 100, 0}), patch({0, 50, 0})});
        QCOMPARE(noPaper.mHaveRamp(1, &found), kStatusOk);
        QVERIFY(!found);
        QCOMPARE(cmy.mHaveRamp(40, &found), kStatusOk);
        QVERIFY(!found);

        // A cyan ramp on the 40 % K level: K may take any value there, other levels do not count.
        CollectData cmyk;
        fill(cmyk, fourcc("CMYK"), 4,
             {patch({0, 0, 0, 40}), patch({100, 0, 0, 40}), patch({50, 0, 0, 40}), patch({0, 100, 0, 0})});
        // mHaveKRamp only counts patches at the given K, so the cyan ramp is found at K 40 but not
        // at K 0.
        QCOMPARE(cmyk.mHaveKRamp(0, 40, &found), kStatusOk);
        QVERIFY(found);
        QCOMPARE(cmyk.mHaveKRamp(1, 40, &found), kStatusOk);
        QVERIFY(!found);
        QCOMPARE(cmyk.mHaveKRamp(0, 0, &found), kStatusOk);
        QVERIFY(!found);
        CollectData empty;
        QCOMPARE(empty.mHaveKRamp(0, 0, &found), kStatusNoPatches);
    }

    void grids()
    {
        std::vector<G_COLOR> cube;
        // The cube has 27 patches on a 3 x 3 x 3 grid with a step of 127.5.
        for (float r : {0.0f, 127.5f, 255.0f})
            for (float g : {0.0f, 127.5f, 255.0f})
                for (float b : {0.0f, 127.5f, 255.0f})
                    cube.push_back(patch({r, g, b}));
        CollectData set;
        fill(set, fourcc("RGB "), 3, cube);
        int levels = 0;
        QCOMPARE(set.mFind3DGrid(&levels), kStatusOk);
        QCOMPARE(levels, 3);

        // Without the centre the eight corners still form a grid of step 255; duplicates go.
        cube.erase(cube.begin() + 13);
        cube.push_back(patch({0, 0, 0}));
        fill(set, fourcc("RGB "), 3, cube);
        QCOMPARE(set.mFind3DGrid(&levels), kStatusOk);
        QCOMPARE(levels, 2);
        QCOMPARE(set.count, 26);

        CollectData one;
        fill(one, fourcc("RGB "), 3, {patch({1, 2, 3})});
        QCOMPARE(one.mFind3DGrid(&levels), kStatusOk);
        // -1 means no grid was found.
        QCOMPARE(levels, -1);
        CollectData sparse;
        // Steps of 0.5 and 254.5 do not form a regular grid.
        fill(sparse, fourcc("RGB "), 3, {patch({0, 0, 0}), patch({0, 0, 0.5f}), patch({0, 0, 255})});
        QCOMPARE(sparse.mFind3DGrid(&levels), kStatusOk);
        QCOMPARE(levels, -1);
        // A step far below the tolerance: no grid, and no endless search.
        CollectData tiny;
        fill(tiny, fourcc("RGB "), 3, {patch({0, 0, 0}), patch({0, 0, 1e-30f}), patch({0, 0, 1e-3f})});
        QCOMPARE(tiny.mFind3DGrid(&levels), kStatusOk);
        QCOMPARE(levels, -1);
    }

    void editing()
    {
        CollectData set;
        std::vector<G_COLOR> p;
        for (int i = 0; i < 6; ++i) {
            p.push_back(patch({float(i), 0, 0}));
            p.back().id = i;
        }
        fill(set, fourcc("RGB "), 3, p);
        // mTranspose(2, 3) reads six patches as 2 rows of 3 and reorders them by column: ids 0 1 2
        // / 3 4 5 become 0 3 1 4 2 5.
        QCOMPARE(set.mTranspose(2, 3), kStatusOk);
        QList<int> order;
        for (int i = 0; i < set.count; ++i)
            order << set.patches[i].id;
        QCOMPARE(order, (QList<int>{0, 3, 1, 4, 2, 5}));
        // 4 x 2 = 8 does not match the 6 patches, so this is refused.
        QCOMPARE(set.mTranspose(4, 2), kStatusUnusableData);

        copyFixedText(set.patches[1].control, "I");
        copyFixedText(set.patches[2].control, "I2");
        QCOMPARE(set.mDeleteIgnoredEntries(), kStatusOk);
        QCOMPARE(set.count, 4);
        QCOMPARE(set.patches[1].id, 4);

        set.patches[0].flags = kPatchSelected;
        set.patches[2].flags = kPatchSelected | kPatchWedgeSmoothed;
        // Selected patches are removed whatever other flags they carry, and the remaining ones are
        // renumbered from 0, so ids 4 and 5 become 0 and 1.
        QCOMPARE(set.mClearSelection(), kStatusOk);
        QCOMPARE(set.count, 2);
        QVERIFY(set.patches[0].channels[0] == 4 && set.patches[0].id == 0 && set.patches[1].id == 1);
        set.patches[0].flags = set.patches[1].flags = kPatchSelected;
        QCOMPARE(set.mClearSelection(), kStatusOk);
        QCOMPARE(set.count, 0);

        CollectData dup;
        fill(dup, fourcc("RGB "), 3, {patch({1, 1, 1}), patch({1, 1, 1}), patch({1, 1, 1}), patch({2, 1, 1})});
        // Of three identical patches one stays, and the distinct patch keeps second place.
        QCOMPARE(dup.mRemoveDuplicates(), kStatusOk);
        QCOMPARE(dup.count, 2);
        QCOMPARE(dup.patches[1].channels[0], 2.0f);
        CollectData empty;
        QCOMPARE(empty.mRemoveDuplicates(), kStatusNoPatches);
        QCOMPARE(empty.mDeleteIgnoredEntries(), kStatusNoPatches);
    }

    void controlPatches_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("withBlack");
        QTest::addColumn<QByteArray>("layout"); // p = patch, W white, K black
        // W sits at each index divisible by interval, except 0. With black, K sits just before
        // each W: K at 3 and 7 and W at 4 and 8 give 10 entries.
        QTest::newRow("every 4th white") << 4 << false << QByteArray("ppppWpp");
        QTest::newRow("white and black") << 4 << true << QByteArray("pppKWppKWp");
        QTest::newRow("every 2nd") << 2 << false << QByteArray("ppWpWpWpWp");
    }
    void controlPatches()
    {
        QFETCH(int, interval);
        QFETCH(bool, withBlack);
        QFETCH(QByteArray, layout);
        CollectData set;
        std::vector<G_COLOR> p;
        for (int i = 0; i < 6; ++i)
            p.push_back(patch({float(i + 1), 0, 0, 0}));
        fill(set, fourcc("CMYK"), 4, p);
        QCOMPARE(set.mAddBW_ControlPatches(unsigned(interval), withBlack), kStatusOk);
        QByteArray got;
        int nextPatch = 1;
        for (int i = 0; i < set.count; ++i) {
            const G_COLOR& q = set.patches[i];
            if (QByteArray(q.control) == "W") {
                got += 'W';
                // A white control has all device values 0, L 100 and a 0. A black control has full
                // C and K and L 0.
                QVERIFY(q.channels[0] == 0 && q.channels[3] == 0 && q.lab.L == 100 && q.lab.a == 0);
                QCOMPARE(i % interval, 0);
            } else if (QByteArray(q.control) == "K") {
                got += 'K';
                QVERIFY(q.channels[0] == 100 && q.channels[3] == 100 && q.lab.L == 0);
                QCOMPARE((i + 1) % interval, 0);
            } else {
                got += 'p';
                QCOMPARE(q.channels[0], float(nextPatch++)); // the patches keep their order
            }
        }
        // All six original patches were seen, in their original order.
        QCOMPARE(nextPatch, 7);
        QCOMPARE(got, layout);
        QCOMPARE(set.patches[0].channels[0], 1.0f);
    }

    void controlPatchRefusals()
    {
        CollectData set;
        fill(set, fourcc("CMYK"), 4, {patch({1, 0, 0, 0}), patch({2, 0, 0, 0}), patch({3, 0, 0, 0})});
        // Interval 1, and interval 2 with black, are refused, and the set keeps its three patches.
        QCOMPARE(set.mAddBW_ControlPatches(1, false), kStatusUnusableData);
        QCOMPARE(set.mAddBW_ControlPatches(2, true), kStatusUnusableData);
        QCOMPARE(set.count, 3);
        CollectData empty;
        QCOMPARE(empty.mAddBW_ControlPatches(4, false), kStatusNoPatches);
        // In a set with spectra the control patches carry the first patch's sampling.
        set.hasSpectra = true;
        for (int i = 0; i < 3; ++i)
            set.patches[i].spectrum = spectrumOf(400, 700, 10, 0);
        // With interval 2 and three patches one white goes in at index 2. Its spectrum takes the
        // 400..700 nm sampling at 10 nm, 31 samples, with the last one (700 nm) at 100.
        QCOMPARE(set.mAddBW_ControlPatches(2, false), kStatusOk);
        QCOMPARE(set.count, 4);
        QCOMPARE(QByteArray(set.patches[2].control), QByteArray("W"));
        const SPECTRUM& white = set.patches[2].spectrum;
        QVERIFY(white.start == 400 && white.end == 700 && white.step == 10);
        QCOMPARE(white.values[30], 100.0);
    }

    void colorimetryOfAllPatches()
    {
        CollectData set;
        G_COLOR a = patch({1, 2, 3}), b = patch({4, 5, 6});
        a.lab = {50, 10, -10};
        b.lab = {80, -5, 20};
        fill(set, fourcc("RGB "), 3, {a, b});
        // mLabToXYZ fills each patch's XYZ from its Lab.
        QCOMPARE(set.mLabToXYZ(), kStatusOk);
        XYZCol expected{};
        Lab2XYZ(&b.lab, &expected);
        QCOMPARE(set.patches[1].xyz.Y, expected.Y);
        set.patches[1].xyz = {300, 100, 10};
        // X 300 against Y 100 pushes a* past its limit, and 127.996 is the clamped value.
        QCOMPARE(set.mXYZToLab(), kStatusOk);
        QCOMPARE(set.patches[1].lab.a, 127.996f); // the usual limits
        // A first patch a little below L* 0 (a black's noise) holds a Lab; the reader's preset
        // marks none.
        set.patches[0].lab = {-1, 0.5, -0.5};
        QCOMPARE(set.mLabToXYZ(), kStatusOk);
        QCOMPARE(set.patches[0].xyz.Y, 0.0f); // converted, held at 0 as Lab2XYZ holds XYZ
        set.patches[0].lab = kNoLab;
        // kNoLab on the first patch refuses the whole set. X -1 does the same in the XYZ
        // direction.
        QCOMPARE(set.mLabToXYZ(), kStatusNoPatches);
        set.patches[0].xyz.X = -1;
        QCOMPARE(set.mXYZToLab(), kStatusNoPatches);
        CollectData empty;
        QCOMPARE(empty.mLabToXYZ(), kStatusNoPatches);
    }

    void spectraToXYZ()
    {
        CollectData set;
        G_COLOR a = patch({0, 0, 0, 0}), b = patch({100, 0, 0, 0});
        // a is flat at 100 over 380..730 nm (36 samples), which must give Y and L of 100. b runs
        // 400..700 nm every 5 nm with values of wavelength - 300.
        a.spectrum = spectrumOf(380, 730, 10, 0);
        for (int k = 0; k < 36; ++k)
            a.spectrum.values[k] = 100;
        b.spectrum = spectrumOf(400, 700, 5, -300);
        fill(set, fourcc("CMYK"), 4, {a, b});
        set.hasSpectra = true;
        // The default form must match Spectral2XYZLAB with its defaults. With measSpace unset it
        // writes four spaces there and sets the device space to XYZ.
        QCOMPARE(set.mSpectralToXYZ(), kStatusOk);
        QVERIFY(std::fabs(set.patches[0].xyz.Y - 100) < 0.01f && std::fabs(set.patches[0].lab.L - 100) < 0.01f);
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(&b.spectrum, &xyz, &lab);
        QCOMPARE(set.patches[1].xyz.X, xyz.X);
        QCOMPARE(set.measSpace, fourcc("    "));
        QCOMPARE(set.deviceSpace, fourcc("XYZ "));

        // Under illuminant A and the 10° observer; measSpace present: it becomes XYZ.
        SPECTRUM illA{};
        Illu2Spectral(&IlluminantA, &illA);
        set.deviceSpace = fourcc("CMYK");
        set.measSpace = fourcc("Lab ");
        // With an illuminant and an observer the results match Spectral2XYZLAB for the same
        // arguments. Because measSpace is set, it becomes XYZ and the device space stays CMYK.
        QCOMPARE(set.mSpectralToXYZ(&illA, kObserver10), kStatusOk);
        Spectral2XYZLAB(&b.spectrum, &xyz, &lab, &illA, Observers, kObserver10);
        QCOMPARE(set.patches[1].lab.b, lab.b);
        QCOMPARE(set.measSpace, fourcc("XYZ "));
        QCOMPARE(set.deviceSpace, fourcc("CMYK"));
        // Observer 2 is refused.
        QCOMPARE(set.mSpectralToXYZ(&illA, 2), kStatusWrongSpace);
        QCOMPARE(set.mSpectralToXYZ(&illA), kStatusOk);

        // A 20 nm spectrum is refused by the D50 form from that patch on.
        set.patches[1].spectrum = spectrumOf(380, 740, 20, 0);
        // X -5 marks patch 0. After the refusal at patch 1 it holds a recomputed value, so patches
        // before the refused one are still converted.
        set.patches[0].xyz.X = -5;
        QCOMPARE(set.mSpectralToXYZ(), kStatusWrongSpace);
        QVERIFY(std::fabs(set.patches[0].xyz.X - 96.4f) < 0.1f);
        set.hasSpectra = false;
        // Without the spectra flag nothing is converted.
        QCOMPARE(set.mSpectralToXYZ(), kStatusNoPatches);
    }

    void alignSpectra()
    {
        CollectData set;
        fill(set, fourcc("CMYK"), 4,
             {spectralPatch(0, spectrumOf(380, 730, 10, 0)), spectralPatch(1, spectrumOf(400, 700, 5, 0))});
        set.hasSpectra = true;
        // With zeros, the common range and the coarser step are used. 380..730 nm at 10 nm and
        // 400..700 nm at 5 nm meet at 400..700 nm every 10 nm, and each sample is still base plus
        // wavelength.
        QCOMPARE(set.mSpectralAlign(0, 0, 0), kStatusOk);
        for (int i = 0; i < 2; ++i) {
            const SPECTRUM& s = set.patches[i].spectrum;
            QVERIFY(s.start == 400 && s.end == 700 && s.step == 10);
            for (int k = 0; k <= 30; ++k)
                QCOMPARE(s.values[k], 400.0 + 10 * k);
        }
        // With an explicit range and step, values[1] lies at 420 + 20 = 440 nm.
        QCOMPARE(set.mSpectralAlign(420, 680, 20), kStatusOk);
        QVERIFY(set.patches[1].spectrum.start == 420 && set.patches[1].spectrum.step == 20);
        QCOMPARE(set.patches[1].spectrum.values[1], 440.0);
        // Steps beyond 10 nm (or below 5) cannot be aligned.
        QCOMPARE(set.mSpectralAlign(0, 0, 0), kStatusWrongSpace);
        set.hasSpectra = false;
        // A set without the spectra flag cannot be aligned.
        QCOMPARE(set.mSpectralAlign(0, 0, 0), kStatusWrongSpace);
        CollectData empty;
        QCOMPARE(empty.mSpectralAlign(0, 0, 0), kStatusNoPatches);
    }
};

QTEST_APPLESS_MAIN(TestMeasurementSets)
#include "tst_measurementsets.moc"
