#pragma once

constexpr int kHeaderFieldSize = 64;

// The header of a measurement file. fileId holds the file's first 7 characters, NUL-terminated;
// the other slots hold a keyword's value as one length byte followed by at most 63 characters
// (no terminator), zero when the keyword is absent.
struct CD_refHdr
{
    char fileId[kHeaderFieldSize];
    char originator[kHeaderFieldSize];
    char descriptor[kHeaderFieldSize];
    char created[kHeaderFieldSize];
    char manufacturer[kHeaderFieldSize];
    char prodDate[kHeaderFieldSize];
    char serial[kHeaderFieldSize];
    char material[kHeaderFieldSize];
};
