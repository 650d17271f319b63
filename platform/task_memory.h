// Memory of the COM task allocator, owned until it is handed to a caller who frees it with CoTaskMemFree.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>
#include <memory>

namespace platform {

struct TaskMemoryFree {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};

template <class T>
using TaskMemory = std::unique_ptr<T, TaskMemoryFree>;

// Null when the allocator has no room.
template <class T>
TaskMemory<T> AllocateTaskMemory(std::size_t bytes = sizeof(T)) {
    return TaskMemory<T>(static_cast<T*>(CoTaskMemAlloc(bytes)));
}

}  // namespace platform
