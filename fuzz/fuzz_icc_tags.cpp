// The tag-table editor and the tag readers of the profile layer over raw profile bytes: every
// tag the table lists is loaded and read in each form the program interprets itself.
#include "FuzzSupport.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/core/IccTagEditor.h"
#include "colour/profiles/core/IccTagTable.h"
#include "colour/profiles/lcms/IccTagParse.h"
#include "colour/profiles/spectral/MultiProcessTag.h"
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    Ovq_PROFILE profile;
    if (ICC_PB_Load_Profile(bytes.constData(), bytes.size(), &profile) == 0)
        ICC_PB_DisposeProfileInMemory(&profile);

    QVector<IccTagTable::Entry> entries;
    if (!IccTagTable::read(bytes, &entries))
        return 0;
    for (const IccTagTable::Entry& e : entries) {
        std::uint32_t tagSize = 0;
        if (ICC_PB_Load_Tag(bytes.constData(), bytes.size(), e.signature, &tagSize, nullptr) != 0)
            continue;
        // A tag larger than the profile cannot have been loaded from it.
        if (tagSize > std::uint32_t(size))
            __builtin_trap();
        std::vector<char> tagBytes(tagSize ? tagSize : 1);
        if (ICC_PB_Load_Tag(bytes.constData(), bytes.size(), e.signature, &tagSize, tagBytes.data()) != 0)
            continue;
        const QByteArray tag(tagBytes.data(), int(tagSize));
        QString text;
        IccTagParse::text(tag, &text);
        IccTagParse::textDescription(tag, &text);
        IccTagParse::localizedText(tag, "en", "US", &text);
        double xyz[3];
        IccTagParse::xyz(tag, xyz);
        double numbers[9];
        IccTagParse::s15Fixed16Array(tag, 9, numbers);
        MultiProcessTag mpe;
        if (MultiProcessTag::parse(tag, &mpe))
            for (const QByteArray& element : mpe.elements) {
                MultiProcessTag::Matrix matrix;
                MultiProcessTag::parseMatrix(element, &matrix);
            }
        SpectralViewingConditions conditions;
        SpectralViewingConditions::parse(tag, &conditions);
    }
    if (IccTagTable::isWellFormed(bytes)) {
        const QByteArray rebuilt = ICC_PB_rebuildWithTag(bytes, fourcc("cprt"), QByteArray("text\0\0\0\0fuzz", 12));
        if (!rebuilt.isEmpty() && !IccTagTable::isWellFormed(rebuilt))
            __builtin_trap(); // an edit of a well-formed profile must stay well formed
        ICC_PB_profileId(bytes);
    }
    return 0;
}
