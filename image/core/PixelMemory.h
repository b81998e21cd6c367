#pragma once

#include <QtGlobal>

// Memory for whole-image pixel buffers. A buffer of some megabytes is mapped on its own, so
// that it goes back to the system when the image goes, and it asks for large pages. Under a
// hypervisor every small page of fresh memory is paid for on its first touch by the kernel and
// again on its first touch by the program: reading a 144 MB image into small pages and reading
// its pixels once cost 0.41-0.45 s of one core, on large pages 0.02 s, and 0.18-0.20 s where the
// host had taken the memory back and had to supply each large page afresh (after a pause of
// some seconds). A system without large pages gives small ones.
namespace PixelMemory {

// Smallest buffer that is mapped on its own; smaller ones (and all of them in sanitizer builds)
// come from the heap.
constexpr quint64 cMappedBytes = quint64(2) << 20;

// `bytes` of memory, or null when memory is short; `mapped` gets what release() needs.
uchar* allocate(quint64 bytes, quint64& mapped);
// Makes the pages of [data, data + bytes) present and writable in one call, for a caller about
// to fill all of them: a read into fresh memory otherwise stops at every page for a fault. The
// range may lie in any writable memory of this process (a buffer from allocate(), the heap); a
// system that cannot do it leaves the pages to fault as before.
void prepareForFilling(uchar* data, quint64 bytes);
// Gives back memory from allocate(); null is ignored.
void release(uchar* data, quint64 mapped);

} // namespace PixelMemory
