// Measurement files read from disk, and what the program does first with a set it has read:
// media white and black, the K levels and the spectrum of the first patch.
#include "FuzzSupport.h"

#include "colour/maths/files/CgatsReader.h"

#include <QFile>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("measurement.txt"), data, size);
    if (path.isEmpty())
        return 0;
    const QByteArray native = QFile::encodeName(path);

    auto set = std::make_unique<CollectData>();
    CollectData* raw = set.get();
    if (CollectTheData(native.constData(), &raw) == 0) {
        XYZCol white{}, black{};
        LABCol whiteLab{}, blackLab{};
        CMYKCol blackDevice{};
        raw->mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice);
        raw->mGetKLevels();
        int patches = 0;
        raw->mCountPatches(&patches);
    }
    std::unique_ptr<SPECTRUM> spectrum(CreateSpectrum(native.constData()));
    return 0;
}
