#pragma once

#include "image/core/FileKinds.h"
#include "image/core/Placement.h"

#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class RawImage;

// What the whole-image JPEG loader and the row reader share, so that both decode a file alike:
// how libjpeg's errors come back, which decoding settings are taken, and how a stopped decode
// is put in the user's words.

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the caller's setjmp on back, which cleans up. Missing data comes only as a warning, after
// which libjpeg would make up every block still to come: the end of the file (a cut file, or
// one still being copied), or a marker where a scan's data should go on (a header that declares
// more blocks than the data holds). While rows are still to come the decode stops there the
// same way, at once, without decoding rows that are not in the file.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool rowsDone = false; // from here on only the end marker may be missing
    int code = 0;          // the message that stopped the decode
    char text[JMSG_LENGTH_MAX] = {};
};

// Creates the decompressor with error reporting through error, reading file, with libjpeg's
// own whole-image memory held to the limit of the pixel buffer. May jump to error.back.
void startJpegDecode(jpeg_decompress_struct& info, JpegError& error, FILE* file);

// The decoded form a file is given, chosen after its header was read: CMYK stays CMYK, grey
// stays grey, everything else is RGB. The output dimensions are calculated. Zero channels when
// libjpeg's output does not have the form (a file of another colour model).
struct JpegOutput
{
    int channels = 0;
    bool cmyk = false;
    bool grey = false;
};
JpegOutput chooseJpegOutput(jpeg_decompress_struct& info);
// Whether the decoded image the header declares fits the one limit of the pixel buffer; a
// file is refused on it before anything is decoded or allocated, though it is read in rows.
bool jpegFitsBuffer(const jpeg_decompress_struct& info, const JpegOutput& output);
// The ImageKind of the decoded form.
ImageKind::Kind jpegImageKind(const JpegOutput& output);
// A JFIF density with a unit into placement; one without gives only the pixels' aspect ratio,
// and the Exif resolution, when there is one, takes its place.
void jpegDensityInto(const jpeg_decompress_struct& info, Placement& placement);

// Whether the CMYK samples of a started decode are stored inverted (Adobe's form), so that the
// rows must be turned into ink amounts.
bool jpegInverted(const jpeg_decompress_struct& info, const JpegOutput& output);
// Turns count samples of Adobe's inverted CMYK into ink amounts (0 no ink).
void invertJpegSamples(JSAMPLE* samples, unsigned long long count);

// Rows asked of libjpeg at once; it hands out what one pass of its upsampler gives.
constexpr JDIMENSION cJpegRowsPerCall = 16;
// Decodes the next rowCount rows of a started decode into firstRow on, rowBytes apart, as ink
// amounts where inverted; after the image's last row the file is read to its end marker.
// False when the data ends before the rows do. May jump to error.back.
bool decodeJpegRows(jpeg_decompress_struct& info, JpegError& error, bool inverted, JDIMENSION rowCount,
                    JSAMPLE* firstRow, unsigned long long rowBytes);

// Why a decode that libjpeg stopped failed, in the user's words.
QString jpegFailure(const JpegError& error, const jpeg_decompress_struct& info);
