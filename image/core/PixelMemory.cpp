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

} // namespace

uchar* allocate(quint64 bytes, quint64& mapped)
{
    mapped = 0;
    if (bytes < cMappedBytes || cSanitized)
        return new (std::nothrow) uchar[bytes];
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || bytes > quint64(SIZE_MAX) - quint64(page))
        return nullptr;
    const std::size_t length =
        (std::size_t(bytes) + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
    void* data = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return nullptr;
    // Also where the system gives large pages to every mapping unasked. Only a hint: a kernel
    // without large pages ignores it. The pages are not made present here: a file that fails
    // part-way (or lies about its size) must not have the whole buffer committed first.
    ::madvise(data, length, MADV_NOHUGEPAGE);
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
