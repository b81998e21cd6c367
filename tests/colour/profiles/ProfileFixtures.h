#pragma once

// Profiles made by Little CMS for the profile tests.

#include "tests/support/BigEndianAppend.h"
#include "tests/support/LcmsProfiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace fixtures {

inline QByteArray save(cmsHPROFILE h)
{
    return lcmsprofiles::toBytes(h);
}

inline void writeAscii(cmsHPROFILE h, cmsTagSignature sig, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(h, sig, mlu);
    cmsMLUfree(mlu);
}

// A 'text' tag in file byte order.
inline QByteArray textTag(const QByteArray& text)
{
    QByteArray tag("text\0\0\0\0", 8);
    tag += text;
    tag += '\0';
    return tag;
}

// Raw bytes for a tag; a cooked tag of that signature is removed first, since Little CMS
// would free the raw bytes as the cooked type on closing.
inline void writeRaw(cmsHPROFILE h, cmsTagSignature sig, const QByteArray& tag)
{
    if (cmsIsTag(h, sig))
        cmsWriteTag(h, sig, nullptr);
    cmsWriteRawTag(h, sig, tag.constData(), cmsUInt32Number(tag.size()));
}

inline void writeRawText(cmsHPROFILE h, const char sig[5], const QByteArray& text)
{
    const cmsTagSignature s = cmsTagSignature((cmsUInt32Number(cmsUInt8Number(sig[0])) << 24) |
                                              (cmsUInt32Number(cmsUInt8Number(sig[1])) << 16) |
                                              (cmsUInt32Number(cmsUInt8Number(sig[2])) << 8) |
                                              cmsUInt32Number(cmsUInt8Number(sig[3])));
    writeRaw(h, s, textTag(text));
}

// A matrix/TRC display profile with sRGB primaries, gamma 2.2.
inline cmsHPROFILE rgbHandle(double version, const char* description)
{
    cmsHPROFILE h = lcmsprofiles::rgbGamma22(version);
    if (description)
        writeAscii(h, cmsSigProfileDescriptionTag, description);
    return h;
}

inline QByteArray rgb(double version, const char* description)
{
    return save(rgbHandle(version, description));
}

inline QByteArray gray(double version, const char* description)
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, version);
    writeAscii(h, cmsSigProfileDescriptionTag, description);
    return save(h);
}

inline QByteArray lab(double version, const char* description)
{
    cmsHPROFILE h = version >= 4.0 ? cmsCreateLab4Profile(nullptr) : cmsCreateLab2Profile(nullptr);
    writeAscii(h, cmsSigProfileDescriptionTag, description);
    return save(h);
}

// An output profile with CMYK look-up tables of the given grid; 17 points give about 1 MB.
inline QByteArray cmyk(double version, const char* description, int gridPoints)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    writeAscii(h, cmsSigProfileDescriptionTag, description);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());

    const cmsUInt32Number g = cmsUInt32Number(gridPoints);
    std::vector<cmsUInt16Number> a2b(g * g * g * g * 3);
    for (size_t i = 0; i < a2b.size(); ++i)
        a2b[i] = cmsUInt16Number((i * 2654435761u) >> 16);
    std::vector<cmsUInt16Number> b2a(g * g * g * 4);
    for (size_t i = 0; i < b2a.size(); ++i)
        b2a[i] = cmsUInt16Number((i * 40503u) & 0xffff);
    // Version 4 tables need curves on both sides of the grid.
    auto table = [](cmsUInt32Number in, cmsUInt32Number out, cmsUInt32Number points, const cmsUInt16Number* grid) {
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, in, out);
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr));
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, points, in, out, grid));
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
        return lut;
    };
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
        cmsPipeline* lut = table(4, 3, g, a2b.data());
        cmsWriteTag(h, tag, lut);
        cmsPipelineFree(lut);
    }
    for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}) {
        cmsPipeline* lut = table(3, 4, g, b2a.data());
        cmsWriteTag(h, tag, lut);
        cmsPipelineFree(lut);
    }
    return save(h);
}

// A v4 profile whose description has several languages, en-US not the first.
inline QByteArray rgbWithLocalizedDescription()
{
    cmsHPROFILE h = rgbHandle(4.3, nullptr);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 3);
    cmsMLUsetWide(mlu, "de", "DE", L"Deutsche Beschreibung");
    cmsMLUsetWide(mlu, "en", "GB", L"British description");
    cmsMLUsetWide(mlu, "en", "US", L"American description \u00e9");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    return save(h);
}

// An 'mluc' tag of one enUS record followed by `text`: the record count and size and the
// record's text length and offset are written as given, so that a test can make them lie.
inline QByteArray mlucTag(std::uint32_t count, std::uint32_t recordSize, std::uint32_t length,
                          std::uint32_t offset, const QByteArray& text)
{
    QByteArray tag("mluc\0\0\0\0", 8);
    bigendian::be32(tag, count);
    bigendian::be32(tag, recordSize);
    tag += "enUS";
    bigendian::be32(tag, length);
    bigendian::be32(tag, offset);
    return tag + text;
}

// A v4 profile whose 'mluc' description counts its terminating zero (or zeros) into the
// record's length, as many profile writers do.
inline QByteArray rgbWithZeroEndedDescription(const QString& name, int zeros)
{
    QByteArray text;
    for (const QChar c : name + QString(zeros, QChar(0)))
        text.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    cmsHPROFILE h = rgbHandle(4.3, nullptr);
    writeRaw(h, cmsSigProfileDescriptionTag, mlucTag(1, 12, std::uint32_t(text.size()), 28, text));
    return save(h);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::uint32_t be32(const QByteArray& b, int at)
{
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

inline void setBe32(QByteArray& b, int at, std::uint32_t v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

// Broken profiles every reader must refuse without touching memory it does not own.
struct Broken
{
    const char* name;
    QByteArray bytes;
};

inline std::vector<Broken> brokenProfiles()
{
    const QByteArray good = rgb(2.1, "good");
    std::vector<Broken> out;
    out.push_back({"empty", QByteArray()});
    out.push_back({"truncated header", good.left(100)});
    out.push_back({"truncated tag table", good.left(140)});
    out.push_back({"truncated data", good.left(good.size() - 10)});
    QByteArray b = good;
    setBe32(b, 128, 500);
    out.push_back({"tag count 500", b});
    b = good;
    setBe32(b, 128, 0xffffffffu);
    out.push_back({"tag count 2^32-1", b});
    b = good;
    setBe32(b, 132 + 4, std::uint32_t(good.size()) + 100);
    out.push_back({"offset past the end", b});
    b = good;
    setBe32(b, 132 + 4, 0xfffffff0u);
    setBe32(b, 132 + 8, 0x20u);
    out.push_back({"offset and size wrapping 32 bits", b});
    b = good;
    setBe32(b, 132 + 8, 0xffffffffu);
    out.push_back({"size past the end", b});
    b = good;
    // The second entry starts inside the first one's data.
    setBe32(b, 132 + 12 + 4, be32(good, 132 + 4) + 4);
    out.push_back({"overlapping tags", b});
    b = good;
    setBe32(b, 132 + 4, 0);
    out.push_back({"tag inside the header", b});
    b = good;
    setBe32(b, 0, 0xffffffffu);
    out.push_back({"header size past the end", b});
    return out;
}

} // namespace fixtures
