// Dictionary streams for tests: built by hand, read from memory that ends at an inaccessible page, and written back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "localisation/archive.h"
#include "localisation/merged_dictionary.h"

// The bytes of a stream, in the order they are added.
class StreamBuilder {
public:
    StreamBuilder& Word(uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<char>(word >> shift));
        return *this;
    }
    StreamBuilder& Text(std::string_view text) {
        Word(static_cast<uint32_t>(text.size()));
        return Raw(text);
    }
    StreamBuilder& Raw(std::string_view bytes) {
        m_bytes.append(bytes);
        return *this;
    }
    // The head of a merged dictionary with the given entry count.
    StreamBuilder& MergedHead(uint32_t entries, uint32_t version = 0x01000000) {
        return Text("Lingomorphics merged dictionary file").Word(version).Word(entries);
    }
    // An entry with one translation.
    StreamBuilder& Entry(std::string_view key, std::string_view code, std::string_view translation) {
        return Text(key).Word(1).Raw(code).Text(translation);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A copy of some bytes that ends exactly where an inaccessible page begins, so that any read past the end faults.
class GuardedBytes {
public:
    explicit GuardedBytes(std::string_view bytes) {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        const size_t page = system.dwPageSize;
        const size_t readable = (bytes.size() + page - 1) / page * page + page;
        m_block = static_cast<char*>(VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous;
        VirtualProtect(m_block + readable, page, PAGE_NOACCESS, &previous);
        char* start = m_block + readable - bytes.size();
        bytes.copy(start, bytes.size());
        m_bytes = {start, bytes.size()};
    }
    ~GuardedBytes() { VirtualFree(m_block, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::span<const char> Bytes() const { return m_bytes; }

private:
    char* m_block = nullptr;
    std::span<const char> m_bytes;
};

// Collects what is written to it.
class MemoryOutputArchive final : public IArchive {
public:
    bool IsStoring() const override { return true; }
    void Write(const void* buffer, size_t count) override { m_bytes.append(static_cast<const char*>(buffer), count); }
    size_t Read(void*, size_t) override { return 0; }
    size_t Remaining() const override { return 0; }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads a stream into `target` from guarded memory; the exception that ended the read, if one did.
template <typename Target>
std::optional<IArchive::EXCEPTION> ReadGuarded(Target& target, std::string_view stream) {
    const GuardedBytes bytes(stream);
    MemoryInputArchive archive(bytes.Bytes());
    try {
        target.Serialize(archive);
        return std::nullopt;
    } catch (IArchive::EXCEPTION exception) {
        return exception;
    }
}

// The serialized form of a dictionary.
template <typename Source>
std::string Written(Source& source) {
    MemoryOutputArchive archive;
    source.Serialize(archive);
    return archive.Bytes();
}
