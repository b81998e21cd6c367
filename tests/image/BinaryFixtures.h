#pragma once

#include "TestFiles.h"
#include "tests/support/BigEndianAppend.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>

// Fixtures of the binary formats: hyperspectral header and data pairs, tagged spectral
// containers, swatch exchange files and PDF documents, each built to a test's measure.

// ---- Hyperspectral header and data ------------------------------------------------------

struct Envi {
    int width = 3;
    int height = 2;
    QVector<double> wavelengths;  // empty: 31 bands, 400..700 nm
    int dataType = 12;
    QByteArray interleave;        // empty: no key
    int byteOrder = -1;           // -1: no key
    int headerOffset = 0;
    QByteArray extraHeader;
    // The wavelengths as written: their decimals, and the line naming their unit (empty: none).
    int wavelengthDecimals = 2;
    QByteArray unitsLine;
    // The raw sample of band b at pixel (x, y).
    std::function<double(int x, int y, int b)> sample = [](int x, int y, int b) { return x + 10 * y + 100 * b; };

    int bands() const { return wavelengths.isEmpty() ? 31 : wavelengths.size(); }
    double wavelength(int b) const { return wavelengths.isEmpty() ? 400.0 + 10.0 * b : wavelengths[b]; }

    // How the header is laid out; every layout says the same.
    enum class Layout {
        OneValueALine,      // "key = value", one wavelength a line
        OneLine,            // all wavelengths on the key's line
        SeveralALine,       // four wavelengths a line, the closing brace on a line of its own
        NoBlanksOtherCase,  // "KEY=value", keys in capitals or capitalised
        CommentsAndCrLf,    // comment lines, tabs around "=", CR LF line ends, a description over
                            // several lines holding text that looks like keys
    };
    Layout layout = Layout::OneValueALine;

    QByteArray header() const
    {
        const bool compact = layout == Layout::NoBlanksOtherCase;
        const bool windows = layout == Layout::CommentsAndCrLf;
        const QByteArray end = windows ? "\r\n" : "\n";
        const auto line = [&](const char* key, const char* otherCase, const QByteArray& value) {
            return compact ? QByteArray(otherCase) + "=" + value + end
                           : QByteArray(key) + (windows ? "\t=\t" : " = ") + value + end;
        };
        QByteArray h = "ENVI" + end;
        if (windows)
            h += "; written for a test" + end + "description = {a cube" + end + "samples = 99" + end +
                 "lines = 99}" + end;
        else
            h += line("description", "DESCRIPTION", "{test}");
        h += line("samples", "SAMPLES", QByteArray::number(width));
        h += line("lines", "Lines", QByteArray::number(height));
        h += line("bands", "BANDS", QByteArray::number(bands()));
        h += line("data type", "Data Type", QByteArray::number(dataType));
        if (!interleave.isEmpty())
            h += line("interleave", "INTERLEAVE", interleave);
        if (byteOrder >= 0)
            h += line("byte order", "Byte Order", QByteArray::number(byteOrder));
        if (headerOffset)
            h += line("header offset", "HEADER OFFSET", QByteArray::number(headerOffset));
        h += extraHeader;
        h += unitsLine;
        QByteArray list;
        for (int b = 0; b < bands(); ++b) {
            const QByteArray value = QByteArray::number(wavelength(b), 'f', wavelengthDecimals);
            const bool last = b + 1 == bands();
            switch (layout) {
            case Layout::OneValueALine:
                list += (b == 0 ? "\n " : " ") + value + (last ? "" : ",\n");
                break;
            case Layout::OneLine:
                list += value + (last ? "" : ", ");
                break;
            case Layout::NoBlanksOtherCase:
                list += value + (last ? "" : ",");
                break;
            case Layout::SeveralALine:
            case Layout::CommentsAndCrLf:
                list += (b % 4 == 0 ? end + "  " : QByteArray(" ")) + value + (last ? end : ",");
                break;
            }
        }
        h += line("wavelength", "WAVELENGTH", "{" + list + "}");
        return h;
    }

    QByteArray data() const
    {
        const bool big = byteOrder == 1;
        const int bytes = dataType == 4 ? 4 : (dataType == 1 || dataType == 8) ? 1 : 2;
        QByteArray out(headerOffset, 'x');
        auto put = [&](double v) {
            char s[4];
            if (bytes == 4) {
                const float f = float(v);
                quint32 bits;
                std::memcpy(&bits, &f, 4);
                big ? qToBigEndian(bits, s) : qToLittleEndian(bits, s);
            } else if (bytes == 2) {
                big ? qToBigEndian(quint16(v), s) : qToLittleEndian(quint16(v), s);
            } else {
                s[0] = char(uchar(v));
            }
            out.append(s, bytes);
        };
        const int n = bands();
        if (interleave == "bsq") {
            for (int b = 0; b < n; ++b)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        put(sample(x, y, b));
        } else if (interleave == "bip") {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int b = 0; b < n; ++b)
                        put(sample(x, y, b));
        } else {
            for (int y = 0; y < height; ++y)
                for (int b = 0; b < n; ++b)
                    for (int x = 0; x < width; ++x)
                        put(sample(x, y, b));
        }
        return out;
    }

    // Writes base.hdr and base.raw; returns the header's path.
    QString write(const QString& base) const
    {
        writeFile(base + ".hdr", header());
        writeFile(base + ".raw", data());
        return base + ".hdr";
    }
};

// ---- Tagged spectral container ----------------------------------------------------------

using bigendian::be16;
using bigendian::be32;
using bigendian::be64;
using bigendian::beF32;
using bigendian::beF64;

inline QByteArray padded(const QByteArray& text, int size)
{
    return text + QByteArray(size - text.size(), '\0');
}
inline quint32 fixed(double v)
{
    return quint32(std::lround(v * 65536.0));
}

struct Aix {
    int width = 2;
    int height = 1;
    int frames = 2;
    int bytesPerSample = 2;
    double scale = 4096;
    // Sample of frame f at pixel p.
    std::function<double(int f, int p)> sample = [](int f, int p) { return 4096.0 * (f + 1) * (p + 1); };
    double lambdaStart = 400, lambdaEnd = 700, lambdaStep = 10;
    int rows = -1;  // -1: as the wavelengths say
    int s2spColumns = -1;
    int valueType = 1;
    // Weight of frame f at matrix row m.
    std::function<double(int m, int f)> weight = [](int m, int f) { return f == 0 ? m : 1.0; };
    QByteArray comment = "first shot";
    bool withPhi = true;
    int phiColumns = -1;
    bool withXmp = true;
    int skipFrameTag = -1;
    QByteArray extraTag;  // a tag code appended to the table
    quint64 frameLengthCut = 0;

    int matrixRows() const
    {
        return rows >= 0 ? rows : int(std::floor((lambdaEnd - lambdaStart) / lambdaStep + 0.5)) + 1;
    }

    QByteArray bytes() const
    {
        struct Tag {
            QByteArray code;
            QByteArray block;
        };
        QVector<Tag> tags;
        if (!comment.isNull()) {
            QByteArray block("CMT\0", 4);
            const QByteArray text = padded(comment, 256);
            tags.append({block.left(4), block + text});
        }
        {
            QByteArray b("S2SP");
            be32(b, fixed(lambdaStart));
            be32(b, fixed(lambdaEnd));
            be32(b, fixed(lambdaStep));
            const int columns = s2spColumns >= 0 ? s2spColumns : frames;
            be16(b, quint16(columns));
            be16(b, quint16(matrixRows()));
            be16(b, quint16(valueType));
            b.append(QByteArray(10, '\0'));
            for (int m = 0; m < matrixRows(); ++m)
                for (int f = 0; f < columns; ++f)
                    valueType == 2 ? beF64(b, weight(m, f)) : beF32(b, float(weight(m, f)));
            tags.append({"S2SP", b});
        }
        if (withPhi) {
            QByteArray b("PHI\0", 4);
            b += padded("filter", 16) + padded("a filter for the tests", 256);
            const int columns = phiColumns >= 0 ? phiColumns : matrixRows();
            be16(b, quint16(columns));
            be16(b, 1);
            be16(b, 1);
            b.append(QByteArray(230, '\0'));
            for (int c = 0; c < columns; ++c)
                beF32(b, 0.5f);
            tags.append({QByteArray("PHI\0", 4), b});
        }
        if (withXmp)
            tags.append({"XMP ", QByteArray("<x/>")});
        for (int f = 0; f < frames; ++f) {
            QByteArray code("FR");
            be16(code, quint16(f));
            QByteArray b = code;
            be16(b, quint16(bytesPerSample));
            be16(b, quint16(bytesPerSample * 8));
            be16(b, 0);
            be16(b, 0);
            b.append(QByteArray(20, '\0'));
            auto put = [&](double v) {
                if (bytesPerSample == 4)
                    beF32(b, float(v));
                else if (bytesPerSample == 2)
                    be16(b, quint16(v));
                else
                    b.append(char(uchar(v)));
            };
            put(scale);
            for (int p = 0; p < width * height; ++p)
                put(sample(f, p));
            if (f != skipFrameTag)
                tags.append({code, b});
        }
        if (!extraTag.isEmpty())
            tags.append({extraTag, QByteArray(8, '\0')});

        QByteArray out("AIX ");
        be32(out, 1);
        be32(out, 0);
        be16(out, quint16(frames));
        be16(out, 0);
        be32(out, quint32(width));
        be32(out, quint32(height));
        be32(out, fixed(300));
        be32(out, fixed(300));
        out.append(QByteArray(28, '\0'));
        be32(out, quint32(tags.size()));
        quint64 offset = quint64(64 + 20 * tags.size());
        QByteArray blocks;
        for (const Tag& t : tags) {
            out += t.code.left(4);
            be64(out, offset + quint64(blocks.size()));
            quint64 length = quint64(t.block.size());
            if (t.code.startsWith("FR"))
                length -= frameLengthCut;
            be64(out, length);
            blocks += t.block;
        }
        return out + blocks;
    }
};

// ---- Swatch exchange ---------------------------------------------------------------------

inline QByteArray aseBlock(const char* model, const QVector<float>& values, const QString& name = QStringLiteral("Swatch"),
                    bool withType = true)
{
    QByteArray b;
    be16(b, 1);
    QByteArray body;
    be16(body, quint16(name.size() + 1));
    for (QChar c : name)
        be16(body, c.unicode());
    be16(body, 0);
    body.append(model, 4);
    for (float v : values)
        beF32(body, v);
    if (withType)
        be16(body, 2);
    be32(b, quint32(body.size()));
    return b + body;
}

inline QByteArray aseFile(const QVector<QByteArray>& blocks, const char* signature = "ASEF", qint64 count = -1)
{
    QByteArray out(signature, 4);
    be32(out, 0x00010000);
    be32(out, quint32(count != -1 ? count : blocks.size()));
    for (const QByteArray& b : blocks)
        out += b;
    return out;
}

inline QVector<QByteArray> labSwatches(int n)
{
    QVector<QByteArray> blocks;
    for (int i = 0; i < n; ++i)
        blocks.append(aseBlock("LAB ", {float(i) / 100.0f, 0.0f, 0.0f}));
    return blocks;
}

// ---- PDF ---------------------------------------------------------------------------------

// A PDF file of the given objects (object 1 the catalogue), with its cross-reference table.
inline QByteArray pdfOfObjects(const QVector<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.4\n";
    QVector<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A PDF of `pages` pages sharing one content stream, with these entries in each page's
// dictionary and in the page tree's.
inline QByteArray pdfPages(const QByteArray& pageEntries, const QByteArray& treeEntries = QByteArray(),
                    int pages = 1, const QByteArray& content = "0.2 0.4 0.6 0.1 k 0 0 72 36 re f")
{
    QVector<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " " +
                   treeEntries + " >>");
    const QByteArray contentRef = QByteArray::number(3 + pages) + " 0 R";
    for (int i = 0; i < pages; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R " + pageEntries + " /Contents " + contentRef + " >>");
    objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                   "\nendstream");
    return pdfOfObjects(objects);
}

// The first lines of a stand-in Ghostscript (a shell script): the run that asks for the first
// page's size without drawing it is given `answer` (UserUnit, Rotate and MediaBox of a page of
// 72 × 36 points unless said) under the mark it was handed, as Ghostscript prints it, and goes
// no further.
inline QByteArray pdfPageSizeAnswer(const QByteArray& answer = "1 0 0 0 72 36")
{
    return "case \" $* \" in *' -dNODISPLAY '*)\n"
           "  for a; do case \"$a\" in -sTarvikMark=*) mark=\"${a#*=}\";; esac; done\n"
           "  echo \"TarvikPage $mark: " + answer + "\"; exit 0;;\nesac\n";
}

// A one-page PDF 72 × 36 points (100 × 50 pixels at 100 dpi): black on the left half, the
// spot colour "Spot One" full in the next quarter, "Gold" at half strength in the last quarter,
// and a cyan square in the corner. With `spots` false only the black and cyan parts are drawn.
// `firstSpot` is the first spot colour's name as a PDF name token.
inline QByteArray pdfDocument(bool spots, const QByteArray& firstSpot = "Spot#20One")
{
    QVector<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R "
                   "/Resources << /ColorSpace << /CS1 5 0 R /CS2 6 0 R >> >> >>");
    QByteArray content = "0 0 0 1 k 0 0 36 36 re f ";
    if (spots)
        content += "/CS1 cs 1 scn 36 0 18 36 re f /CS2 cs 0.5 scn 54 0 18 36 re f ";
    content += "1 0 0 0 k 0 0 7.2 7.2 re f";
    objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    objects.append("[/Separation /" + firstSpot + " /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                   "/C1 [0 1 0 0] /N 1 >>]");
    objects.append("[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                   "/C1 [0 0.3 1 0] /N 1 >>]");
    return pdfOfObjects(objects);
}
