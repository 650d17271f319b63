// The bytes of a record, padding included, for tests that a call writes nothing of a caller's block, or writes every
// byte of it. Copying the record itself would leave its padding undefined.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class Record>
std::vector<uint8_t> record_bytes(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}
