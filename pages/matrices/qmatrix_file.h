// .qmatrix files: the intra and the inter quantiser matrix of MPEG-4 part 2, 64 bytes each in raster order (byte
// 8 r + c is row r, column c), with no header. A file may be longer; only its first 128 bytes count.
#pragma once

#include <windows.h>

#include <cstdint>

#include "profiles/quant_matrices.h"

inline constexpr size_t kQMatrixFileSize = 2 * kMatrixSize;

struct QMatrixFile {
    uint8_t intra[kMatrixSize];
    uint8_t inter[kMatrixSize];
};

// True when the file was created or replaced with the 128 bytes and closed without an error.
bool WriteQMatrixFile(const wchar_t* path, const QMatrixFile& matrices);

enum class QMatrixRead {
    Ok,
    Unreadable,  // cannot be opened or read
    Short,       // fewer than 128 bytes
    ZeroEntry,   // an entry is 0, which no quantiser matrix may hold (ISO/IEC 14496-2)
};
// Reads the first 128 bytes; `matrices` changes only with Ok.
QMatrixRead ReadQMatrixFile(const wchar_t* path, QMatrixFile& matrices);
