/*
 * Checks a caller's pointer before it is used. On Windows the range is walked region by region,
 * and each region must be committed, unguarded and have the wanted access; elsewhere the size is
 * ignored.
 */
#include "h264/core/interface/caller_memory.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>

namespace orbu {

#ifdef _WIN32

namespace {

constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

// Asks the memory manager: probing by access would disarm the guard page of another thread's stack.
bool has_access(const void* memory, size_t size, DWORD access) {
    auto position = reinterpret_cast<uintptr_t>(memory);
    // An end beyond the address space would wrap around and let the loop finish without testing
    // anything.
    if (!memory || size > UINTPTR_MAX - position) return false;
    for (const uintptr_t end = position + size; position < end;) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(reinterpret_cast<const void*>(position), &region, sizeof region)) return false;
        if (region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) || !(region.Protect & access)) return false;
        // Continues behind the region, since a range may span several with different protection. A
        // size of 0 tests none.
        position = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

}  // namespace

bool is_readable(const void* memory, size_t size) { return has_access(memory, size, kReadable); }
bool is_writable(void* memory, size_t size) { return has_access(memory, size, kWritable); }

#else

bool is_readable(const void* memory, size_t /*size*/) { return memory != nullptr; }
bool is_writable(void* memory, size_t /*size*/) { return memory != nullptr; }

#endif

}  // namespace orbu
