/*
 * Qt Test cases for the pixel buffer and the small value types that travel with an image. The
 * RawImage slots create their own images, and the `_data` functions feed one case per row through
 * QFETCH. The data type and size are set by allocate, copies and the byte form; the cases then
 * check the layout, what is refused, and that a refusal leaves the image empty. The cases after
 * them check PixelMemory::prepareForFilling, the RawImageIF factories, ExifInfo::Rational and
 * TransferFunction, each on its own.
 */
#include "image/core/ExifInfo.h"
#include "image/core/PixelMemory.h"
#include "image/core/RawImage.h"
#include "image/core/TransferFunction.h"

#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <memory>
#include <thread>

// The pixel buffer, its byte form, and the small value types an image carries.
class TestRawImage : public QObject
{
    Q_OBJECT

private slots:
    void emptyImage();
    void allocateAndAccess_data();
    void allocateAndAccess();
    void allocateRefusesImpossibleSizes_data();
    void allocateRefusesImpossibleSizes();
    void freeDataEmpties();
    void copyAndAssignment();
    void buffersOfEverySizeLiveAlike_data();
    void buffersOfEverySizeLiveAlike();
    void preparingForFillingKeepsTheBytes_data();
    void preparingForFillingKeepsTheBytes();
    void factories();
    void byteFormLayout();
    void byteFormRoundTrip_data();
    void byteFormRoundTrip();
    void byteFormRefused_data();
    void byteFormRefused();
    void olderByteFormsStillRead();
    void minMax();
    void infoIsPerThread();
    void rationalFromDouble_data();
    void rationalFromDouble();
    void rationalOperations();
    void transferFunction();
};

// A default image has sample type 0, no size and 8 bits in 1 byte; freeData reports false because
// nothing is held.
void TestRawImage::emptyImage()
{
    RawImage image;
    QCOMPARE(image.getSampleType(), 0);
    QCOMPARE(image.getWidth(), 0u);
    QCOMPARE(image.getHeight(), 0u);
    QCOMPARE(image.getBitsPerSample(), quint16(8));
    QCOMPARE(image.getBytesPerSample(), quint16(1));
    QCOMPARE(image.getBytesPerRow(), 0u);
    QCOMPARE(image.freeData(), false);
}

void TestRawImage::allocateAndAccess_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("sampleType");
    // The sample type follows the bit depth: 8 bits gives 1, 16 gives 2 and 32 gives 3.
    QTest::newRow("8") << 8 << 1;
    QTest::newRow("16") << 16 << 2;
    QTest::newRow("32") << 32 << 3;
}

void TestRawImage::allocateAndAccess()
{
    QFETCH(int, bits);
    QFETCH(int, sampleType);
    RawImage image;
    image.allocate(5, 3, 3, ushort(bits));
    QCOMPARE(image.getSampleType(), sampleType);
    QCOMPARE(image.getBitsPerSample(), quint16(bits));
    // Bytes per row are width × channels × bits / 8; for 16 bits that is 5 × 3 × 2 = 30.
    QCOMPARE(image.getBytesPerRow(), quint32(5 * 3 * bits / 8));
    for (uint y = 0; y < 3; ++y)
        for (uint x = 0; x < 5; ++x)
            for (uint c = 0; c < 3; ++c) {
                // v is the sample's own index, so each expected value can be worked out; for
                // example (x 4, y 2, c 2) gives (2 × 5 + 4) × 3 + 2 = 44.
                const uint v = (y * 5 + x) * 3 + c;
                if (bits == 8)
                    image.setValue8(x, y, c, uchar(v));
                else if (bits == 16)
                    image.setValue16(x, y, c, ushort(v * 300));
                else
                    image.setValue32(x, y, c, v * 0.5f);
            }
    // Sample c of pixel (x, y) is element (y * width + x) * channels + c; rows follow directly.
    if (bits == 8) {
        // A row holds 15 samples, so index 43 is pixel (4, 2), channel 1, which was given the
        // value 43.
        QCOMPARE(image.getSample8(2 * 15 + 4 * 3 + 1), uchar(2 * 15 + 4 * 3 + 1));
        // Row 1 starts at sample 15, so its element 3 is sample 18.
        QCOMPARE(image.getRow8(1)[3], uchar(18));
        // Pixel (1, 1), channel 2 is (5 + 1) × 3 + 2 = 20.
        QCOMPARE(image.getPixel8(1, 1)[2], uchar(20));
    } else if (bits == 16) {
        // Sample 44 was written as 44 × 300 = 13200, which still fits in 16 bits.
        QCOMPARE(image.getValue16(4, 2, 2), ushort(44 * 300));
        QCOMPARE(image.getRow16(2)[0], ushort(30 * 300));
        QCOMPARE(image.getPixel16(1, 0)[1], ushort(4 * 300));
    } else {
        // (3, 1, 0) is sample 24, stored as 24 × 0.5.
        QCOMPARE(image.getValue32(3, 1, 0), 24 * 0.5f);
        QCOMPARE(image.getRow32(1)[1], 16 * 0.5f);
        QCOMPARE(image.getSample32(44), 22.0f);
    }
    RawImage other;
    other.allocate(5, 3, 3, ushort(bits));
    // setData copies a whole buffer of the same layout from a raw pointer; the byte comparison
    // below covers all getDataSize bytes.
    other.setData(image.getRow8(0));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(other.getRow8(0)), int(image.getDataSize())),
             QByteArray(reinterpret_cast<const char*>(image.getRow8(0)), int(image.getDataSize())));
}

void TestRawImage::allocateRefusesImpossibleSizes_data()
{
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    // 65536 × 65536 samples is exactly 2^32.
    QTest::newRow("samples reach 2^32") << 65536u << 65536u << 1 << 8;
    // 0x80000000 × 4 is 2^33, which wraps to 0 in 32 bits and must not pass as a small size.
    QTest::newRow("width x height wraps 32 bits") << 0x80000000u << 4u << 3 << 16;
    // 40000 × 30000 floats of 4 bytes is 4.8 × 10^9 bytes.
    QTest::newRow("float bytes above the cap") << 40000u << 30000u << 1 << 32;
    QTest::newRow("zero width") << 0u << 10u << 3 << 8;
    QTest::newRow("zero channels") << 10u << 10u << 0 << 8;
    // Only 8, 16 and 32 bits are taken.
    QTest::newRow("12 bits") << 10u << 10u << 3 << 12;
}

void TestRawImage::allocateRefusesImpossibleSizes()
{
    QFETCH(uint, width);
    QFETCH(uint, height);
    QFETCH(int, channels);
    QFETCH(int, bits);
    RawImage image;
    // A 2 × 2 buffer is taken first, so the checks below show that a refused allocate also drops
    // what the image held.
    image.allocate(2, 2, 1, 8);
    image.allocate(width, height, ushort(channels), ushort(bits));
    QCOMPARE(image.getSampleType(), 0);
    QVERIFY(!image._data);
    QCOMPARE(image.getWidth(), 0u);
}

// freeData reports true only when it gave back a buffer. It clears the size and channels but
// leaves the `_extra` bytes alone.
void TestRawImage::freeDataEmpties()
{
    RawImage image;
    image.allocate(2, 2, 3, 16);
    image._extra[3] = 5;
    QCOMPARE(image.freeData(), true);
    QCOMPARE(image.freeData(), false);
    QCOMPARE(image.getWidth(), 0u);
    QCOMPARE(image.getChannels(), quint16(0));
    QCOMPARE(image.getDataSize(), quint64(0));
    QCOMPARE(image._extra[3], uchar(5));
}

void TestRawImage::copyAndAssignment()
{
    RawImage source;
    source.allocate(3, 2, 4, 16);
    // 3 × 2 pixels × 4 channels is 24 samples.
    for (uint i = 0; i < 24; ++i)
        source.getRow16(0)[i] = ushort(i * 1000);
    source._extra[59] = 7;

    RawImage copy(source);
    QCOMPARE(copy.getSampleType(), 2);
    QCOMPARE(copy.getChannels(), quint16(4));
    QCOMPARE(copy._extra[59], uchar(7));
    // The copy owns its own buffer and does not share the source's.
    QVERIFY(copy._data != source._data);
    // (2, 1, 3) is sample (1 × 3 + 2) × 4 + 3 = 23, written as 23000.
    QCOMPARE(copy.getValue16(2, 1, 3), ushort(23000));

    RawImage assigned;
    assigned.allocate(1, 1, 1, 8);
    assigned = source;
    // The source is changed after the assignment, so an unchanged value shows that the assigned
    // image holds its own copy.
    source.setValue16(2, 1, 3, 1);
    QCOMPARE(assigned.getValue16(2, 1, 3), ushort(23000));

    RawImage empty;
    empty._extra[0] = 9;
    // Copying an image that holds no pixels still carries the `_extra` bytes.
    const RawImage emptyCopy(empty);
    QCOMPARE(emptyCopy.getSampleType(), 0);
    QCOMPARE(emptyCopy._extra[0], uchar(9));
}

void TestRawImage::buffersOfEverySizeLiveAlike_data()
{
    // Buffers from a few megabytes on are had another way than small ones; each must hold its
    // pixels through copies, swaps with the other kind and the byte form, and be given back the
    // way it was had (the address sanitizer reports a mismatch).
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");
    QTest::newRow("small") << 300u << 200u;
    // 1024 × 341 × 6 = 2,095,104 bytes, just under 2,097,152; the next row's 1024 × 342 × 6 =
    // 2,101,248 is just over it.
    QTest::newRow("just below 2 MB") << 1024u << 341u;
    QTest::newRow("just above 2 MB") << 1024u << 342u;
    // 1021 × 1201 × 6 = 7,357,326 bytes, which is not a multiple of 4096.
    QTest::newRow("not a whole page") << 1021u << 1201u;
    QTest::newRow("tens of MB") << 4000u << 1500u;
}

void TestRawImage::buffersOfEverySizeLiveAlike()
{
    QFETCH(uint, width);
    QFETCH(uint, height);
    // Each image gets its own seed, so after a swap the pattern shows which buffer ended up where.
    auto fill = [](RawImage& image, ushort seed) {
        const quint64 words = image.getDataSize() / 2;
        for (quint64 i = 0; i < words; ++i)
            image.getRow16(0)[i] = ushort(i * 2654435761u + seed);
    };
    auto holds = [](const RawImage& image, ushort seed) {
        const quint64 words = image.getDataSize() / 2;
        for (quint64 i = 0; i < words; ++i)
            if (image.getRow16(0)[i] != ushort(i * 2654435761u + seed))
                return false;
        // An empty buffer counts as not holding the pattern, so a freed or lost buffer fails the
        // check.
        return words > 0;
    };
    RawImage image;
    image.allocate(width, height, 3, 16);
    QCOMPARE(image.getSampleType(), 2);
    QCOMPARE(image.getDataSize(), quint64(width) * height * 6);
    fill(image, 1);

    RawImage copy(image);
    QVERIFY(holds(copy, 1));
    RawImage small;
    small.allocate(7, 5, 3, 16);
    fill(small, 2);
    // Each buffer changes hands and is given back by its new owner.
    copy.swap(small);
    QVERIFY(holds(copy, 2));
    QVERIFY(holds(small, 1));
    // The large buffer, now owned by `small` after the swap, is given back from there.
    small.freeData();
    // Assigning over the 7 × 5 buffer replaces it with a copy of the large one.
    copy = image;
    QVERIFY(holds(copy, 1));

    RawImage back;
    back.fromByteArray(image.toByteArray());
    QVERIFY(holds(back, 1));
    QCOMPARE(back.getWidth(), width);
    // Reallocating the large buffer read from the byte form at a small size must give the old one
    // back and leave the new one usable.
    back.allocate(7, 5, 3, 16);
    fill(back, 3);
    QVERIFY(holds(back, 3));
    QVERIFY(image.freeData());
    // Freeing the original leaves the copy's pixels as they were.
    QVERIFY(holds(copy, 1));
}

void TestRawImage::preparingForFillingKeepsTheBytes_data()
{
    // A reader prepares the rows it is about to read into; the pages around them (other rows of
    // the image, other memory on the heap) are prepared with them and must keep what they hold.
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");
    QTest::addColumn<quint64>("from");
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("small, all of it") << 300u << 200u << quint64(0) << quint64(300 * 200 * 6);
    QTest::newRow("small, inside one page") << 300u << 200u << quint64(10) << quint64(100);
    QTest::newRow("large, all of it") << 1021u << 1201u << quint64(0) << quint64(1021 * 1201 * 6);
    // The range starts at byte 4097 and spans 3 << 20 = 3,145,728 bytes, so neither end falls on a
    // multiple of 4096.
    QTest::newRow("large, across pages at odd ends") << 1021u << 1201u << quint64(4097) << quint64(3 << 20);
    // This range starts 5000 bytes before the end of the 7,357,326-byte buffer and reaches its
    // last byte.
    QTest::newRow("large, to the last byte")
        << 1021u << 1201u << quint64(1021 * 1201 * 6 - 5000) << quint64(5000);
    // A zero-length range must change nothing.
    QTest::newRow("nothing") << 300u << 200u << quint64(77) << quint64(0);
}

void TestRawImage::preparingForFillingKeepsTheBytes()
{
    QFETCH(uint, width);
    QFETCH(uint, height);
    QFETCH(quint64, from);
    QFETCH(quint64, bytes);
    auto pattern = [](quint64 i, uchar seed) { return uchar(i * 2654435761u + seed); };
    RawImage image;
    image.allocate(width, height, 3, 16);
    QCOMPARE(image.getSampleType(), 2);
    const quint64 size = image.getDataSize();
    // The range must lie inside the buffer, or the preparation would touch memory the image does
    // not own.
    QVERIFY(from + bytes <= size);
    uchar* data = image.getRow8(0);
    for (quint64 i = 0; i < size; ++i)
        data[i] = pattern(i, 1);
    // Every byte of the buffer, inside the range or not, is checked afterwards against the pattern
    // written before.
    PixelMemory::prepareForFilling(data + from, bytes);
    for (quint64 i = 0; i < size; ++i)
        if (data[i] != pattern(i, 1))
            QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));

    // Fresh memory prepared, then filled, holds what was written into it.
    RawImage fresh;
    fresh.allocate(width, height, 3, 16);
    uchar* rows = fresh.getRow8(0);
    PixelMemory::prepareForFilling(rows + from, bytes);
    for (quint64 i = from; i < from + bytes; ++i)
        rows[i] = pattern(i, 2);
    for (quint64 i = from; i < from + bytes; ++i)
        if (rows[i] != pattern(i, 2))
            QFAIL(qPrintable(QStringLiteral("byte %1 not kept").arg(i)));
}

void TestRawImage::factories()
{
    // The factory without arguments gives an empty image (sample type 0).
    std::unique_ptr<RawImageIF> empty(RawImageIF::create());
    QCOMPARE(empty->getSampleType(), 0);
    std::unique_ptr<RawImageIF> made(RawImageIF::create(4, 4, 1, 32));
    QCOMPARE(made->getSampleType(), 3);
    made->setValue32(3, 3, 0, 0.25f);
    // The copying factory gives a separate image with the same size and values.
    std::unique_ptr<RawImageIF> copy(RawImageIF::create(*made));
    QVERIFY(copy);
    QCOMPARE(copy->getWidth(), 4u);
    QCOMPARE(copy->getValue32(3, 3, 0), 0.25f);
}

void TestRawImage::byteFormLayout()
{
    // 2 × 1 pixels × 3 channels × 2 bytes is 12 pixel bytes.
    RawImage image;
    image.allocate(2, 1, 3, 16);
    for (uint i = 0; i < 6; ++i)
        image.getRow16(0)[i] = ushort(0x1000 * i + 0x12);
    const QByteArray form = image.toByteArray();
    // The size is 248 header bytes + 12 pixel bytes + 7 trailer bytes = 267, which is 12 + 255.
    QCOMPARE(form.size(), 12 + 255);
    const char* p = form.constData();
    QCOMPARE(form.mid(0, 8), QByteArray(8, '\0'));
    QCOMPARE(form.mid(8, 8), QByteArray("RawImage"));
    // Offset 16 holds the version, which is 1.
    QCOMPARE(qFromLittleEndian<qint32>(p + 16), 1);
    QCOMPARE(qFromLittleEndian<qint32>(p + 24), 2);
    QCOMPARE(qFromLittleEndian<quint32>(p + 28), 2u);
    QCOMPARE(qFromLittleEndian<quint32>(p + 32), 1u);
    QCOMPARE(qFromLittleEndian<quint16>(p + 36), quint16(3));
    // The places of a resolution and of camera names stay zero: those belong to the file's header.
    QCOMPARE(form.mid(38, 176 - 38), QByteArray(176 - 38, '\0'));
    // Offset 240 holds the pixel byte count as a 64-bit number, and the pixels start at 248.
    QCOMPARE(qFromLittleEndian<qint64>(p + 240), qint64(12));
    QCOMPARE(qFromLittleEndian<quint16>(p + 248 + 10), quint16(0x5012));
    QCOMPARE(form.right(7), QByteArray(7, '\0'));
}

void TestRawImage::byteFormRoundTrip_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::newRow("8-bit grey") << 8 << 1;
    QTest::newRow("16-bit RGB") << 16 << 3;
    // 31 float channels test a channel count far beyond colour images.
    QTest::newRow("float spectral") << 32 << 31;
}

void TestRawImage::byteFormRoundTrip()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    RawImage image;
    image.allocate(7, 5, ushort(channels), ushort(bits));
    for (quint64 i = 0; i < image.getDataSize(); ++i)
        image._data[i] = uchar(i * 31 + 5);
    for (int i = 0; i < RawImage::cExtraSize; ++i)
        image._extra[i] = uchar(i + 1);

    RawImage restored;
    restored.fromByteArray(image.toByteArray());
    QCOMPARE(restored.getSampleType(), image.getSampleType());
    QCOMPARE(restored.getWidth(), 7u);
    QCOMPARE(restored.getHeight(), 5u);
    QCOMPARE(restored.getChannels(), quint16(channels));
    QCOMPARE(std::memcmp(restored._extra, image._extra, RawImage::cExtraSize), 0);
    // The `_extra` bytes and every pixel byte come back unchanged.
    QCOMPARE(std::memcmp(restored._data, image._data, image.getDataSize()), 0);
}

void TestRawImage::byteFormRefused_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("truncateTo");
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The token is case-sensitive at both ends: one lowercase letter is enough to refuse it.
    QTest::newRow("token first character") << 8 << QByteArray("r") << -1;
    QTest::newRow("token last character") << 15 << QByteArray("g") << -1;
    QTest::newRow("version 2") << 16 << le32(2) << -1;
    // Only sample types 1 to 3 are read, so 0 and 4 are refused.
    QTest::newRow("sample type 0") << 24 << le32(0) << -1;
    QTest::newRow("sample type 4") << 24 << le32(4) << -1;
    // The whole form is 248 + 2 × 2 × 3 × 2 = 272 bytes; this one is cut to 271.
    QTest::newRow("one pixel byte missing") << 0 << QByteArray() << 248 + 2 * 2 * 3 * 2 - 1;
    QTest::newRow("header only") << 0 << QByteArray() << 248;
    QTest::newRow("shorter than the header") << 0 << QByteArray() << 100;
    // A width of 1,000,000 claims far more pixels than the 24 bytes that follow.
    QTest::newRow("width lies") << 28 << le32(1000000) << -1;
    // 2 × 0xFFFFFFFF × 3 samples goes past 2^32.
    QTest::newRow("height lies past 2^32 samples") << 32 << le32(0xFFFFFFFFu) << -1;
    // A float sample type no longer agrees with the 24 pixel bytes written for 16-bit samples.
    QTest::newRow("sample type claims floats") << 24 << le32(3) << -1;
}

void TestRawImage::byteFormRefused()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, patch);
    QFETCH(int, truncateTo);
    RawImage source;
    source.allocate(2, 2, 3, 16);
    std::memset(source._data, 0x55, source.getDataSize());
    QByteArray form = source.toByteArray();
    // The trailer is optional; a form cut to exactly header + pixels is still whole.
    form.chop(RawImage::cTrailerSize);
    // An empty patch at offset 0 replaces nothing, so the truncating rows change only the length.
    form.replace(offset, patch.size(), patch);
    if (truncateTo >= 0)
        form.truncate(truncateTo);

    RawImage image;
    // The target holds a buffer beforehand, so a refused form must also leave it empty.
    image.allocate(1, 1, 1, 8);
    image.fromByteArray(form);
    QCOMPARE(image.getSampleType(), 0);
    QVERIFY(!image._data);
}

void TestRawImage::olderByteFormsStillRead()
{
    // Forms an older program wrote hold a resolution and camera names, unterminated ones too:
    // the pixels are read, the rest is left to the file's header.
    RawImage source;
    source.allocate(2, 1, 1, 8);
    source.setValue8(1, 0, 0, 77);
    QByteArray form = source.toByteArray();
    char value[4];
    qToLittleEndian<float>(300.0f, value);
    // Offsets 40 and 44 get a resolution of 300, and 48 to 175 get 128 name bytes with no
    // terminating zero.
    form.replace(40, 4, value, 4);
    form.replace(44, 4, value, 4);
    form.replace(48, 128, QByteArray(128, 'x'));
    RawImage image;
    image.fromByteArray(form);
    QCOMPARE(image.getSampleType(), 1);
    QCOMPARE(image.getWidth(), 2u);
    QCOMPARE(image.getValue8(1, 0, 0), uchar(77));
    // Writing the read image again leaves these places zero: the old values are not carried.
    QCOMPARE(image.toByteArray().mid(38, 176 - 38), QByteArray(176 - 38, '\0'));
}

void TestRawImage::minMax()
{
    RawImage image;
    image.allocate(2, 2, 3, 16);
    // Pixels are (10,20,30), (5,25,35), (15,0,65535) and (12,22,32), so channel 0 spans 5 to 15,
    // channel 1 spans 0 to 25, and channel 2 tops out at 65535.
    const ushort values[12] = {10, 20, 30, 5, 25, 35, 15, 0, 65535, 12, 22, 32};
    image.setData(values);
    int lo[3] = {-1, -1, -1}, hi[3] = {-1, -1, -1};
    QVERIFY(image.getMinMax(lo, hi, 3));
    QCOMPARE(lo[0], 5);
    QCOMPARE(hi[0], 15);
    QCOMPARE(lo[1], 0);
    QCOMPARE(hi[1], 25);
    QCOMPARE(hi[2], 65535);
    // Pixel (0, 1) is the third pixel, whose channel 2 is 65535; its high byte is 0xFF.
    QCOMPARE(image.getValue16As8(0, 1, 2), uchar(0xFF));

    image.allocate(2, 1, 2, 8);
    // The image has 2 channels but 3 are asked for, so getMinMax fails.
    QVERIFY(!image.getMinMax(lo, hi, 3));

    image.allocate(1, 1, 3, 32);
    QVERIFY(image.getMinMax(lo, hi, 3));
    // For float data it still reports success, but channel 2 keeps the starting extremes of 65535
    // and 0.
    QCOMPARE(lo[2], 65535);
    QCOMPARE(hi[2], 0);

    RawImage high;
    high.allocate(1, 1, 1, 16);
    high.setValue16(0, 0, 0, 0x1234);
    QCOMPARE(high.getValue16As8(0, 0, 0), uchar(0x12));
}

void TestRawImage::infoIsPerThread()
{
    RawImage image;
    image.allocate(640, 480, 3, 16);
    QCOMPARE(QByteArray(image.getInfo()), QByteArray("image width=640, height=480, channels=3, bits=16\n"));
    // The pointer is read again after another thread has asked for its own text. It must still
    // read 640 × 480, so each thread keeps its own text.
    const char* mine = image.getInfo();
    RawImage other;
    other.allocate(2, 2, 1, 8);
    QByteArray theirs;
    std::thread worker([&] { theirs = other.getInfo(); });
    worker.join();
    QCOMPARE(theirs, QByteArray("image width=2, height=2, channels=1, bits=8\n"));
    QCOMPARE(QByteArray(mine), QByteArray("image width=640, height=480, channels=3, bits=16\n"));
}

void TestRawImage::rationalFromDouble_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    // 2.5 comes out as 25/10, without reducing to 5/2.
    QTest::newRow("2.5") << 2.5 << 25 << 10;
    QTest::newRow("5.6") << 5.6 << 56 << 10;
    QTest::newRow("0.004") << 0.004 << 1 << 250;
    QTest::newRow("1/3") << 1.0 / 3.0 << 1 << 3;
    QTest::newRow("1") << 1.0 << 1 << 1;
    // π is rounded to four decimals, giving 31416/10000.
    QTest::newRow("pi") << 3.14159265 << 31416 << 10000;
}

void TestRawImage::rationalFromDouble()
{
    QFETCH(double, x);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    const ExifInfo::Rational r = ExifInfo::Rational::createFromDouble(x);
    QCOMPARE(r.numerator, numerator);
    QCOMPARE(r.denominator, denominator);
    // The constructor that takes a double gives the same numerator as createFromDouble.
    QCOMPARE(ExifInfo::Rational(x).numerator, numerator);
}

void TestRawImage::rationalOperations()
{
    ExifInfo::Rational r(3, 4);
    QCOMPARE(r.toDouble(), 0.75);
    QCOMPARE(r.invers().numerator, 4);
    // 3/4 × 2 is 6/4, and ÷ 3 is 6/12; neither step reduces the fraction.
    r.multiplyWith(2);
    r.divideBy(3);
    QCOMPARE(r.numerator, 6);
    QCOMPARE(r.denominator, 12);
    QVERIFY(r.isValid());
    // A default Rational and one made from 0.0 are both invalid.
    QVERIFY(!ExifInfo::Rational().isValid());
    ExifInfo::Rational other(1, 2);
    r.swap(other);
    QCOMPARE(r.denominator, 2);
    QCOMPARE(other.numerator, 6);
    const ExifInfo::Rational zero = ExifInfo::Rational::createFromDouble(0.0);
    QVERIFY(!zero.isValid());
    const ExifInfo exif;
    // A fresh ExifInfo has zero ISO and a focal length with denominator 0.
    QCOMPARE(exif.isoSpeedRatings, 0);
    QCOMPARE(exif.focalLength.denominator, 0);
}

void TestRawImage::transferFunction()
{
    QVector<quint16> r(256), g(256), b(256);
    for (int i = 0; i < 256; ++i) {
        // r[255] = 255 × 257 = 65535, g[3] = 65535 − 3 = 65532 and b[200] = 200.
        r[i] = quint16(i * 257);
        g[i] = quint16(65535 - i);
        b[i] = quint16(i);
    }
    const TransferFunction one(256, r.data(), nullptr, nullptr);
    // Only the first table is given, so count is 1 and table 1 is null.
    QCOMPARE(one.count(), 1);
    QCOMPARE(one.size(), 256);
    QVERIFY(!one.transferFunction(1));
    QCOMPARE(one.transferFunction(0)[255], quint16(65535));
    // A size of 0 or a missing first table gives count 0. A missing third table leaves the first
    // two, so count is 2.
    QCOMPARE(TransferFunction(0, r.data(), g.data(), b.data()).count(), 0);
    QCOMPARE(TransferFunction(4, nullptr, g.data(), b.data()).count(), 0);
    QCOMPARE(TransferFunction(4, r.data(), g.data(), nullptr).count(), 2);

    TransferFunction three(256, r.data(), g.data(), b.data());
    TransferFunction copy(three);
    // clear empties only `three`; the copy taken before keeps all 3 tables.
    three.clear();
    QCOMPARE(three.count(), 0);
    QVERIFY(!three.transferFunction(0));
    QCOMPARE(copy.count(), 3);
    QCOMPARE(copy.transferFunction(1)[3], quint16(65532));
    // An index below 0 gives null, like one past the count.
    QVERIFY(!copy.transferFunction(-1));
    TransferFunction assigned;
    assigned = copy;
    QCOMPARE(assigned.transferFunction(2)[200], quint16(200));
    // swap exchanges the tables, so the empty and the full one trade places.
    assigned.swap(three);
    QCOMPARE(assigned.count(), 0);
    QCOMPARE(three.count(), 3);
}

// The tests need no QApplication, so the appless main runs them.
QTEST_APPLESS_MAIN(TestRawImage)
#include "tst_rawimage.moc"
