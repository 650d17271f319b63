// Where two-pass statistics go between passes: the encoder's own buffer, or a file.
#pragma once

#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

// The encoder's buffer. With `forward` set, what is written also goes to that writer of the caller's.
struct twopass_buffer {
    uint8_t* buffer;
    int32_t size;
    twopass_callback forward;
    void* forward_context;
};

// The context is a twopass_buffer. A transfer is cut at the buffer's end; an offset outside it moves nothing.
int32_t twopass_memory_write(void* data, int32_t length, int32_t offset, void* context);
int32_t twopass_memory_read(void* data, int32_t length, int32_t offset, void* context);

// Writes to the buffer and to the caller's writer; returns what the caller's writer returns.
int32_t twopass_memory_write_forward(void* data, int32_t length, int32_t offset, void* context);

// The context is the path of the file, a NUL-terminated text. They return 0 when the file cannot be opened or
// positioned.
int32_t twopass_file_write(void* data, int32_t length, int32_t offset, void* context);
int32_t twopass_file_read(void* data, int32_t length, int32_t offset, void* context);

}  // namespace orbu
