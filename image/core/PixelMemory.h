#pragma once

#include <QtGlobal>

// Memory for whole-image pixel buffers. A buffer of some megabytes is mapped on its own,
// aligned for the system's large pages and marked for them: the first touch of each small page
// of fresh memory costs a fault (under a hypervisor many microseconds each), which for a large
// image took longer than reading it; a large page takes one fault for 512 small ones.
namespace PixelMemory {

// Smallest buffer that is mapped on its own; smaller ones (and all of them in sanitizer builds)
// come from the heap.
constexpr quint64 cMappedBytes = quint64(2) << 20;

// `bytes` of memory, or null when memory is short; `mapped` gets what release() needs.
uchar* allocate(quint64 bytes, quint64& mapped);
// Gives back memory from allocate(); null is ignored.
void release(uchar* data, quint64 mapped);

} // namespace PixelMemory
