/*
 * Checks the colour images made by Qv_ColorImageIF::createColorImage. It covers how samples are
 * addressed from row, column and channel offsets, which arguments the factories refuse, and views
 * over QImages. It also covers the pixel operations: white balance, Lab re-encoding, row copies,
 * inversion, PSD output, neutralize and gamma, tone curves and shading correction. The helpers
 * entry and setEntry read and write one sample through Qv_ColorImage's static readEntry and
 * writeEntry, taking the sample width from the image, and fill writes one pixel value everywhere.
 * Most cases build a small image, fill it, run one operation and compare chosen samples.
 */
#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"
#include "colour/profiles/image/Qv_ColorImage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using Img = std::unique_ptr<Qv_ColorImageIF>;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

// Colour spaces are four-character codes cast to the enum, so data rows can carry a space as an
// int and cast it back.
constexpr Space kRGB = static_cast<Space>(fourcc("RGB "));
constexpr Space kLab = static_cast<Space>(fourcc("Lab "));
constexpr Space kCMYK = static_cast<Space>(fourcc("CMYK"));
constexpr Space kNone = static_cast<Space>(fourcc("    "));

unsigned entry(const Qv_ColorImageIF& img, int r, int c, int k)
{
    // Reads one sample as unsigned. The word flag, set for images over 8 bits, picks 16-bit
    // entries instead of bytes.
    return Qv_ColorImage::readEntry(img.data(r, c, k), img.isWordEntry());
}

void setEntry(Qv_ColorImageIF& img, int r, int c, int k, unsigned v)
{
    Qv_ColorImage::writeEntry(img.data(r, c, k), img.isWordEntry(), v);
}

// Writes the listed values to channels 0, 1, ... of every pixel. Values beyond the image's channel
// count are skipped, and channels beyond the list keep what they held.
void fill(Qv_ColorImageIF& img, std::initializer_list<unsigned> pixel)
{
    for (int r = 0; r < img.height(); ++r)
        for (int c = 0; c < img.width(); ++c) {
            int k = 0;
            for (unsigned v : pixel)
                if (k < img.channels())
                    setEntry(img, r, c, k++, v);
        }
}

// Reads a big-endian value from the saved bytes. Each byte passes through quint8 first, so a char
// above 127 is not sign-extended.
quint32 be32(const QByteArray& b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint32(quint8(b[at + 3]));
}

quint16 be16(const QByteArray& b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

} // namespace

class TestColorImage : public QObject
{
    Q_OBJECT

private slots:
    void interleavedLayout_data();
    void interleavedLayout();
    void factoriesRefuseBadArguments_data();
    void factoriesRefuseBadArguments();
    void qimageViews();
    void autoWhiteBalance_data();
    void autoWhiteBalance();
    void autoWhiteBalanceOfALargeImage_data();
    void autoWhiteBalanceOfALargeImage();
    void labEncodings_data();
    void labEncodings();
    void labRoundTrip();
    void copyRows_data();
    void copyRows();
    void invertChannels_data();
    void invertChannels();
    void psdFile_data();
    void psdFile();
    void psdFailures();
    void neutralizeAndGamma_data();
    void neutralizeAndGamma();
    void toneCurves();
    void shadingCorrection_data();
    void shadingCorrection();
    void emptyImages();
};

// Rows describe a 2 x 1 image. The column offset counts all channels including extras, and the row
// offset is two columns. The block spans the lowest to the highest colour-sample address. For rgb8
// + alpha reversed, channel k sits at -k bytes, so the lowest offset is -2 and the highest is one
// column, 4. The block is 4 - (-2) + 1 = 7 bytes, with channel 0 of pixel 0 at byte 2.
void TestColorImage::interleavedLayout_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<qlonglong>("rowOffset");
    QTest::addColumn<qlonglong>("columnOffset");
    QTest::addColumn<qlonglong>("channelOffset");
    QTest::addColumn<qlonglong>("blockBytes"); // for a 2 x 1 image
    QTest::addColumn<int>("channel0At");        // byte of channel 0 of pixel 0 in the block

    QTest::newRow("rgb8") << 8 << 3 << 0 << false << 6LL << 3LL << 1LL << 6LL << 0;
    QTest::newRow("rgb8 reversed") << 8 << 3 << 0 << true << 6LL << 3LL << -1LL << 6LL << 2;
    QTest::newRow("cmyk16") << 16 << 4 << 0 << false << 16LL << 8LL << 2LL << 16LL << 0;
    QTest::newRow("rgb16 + alpha") << 16 << 3 << 1 << false << 16LL << 8LL << 2LL << 14LL << 0;
    QTest::newRow("rgb8 + alpha reversed") << 8 << 3 << 1 << true << 8LL << 4LL << -1LL << 7LL << 2;
    // 12-bit samples take two bytes each, so bitsPerPixel is 12 while bytesPerPixel is 2.
    QTest::newRow("12 bits") << 12 << 1 << 0 << false << 4LL << 2LL << 2LL << 4LL << 0;
}

void TestColorImage::interleavedLayout()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, extra);
    QFETCH(bool, reverse);
    QFETCH(qlonglong, rowOffset);
    QFETCH(qlonglong, columnOffset);
    QFETCH(qlonglong, channelOffset);
    QFETCH(qlonglong, blockBytes);
    QFETCH(int, channel0At);

    Img img(Qv_ColorImageIF::createColorImage(2, 1, kRGB, bits, channels, extra, reverse));
    QVERIFY(img);
    QCOMPARE(img->rowOffset(), rowOffset);
    QCOMPARE(img->columnOffset(), columnOffset);
    QCOMPARE(img->channelOffset(), channelOffset);
    QCOMPARE(img->bytesPerChannel(), (bits + 7) / 8);
    QCOMPARE(img->bitsPerPixel(), channels * bits);
    QCOMPARE(img->bytesPerPixel(), channels * ((bits + 7) / 8));
    QCOMPARE(img->isByteEntry(), bits <= 8);
    QCOMPARE(img->isWordEntry(), bits > 8);
    // minOffset and maxOffset give the lowest and highest sample offsets relative to data(0).
    // Their span plus one sample's bytes is the block size, and -lo is where data(0) sits inside
    // the block.
    const long long lo = Qv_ColorImage::minOffset(2, 1, channels, rowOffset, columnOffset, channelOffset);
    const long long hi = Qv_ColorImage::maxOffset(2, 1, channels, rowOffset, columnOffset, channelOffset);
    QCOMPARE(hi - lo + img->bytesPerChannel(), blockBytes);
    QCOMPARE(-lo, qlonglong(channel0At));
    QCOMPARE(img->data(0, 0, 0), img->data(0));
    // The last channel of pixel 1 lies at the offset that Qv_ColorImage::offset computes from the
    // same strides.
    QCOMPARE(img->data(0, 1, channels - 1) - img->data(0),
             Qv_ColorImage::offset(0, 1, channels - 1, rowOffset, columnOffset, channelOffset));

    // Every sample of the image can be written (the sanitizer checks the block's bounds).
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < channels; ++k)
            setEntry(*img, 0, c, k, unsigned(10 * c + k));
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < channels; ++k)
            QCOMPARE(entry(*img, 0, c, k), unsigned(10 * c + k));

    // The same layout over a caller's buffer starts at the buffer.
    std::vector<unsigned char> buffer(size_t(blockBytes + 8), 0);
    // The caller's pointer must be channel 0 of pixel 0, so for reversed layouts it is placed
    // channel0At bytes in, leaving room for channels at negative offsets.
    Img view(Qv_ColorImageIF::createColorImage(buffer.data() + channel0At, 2, 1, kRGB, bits, channels, extra,
                                               reverse));
    QVERIFY(view);
    QCOMPARE(view->data(0), buffer.data() + channel0At);
}

// Every factory a row is fed to must refuse it. A rowOffset of 0 means the interleaved factories
// are tried too, and the offset factories get packed offsets.
void TestColorImage::factoriesRefuseBadArguments_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("extra");
    QTest::addColumn<qlonglong>("rowOffset"); // 0: interleaved factories only

    QTest::newRow("negative width") << -1 << 4 << 8 << 3 << 0 << 0LL;
    QTest::newRow("negative height") << 4 << -2 << 8 << 3 << 0 << 0LL;
    QTest::newRow("no channels") << 4 << 4 << 8 << 0 << 0 << 0LL;
    QTest::newRow("negative extra channels") << 4 << 4 << 8 << 3 << -1 << 0LL;
    QTest::newRow("no bits") << 4 << 4 << 0 << 3 << 0 << 0LL;
    QTest::newRow("24 bits") << 4 << 4 << 24 << 3 << 0 << 0LL;
    // 2^30 * 2^30 pixels times 15 channels of 2 bytes is more than a 64-bit size can hold.
    QTest::newRow("size overflows") << 0x40000000 << 0x40000000 << 16 << 15 << 0 << 0LL;
    // A row offset of 2^62 times a height near 2^31 overflows the offset range.
    QTest::newRow("offsets overflow") << 0x7fffffff << 0x7fffffff << 8 << 3 << 0 << 0x4000000000000000LL;
}

void TestColorImage::factoriesRefuseBadArguments()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, extra);
    QFETCH(qlonglong, rowOffset);

    unsigned char buffer[64] = {};
    if (rowOffset == 0) {
        QVERIFY(!Img(Qv_ColorImageIF::createColorImage(width, height, kRGB, bits, channels, extra, false)));
        QVERIFY(!Img(Qv_ColorImageIF::createColorImage(buffer, width, height, kRGB, bits, channels, extra, true)));
    }
    if (extra < 0)
        return; // the factories with offsets have no extra channels
    // Without a row offset in the data, the pixels are packed as three one-byte channels per
    // column.
    const long long row = rowOffset ? rowOffset : 3LL * width;
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(width, height, kRGB, bits, channels, row, 3LL, 1LL)));
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(buffer, width, height, kRGB, bits, channels, row, 3LL, 1LL)));
}

void TestColorImage::qimageViews()
{
    // A null buffer and QImages that are not 32 bits per pixel give no image.
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(nullptr, 2, 2, kRGB, 8, 3, 0, false)));
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(nullptr, 2, 2, kRGB, 8, 3, 6LL, 3LL, 1LL)));
    const QImage nullImage;
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(nullImage, kRGB)));
    const QImage rgb888(2, 2, QImage::Format_RGB888);
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(rgb888, kRGB)));
    QImage indexed(2, 2, QImage::Format_Indexed8);
    QVERIFY(!Img(Qv_ColorImageIF::createColorImage(indexed, kRGB)));

    // An ARGB32 image gives a 3-channel 8-bit view that skips the alpha byte. Its column offset is
    // 4 and its row offset is the QImage's bytesPerLine.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 40));
    image.setPixel(1, 1, qRgba(200, 150, 100, 255));
    const QImage& constImage = image;
    // The view's samples are compared with constBits of the same const image, so this overload
    // must address the image's own pixels.
    Img read(Qv_ColorImageIF::createColorImage(constImage, kRGB));
    QVERIFY(read);
    QCOMPARE(read->channels(), 3);
    QCOMPARE(read->bitsPerChannel(), 8);
    QCOMPARE(read->columnOffset(), 4LL);
    QCOMPARE(read->rowOffset(), qlonglong(image.bytesPerLine()));
    QCOMPARE(read->data(0, 0, 0) - constImage.constBits(), ptrdiff_t(2)); // red
    QCOMPARE(read->data(0, 0, 2) - constImage.constBits(), ptrdiff_t(0)); // blue
    QCOMPARE(entry(*read, 1, 1, 0), 200u);
    QCOMPARE(entry(*read, 1, 1, 1), 150u);
    QCOMPARE(entry(*read, 1, 1, 2), 100u);

    // A view for writing detaches the QImage, so a copy sharing its pixels keeps them.
    const QImage shared = image;
    Img write(Qv_ColorImageIF::createColorImage(image, kRGB));
    QVERIFY(write);
    // invert(0, -1) inverts all three colour channels: 255 - 200 = 55, 255 - 150 = 105 and 255 -
    // 100 = 155.
    QVERIFY(write->invert(0, -1));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(55, 105, 155));
    QCOMPARE(qAlpha(image.pixel(1, 1)), 255);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 40); // alpha is no channel
    QCOMPARE(QColor(shared.pixel(1, 1)), QColor(200, 150, 100));
}

// Each row fills a 4 x 2 image with one colour. The expected factors are the mean of the three
// channel averages divided by each average. For 128, 64, 64 the mean is 256 / 3, giving 2/3, 4/3,
// 4/3.
void TestColorImage::autoWhiteBalance_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("space");
    QTest::addColumn<unsigned>("r");
    QTest::addColumn<unsigned>("g");
    QTest::addColumn<unsigned>("b");
    QTest::addColumn<QRectF>("region"); // left, top, right - left, bottom - top as fractions
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");

    const QRectF whole(0, 0, 1, 1);
    QTest::newRow("8-bit grey world") << 8 << int(kRGB) << 128u << 64u << 64u << whole << true << 2.0 / 3
                                      << 4.0 / 3 << 4.0 / 3;
    QTest::newRow("16-bit") << 16 << int(kRGB) << 30000u << 60000u << 30000u << whole << true << 4.0 / 3
                            << 2.0 / 3 << 4.0 / 3;
    QTest::newRow("left half") << 8 << int(kRGB) << 128u << 64u << 64u << QRectF(0, 0, 0.5, 1) << true << 2.0 / 3
                               << 4.0 / 3 << 4.0 / 3;
    QTest::newRow("region clipped") << 8 << int(kRGB) << 128u << 64u << 64u << QRectF(-1, -1, 3, 3) << true
                                    << 2.0 / 3 << 4.0 / 3 << 4.0 / 3;
    // CMYK is refused, and so is the black row, whose red channel is 0.
    QTest::newRow("CMYK") << 8 << int(kCMYK) << 128u << 64u << 64u << whole << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("black") << 8 << int(kRGB) << 0u << 64u << 64u << whole << false << 0.0 << 0.0 << 0.0;
    // A region of zero height or zero width holds no pixels and must fail.
    QTest::newRow("no rows") << 8 << int(kRGB) << 128u << 64u << 64u << QRectF(0, 0.5, 1, 0) << false << 0.0
                             << 0.0 << 0.0;
    QTest::newRow("no columns") << 8 << int(kRGB) << 128u << 64u << 64u << QRectF(0.5, 0, 0, 1) << false << 0.0
                                << 0.0 << 0.0;
}

void TestColorImage::autoWhiteBalance()
{
    QFETCH(int, bits);
    QFETCH(int, space);
    QFETCH(unsigned, r);
    QFETCH(unsigned, g);
    QFETCH(unsigned, b);
    QFETCH(QRectF, region);
    QFETCH(bool, ok);

    Img img(Qv_ColorImageIF::createColorImage(4, 2, Space(space), bits, 3, 0, false));
    fill(*img, {r, g, b});
    double f[3] = {-1, -1, -1};
    // For a QRectF, right() and bottom() are left + width and top + height, the end bounds the
    // call takes.
    QCOMPARE(img->autoWhiteBalance(f, region.left(), region.right(), region.top(), region.bottom()), ok);
    // A null output array is refused whatever the image holds.
    QVERIFY(!img->autoWhiteBalance(nullptr));
    if (!ok)
        return;
    QFETCH(double, f0);
    QFETCH(double, f1);
    QFETCH(double, f2);
    QVERIFY(qAbs(f[0] - f0) < 1e-12 && qAbs(f[1] - f1) < 1e-12 && qAbs(f[2] - f2) < 1e-12);
    // For the whole-image rows, the call with default bounds and the call with bounds 0, 4, 0, 2,
    // the image's width and height, must give the same factors.
    if (region == QRectF(0, 0, 1, 1)) {
        double g3[3];
        QVERIFY(img->autoWhiteBalance(g3));
        QCOMPARE(g3[0], f[0]);
        QVERIFY(img->autoWhiteBalance(g3, 0, 4, 0, 2));
        QCOMPARE(g3[2], f[2]);
    }
}

void TestColorImage::autoWhiteBalanceOfALargeImage_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QRect>("region"); // in pixels
    QTest::newRow("8-bit, whole") << 8 << QRect(0, 0, 1200, 900);
    QTest::newRow("16-bit, whole") << 16 << QRect(0, 0, 1200, 900);
    QTest::newRow("16-bit, a region off the corner") << 16 << QRect(37, 111, 1001, 677);
    QTest::newRow("16-bit, one row") << 16 << QRect(0, 450, 1200, 1);
}

// Sums over an image large enough to be taken in bands: every row counts once, whichever band
// it falls in, and only the region's rows and columns count.
void TestColorImage::autoWhiteBalanceOfALargeImage()
{
    QFETCH(int, bits);
    QFETCH(QRect, region);
    const int width = 1200, height = 900;
    Img img(Qv_ColorImageIF::createColorImage(width, height, kRGB, bits, 3, 0, false));
    QVERIFY(img);
    const unsigned top = bits == 8 ? 256u : 65536u;
    // Samples vary with row, column and channel and wrap at the depth's range. A row counted
    // twice, or a column outside the region, would therefore shift the sums.
    auto sample = [&](int r, int c, int k) { return unsigned(r * 131 + c * 7 + k * 1009 + 1) % top; };
    double sum[3] = {0, 0, 0};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < 3; ++k) {
                setEntry(*img, r, c, k, sample(r, c, k));
                if (region.contains(c, r))
                    sum[k] += sample(r, c, k);
            }
    double f[3] = {-1, -1, -1};
    // QRect::right() and bottom() are inclusive, so one is added to pass end bounds just past the
    // last pixel.
    QVERIFY(img->autoWhiteBalance(f, region.left(), region.right() + 1, region.top(), region.bottom() + 1));
    // Every channel covers the same pixels, so the mean of the sums divided by each sum equals the
    // ratio of the averages.
    const double mean = (sum[0] + sum[1] + sum[2]) / 3.0;
    for (int k = 0; k < 3; ++k)
        QVERIFY2(qAbs(f[k] - mean / sum[k]) < 1e-12,
                 qPrintable(QString("channel %1: %2 against %3").arg(k).arg(f[k]).arg(mean / sum[k])));
}

// Rows pair TIFF-style Lab samples with their ICC encoding. 16-bit L* scales so that 65535 becomes
// 65280, while a* and b* flip their top bit, as 0xFF80 to 0x7F80 and 0x0000 to 0x8000. 8-bit L* is
// unchanged, and a* flips bit 7.
void TestColorImage::labEncodings_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<unsigned>("tiffL");
    QTest::addColumn<unsigned>("tiffA");
    QTest::addColumn<unsigned>("iccL");
    QTest::addColumn<unsigned>("iccA");

    QTest::newRow("16-bit white") << 16 << 65535u << 0xFF80u << 65280u << 0x7F80u;
    QTest::newRow("16-bit black, a* 0") << 16 << 0u << 0x0000u << 0u << 0x8000u;
    QTest::newRow("16-bit L* 50") << 16 << 32768u << 0x8000u << 32640u << 0x0000u;
    QTest::newRow("8-bit") << 8 << 255u << 0x80u << 255u << 0x00u;
    QTest::newRow("8-bit a* -1") << 8 << 128u << 0xFFu << 128u << 0x7Fu;
}

void TestColorImage::labEncodings()
{
    QFETCH(int, bits);
    QFETCH(unsigned, tiffL);
    QFETCH(unsigned, tiffA);
    QFETCH(unsigned, iccL);
    QFETCH(unsigned, iccA);

    // A reversed layout checks that the channels are found by their offsets.
    Img img(Qv_ColorImageIF::createColorImage(2, 2, kLab, bits, 3, 0, true));
    // a* and b* get the same value, so channel 2 is checked against the same expected code.
    fill(*img, {tiffL, tiffA, tiffA});
    QVERIFY(img->convertLab_CIE2ICC());
    QCOMPARE(entry(*img, 1, 1, 0), iccL);
    QCOMPARE(entry(*img, 1, 1, 1), iccA);
    QCOMPARE(entry(*img, 0, 0, 2), iccA);
    QVERIFY(img->convertLab_ICC2CIE());
    QCOMPARE(entry(*img, 1, 1, 0), tiffL);
    QCOMPARE(entry(*img, 0, 1, 1), tiffA);

    // A Lab image with only two channels is refused in both directions and left as it was.
    Img two(Qv_ColorImageIF::createColorImage(1, 1, kLab, bits, 2, 0, false));
    fill(*two, {tiffL, tiffA});
    QVERIFY(!two->convertLab_CIE2ICC());
    QVERIFY(!two->convertLab_ICC2CIE());
    QCOMPARE(entry(*two, 0, 0, 1), tiffA);
}

void TestColorImage::labRoundTrip()
{
    // Every 16-bit L* survives the trip into the ICC encoding and back within one step.
    Img img(Qv_ColorImageIF::createColorImage(256, 256, kLab, 16, 3, 0, false));
    // The 256 x 256 image holds every 16-bit L* value once, at row v / 256 and column v % 256.
    for (unsigned v = 0; v < 65536; ++v)
        setEntry(*img, int(v / 256), int(v % 256), 0, v);
    QVERIFY(img->convertLab_CIE2ICC());
    unsigned maxIcc = 0;
    for (unsigned v = 0; v < 65536; ++v)
        maxIcc = qMax(maxIcc, entry(*img, int(v / 256), int(v % 256), 0));
    QCOMPARE(maxIcc, 65280u);
    QVERIFY(img->convertLab_ICC2CIE());
    for (unsigned v = 0; v < 65536; ++v) {
        const int back = int(entry(*img, int(v / 256), int(v % 256), 0));
        if (qAbs(back - int(v)) > 1)
            QFAIL(qPrintable(QString("L* %1 came back as %2").arg(v).arg(back)));
    }
}

// Samples are read at the source depth and written at the destination's, scaled to the full range:
// 255 becomes 65535, 32896 becomes 128 and 4095 becomes 65535. With fill, a single source channel
// is repeated into every destination channel. Without it, the channels the source lacks stay 0.
void TestColorImage::copyRows_data()
{
    QTest::addColumn<int>("srcBits");
    QTest::addColumn<int>("srcChannels");
    QTest::addColumn<int>("dstBits");
    QTest::addColumn<int>("dstChannels");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<unsigned>("value");
    QTest::addColumn<QVector<unsigned>>("expected");

    QTest::newRow("8 to 16 bits") << 8 << 3 << 16 << 3 << false << 255u << QVector<unsigned>{65535, 65535, 65535};
    QTest::newRow("16 to 8 bits") << 16 << 3 << 8 << 3 << false << 32896u << QVector<unsigned>{128, 128, 128};
    QTest::newRow("12 to 16 bits") << 12 << 1 << 16 << 1 << false << 4095u << QVector<unsigned>{65535};
    QTest::newRow("grey filled") << 8 << 1 << 8 << 4 << true << 77u << QVector<unsigned>{77, 77, 77, 77};
    QTest::newRow("grey not filled") << 8 << 1 << 8 << 4 << false << 77u << QVector<unsigned>{77, 0, 0, 0};
    QTest::newRow("fewer channels") << 16 << 4 << 16 << 2 << true << 1234u << QVector<unsigned>{1234, 1234};
}

void TestColorImage::copyRows()
{
    QFETCH(int, srcBits);
    QFETCH(int, srcChannels);
    QFETCH(int, dstBits);
    QFETCH(int, dstChannels);
    QFETCH(bool, fill);
    QFETCH(unsigned, value);
    QFETCH(QVector<unsigned>, expected);

    Img src(Qv_ColorImageIF::createColorImage(3, 2, kNone, srcBits, srcChannels, 0, false));
    // The destination has one extra channel and a reversed layout, so copied samples must be
    // placed by offsets rather than by position.
    Img dst(Qv_ColorImageIF::createColorImage(3, 2, kNone, dstBits, dstChannels, 1, true));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < srcChannels; ++k)
                setEntry(*src, r, c, k, value);
    // The column named fill hides the helper inside this function, which is why the helper is
    // called below as ::fill.
    QVERIFY(fill ? dst->copyFrom_fillChannels(*src) : dst->copyFrom(*src));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < dstChannels; ++k)
                QCOMPARE(entry(*dst, r, c, k), expected[k]);

    // Rows outside either image and differing sizes are refused; nothing is written.
    ::fill(*dst, {9, 9, 9, 9});
    Img taller(Qv_ColorImageIF::createColorImage(3, 3, kNone, srcBits, srcChannels, 0, false));
    QVERIFY(!dst->copyFrom(*taller));
    QVERIFY(!dst->copyFrom_fillChannels(*taller));
    QCOMPARE(entry(*dst, 0, 0, 0), 9u);
    Img wider(Qv_ColorImageIF::createColorImage(4, 2, kNone, srcBits, srcChannels, 0, false));
    QVERIFY(!dst->copyRowFrom(*wider, 0, 0, false));
    QVERIFY(!dst->copyRowFrom(*src, 2, 0, false));
    QVERIFY(!dst->copyRowFrom(*src, 0, -1, false));
    QVERIFY(!dst->copyFrom(*src, 2, 1, 0)); // source row 2 does not exist
    QVERIFY(dst->copyFrom(*src, 0, 5, 5));  // no rows: nothing to do
    // Copying one row writes destination row 0 only, and row 1 keeps the 9 written before.
    QVERIFY(dst->copyFrom(*src, 1, 1, 0));
    QCOMPARE(entry(*dst, 0, 0, 0), expected[0]);
    QCOMPARE(entry(*dst, 1, 0, 0), 9u);
}

// last -1 means up to the last channel. A range starting past the last channel, ending before its
// start or starting below 0 is refused, and nothing changes. Inverting 0 gives 255 for 8 bits,
// 65535 for 12 and 16 bits, and 1.0 for 32-bit floats.
void TestColorImage::invertChannels_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("firstChanged");
    QTest::addColumn<int>("lastChanged");

    QTest::newRow("channels 4.. of 6") << 8 << 6 << false << 4 << -1 << true << 4 << 5;
    QTest::newRow("reversed 6 channels") << 8 << 6 << true << 4 << -1 << true << 4 << 5;
    QTest::newRow("16-bit reversed") << 16 << 3 << true << 0 << 2 << true << 0 << 2;
    QTest::newRow("float") << 32 << 2 << false << 1 << 1 << true << 1 << 1;
    QTest::newRow("four channels from 4") << 8 << 4 << false << 4 << -1 << false << 0 << -1;
    QTest::newRow("last before first") << 8 << 6 << false << 2 << 1 << false << 0 << -1;
    QTest::newRow("negative first") << 8 << 6 << false << -1 << 2 << false << 0 << -1;
    QTest::newRow("12 bits") << 12 << 1 << false << 0 << 0 << true << 0 << 0;
}

void TestColorImage::invertChannels()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(bool, reverse);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, ok);
    QFETCH(int, firstChanged);
    QFETCH(int, lastChanged);

    // An exactly sized buffer: any byte written outside the image is caught by the sanitizer,
    // and the guard bytes around it must stay.
    const int bpc = (bits + 7) / 8;
    // 3 x 2 pixels with no extra channels need exactly width * height * channels * bytes per
    // channel, with one 0xAB guard byte on each side.
    const int size = 3 * 2 * channels * bpc;
    std::vector<unsigned char> guarded(size_t(size + 2), 0xAB);
    unsigned char* start = guarded.data() + 1;
    std::memset(start, 0, size_t(size));
    // For reversed layouts the pointer is set on the last channel's slot of pixel 0, so channels
    // at negative offsets still land inside the buffer.
    Img img(Qv_ColorImageIF::createColorImage(start + (reverse ? (channels - 1) * bpc : 0), 3, 2, kNone, bits,
                                              channels, 0, reverse));
    QVERIFY(img);
    QCOMPARE(img->invert(first, last), ok);
    QCOMPARE(guarded.front(), 0xAB);
    QCOMPARE(guarded.back(), 0xAB);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < channels; ++k) {
                // Refused rows use lastChanged -1, so no channel counts as changed.
                const bool changed = k >= firstChanged && k <= lastChanged;
                if (bits == 32) {
                    float v;
                    std::memcpy(&v, img->data(r, c, k), sizeof v);
                    QCOMPARE(v, changed ? 1.0f : 0.0f);
                } else {
                    QCOMPARE(entry(*img, r, c, k), changed ? (bits > 8 ? 65535u : 255u) : 0u);
                }
            }
}

// Rows give the expected PSD mode and depth: 1 for grey, 3 for RGB, 4 for CMYK, 9 for Lab and 7
// for two or six channels. 12-bit images are written at depth 16.
void TestColorImage::psdFile_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("depth");
    QTest::addColumn<unsigned>("firstSample"); // channel 0 of pixel 0 as stored in the file

    QTest::newRow("grey") << int(kNone) << 8 << 1 << false << 1 << 8 << 0u;
    QTest::newRow("RGB reversed") << int(kRGB) << 8 << 3 << true << 3 << 8 << 0u;
    QTest::newRow("CMYK 16") << int(kCMYK) << 16 << 4 << false << 4 << 16 << 0u;
    QTest::newRow("12 bits shifted") << int(kRGB) << 12 << 3 << false << 3 << 16 << 0u;
    QTest::newRow("Lab 8") << int(kLab) << 8 << 3 << false << 9 << 8 << 0u;
    QTest::newRow("Lab 16") << int(kLab) << 16 << 3 << false << 9 << 16 << 0u;
    QTest::newRow("two channels") << int(kNone) << 8 << 2 << false << 7 << 8 << 0u;
    QTest::newRow("six channels") << int(static_cast<Space>(fourcc("6CLR"))) << 8 << 6 << false << 7 << 8 << 0u;
}

void TestColorImage::psdFile()
{
    QFETCH(int, space);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(bool, reverse);
    QFETCH(int, mode);
    QFETCH(int, depth);

    const int w = 3, h = 2;
    Img img(Qv_ColorImageIF::createColorImage(w, h, Space(space), bits, channels, 0, reverse));
    // top is the largest sample value: 255, 4095 for 12 bits or 65535 for 16 bits.
    const unsigned top = bits == 8 ? 255u : (1u << bits) - 1u;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < channels; ++k)
                setEntry(*img, r, c, k, (r * w + c + 10 * k) % (top + 1));
    setEntry(*img, 1, 2, 0, top); // the last sample of channel 0 at full scale

    QTemporaryDir dir;
    const QString path = dir.filePath("image.psd");
    QVERIFY(img->saveAsPSD(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    const int bytes = depth / 8;
    // A 40-byte header precedes the planes: version 1 at 4, channels at 12, height at 14, width at
    // 18, depth at 22, mode at 24, a zero-length section at 26 and compression 0 at 38. For
    // example, 8-bit RGB makes 40 + 3 * 3 * 2 = 58 bytes.
    QCOMPARE(b.size(), 40 + channels * w * h * bytes);
    QCOMPARE(b.left(4), QByteArray("8BPS"));
    QCOMPARE(be16(b, 4), quint16(1));
    QCOMPARE(be16(b, 12), quint16(channels));
    QCOMPARE(be32(b, 14), quint32(h));
    QCOMPARE(be32(b, 18), quint32(w));
    QCOMPARE(be16(b, 22), quint16(depth));
    QCOMPARE(be16(b, 24), quint16(mode));
    QCOMPARE(be32(b, 26), 0u);
    QCOMPARE(be16(b, 38), quint16(0));

    auto sample = [&](int k, int r, int c) {
        // Samples are stored plane by plane, ordered by channel, then row, then column, each
        // taking depth / 8 big-endian bytes.
        const int at = 40 + ((k * h + r) * w + c) * bytes;
        return bytes == 1 ? unsigned(quint8(b[at])) : unsigned(be16(b, at));
    };
    // Channel planes in order; 16-bit samples use the full scale.
    for (int k = 0; k < channels; ++k)
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // That sample was overwritten with top, so it is checked after the loop.
                if (k == 0 && r == 1 && c == 2)
                    continue;
                unsigned v = (r * w + c + 10 * k) % (top + 1);
                // 12-bit values move to the top of 16 bits, as 4095 becomes 65520.
                if (bits > 8)
                    v <<= 16 - bits;
                // 16-bit Lab L* is scaled by 257 / 256 with rounding and capped at 65535, so
                // 0xFF00 gives (65280 * 257 + 128) / 256 = 65535.
                if (mode == 9 && bits == 16 && k == 0)
                    v = qMin(65535u, (v * 257u + 128u) / 256u);
                QCOMPARE(sample(k, r, c), v);
            }
    // 12-bit samples are shifted to the top; 16-bit Lab stores L* 100 (0xFF00 here) as 0xFFFF.
    QCOMPARE(sample(0, 1, 2), depth == 8 ? 255u : mode == 9 ? 65535u : top << (16 - bits));
}

void TestColorImage::psdFailures()
{
    QTemporaryDir dir;
    Img img(Qv_ColorImageIF::createColorImage(2, 2, kRGB, 8, 3, 0, false));
    fill(*img, {1, 2, 3});
    // A folder that does not exist and an empty path both make saving fail.
    QVERIFY(!img->saveAsPSD(dir.filePath("missing/folder/image.psd")));
    QVERIFY(!img->saveAsPSD(QString()));

    // A failed write leaves an existing file whole.
    const QString path = dir.filePath("keep.psd");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Img floats(Qv_ColorImageIF::createColorImage(2, 2, kRGB, 32, 3, 0, false));
    QVERIFY(!floats->saveAsPSD(path));
    // With all offsets 0, every pixel addresses the same three bytes, so a 30001-pixel row fits in
    // the small image's buffer and only the width can make saving fail.
    Img huge(Qv_ColorImageIF::createColorImage(img->data(0), 30001, 1, kRGB, 8, 3, 0LL, 0LL, 0LL));
    QVERIFY(huge);
    QVERIFY(!huge->saveAsPSD(path));
    // A width of 0 is accepted at creation but not for saving.
    Img empty(Qv_ColorImageIF::createColorImage(0, 2, kRGB, 8, 3, 0, false));
    QVERIFY(!empty->saveAsPSD(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

void TestColorImage::neutralizeAndGamma_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<unsigned>("value");
    QTest::addColumn<double>("neutral");
    QTest::addColumn<double>("gamma");
    QTest::addColumn<double>("gain");
    QTest::addColumn<unsigned>("expected");

    QTest::newRow("gamma 2") << 8 << 64u << 1.0 << 2.0 << 1.0 << 128u;  // sqrt(64/255) * 255 = 127.75
    QTest::newRow("gamma 1") << 8 << 64u << 1.0 << 1.0 << 1.0 << 64u;
    // Gamma 0 leaves samples as gamma 1 does.
    QTest::newRow("gamma 0") << 8 << 64u << 1.0 << 0.0 << 1.0 << 64u;
    // Channels 0 and 1 are scaled by the neutral factor 2 and channel 2 by 1. Gain 0 gives the
    // same 20000 that gain 1 would, and 40000 * 2 clips to 65535.
    QTest::newRow("neutral") << 16 << 10000u << 2.0 << 1.0 << 0.0 << 20000u;
    QTest::newRow("neutral clipped") << 16 << 40000u << 2.0 << 1.0 << 1.0 << 65535u;
    // Gain multiplies: 100 * 1.5 = 150, while 200 * 1.5 = 300 clips to 255.
    QTest::newRow("gain") << 8 << 100u << 1.0 << 1.0 << 1.5 << 150u;
    QTest::newRow("gain clipped") << 8 << 200u << 1.0 << 1.0 << 1.5 << 255u;
}

void TestColorImage::neutralizeAndGamma()
{
    QFETCH(int, bits);
    QFETCH(unsigned, value);
    QFETCH(double, neutral);
    QFETCH(double, gamma);
    QFETCH(double, gain);
    QFETCH(unsigned, expected);

    Img img(Qv_ColorImageIF::createColorImage(2, 2, kRGB, bits, 3, 0, false));
    fill(*img, {value, value, value});
    double n[3] = {neutral, neutral, 1.0};
    QVERIFY(img->applyNeutralizeAndGamma(n, nullptr, nullptr, gamma, gain));
    QCOMPARE(entry(*img, 1, 1, 0), expected);
    // Channel 2 keeps factor 1, so it matches the expected value only when the neutral factor is 1
    // as well.
    if (neutral == 1.0)
        QCOMPARE(entry(*img, 0, 1, 2), expected);
}

void TestColorImage::toneCurves()
{
    // A Bezier curve comes before a spline, and a spline before the gamma.
    const Qv_BezierLut curve(QMap<double, double>{{0, 0}, {40, 70}, {100, 100}});
    const Qv_Spline1 spline(QMap<double, double>{{0, 0}, {0.5, 0.25}, {1, 1}});
    for (int bits : {8, 16}) {
        const unsigned full = bits == 8 ? 255u : 65535u;
        // A third of full scale, 85 or 21845, lies where the Bezier curve lifts and the spline
        // lowers, so the checks below can tell which one was applied.
        const unsigned value = full / 3;
        const double v = double(value) / full;
        // Clamps to 0..1, then rounds to the nearest code.
        auto expected = [full](double x) { return unsigned(std::floor(qBound(0.0, x, 1.0) * full + 0.5)); };
        QVERIFY(curve.apply(v) > v + 0.05);
        QVERIFY(spline.apply(v, 1.0) < v - 0.05);

        Img img(Qv_ColorImageIF::createColorImage(3, 2, kRGB, bits, 3, 0, false));
        fill(*img, {value, value, value});
        // With a Bezier curve given, the result equals the curve alone, with neither the spline
        // nor gamma 2 changing it.
        QVERIFY(img->applyNeutralizeAndGamma(nullptr, &curve, &spline, 2.0, 1.0));
        QCOMPARE(entry(*img, 1, 2, 1), expected(curve.apply(v)));
        fill(*img, {value, value, value});
        // With only the spline, the result equals the spline alone, without gamma 2.
        QVERIFY(img->applyNeutralizeAndGamma(nullptr, nullptr, &spline, 2.0, 1.0));
        QCOMPARE(entry(*img, 0, 0, 0), expected(spline.apply(v, 1.0)));
    }
}

// The reference holds the given value in channel 1 and 0 elsewhere, and the white level is
// 200/255. The expected sample is value * 200 / reference, clipped at 255, so 60 * 200 / 100 =
// 120. A reference of 0 leaves the sample unchanged.
void TestColorImage::shadingCorrection_data()
{
    QTest::addColumn<unsigned>("reference");
    QTest::addColumn<unsigned>("value");
    QTest::addColumn<unsigned>("expected");

    QTest::newRow("reference at white") << 200u << 100u << 100u;
    QTest::newRow("darker reference brightens") << 100u << 60u << 120u;
    QTest::newRow("clipped at full scale") << 50u << 100u << 255u;
    QTest::newRow("black reference leaves") << 0u << 100u << 100u;
}

void TestColorImage::shadingCorrection()
{
    QFETCH(unsigned, reference);
    QFETCH(unsigned, value);
    QFETCH(unsigned, expected);

    Img img(Qv_ColorImageIF::createColorImage(2, 1, kRGB, 8, 3, 0, false));
    Img ref(Qv_ColorImageIF::createColorImage(2, 1, kRGB, 8, 3, 0, false));
    fill(*img, {value, value, value});
    fill(*ref, {0, reference, 0});
    QVERIFY(img->applyShadingCorrection(*ref, 200.0 / 255.0, 1));
    // Channel 2 of the image is corrected by channel 1 of the reference, the channel passed to the
    // call.
    QCOMPARE(entry(*img, 0, 1, 2), expected);

    // A white level of 0, a channel index past the last one and a reference with a different
    // channel count are all refused.
    QVERIFY(!img->applyShadingCorrection(*ref, 0.0, 1));
    QVERIFY(!img->applyShadingCorrection(*ref, 1.0, 3));
    Img other(Qv_ColorImageIF::createColorImage(2, 1, kRGB, 8, 4, 0, false));
    QVERIFY(!img->applyShadingCorrection(*other, 1.0, 0));
}

// A width of 0 is accepted, and its samples span no bytes. Neutralize, Lab conversion and
// inversion succeed, and copying from another empty image succeeds despite its different space and
// depth. White balance fails.
void TestColorImage::emptyImages()
{
    Img img(Qv_ColorImageIF::createColorImage(0, 3, kRGB, 16, 3, 0, false));
    QVERIFY(img);
    QCOMPARE(Qv_ColorImage::maxOffset(0, 3, 3, 0, 6, 2) - Qv_ColorImage::minOffset(0, 3, 3, 0, 6, 2), 0LL);
    QVERIFY(img->applyNeutralizeAndGamma(nullptr, nullptr, nullptr, 2.2, 1.0));
    QVERIFY(img->convertLab_CIE2ICC());
    QVERIFY(img->invert(0, -1));
    Img other(Qv_ColorImageIF::createColorImage(0, 3, kLab, 8, 3, 0, false));
    QVERIFY(img->copyFrom(*other));
    double f[3];
    QVERIFY(!img->autoWhiteBalance(f));
}

// Builds main for this test object without creating a QApplication.
QTEST_APPLESS_MAIN(TestColorImage)
#include "tst_colorimage.moc"
