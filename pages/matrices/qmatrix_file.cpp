/*
 * Writes and reads the two matrices as one raw block of 128 bytes. A read goes into a local copy,
 * which reaches the caller only after the length and zero checks.
 */
#include "pages/matrices/qmatrix_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The struct goes to and from the file as it lies in memory; padding would shift the inter matrix.
static_assert(sizeof(QMatrixFile) == kQMatrixFileSize);

}  // namespace

bool WriteQMatrixFile(const wchar_t* path, const QMatrixFile& matrices) {
    FILE* file = _wfopen(path, L"wb");
    if (!file) return false;
    bool written = std::fwrite(&matrices, 1, sizeof(matrices), file) == sizeof(matrices);
    // The data may reach the disk only when the file is closed.
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

QMatrixRead ReadQMatrixFile(const wchar_t* path, QMatrixFile& matrices) {
    File file(_wfopen(path, L"rb"));
    if (!file) return QMatrixRead::Unreadable;
    QMatrixFile read{};
    size_t count = std::fread(&read, 1, sizeof(read), file.get());
    // A short count means a read error or the end of the file, and ferror tells which.
    if (count < sizeof(read)) return std::ferror(file.get()) ? QMatrixRead::Unreadable : QMatrixRead::Short;
    auto holds_zero = [](const uint8_t(&matrix)[kMatrixSize]) {
        return std::find(matrix, matrix + kMatrixSize, 0) != matrix + kMatrixSize;
    };
    if (holds_zero(read.intra) || holds_zero(read.inter)) return QMatrixRead::ZeroEntry;
    matrices = read;
    return QMatrixRead::Ok;
}
