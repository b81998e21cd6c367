// Curve files of the profile editor (text records of spline control points).
#include "FuzzSupport.h"

#include "app/curves/Qv_Tarvik_CurveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(Qv_Tarvik_CurveFile::maxFileSize))
        return 0; // the editor refuses larger files before it parses them
    QByteArray text = FuzzSupport::bytes(data, size);
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    std::vector<aaAaa::aaSpline> splines(1);
    splines[0].name = "RGB";
    Qv_Tarvik_CurveFile::parse(text, splines);
    return 0;
}
