/*
 * Reads a measurement file whole through OpenedFile, refusing it by its size against
 * kMaxMeasurementBytes before reading, and undoes the byte complement of files whose name ends in
 * the complemented suffix.
 */
#include "colour/maths/files/MeasurementText.h"

#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cstring>

bool isComplementedName(const char* path)
{
    const std::size_t n = std::strlen(path);
    // The suffix alone is five characters, so a name that is only the suffix never counts:
    // "a.ciex" is complemented, ".ciex" is not.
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
    if (!path)
        return kStatusFileError;
    OpenedFile file(path);
    return readMeasurementText(file, path, text);
}

short readMeasurementText(OpenedFile& file, const char* name, std::string* text)
{
    text->clear();
    if (!file.isOpen() || file.size() == 0)
        return kStatusFileError;
    // A measurement file is text held whole in memory: its size is checked before it is read.
    if (!file.readAll(text, kMaxMeasurementBytes))
        return file.fault() == OpenedFile::Fault::OutOfMemory ? kStatusOutOfMemory : kStatusFileError;
    if (name && isComplementedName(name))
        for (char& c : *text)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return kStatusOk;
}
