// An ordered map that an archive holds as a count and that many pairs: the stuff that dictionaries are made of.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "localisation/archive.h"

// Something that writes itself to an archive or reads itself from one, as the archive's direction says.
class Serializable {
public:
    virtual void Serialize(IArchive& archive) = 0;
    virtual ~Serializable() = default;
};

template <typename Key, typename Value, typename Order = std::less<>>
class SerializableMap final : public Serializable, public std::map<Key, Value, Order> {
public:
    // Reading adds to the map; a key that is already there keeps its value.
    void Serialize(IArchive& archive) override {
        if (archive.IsStoring()) {
            WritePairs(archive);
        } else {
            ReadPairs(archive);
        }
    }

private:
    void WritePairs(IArchive& archive) {
        WriteWord(archive, static_cast<uint32_t>(this->size()));
        for (auto& [key, value] : *this) {
            WriteItem(archive, key);
            WriteItem(archive, value);
        }
    }

    void ReadPairs(IArchive& archive) {
        for (uint32_t left = ReadWord(archive); left > 0; --left) {
            Key key;
            Value value;
            ReadItem(archive, key);
            ReadItem(archive, value);
            this->try_emplace(std::move(key), std::move(value));
        }
    }

    static void WriteItem(IArchive& archive, const std::string& text) { WriteString(archive, text); }
    static void WriteItem(IArchive& archive, Language language) { WriteLanguageCode(archive, language); }
    static void WriteItem(IArchive& archive, Serializable& item) { item.Serialize(archive); }

    static void ReadItem(IArchive& archive, std::string& text) { ReadString(archive, text); }
    static void ReadItem(IArchive& archive, Language& language) { language = ReadLanguageCode(archive); }
    static void ReadItem(IArchive& archive, Serializable& item) { item.Serialize(archive); }
};
