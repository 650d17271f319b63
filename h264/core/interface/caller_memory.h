// Tests of the pointers that callers hand in. Windows can say whether memory is accessible; elsewhere only null is
// caught.
#pragma once

#include <cstddef>

namespace orbu {

bool is_readable(const void* memory, size_t size);
bool is_writable(void* memory, size_t size);

template <typename Record>
bool is_readable(const Record* record) {
    return is_readable(record, sizeof(Record));
}

template <typename Record>
bool is_writable(Record* record) {
    // Where the record is itself a pointer, such as a handle, the pointer is what the callee writes.
    return is_writable(record, sizeof(Record));  // NOLINT(bugprone-sizeof-expression)
}

// A caller may leave a record's size field 0.
template <typename Record>
bool has_valid_size(const Record& record) {
    return record.size == 0 || record.size == sizeof(Record);
}

}  // namespace orbu
