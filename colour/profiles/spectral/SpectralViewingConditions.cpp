/*
 * Reads and writes the 'svcn' tag field by field, in the order the header lays out. parse() checks
 * the length of each part before reading it. serialise() always writes exactly the bytes parse()
 * requires for its step counts, so its output parses back to the same fields.
 */
#include "colour/profiles/spectral/SpectralViewingConditions.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/spectral/IccFields.h"

using namespace IccFields;

// Range bounds are held as half-float bits; these accessors convert them to nanometres.
double SpectralViewingConditions::observerStartNm() const { return halfToFloat(observerStart); }
double SpectralViewingConditions::observerEndNm() const { return halfToFloat(observerEnd); }
double SpectralViewingConditions::illuminantStartNm() const { return halfToFloat(illuminantStart); }
double SpectralViewingConditions::illuminantEndNm() const { return halfToFloat(illuminantEnd); }

bool SpectralViewingConditions::parse(const QByteArray& tag, SpectralViewingConditions* out)
{
    const char* p = tag.constData();
    const std::int64_t size = tag.size();
    // Counts are 16-bit, so every offset below fits in 64 bits without overflow.
    if (size < 20 || readU32(p) != fourcc("svcn"))
        return false;
    SpectralViewingConditions r;
    // Bytes 4 to 7 are reserved and skipped.
    r.standardObserver = readU32(p + 8);
    r.observerStart = readU16(p + 12);
    r.observerEnd = readU16(p + 14);
    r.observerSteps = readU16(p + 16);
    std::int64_t at = 20;
    const std::int64_t observerBytes = 12 * std::int64_t(r.observerSteps);
    // The 16 covers the illuminant's fixed fields read next, so they are checked before they are
    // read.
    if (size < at + observerBytes + 16)
        return false;
    // One run of 3 × steps floats: all x̄ first, then all ȳ, then all z̄.
    r.observer.resize(3 * r.observerSteps);
    for (int i = 0; i < r.observer.size(); ++i)
        r.observer[i] = readF32(p + at + 4 * i);
    at += observerBytes;
    r.standardIlluminant = readU32(p + at);
    r.colorTemperature = readF32(p + at + 4);
    r.illuminantStart = readU16(p + at + 8);
    r.illuminantEnd = readU16(p + at + 10);
    r.illuminantSteps = readU16(p + at + 12);
    at += 16;
    const std::int64_t illuminantBytes = 4 * std::int64_t(r.illuminantSteps);
    // The 24 is the two XYZ triples. With 81 observer and 81 illuminant steps the tag needs 20 +
    // 972 + 16 + 324 + 24 = 1356 bytes; any bytes after that are ignored.
    if (size < at + illuminantBytes + 24)
        return false;
    r.illuminant.resize(r.illuminantSteps);
    for (int i = 0; i < r.illuminant.size(); ++i)
        r.illuminant[i] = readF32(p + at + 4 * i);
    at += illuminantBytes;
    for (int i = 0; i < 3; ++i) {
        r.illuminantXYZ[i] = readF32(p + at + 4 * i);
        r.surroundXYZ[i] = readF32(p + at + 12 + 4 * i);
    }
    if (out)
        *out = r;
    return true;
}

QByteArray SpectralViewingConditions::serialise() const
{
    QByteArray b;
    appendU32(b, fourcc("svcn"));
    // Reserved fields and padding are written as zero.
    appendU32(b, 0);
    appendU32(b, standardObserver);
    appendU16(b, observerStart);
    appendU16(b, observerEnd);
    appendU16(b, observerSteps);
    appendU16(b, 0);
    // The arrays always hold what the step counts say, so that the tag reads back.
    for (int i = 0; i < 3 * observerSteps; ++i)
        appendF32(b, i < observer.size() ? observer[i] : 0.0f);
    appendU32(b, standardIlluminant);
    appendF32(b, colorTemperature);
    appendU16(b, illuminantStart);
    appendU16(b, illuminantEnd);
    appendU16(b, illuminantSteps);
    appendU16(b, 0);
    for (int i = 0; i < illuminantSteps; ++i)
        appendF32(b, i < illuminant.size() ? illuminant[i] : 0.0f);
    for (float v : illuminantXYZ)
        appendF32(b, v);
    for (float v : surroundXYZ)
        appendF32(b, v);
    return b;
}
