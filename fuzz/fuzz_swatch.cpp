// Swatch exchange files: every block with its name, colour model and values, then the loader.
#include "FuzzSupport.h"

#include "image/core/Image.h"
#include "image/swatch/CBinaryFileASE.h"

#include <QFile>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("swatches.ase"), data, size);
    if (path.isEmpty())
        return 0;
    {
        CBinaryFileASE reader;
        if (reader.open(QFile::encodeName(path).constData()) && reader.readHeader()) {
            for (int b = 0; b < reader._blockCount; ++b) {
                char* name = nullptr;
                float* values = nullptr;
                int model = -1, count = 0;
                ushort type = 0;
                const bool ok = reader.readBlock(&name, &model, &type, &values, &count);
                std::unique_ptr<char[]> nameOwner(name);
                std::unique_ptr<float[]> valuesOwner(values);
                if (!ok)
                    break;
            }
        }
    }
    Image image;
    image.loadImage(path);
    return 0;
}
