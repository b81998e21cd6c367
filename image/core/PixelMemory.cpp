#include "image/core/PixelMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace PixelMemory {

namespace {

// AddressSanitizer sees overflows only in memory it hands out itself: sanitizer builds (the test
// suite's, the fuzz targets') take every buffer from the heap, so that large images are checked
// as closely as small ones.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool cSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool cSanitized = true;
#else
constexpr bool cSanitized = false;
#endif
#else
constexpr bool cSanitized = false;
#endif

// The large-page size of x86-64 and of 4 KB-page ARM64 systems; elsewhere the alignment is
// only wasted address space.
constexpr std::uintptr_t cLargePage = std::uintptr_t(2) << 20;

std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t to)
{
    return (value + to - 1) / to * to;
}

} // namespace

uchar* allocate(quint64 bytes, quint64& mapped)
{
    mapped = 0;
    if (bytes < cMappedBytes || cSanitized)
        return new (std::nothrow) uchar[bytes];
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || bytes > quint64(SIZE_MAX) - 2 * cLargePage)
        return nullptr;
    const std::uintptr_t length = roundUp(std::uintptr_t(bytes), std::uintptr_t(page));
    // Mapped with a large page to spare, then trimmed to a start on a large-page boundary.
    void* area = ::mmap(nullptr, length + cLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t start = roundUp(begin, cLargePage);
    if (start > begin)
        ::munmap(area, start - begin);
    const std::uintptr_t end = begin + length + cLargePage;
    if (end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    void* data = reinterpret_cast<void*>(start);
    // Only a hint: a system without large pages gives small ones on first touch. The pages are
    // not made present here: a file that fails part-way (or lies about its size) must not have
    // the whole buffer committed first.
    ::madvise(data, length, MADV_HUGEPAGE);
    mapped = length;
    return static_cast<uchar*>(data);
}

void prepareForFilling(uchar* data, quint64 bytes)
{
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (!data || bytes == 0 || page <= 0)
        return;
    // Every page that holds a byte of the range belongs to the same writable memory.
    const std::uintptr_t size = std::uintptr_t(page);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) / size * size;
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes) + size - 1) / size * size;
#ifdef MADV_POPULATE_WRITE
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
}

void release(uchar* data, quint64 mapped)
{
    if (!data)
        return;
    if (mapped == 0)
        delete[] data;
    else
        ::munmap(data, size_t(mapped));
}

} // namespace PixelMemory
