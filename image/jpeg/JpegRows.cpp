#include "image/jpeg/JpegRows.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/FileKinds.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/jpeg/JpegDecode.h"
#include "image/jpeg/JpegReader.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

struct JpegRows::Decoder
{
    FILE* file = nullptr;
    jpeg_decompress_struct info{};
    JpegError error;
    JpegOutput output;

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder()
    {
        // Nothing to free before jpeg_create_decompress has run (the structure is zeroed).
        jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

namespace {

// The file's header up to its first rows, as the whole-image loader takes it: false where the
// loader would stop. libjpeg may jump out of here (to the caller's setjmp) at any of its calls:
// nothing that needs a destructor may live across one.
bool startDecode(FILE* file, jpeg_decompress_struct& info, JpegError& error, JpegOutput& output)
{
    startJpegDecode(info, error, file);
    jpeg_read_header(&info, TRUE);
    output = chooseJpegOutput(info);
    if (output.channels == 0 || !jpegFitsBuffer(info, output))
        return false;
    jpeg_start_decompress(&info);
    return true;
}

bool isJpegFile(FILE* file)
{
    // The loader's own test, on the first ten bytes it reads of every file.
    unsigned char head[10];
    return std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 0xFF && head[1] == 0xD8 &&
           head[2] == 0xFF && std::fseek(file, 0, SEEK_SET) == 0;
}

} // namespace

JpegRows::JpegRows() : m_decoder(new Decoder) {}

JpegRows::~JpegRows() = default;

std::unique_ptr<JpegRows> JpegRows::open(const QString& path, ImageHeader& header)
{
    OpenedFile file = openForReading(path);
    return file.isOpen() ? open(file, path, header) : nullptr;
}

std::unique_ptr<JpegRows> JpegRows::open(OpenedFile& file, const QString& path, ImageHeader& header)
{
    // Only a file the loader reads as a JPEG: one whose name sends it to the reader chosen by
    // the first bytes, and whose first bytes are a JPEG's.
    if (FileKinds::of(file, path).reader != FileReader::ByFirstBytes)
        return nullptr;
    std::unique_ptr<JpegRows> rows(new JpegRows);
    Decoder& d = *rows->m_decoder;
    // The descriptor's name: a description of its own on the checked file, which the rows keep
    // after the call. "e": it does not leak into a program started while the file is read.
    const QString name = descriptorName(file);
    d.file = std::fopen(QFile::encodeName(name).constData(), "rbe");
    if (!d.file || !isJpegFile(d.file))
        return nullptr;
    if (setjmp(d.error.back) != 0 || !startDecode(d.file, d.info, d.error, d.output))
        return nullptr;
    rows->m_width = d.info.output_width;
    rows->m_height = d.info.output_height;
    rows->m_channels = d.output.channels;
    rows->m_inverted = jpegInverted(d.info, d.output);
    // The resolution as the loader sets it: a JFIF density with a unit, else the Exif
    // resolution. Camera names are left out: nothing that converts the rows asks for them.
    header = ImageHeader();
    jpegDensityInto(d.info, header.placement);
    readJpegMetadata(name, header, nullptr, nullptr);
    header.width = rows->m_width;
    header.height = rows->m_height;
    header.channels = rows->m_channels;
    header.bitsPerSample = 8;
    header.kind = jpegImageKind(d.output);
    return rows;
}

bool JpegRows::read(quint32 count, unsigned char* rows)
{
    Decoder& d = *m_decoder;
    if (m_failed || count > m_height - d.info.output_scanline)
        return false;
    // libjpeg is finished with once the last row is read: it is not asked again.
    if (count == 0)
        return true;
    if (setjmp(d.error.back) != 0) {
        // libjpeg's state is undefined after its error: the decode ends here.
        m_failed = true;
        m_failure = jpegFailure(d.error, d.info);
        return false;
    }
    if (decodeJpegRows(d.info, d.error, m_inverted, count, rows, quint64(m_width) * quint64(m_channels)))
        return true;
    m_failed = true;
    m_failure = fileEndsEarlyReason();
    return false;
}

bool JpegRows::readToEnd()
{
    if (m_failed)
        return false;
    const quint64 rowBytes = quint64(m_width) * quint64(m_channels);
    std::vector<unsigned char> scratch(size_t(rowBytes) * cJpegRowsPerCall);
    while (m_decoder->info.output_scanline < m_height)
        if (!read(std::min<quint32>(cJpegRowsPerCall, m_height - m_decoder->info.output_scanline),
                  scratch.data()))
            return false;
    return true;
}
