/*
 * Moves two-pass statistics through callbacks that share one signature. The memory functions take
 * their context as a twopass_buffer and cut a transfer to the room left; the file functions take
 * it as a path and open and close the file within each call, so no handle outlives a call.
 */
#include "h264/core/ratecontrol/twopass_io.h"

#include <cstdio>
#include <cstring>

namespace orbu {

namespace {

// The bytes of the buffer that a transfer may touch; 0 when it touches none.
int32_t transfer_length(const twopass_buffer* store, int32_t length, int32_t offset) {
    if (store == nullptr || store->buffer == nullptr || length < 0 || offset < 0 || offset > store->size) return 0;
    // The checks above keep offset within 0..size, so this subtraction cannot overflow, as offset
    // + length could. With size 100, offset 90 and length 20 the result is 10; an offset equal to
    // size gives 0.
    const int32_t room = store->size - offset;
    return length < room ? length : room;
}

int32_t file_transfer(void* data, int32_t length, int32_t offset, const void* context, bool writing) {
    const char* path = static_cast<const char*>(context);
    if (path == nullptr || data == nullptr || length < 0 || offset < 0) return 0;
    std::FILE* file = std::fopen(path, writing ? "wb" : "rb");
    if (file == nullptr) return 0;
    int32_t moved = 0;
    if (std::fseek(file, offset, SEEK_SET) == 0 && std::ftell(file) == offset) {
        const size_t count = static_cast<size_t>(length);
        moved = static_cast<int32_t>(writing ? std::fwrite(data, 1, count, file) : std::fread(data, 1, count, file));
    }
    std::fclose(file);
    return moved;
}

}  // namespace

int32_t twopass_memory_write(void* data, int32_t length, int32_t offset, void* context) {
    auto* store = static_cast<twopass_buffer*>(context);
    const int32_t n = data == nullptr ? 0 : transfer_length(store, length, offset);
    // A positive n implies that store and its buffer are not null.
    if (n > 0) std::memcpy(store->buffer + offset, data, static_cast<size_t>(n));
    return n;
}

int32_t twopass_memory_read(void* data, int32_t length, int32_t offset, void* context) {
    const auto* store = static_cast<const twopass_buffer*>(context);
    const int32_t n = data == nullptr ? 0 : transfer_length(store, length, offset);
    if (n > 0) std::memcpy(data, store->buffer + offset, static_cast<size_t>(n));
    return n;
}

int32_t twopass_memory_write_forward(void* data, int32_t length, int32_t offset, void* context) {
    auto* store = static_cast<twopass_buffer*>(context);
    // The buffer may keep only part of the data, yet the forward writer gets the full length and
    // its result replaces the kept count.
    const int32_t kept = twopass_memory_write(data, length, offset, context);
    if (store == nullptr || store->forward == nullptr) return kept;
    return store->forward(data, length, offset, store->forward_context);
}

int32_t twopass_file_write(void* data, int32_t length, int32_t offset, void* context) {
    return file_transfer(data, length, offset, context, true);
}

int32_t twopass_file_read(void* data, int32_t length, int32_t offset, void* context) {
    return file_transfer(data, length, offset, context, false);
}

}  // namespace orbu
