#include "image/raw/RawReader.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"
#include "image/core/FileKinds.h"
#include "image/core/PixelMemory.h"
#include "image/core/RawImage.h"
#include "image/raw/RawDecoding.h"
#include "image/tiff/TiffTagBounds.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A cache file passes the byte-form checks of RawImage; it must also hold what a decoding
// yields, or it is ignored and the raw file decoded.
bool isRawConversion(const RawImage& image)
{
    const int type = image.getSampleType();
    const int channels = image.getChannels();
    return (type == 1 || type == 2) && channels >= 1 && channels <= 4;
}

// LibRaw's failure in words for the user; empty for a cancelled decoding, which says nothing.
// A file LibRaw could not open as a camera raw file is none it knows, whatever it stumbled on.
// A file that came here by its content rather than a camera raw suffix says which name it has.
QString decodingFailure(int result, bool opened, const QString& path)
{
    switch (result) {
    case LIBRAW_CANCELLED_BY_CALLBACK:
        return QString();
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
    case LIBRAW_TOO_BIG:
        break;
    default:
        if (opened)
            break;
        const QString suffix = FileKinds::suffixOf(path);
        if (suffix.isEmpty())
            return QCoreApplication::translate(
                "Image",
                "not an image file this program can read: its content is no picture, and its name has "
                "no suffix of a camera raw file");
        if (!FileKinds::isCameraRawSuffix(suffix))
            return QCoreApplication::translate(
                       "Image",
                       "not an image file this program can read: its content is no picture, and \"%1\" is "
                       "no suffix of a camera raw file")
                .arg(suffix);
        return QCoreApplication::translate(
            "Image",
            "not an image file this program can read (neither a picture nor a known camera raw file)");
    }
    switch (result) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
        return QCoreApplication::translate("Image",
                                           "there is not enough memory to decode the camera raw file");
    case LIBRAW_TOO_BIG:
        return QCoreApplication::translate("Image",
                                           "the camera raw image is larger than the program can open");
    case LIBRAW_IO_ERROR:
        return QCoreApplication::translate("Image",
                                           "the camera raw file cannot be read: it may be truncated");
    case LIBRAW_DATA_ERROR:
        return QCoreApplication::translate("Image", "the camera raw file is damaged");
    default:
        return QCoreApplication::translate("Image", "the camera raw file could not be decoded");
    }
}

// The camera's colour matrix as LibRaw holds it once the file is open (its own table's, or
// what the file gives): XYZ (D65) to camera values, for a camera of three colours. Left all
// zero (none known) otherwise.
void takeCameraMatrix(const LibRaw& decoder, ImageHeader& header)
{
    if (decoder.imgdata.idata.colors != 3)
        return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            header.cameraMatrix[i][j] = double(decoder.imgdata.color.cam_xyz[i][j]);
}

// The camera's maker and model as LibRaw names them.
void takeCameraNames(const LibRaw& decoder, ImageHeader& header)
{
    header.make = QString::fromLatin1(decoder.imgdata.idata.make);
    header.model = QString::fromLatin1(decoder.imgdata.idata.model);
}

// LibRaw reads the embedded profile of a raw laid out as a TIFF whole as it opens the file,
// whatever size the file claims for it: one larger than the program reads of a profile refuses
// the file before (the reason; empty where the file may be opened).
QString oversizedProfileOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const QString why = TiffTagBounds::oversizedProfile(fd);
    ::close(fd);
    return why;
}

// LibRaw over the file's metadata alone (nothing is decoded); null when it cannot open it.
std::unique_ptr<LibRaw> openMetadata(const QString& path)
{
    if (!oversizedProfileOf(path).isEmpty())
        return nullptr;
    try {
        auto decoder = std::make_unique<LibRaw>(0);
        if (decoder->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS)
            return nullptr;
        return decoder;
    } catch (...) {
        return nullptr;
    }
}

void reportDataError(void*, const char* file, const int offset)
{
    qDebug("LibRaw: data error in '%s' at %d", file ? file : "", offset);
}

// The most bytes of picture had ahead of the decoding for each byte of the raw file: a camera's
// picture in 16 bits holds a few times its compressed raw data.
constexpr quint64 cAheadPerFileByte = 32;

// What a load of a camera raw fills, and the reader that keeps its reasons and hooks.
struct RawLoad
{
    ImageReader& reader;
    ImageHeader& header;
    RawImage& pixels;
};

// The picture LibRaw's decoding makes, as the program keeps it.
struct MemoryFormat
{
    int width = 0, height = 0, colors = 0, bits = 0, decimation = 1;
    bool operator==(const MemoryFormat& o) const
    {
        return width == o.width && height == o.height && colors == o.colors && bits == o.bits &&
               decimation == o.decimation;
    }
    quint64 bytes() const
    {
        return quint64(width / decimation) * quint64(height / decimation) * quint64(colors) *
               quint64(bits / 8);
    }
};

MemoryFormat memoryFormatOf(LibRaw& decoder)
{
    MemoryFormat format;
    int bps = 0;
    decoder.get_mem_image_format(&format.width, &format.height, &format.colors, &bps);
    format.bits = bps <= 8 ? 8 : 16;
    format.decimation = rawDecimationFactor(format.width, format.height);
    return format;
}

// The image's pixels for that format; false when there are none to be had (their size then
// says why, as the caller finds).
bool allocateFor(const MemoryFormat& format, RawLoad& load)
{
    if (format.width <= 0 || format.height <= 0 || format.colors <= 0)
        return false;
    load.pixels.allocate(uint(format.width / format.decimation), uint(format.height / format.decimation),
                         ushort(format.colors), ushort(format.bits));
    return load.pixels.getSampleType() != 0;
}

// Fresh pages made present on a thread of its own; waited for before they are filled (and by
// the destructor, whatever happens).
class PagesMadePresent
{
public:
    PagesMadePresent() = default;
    PagesMadePresent(const PagesMadePresent&) = delete;
    PagesMadePresent& operator=(const PagesMadePresent&) = delete;
    ~PagesMadePresent() { wait(); }
    void start(uchar* data, quint64 bytes)
    {
        try {
            m_thread = std::thread([data, bytes] { PixelMemory::prepareForFilling(data, bytes); });
        } catch (const std::system_error&) {
            // No thread to be had: the copy then meets the pages as they come.
        }
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

bool decodeRaw(RawLoad& load, const QString& path, const QString& openName, quint64 fileBytes)
{
    const QString oversized = oversizedProfileOf(openName);
    if (!oversized.isEmpty())
        return load.reader.fail(oversized);
    auto decoder = std::make_unique<LibRaw>(0);
    libraw_output_params_t& params = decoder->imgdata.params;
    params.gamm[0] = 1.0;
    params.gamm[1] = 1.0;
    for (float& mul : params.user_mul)
        mul = 1.0f;
    params.use_auto_wb = 0;
    params.use_camera_wb = 0;
    params.use_camera_matrix = 1;
    params.output_color = 0;
    params.output_bps = 16;
    params.output_tiff = 1;
    params.no_auto_bright = 1;
    decoder->set_progress_handler(libRaw_progressCallback, &load.reader);
    decoder->set_dataerror_handler(reportDataError, nullptr);

    bool ok = false;
    try {
        int result = decoder->open_file(QFile::encodeName(openName).constData());
        const bool opened = result == 0;
        // The picture's memory is taken once its size is known, and its fresh pages are made
        // present on a thread of their own while LibRaw decodes, which leaves cores idle in its
        // steps on one thread: where fresh pages are dear to supply, they cost more than the
        // copy into them. The size LibRaw reports after decoding decides; it is the same one.
        // Only a picture the file's size can account for is had ahead: a damaged or hostile
        // header may claim gigabytes that its decoding then never fills.
        MemoryFormat ahead;
        PagesMadePresent present;
        if (result == 0) {
            takeCameraMatrix(*decoder, load.header);
            takeCameraNames(*decoder, load.header);
            ahead = memoryFormatOf(*decoder);
            if (ahead.bytes() <= cAheadPerFileByte * fileBytes && allocateFor(ahead, load))
                present.start(load.pixels.getRow8(0), ahead.bytes());
            result = decoder->unpack();
        }
        if (result == 0)
            result = decoder->dcraw_process();
        present.wait();
        if (result == 0) {
            const MemoryFormat format = memoryFormatOf(*decoder);
            const int width = format.width, height = format.height, colors = format.colors,
                      bits = format.bits;
            const int n = format.decimation;
            if (!(format == ahead) || load.pixels.getSampleType() == 0) {
                allocateFor(format, load);
                // One call makes the fresh pages present, where the bands' threads would each
                // stop at every page for a fault.
                if (load.pixels.getSampleType() != 0)
                    PixelMemory::prepareForFilling(load.pixels.getRow8(0), format.bytes());
            }
            if (width > 0 && height > 0 && load.pixels.getSampleType() != 0) {
                const int stride = (width / n) * colors * (bits / 8);
                ok = copyMemImageDecimated(*decoder, load.pixels.getRow8(0), stride, 0, n) == 0;
                if (!ok && !load.reader.cancelled())
                    load.reader.fail(
                        QCoreApplication::translate("Image", "the camera raw file could not be decoded"));
            } else if (width > 0 && height > 0) {
                load.reader.fail(QCoreApplication::translate(
                                     "Image", "the image is larger than the program can open (%1 × %2)")
                                     .arg(width / n)
                                     .arg(height / n));
            } else {
                load.reader.fail(
                    QCoreApplication::translate("Image", "the camera raw file could not be decoded"));
            }
        } else {
            qDebug("LibRaw: %s", libraw_strerror(result));
            const QString why = decodingFailure(result, opened, path);
            if (!why.isEmpty())
                load.reader.fail(why);
        }
    } catch (...) {
        ok = false;
        load.reader.fail(QCoreApplication::translate("Image", "the camera raw file could not be decoded"));
    }
    if (!ok)
        load.pixels.freeData();
    decoder->recycle();
    return ok;
}

// path names the file for the words of a failure; openName opens the checked file (its
// descriptor's name), which LibRaw decodes and the cache knows by its digest.
bool loadRawImage(const QString& path, const QString& openName, quint64 fileBytes, RawLoad& load)
{
    Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance();
    const QByteArray cached = cache ? cache->get(openName) : QByteArray();
    if (!cached.isEmpty()) {
        load.pixels.fromByteArray(cached);
        if (load.pixels.getSampleType() != 0 && !isRawConversion(load.pixels))
            load.pixels.freeData();
        // The conversion keeps pixels alone: the camera and its colour matrix come from the
        // file's metadata, and a file whose metadata cannot be read is decoded (and refused
        // with its reason) as if nothing were cached.
        if (load.pixels.getSampleType() != 0) {
            if (const std::unique_ptr<LibRaw> metadata = openMetadata(openName)) {
                takeCameraMatrix(*metadata, load.header);
                takeCameraNames(*metadata, load.header);
            } else {
                load.pixels.freeData();
            }
        }
    }
    if (load.pixels.getSampleType() == 0 && !decodeRaw(load, path, openName, fileBytes))
        return false;
    // Camera raws carry no resolution that LibRaw reports, and are upright once decoded.
    load.header.placement = Placement();
    load.header.kind = load.pixels.getChannels() == 1 ? ImageKind::CameraMono : ImageKind::Rgb;
    load.header.cameraRaw = true;
    return true;
}

} // namespace

bool RawReader::camera(const QString& path, QString& make, QString& model)
{
    // Only a regular file, opened once without waiting: LibRaw reads the checked file by its
    // descriptor's name.
    const OpenedFile file = openForReading(path);
    if (!file.isOpen())
        return false;
    const std::unique_ptr<LibRaw> decoder =
        openMetadata(descriptorName(file));
    if (!decoder)
        return false;
    ImageHeader names;
    takeCameraNames(*decoder, names);
    make = names.make;
    model = names.model;
    return true;
}

bool RawReader::sniff(const QByteArray&) const
{
    // LibRaw tells its formats apart by far more than the first bytes: files come here by name.
    return false;
}

bool RawReader::readImage(const QString& path, ImageHeader& header, RawImage& pixels)
{
    // Charts are drawn into pictures by the image tab's loader; here they are no image. The
    // file's first bytes are read from the checked descriptor.
    if (FileKinds::isMeasurementFile(file()))
        return fail(QCoreApplication::translate("Image", "a measurement file, not an image"));
    RawLoad load{*this, header, pixels};
    return loadRawImage(path, openName(), file().size(), load);
}
