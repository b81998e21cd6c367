// Curve sets (per-channel tone curves stored in the "xml" settings format), with what the
// program does with a loaded set.
#include "FuzzSupport.h"

#include "colour/framework/curves/Qv_ColorCurve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("curves.xml"), data, size);
    if (path.isEmpty())
        return 0;
    Qv_ColorCurve curves(path);
    for (int c = 0; c < curves.channels(); ++c) {
        curves.isMonotonicallyInc(c);
        curves.toSpline1(c);
        curves.toBezierLut(c);
    }
    return 0;
}
