// The byte stream through which dictionaries are read and written, and the primitives of their formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "localisation/language.h"

class IArchive {
public:
    // Thrown by value. A stream that ends before its content does is cut short.
    enum class EXCEPTION { kNoBuffer = 0, kWrongSignature = 1, kCutShort = 2 };

    virtual bool IsStoring() const = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    // Returns the number of bytes read, which is less than `count` only at the end of the stream.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // The number of bytes left to read.
    virtual size_t Remaining() const = 0;

protected:
    ~IArchive() = default;
};

// Reads a block of memory that it does not own.
class MemoryInputArchive final : public IArchive {
public:
    explicit MemoryInputArchive(std::span<const char> bytes) : m_unread(bytes) {}

    bool IsStoring() const override { return false; }
    void Write(const void*, size_t) override {}
    size_t Read(void* buffer, size_t count) override;
    size_t Remaining() const override { return m_unread.size(); }

private:
    std::span<const char> m_unread;
};

// The readers throw EXCEPTION::kCutShort at the end of the stream.

// Four bytes, little-endian.
void WriteWord(IArchive& archive, uint32_t word);
uint32_t ReadWord(IArchive& archive);

// A word with the byte count, then the bytes. The text read ends at the first NUL among them.
void WriteString(IArchive& archive, std::string_view text);
void ReadString(IArchive& archive, std::string& text);

// Three letters, or three zero bytes for no language. An unknown code reads as no language.
void WriteLanguageCode(IArchive& archive, Language language);
Language ReadLanguageCode(IArchive& archive);
