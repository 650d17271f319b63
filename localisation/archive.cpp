#include "localisation/archive.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kCodeLength = 3;

void ReadExactly(IArchive& archive, void* buffer, size_t count) {
    if (archive.Read(buffer, count) != count) throw IArchive::EXCEPTION::kCutShort;
}

}  // namespace

size_t MemoryInputArchive::Read(void* buffer, size_t count) {
    count = std::min(count, m_unread.size());
    std::copy_n(m_unread.data(), count, static_cast<char*>(buffer));
    m_unread = m_unread.subspan(count);
    return count;
}

void WriteWord(IArchive& archive, uint32_t word) { archive.Write(&word, sizeof word); }

uint32_t ReadWord(IArchive& archive) {
    uint32_t word = 0;
    ReadExactly(archive, &word, sizeof word);
    return word;
}

void WriteString(IArchive& archive, std::string_view text) {
    WriteWord(archive, static_cast<uint32_t>(text.size()));
    archive.Write(text.data(), text.size());
}

void ReadString(IArchive& archive, std::string& text) {
    const uint32_t length = ReadWord(archive);
    // A damaged length must not decide how much is allocated.
    if (length > archive.Remaining()) throw IArchive::EXCEPTION::kCutShort;
    try {
        text.resize(length);
    } catch (const std::bad_alloc&) {
        throw IArchive::EXCEPTION::kNoBuffer;
    }
    ReadExactly(archive, text.data(), length);
    text.resize(std::strlen(text.c_str()));
}

void WriteLanguageCode(IArchive& archive, Language language) {
    constexpr char kNoCode[kCodeLength] = {};
    archive.Write(IsValid(language) ? GetCode(language) : kNoCode, kCodeLength);
}

Language ReadLanguageCode(IArchive& archive) {
    char code[kCodeLength + 1] = {};
    ReadExactly(archive, code, kCodeLength);
    return LanguageFromCode(code);
}
