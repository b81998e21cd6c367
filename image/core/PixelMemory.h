#pragma once

#include <QtGlobal>

// Memory for whole-image pixel buffers. A buffer of some megabytes is mapped on its own, so
// that it goes back to the system when the image goes, and it is held to small pages. Under a
// hypervisor that takes back the guest's free memory in large blocks, a large page comes from
// such a block and every one of its small pages must be supplied afresh by the host: filling a
// 144 MB image took about twice as long with large pages as with small ones, which come from memory
// the guest still holds. Asking for large pages also lets the kernel stop the load to compact
// memory when no free large page is at hand.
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
