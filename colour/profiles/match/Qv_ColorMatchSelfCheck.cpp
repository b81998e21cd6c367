/*
 * Developer self-checks that run real profiles through Qv_ColorMatch and print the results as
 * fixed-width tables on the debug output. test() converts a CMYK set to Lab, then an RGB set to
 * Lab and to a second RGB profile, both colour by colour and as images. Each matched value is set
 * beside an expected one worked out from a gamma-and-matrix model, along with their distance.
 * testBlackPointCompensation() sends a grey ramp to CMYK with and without black-point compensation
 * and back to XYZ to compare the resulting Y. The dumpImage helpers print raw bytes or entries in
 * hex.
 */
#include "colour/profiles/match/Qv_ColorMatch.h"

#include "colour/profiles/image/Qv_ColorImage.h"

#include <QDebug>
#include <QImage>

#include <cmath>
#include <memory>

using C = Qv_ColorimetryIF;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));
constexpr Space kCMYK = static_cast<Space>(fourcc("CMYK"));
constexpr Space kLab = static_cast<Space>(fourcc("Lab "));
constexpr Space kXYZ = static_cast<Space>(fourcc("XYZ "));
// White for the expected Lab of the models, on the Y = 1 scale that modelXYZ works in.
const C::xyzColor kD50{0.96422, 1.0, 0.82521};

using Image = std::unique_ptr<Qv_ColorImageIF>;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Match = std::unique_ptr<Qv_ColorMatchIF>;

void line(const QString& text)
{
    // noquote prints each QString without the quotes and escaping qDebug adds otherwise.
    qDebug().noquote() << text;
}

void header(const char* title, const char* columns, const char* dashes)
{
    // Each table starts with a blank line, its title, another blank line, the column names and a
    // rule of dashes.
    line(QString());
    line(QString::fromLatin1(title));
    line(QString());
    line(QString::fromLatin1(columns));
    line(QString::fromLatin1(dashes));
}

const char* const kLabColumns =
    "Num        input RGB            calculated XYZ          calculated Lab            matched Lab         deltaE";
const char* const kLabDashes =
    "---   --------------------   --------------------   ----------------------   ----------------------   ------";
const char* const kRGBColumns = "Num        input RGB            calculated RGB          matched RGB        errRGB";
const char* const kRGBDashes = "---   --------------------   --------------------   --------------------   ------";

unsigned toEntry(double v, double scale)
{
    // Halves round away from zero, so 0.5 × 65535 = 32767.5 becomes 32768. Out-of-range values are
    // clamped first, so 1.2 at scale 255 becomes 255, because a negative double converted to
    // unsigned is undefined.
    const double r = std::round(v * scale);
    return unsigned(r < 0.0 ? 0.0 : r > scale ? scale : r);
}

unsigned entry(const Qv_ColorImageIF& image, int column, int k)
{
    // Every test image is one row high, so row 0 and the column pick the pixel.
    return Qv_ColorImage::readEntry(image.data(0, column, k), image.isWordEntry());
}

// 16-bit CIELab entries in the ICC version 2 encoding of the colour images.
C::LabColor decodeLab(const Qv_ColorImageIF& image, int column)
{
    // L runs over 0 to 65280 for 0 to 100, so 65280 / 652.80 = 100. The a and b entries centre on
    // 32768, which decodes to 0, while 0 decodes to -128.
    return {entry(image, column, 0) / 652.80, entry(image, column, 1) / 256.0 - 128.0,
            entry(image, column, 2) / 256.0 - 128.0};
}

QString three(double a, double b, double c)
{
    return QString::asprintf("   %6.2f %6.2f %6.2f", a, b, c);
}

QString lab(const C::LabColor& c)
{
    return QString::asprintf("   %6.2f %7.2f %7.2f", c.L, c.a, c.b);
}

double distance(double a0, double a1, double a2, double b0, double b1, double b2)
{
    // Euclidean distance. On Lab it is the CIE 1976 colour difference shown as deltaE; on 0..1
    // RGB, rgbRow multiplies it by 255.
    return std::sqrt((a0 - b0) * (a0 - b0) + (a1 - b1) * (a1 - b1) + (a2 - b2) * (a2 - b2));
}

C::xyzColor modelXYZ(const C::rgbColor& rgb, double gamma, const double (*m)[3])
{
    // Model of an RGB profile: each channel raised to gamma, then the 3×3 matrix applied by
    // C::mult. With gamma 2.2, a channel of 0.5 becomes about 0.218.
    const double v[3] = {std::pow(rgb.r, gamma), std::pow(rgb.g, gamma), std::pow(rgb.b, gamma)};
    double out[3];
    C::mult(m, v, out);
    return {out[0], out[1], out[2]};
}

C::rgbColor modelRGB(const C::rgbColor& rgb, double gammaIn, const double (*mIn)[3], double gammaOut,
                     const double (*mOutInverse)[3])
{
    const C::xyzColor xyz = modelXYZ(rgb, gammaIn, mIn);
    const double v[3] = {xyz.x, xyz.y, xyz.z};
    double out[3];
    // Out of model XYZ by the inverse output matrix.
    C::mult(mOutInverse, v, out);
    for (double& x : out)
        x = std::pow(x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x, gammaOut);
    return {out[0], out[1], out[2]};
}

void labRows(const std::vector<C::rgbColor>& colors, double gamma, const double (*matrix)[3],
             const std::vector<C::LabColor>* matched)
{
    // Columns: input RGB on the 0..255 scale, model XYZ × 100 and model Lab; matched Lab and
    // deltaE are added only when matched results exist.
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const C::rgbColor& c = colors[i];
        const C::xyzColor xyz = modelXYZ(c, gamma, matrix);
        C::LabColor expected{};
        C::xyz2lab(xyz, expected, kD50);
        QString row = QString::asprintf("%2d:", int(i + 1)) + three(c.r * 255, c.g * 255, c.b * 255) +
                      three(xyz.x * 100, xyz.y * 100, xyz.z * 100) + lab(expected);
        if (matched) {
            const C::LabColor& m = (*matched)[i];
            row += lab(m) + QString::asprintf("   %6.2f", distance(m.L, m.a, m.b, expected.L, expected.a, expected.b));
        }
        line(row);
    }
}

void rgbRow(int i, const C::rgbColor& in, const C::rgbColor& expected, const C::rgbColor* matched)
{
    QString row = QString::asprintf("%2d:", i + 1) + three(in.r * 255, in.g * 255, in.b * 255) +
                  three(expected.r * 255, expected.g * 255, expected.b * 255);
    // errRGB is the distance on the 0..1 scale times 255.
    if (matched)
        row += three(matched->r * 255, matched->g * 255, matched->b * 255) +
               QString::asprintf("   %6.2f", 255 * distance(matched->r, matched->g, matched->b, expected.r,
                                                               expected.g, expected.b));
    line(row);
}

std::vector<C::cmykColor> cmykColours()
{
    // Paper white, then C, M, Y and the pairs M+Y, C+Y, C+M at full and half strength, then K from
    // 0 to 1 in tenths: 1 + 12 + 11 = 24 colours.
    std::vector<C::cmykColor> v{{0, 0, 0, 0}};
    for (double s : {1.0, 0.5}) {
        v.push_back({s, 0, 0, 0});
        v.push_back({0, s, 0, 0});
        v.push_back({0, 0, s, 0});
        v.push_back({0, s, s, 0});
        v.push_back({s, 0, s, 0});
        v.push_back({s, s, 0, 0});
    }
    for (int k = 0; k <= 10; ++k)
        v.push_back({0, 0, 0, k / 10.0});
    return v;
}

std::vector<C::rgbColor> rgbColours()
{
    // White, the same six primaries and pairs at full and half strength, then greys from 1 down to
    // 0 in tenths, so white appears twice: 24 colours.
    std::vector<C::rgbColor> v{{1, 1, 1}};
    for (double s : {1.0, 0.5}) {
        v.push_back({s, 0, 0});
        v.push_back({0, s, 0});
        v.push_back({0, 0, s});
        v.push_back({0, s, s});
        v.push_back({s, 0, s});
        v.push_back({s, s, 0});
    }
    for (int g = 10; g >= 0; --g)
        v.push_back({g / 10.0, g / 10.0, g / 10.0});
    return v;
}

Image rowImage(int n, Space space, int channels)
{
    // An n × 1 image with 16-bit entries in the given space and channel count.
    return Image(Qv_ColorImageIF::createColorImage(n, 1, space, 16, channels, 0, false));
}

} // namespace

void Qv_ColorMatch::test()
{
    // A profile that fails to load reaches the overload as null, and the checks needing it are
    // skipped.
    Profile cmyk(Qv_ColorProfileIF::createProfile(Qv_ColorProfileIF::profileIsoCoatedCMYKPath()));
    Profile rgb(Qv_ColorProfileIF::createProfile(Qv_ColorProfileIF::profileGenericRGBPath()));
    test(cmyk.get(), rgb.get());
}

void Qv_ColorMatch::test(const Qv_ColorProfileIF* cmyk, const Qv_ColorProfileIF* rgb)
{
    // Matrices of the models: MA for the input RGB, and the inverse of MB for the output RGB.
    static const double MA[3][3] = {{0.61, 0.205, 0.149}, {0.311, 0.626, 0.063}, {0.019, 0.061, 0.745}};
    static const double MB[3][3] = {{0.454, 0.353, 0.157}, {0.242, 0.674, 0.084}, {0.015, 0.091, 0.72}};
    double MBinverse[3][3];
    // Nothing at all is printed if MB cannot be inverted.
    if (!C::invert(MB, MBinverse))
        return;
    Profile adobe(Qv_ColorProfileIF::createAdobeRGBProfile());
    Profile labProfile(Qv_ColorProfileIF::createLabProfile());

    if (cmyk && labProfile) {
        Match m(Qv_ColorMatchIF::createColorMatch(*cmyk, *labProfile, Qv_ColorWorldIF::relativeColorimetric,
                                                  c_blackPointComp_invalid, c_blackPointComp_invalid));
        // Every createColorMatch overload returns a new Qv_ColorMatch, which is what the
        // static_cast relies on. CMYK has no model, so only input and matched Lab are printed.
        testMatchImageCMYK(static_cast<const Qv_ColorMatch&>(*m), cmykColours());
    }
    if (adobe && rgb && labProfile) {
        Match a(Qv_ColorMatchIF::createColorMatch(*adobe, *labProfile, Qv_ColorWorldIF::relativeColorimetric,
                                                  c_blackPointComp_invalid, c_blackPointComp_invalid));
        Match b(Qv_ColorMatchIF::createColorMatch(*adobe, *rgb, Qv_ColorWorldIF::relativeColorimetric,
                                                  c_blackPointComp_invalid, c_blackPointComp_invalid));
        const auto colours = rgbColours();
        const auto& ma = static_cast<const Qv_ColorMatch&>(*a);
        const auto& mb = static_cast<const Qv_ColorMatch&>(*b);
        // Both matches take the createAdobeRGBProfile profile as input, modelled by gamma 2.2 and
        // MA. The second RGB profile is modelled by MBinverse and the encoding exponent 1/1.8.
        testMatchColorsLab(ma, colours, 2.2, MA);
        testMatchImageLab(ma, colours, 2.2, MA);
        testMatchColorsRGB(mb, colours, 2.2, MA, 1 / 1.8, MBinverse);
        testMatchImageRGB(mb, colours, 2.2, MA, 1 / 1.8, MBinverse);
    }
}

void Qv_ColorMatch::testMatchColorsCMYK(const Qv_ColorMatch&, const std::vector<C::cmykColor>&) {}

void Qv_ColorMatch::testMatchImageCMYK(const Qv_ColorMatch& match, const std::vector<C::cmykColor>& colors)
{
    const int n = int(colors.size());
    Image cmyk = rowImage(n, kCMYK, 4);
    Image labImage = rowImage(n, kLab, 3);
    // Returns silently before any header if an image cannot be made.
    if (!cmyk || !labImage)
        return;
    for (int i = 0; i < n; ++i) {
        const double v[4] = {colors[i].c, colors[i].m, colors[i].y, colors[i].k};
        for (int k = 0; k < 4; ++k)
            Qv_ColorImage::writeEntry(cmyk->data(0, i, k), true, toEntry(v[k], 65535.0));
    }
    header("*** Qv_ColorMatch::testMatchImageCMYK ***", "Num           input CMYK                 matched Lab      ",
           "---   ---------------------------   ----------------------");
    // Raw entries of both images are dumped around the conversion, so encoding mistakes show in
    // hex.
    dumpImage(QStringLiteral("hex before"), *cmyk);
    const bool ok = match.matchImage(*cmyk, *labImage, nullptr);
    dumpImage(QStringLiteral("hex after "), *labImage);
    for (int i = 0; i < n; ++i) {
        const C::cmykColor& c = colors[i];
        QString row = QString::asprintf("%2d:", i + 1) +
                      QString::asprintf("   %6.2f %6.2f %6.2f %6.2f", c.c * 255, c.m * 255, c.y * 255, c.k * 255);
        // Matched Lab is added only when matchImage succeeded; otherwise the row shows the input
        // alone.
        if (ok)
            row += lab(decodeLab(*labImage, i));
        line(row);
    }
}

void Qv_ColorMatch::testMatchColorsLab(const Qv_ColorMatch& match, const std::vector<C::rgbColor>& colors,
                                       double gamma, const double (*matrix)[3])
{
    header("*** Qv_ColorMatch::testMatchColorsLab ***", kLabColumns, kLabDashes);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        C::LabColor m{};
        // One colour per call through the rgb-to-Lab overload; the same model and row layout as
        // labRows follow.
        const bool ok = match.matchColors(&colors[i], &m, 1);
        const C::xyzColor xyz = modelXYZ(colors[i], gamma, matrix);
        C::LabColor expected{};
        C::xyz2lab(xyz, expected, kD50);
        QString row = QString::asprintf("%2d:", int(i + 1)) +
                      three(colors[i].r * 255, colors[i].g * 255, colors[i].b * 255) +
                      three(xyz.x * 100, xyz.y * 100, xyz.z * 100) + lab(expected);
        if (ok)
            row += lab(m) + QString::asprintf("   %6.2f", distance(m.L, m.a, m.b, expected.L, expected.a, expected.b));
        line(row);
    }
}

void Qv_ColorMatch::testMatchImageLab(const Qv_ColorMatch& match, const std::vector<C::rgbColor>& colors,
                                      double gamma, const double (*matrix)[3])
{
    const int n = int(colors.size());
    Image rgb = rowImage(n, kRGB, 3);
    Image labImage = rowImage(n, kLab, 3);
    if (!rgb || !labImage)
        return;
    for (int i = 0; i < n; ++i) {
        const double v[3] = {colors[i].r, colors[i].g, colors[i].b};
        for (int k = 0; k < 3; ++k)
            Qv_ColorImage::writeEntry(rgb->data(0, i, k), true, toEntry(v[k], 65535.0));
    }
    header("*** Qv_ColorMatch::testMatchImageLab ***", kLabColumns, kLabDashes);
    std::vector<C::LabColor> matched;
    // A failed conversion leaves matched empty, and labRows then prints only the model columns.
    if (match.matchImage(*rgb, *labImage, nullptr))
        for (int i = 0; i < n; ++i)
            matched.push_back(decodeLab(*labImage, i));
    labRows(colors, gamma, matrix, matched.empty() ? nullptr : &matched);
}

void Qv_ColorMatch::testMatchColorsRGB(const Qv_ColorMatch& match, const std::vector<C::rgbColor>& colors,
                                       double gammaIn, const double (*matrixIn)[3], double gammaOut,
                                       const double (*matrixOutInverse)[3])
{
    header("*** Qv_ColorMatch::testMatchColorsRGB ***", kRGBColumns, kRGBDashes);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        C::rgbColor m{};
        // The rgb-to-rgb overload with separate arrays, one colour at a time.
        const bool ok = match.matchColors(&colors[i], &m, 1);
        rgbRow(int(i), colors[i], modelRGB(colors[i], gammaIn, matrixIn, gammaOut, matrixOutInverse),
               ok ? &m : nullptr);
    }
}

void Qv_ColorMatch::testMatchImageRGB(const Qv_ColorMatch& match, const std::vector<C::rgbColor>& colors,
                                      double gammaIn, const double (*matrixIn)[3], double gammaOut,
                                      const double (*matrixOutInverse)[3])
{
    const int n = int(colors.size());
    // An 8-bit ARGB32 image, so matched values carry 8-bit rounding on top of the conversion: 0.5
    // is stored as 128.
    QImage image(n, 1, QImage::Format_ARGB32);
    for (int i = 0; i < n; ++i)
        image.setPixel(i, 0,
                       qRgba(int(toEntry(colors[i].r, 255)), int(toEntry(colors[i].g, 255)),
                             int(toEntry(colors[i].b, 255)), 255));
    header("*** Qv_ColorMatch::testMatchImageRGB ***", kRGBColumns, kRGBDashes);
    // Source and destination are the same QImage, the case the view order in the QImage overload
    // handles.
    const bool ok = match.matchImage(image, image);
    for (int i = 0; i < n; ++i) {
        const QRgb p = image.pixel(i, 0);
        const C::rgbColor m{qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
        rgbRow(i, colors[i], modelRGB(colors[i], gammaIn, matrixIn, gammaOut, matrixOutInverse), ok ? &m : nullptr);
    }
}

void Qv_ColorMatch::testBlackPointCompensation()
{
    Profile cmyk(Qv_ColorProfileIF::createProfile(Qv_ColorProfileIF::profileIsoCoatedCMYKPath()));
    testBlackPointCompensation(cmyk.get());
}

void Qv_ColorMatch::testBlackPointCompensation(const Qv_ColorProfileIF* cmyk)
{
    // The header is printed before the profile checks, so a missing profile leaves only an empty
    // table.
    header("*** Qv_ColorMatch::testBlackPointCompensation ***",
           "Num    in Y           in RGB            out CMYK <--rel.colorim.--> out Y     out Y <--with BlackPC--> "
           "out CMYK  ",
           "---   ------   --------------------   ---------------------------   ------   ------   "
           "---------------------------");
    Profile xyz(Qv_ColorProfileIF::createXYZProfile());
    Profile srgb(Qv_ColorProfileIF::createSRGBProfile());
    if (!xyz || !srgb || !cmyk)
        return;
    // All four matches estimate their black points from the profiles.
    const double a = c_blackPointComp_auto;
    Match toRGB(Qv_ColorMatchIF::createColorMatch(*xyz, *srgb, Qv_ColorWorldIF::relativeColorimetric, a, a));
    Match relative(Qv_ColorMatchIF::createColorMatch(*srgb, *cmyk, Qv_ColorWorldIF::relativeColorimetric, a, a));
    Match compensated(
        Qv_ColorMatchIF::createColorMatch(*srgb, *cmyk, Qv_ColorWorldIF::relativeColorimetricBPC, a, a));
    Match back(Qv_ColorMatchIF::createColorMatch(*cmyk, *xyz, Qv_ColorWorldIF::relativeColorimetric, a, a));

    const int n = 11;
    std::vector<C::XYZColor> greys;
    for (int i = 0; i < n; ++i) {
        // Greys run from f = 1 down to 0 in tenths, each a scaled D50 white on the Y = 100 scale;
        // i = 3 gives Y = 70.
        const double f = 1.0 - i / 10.0;
        greys.push_back({96.422 * f, 100.0 * f, 82.521 * f});
    }
    std::vector<C::rgbColor> rgb(n);
    // Neither adaptation nor luminance scaling is requested, so the greys reach the match as
    // given. The result is not checked.
    toRGB->matchColors(greys.data(), rgb.data(), n, false, false);

    Image rgbImage = rowImage(n, kRGB, 3);
    Image cmyk1 = rowImage(n, kCMYK, 4), cmyk4 = rowImage(n, kCMYK, 4);
    Image xyz1 = rowImage(n, kXYZ, 3), xyz4 = rowImage(n, kXYZ, 3);
    if (!rgbImage || !cmyk1 || !cmyk4 || !xyz1 || !xyz4)
        return;
    for (int i = 0; i < n; ++i) {
        const double v[3] = {rgb[i].r, rgb[i].g, rgb[i].b};
        for (int k = 0; k < 3; ++k)
            Qv_ColorImage::writeEntry(rgbImage->data(0, i, k), true, toEntry(v[k], 65535.0));
    }
    // The same RGB row goes to CMYK relative colorimetric without and with compensation, and each
    // CMYK result back to XYZ. None of these results is checked.
    relative->matchImage(*rgbImage, *cmyk1, nullptr);
    compensated->matchImage(*rgbImage, *cmyk4, nullptr);
    back->matchImage(*cmyk1, *xyz1, nullptr);
    back->matchImage(*cmyk4, *xyz4, nullptr);
    auto cmykText = [](const Qv_ColorImageIF& img, int i) {
        // CMYK entries shown on the 0..255 scale: 65535 becomes 255.
        return QString::asprintf("   %6.2f %6.2f %6.2f %6.2f", entry(img, i, 0) / 65535.0 * 255,
                                 entry(img, i, 1) / 65535.0 * 255, entry(img, i, 2) / 65535.0 * 255,
                                 entry(img, i, 3) / 65535.0 * 255);
    };
    for (int i = 0; i < n; ++i)
        line(QString::asprintf("%2d:   %6.2f", i + 1, greys[i].Y) +
             three(rgb[i].r * 255, rgb[i].g * 255, rgb[i].b * 255) + cmykText(*cmyk1, i) +
             QString::asprintf("   %6.2f   %6.2f", entry(*xyz1, i, 1) / 327.68, entry(*xyz4, i, 1) / 327.68) +
             cmykText(*cmyk4, i));
}

void Qv_ColorMatch::dumpImage(const QString& title, const Qv_ColorImageIF& image)
{
    // Hands on the image's own row, pixel and channel steps, so each entry is found by its layout.
    dumpImage(title, image.data(0), image.width(), image.height(), image.bitsPerChannel(), image.channels(),
              image.rowOffset(), image.columnOffset(), image.channelOffset());
}

void Qv_ColorMatch::dumpImage(const QString& title, const QImage& image)
{
    dumpImage(title, image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
}

void Qv_ColorMatch::dumpImage(const QString& title, const unsigned char* bytes, int width, int height,
                              int bytesPerLine)
{
    if (!bytes || width < 1 || height < 1)
        return;
    // Bytes per pixel are inferred from the line length: a 32-bit image 24 pixels wide has 96
    // bytes per line, giving 4 per pixel.
    const int perPixel = bytesPerLine / width;
    for (int r = 0; r < height; ++r) {
        QString row = QString::asprintf("%s(%d):", title.toUtf8().constData(), r);
        // The row offset is taken in long long so large images do not overflow int.
        const unsigned char* p = bytes + static_cast<long long>(r) * bytesPerLine;
        for (int c = 0; c < width; ++c) {
            row += QLatin1Char(' ');
            for (int k = 0; k < perPixel; ++k)
                row += QString::asprintf(" %02X", *p++);
        }
        line(row);
    }
}

void Qv_ColorMatch::dumpImage(const QString& title, const unsigned char* entries, int width, int height,
                              int bitsPerChannel, int channels, long long rowStep, long long pixelStep,
                              long long channelStep)
{
    if (!entries || width < 1 || height < 1 || channels < 1)
        return;
    // Entries wider than 8 bits are read as 16-bit words and printed with four hex digits.
    const bool word = bitsPerChannel > 8;
    for (int r = 0; r < height; ++r) {
        QString row = QString::asprintf("%s(%d):", title.toUtf8().constData(), r);
        for (int c = 0; c < width; ++c) {
            row += QLatin1Char(' ');
            for (int k = 0; k < channels; ++k) {
                // The steps are long long, so each product and the byte offset are computed in
                // long long.
                const unsigned char* p = entries + r * rowStep + c * pixelStep + k * channelStep;
                row += QString::asprintf(word ? " %04X" : " %02X", Qv_ColorImage::readEntry(p, word));
            }
        }
        line(row);
    }
}
