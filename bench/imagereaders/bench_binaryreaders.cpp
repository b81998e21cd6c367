// Loading a hyperspectral cube (640 × 512 pixels, 100 bands of 16 bits, band-interleaved by
// line and band-sequential) and a tagged spectral container (1024 × 1024 pixels, 8 frames of
// 16 bits) beside a bare read of the same file into memory.
#include "image/core/Image.h"
#include "tests/support/BigEndianAppend.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// The cube has 640 × 512 = 327,680 pixels in each of 100 bands, and the container has 1024 × 1024
// = 1,048,576 pixels in each of 8 frames.
constexpr int cEnviWidth = 640;
constexpr int cEnviHeight = 512;
constexpr int cEnviBands = 100;
constexpr int cAixSide = 1024;
constexpr int cAixFrames = 8;

QTemporaryDir* gDir = nullptr;

QString fixture(const char* name)
{
    return gDir->filePath(QString::fromLatin1(name));
}

// Returns true only when the file opens and every byte is written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes a text header with the size, band count, data type, interleave and 100 wavelengths (380
// to 776 in steps of 4), and beside it a .raw data file with the same base name.
bool writeEnvi(const char* base, const char* interleave)
{
    QByteArray header = "ENVI\nsamples = " + QByteArray::number(cEnviWidth) + "\nlines = " +
                        QByteArray::number(cEnviHeight) + "\nbands = " + QByteArray::number(cEnviBands) +
                        "\ndata type = 12\ninterleave = " + interleave + "\nwavelength = {\n";
    for (int b = 0; b < cEnviBands; ++b)
        header += QByteArray::number(380 + 4 * b) + ",\n";
    header += "}\n";
    // The data is 640 × 512 × 100 samples of 2 bytes, which is 65,536,000 bytes and still within
    // int range.
    QByteArray data(cEnviWidth * cEnviHeight * cEnviBands * 2, '\0');
    // Samples are stored in host byte order, and each is (i * 7) & 4095, so values stay between 0
    // and 4095; because a sample depends only on its place in the file, the bil and bsq files hold
    // the same bytes and differ only in the header's interleave line.
    quint16* p = reinterpret_cast<quint16*>(data.data());
    for (int i = 0; i < cEnviWidth * cEnviHeight * cEnviBands; ++i)
        p[i] = quint16((i * 7) & 4095);
    return writeBytes(fixture(base) + ".hdr", header) && writeBytes(fixture(base) + ".raw", data);
}

using bigendian::be16;
using bigendian::be32;
using bigendian::be64;

bool writeAix()
{
    QVector<QPair<QByteArray, QByteArray>> tags;
    QByteArray s2sp("S2SP");
    // The three leading values are shifted left by 16 bits, so 400 is stored as 400 × 65536 =
    // 26,214,400.
    be32(s2sp, 400u << 16);
    be32(s2sp, 700u << 16);
    be32(s2sp, 10u << 16);
    be16(s2sp, cAixFrames);
    be16(s2sp, 31);
    be16(s2sp, 1);
    s2sp.append(QByteArray(10, '\0'));
    // A table of 31 rows with one float per frame follows; each float's bit pattern is copied out
    // with memcpy and written big-endian, so for m = 30 and f = 7 the value is 0.37.
    for (int m = 0; m < 31; ++m)
        for (int f = 0; f < cAixFrames; ++f) {
            const float w = float(m + f) / 100.0f;
            quint32 bits;
            std::memcpy(&bits, &w, 4);
            be32(s2sp, bits);
        }
    tags.append({"S2SP", s2sp});
    // Each frame tag's code is FR plus the frame index in 2 bytes, and its block repeats that code
    // before its fields; with the 20 reserved bytes and 1,048,576 samples, a block comes to
    // 2,097,186 bytes.
    for (int f = 0; f < cAixFrames; ++f) {
        QByteArray code("FR");
        be16(code, quint16(f));
        QByteArray b = code;
        be16(b, 2);
        be16(b, 16);
        be16(b, 0);
        be16(b, 0);
        b.append(QByteArray(20, '\0'));
        be16(b, 4096);
        // Each frame's samples are offset by 97 times its index, and those offsets stay below
        // 4096, so no two frames hold the same pixels.
        for (int i = 0; i < cAixSide * cAixSide; ++i)
            be16(b, quint16((i + f * 97) & 4095));
        tags.append({code, b});
    }
    QByteArray out("AIX ");
    be32(out, 1);
    be32(out, 0);
    be16(out, cAixFrames);
    be16(out, 0);
    be32(out, cAixSide);
    be32(out, cAixSide);
    be32(out, 72u << 16);
    be32(out, 72u << 16);
    // The fixed header is 60 bytes up to this point, and 64 bytes once the 4-byte tag count is
    // added.
    out.append(QByteArray(28, '\0'));
    be32(out, quint32(tags.size()));
    // Each directory entry is a 4-byte code and two 8-byte numbers, 20 bytes in all, so the first
    // block starts right after the directory at 64 + 20 × 9 = 244 for the 9 tags, and each later
    // block starts there plus the sizes of the blocks before it.
    quint64 offset = quint64(64 + 20 * tags.size());
    QByteArray blocks;
    for (const auto& t : tags) {
        out += t.first;
        be64(out, offset + quint64(blocks.size()));
        be64(out, quint64(t.second.size()));
        blocks += t.second;
    }
    return writeBytes(fixture("frames.aix"), out + blocks);
}

void load(benchmark::State& state, const char* name, qint64 pixels)
{
    const QString path = fixture(name);
    for (auto _ : state) {
        Image image;
        if (image.loadImage(path) != Image::cLoadOk)
            state.SkipWithError("not loaded");
        // Passing the pixel data to DoNotOptimize keeps the load from being dropped.
        benchmark::DoNotOptimize(image.pixels()._data);
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

// Baseline: the file's bytes read into memory, nothing else.
void readBytes(benchmark::State& state, const char* name, qint64 pixels)
{
    const QString path = fixture(name);
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        // readAll takes the whole file in one call, the least work any reader of the file must do.
        QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    // Items are the image's pixels, not bytes, so the rate compares directly with the matching
    // load benchmark.
    state.SetItemsProcessed(state.iterations() * pixels);
}

constexpr qint64 cEnviPixels = qint64(cEnviWidth) * cEnviHeight;
constexpr qint64 cAixPixels = qint64(cAixSide) * cAixSide;

} // namespace

BENCHMARK_CAPTURE(load, hyperspectral_bil, "cube-bil.hdr", cEnviPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(load, hyperspectral_bsq, "cube-bsq.hdr", cEnviPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
// This baseline reads only the bil data file, not its header.
BENCHMARK_CAPTURE(readBytes, hyperspectral_data, "cube-bil.raw", cEnviPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(load, tagged_container, "frames.aix", cAixPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readBytes, tagged_container, "frames.aix", cAixPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    // A temporary folder that could not be made, or any fixture that fails to write, ends the
    // program with 1 before benchmarking.
    if (!dir.isValid() || !writeEnvi("cube-bil", "bil") || !writeEnvi("cube-bsq", "bsq") || !writeAix())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
