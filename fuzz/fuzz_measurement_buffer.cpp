// Measurement text handed over in memory (pasted or received rather than read from a file).
#include "FuzzSupport.h"

#include "colour/maths/files/CgatsReader.h"

#include <climits>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(INT_MAX))
        return 0;
    // The reader promises not to write into the text; a private copy lets ASan see if it reads past it.
    std::vector<char> text(data, data + size);
    auto set = std::make_unique<CollectData>();
    CollectData* raw = set.get();
    if (CollectTheDataBuffer(text.empty() ? nullptr : text.data(), int(size), &raw) == 0) {
        XYZCol white{}, black{};
        LABCol whiteLab{}, blackLab{};
        CMYKCol blackDevice{};
        raw->mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice);
    }
    return 0;
}
