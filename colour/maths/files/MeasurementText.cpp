#include "colour/maths/files/MeasurementText.h"

#include "colour/maths/records/MeasurementStatus.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

bool isComplementedName(const char* path)
{
    const std::size_t n = std::strlen(path);
    if (n <= 5)
        return false;
    static const char kSuffix[] = ".CIEX";
    for (std::size_t k = 0; k < 5; ++k) {
        char c = path[n - 5 + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != kSuffix[k])
            return false;
    }
    return true;
}

short readMeasurementText(const char* path, std::string* text)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return kStatusFileError;
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        std::fclose(f);
        return kStatusFileError;
    }
    const unsigned long long size = static_cast<unsigned long long>(info.st_size);
    // A measurement file is text held whole in memory; the length must fit the cursor count.
    if (size > static_cast<unsigned long long>(0x7fffffffL)) {
        std::fclose(f);
        return kStatusOutOfMemory;
    }
    try {
        text->assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return kStatusOutOfMemory;
    }
    const std::size_t got = std::fread(&(*text)[0], 1, static_cast<std::size_t>(size), f);
    // Anything after the size taken above is not part of this read.
    const bool ok = got == size;
    std::fclose(f);
    if (!ok) {
        text->clear();
        return kStatusFileError;
    }
    if (isComplementedName(path))
        for (char& c : *text)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return kStatusOk;
}
