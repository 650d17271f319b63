// The registration-script processor: a parser into a tree of keys, then writing or removing them.
#include "platform/registry_script.h"

#include <cwctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wide_text.h"

namespace platform {

namespace {

enum class KeyRule { kPlain, kNoRemove, kForceRemove, kDelete };

struct ScriptValue {
    std::wstring name;
    bool is_number = false;
    std::wstring text;
    DWORD number = 0;
};

struct ScriptKey {
    KeyRule rule = KeyRule::kPlain;
    std::wstring name;
    std::optional<std::wstring> default_value;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    HKEY root;
    std::vector<ScriptKey> keys;
};

// The script failed to parse; nothing has been written.
struct MalformedScript {};

bool SameWord(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

struct Token {
    enum Kind { kWord, kQuoted, kOpen, kClose, kEquals, kEnd } kind;
    std::wstring text;
};

class Parser {
public:
    Parser(std::wstring_view script, std::span<const ScriptReplacement> replacements)
        : m_script(script), m_replacements(replacements) {}

    std::vector<ScriptRoot> ParseScript() {
        std::vector<ScriptRoot> roots;
        for (Token token = Next(); token.kind != Token::kEnd; token = Next()) {
            if (token.kind != Token::kWord) throw MalformedScript{};
            roots.push_back({RootKey(token.text), {}});
            Expect(Token::kOpen);
            ParseBlock(roots.back().keys, nullptr);
        }
        return roots;
    }

private:
    static HKEY RootKey(std::wstring_view name) {
        if (SameWord(name, L"HKCR") || SameWord(name, L"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (SameWord(name, L"HKCU") || SameWord(name, L"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        if (SameWord(name, L"HKLM") || SameWord(name, L"HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        throw MalformedScript{};
    }

    // Reads keys and values up to the closing brace. Values belong to `owner`; the roots have none.
    void ParseBlock(std::vector<ScriptKey>& keys, ScriptKey* owner) {
        for (Token token = Next();; token = Next()) {
            if (token.kind == Token::kClose) return;
            if (token.kind == Token::kWord && SameWord(token.text, L"val")) {
                if (!owner) throw MalformedScript{};
                owner->values.push_back(ParseValue());
            } else {
                keys.push_back(ParseKey(std::move(token)));
            }
        }
    }

    ScriptKey ParseKey(Token token) {
        ScriptKey key;
        for (;; token = Next()) {
            if (token.kind != Token::kWord) break;
            if (SameWord(token.text, L"NoRemove")) {
                key.rule = KeyRule::kNoRemove;
            } else if (SameWord(token.text, L"ForceRemove")) {
                key.rule = KeyRule::kForceRemove;
            } else if (SameWord(token.text, L"Delete")) {
                key.rule = KeyRule::kDelete;
            } else {
                break;
            }
        }
        key.name = Name(token);
        if (Peek().kind == Token::kEquals) {
            Next();
            ExpectWord(L"s");
            key.default_value = Text(Next());
        }
        if (Peek().kind == Token::kOpen) {
            Next();
            ParseBlock(key.subkeys, &key);
        }
        return key;
    }

    ScriptValue ParseValue() {
        ScriptValue value;
        value.name = Name(Next());
        Expect(Token::kEquals);
        Token type = Next();
        if (type.kind != Token::kWord) throw MalformedScript{};
        if (SameWord(type.text, L"s")) {
            value.text = Text(Next());
        } else if (SameWord(type.text, L"d")) {
            std::wstring digits = Text(Next());
            wchar_t* end = nullptr;
            value.number = static_cast<DWORD>(wcstoul(digits.c_str(), &end, 0));
            if (digits.empty() || *end) throw MalformedScript{};
            value.is_number = true;
        } else {
            throw MalformedScript{};
        }
        return value;
    }

    std::wstring Name(const Token& token) {
        std::wstring name = Text(token);
        if (name.empty()) throw MalformedScript{};
        return name;
    }

    std::wstring Text(const Token& token) {
        if (token.kind != Token::kWord && token.kind != Token::kQuoted) throw MalformedScript{};
        return Replace(token.text);
    }

    std::wstring Replace(std::wstring_view text) const {
        std::wstring out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != L'%') {
                out += text[i];
                continue;
            }
            std::size_t end = text.find(L'%', i + 1);
            if (end == std::wstring_view::npos) throw MalformedScript{};
            std::wstring_view name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += L'%';
            } else {
                out += Lookup(name);
            }
            i = end;
        }
        return out;
    }

    const std::wstring& Lookup(std::wstring_view name) const {
        for (const ScriptReplacement& replacement : m_replacements) {
            if (SameWord(replacement.name, name)) return replacement.value;
        }
        throw MalformedScript{};
    }

    void Expect(Token::Kind kind) {
        if (Next().kind != kind) throw MalformedScript{};
    }

    void ExpectWord(std::wstring_view word) {
        Token token = Next();
        if (token.kind != Token::kWord || !SameWord(token.text, word)) throw MalformedScript{};
    }

    Token Peek() {
        std::size_t position = m_position;
        Token token = Next();
        m_position = position;
        return token;
    }

    Token Next() {
        while (m_position < m_script.size() && std::iswspace(m_script[m_position])) ++m_position;
        if (m_position == m_script.size()) return {Token::kEnd, {}};
        wchar_t first = m_script[m_position];
        bool alone = m_position + 1 == m_script.size() || std::iswspace(m_script[m_position + 1]);
        // A brace followed by more than space starts a word: "{00000000-0000-...}".
        if (first == L'{' && alone) return Single(Token::kOpen);
        if (first == L'}' && alone) return Single(Token::kClose);
        if (first == L'=') return Single(Token::kEquals);
        if (first == L'\'') return Quoted();
        std::size_t start = m_position;
        while (m_position < m_script.size() && !std::iswspace(m_script[m_position]) && m_script[m_position] != L'=') {
            ++m_position;
        }
        return {Token::kWord, std::wstring(m_script.substr(start, m_position - start))};
    }

    Token Single(Token::Kind kind) {
        ++m_position;
        return {kind, {}};
    }

    // 'text', where '' stands for one quote.
    Token Quoted() {
        std::wstring text;
        for (++m_position; m_position < m_script.size(); ++m_position) {
            if (m_script[m_position] != L'\'') {
                text += m_script[m_position];
            } else if (m_position + 1 < m_script.size() && m_script[m_position + 1] == L'\'') {
                text += L'\'';
                ++m_position;
            } else {
                ++m_position;
                return {Token::kQuoted, std::move(text)};
            }
        }
        throw MalformedScript{};
    }

    std::wstring_view m_script;
    std::span<const ScriptReplacement> m_replacements;
    std::size_t m_position = 0;
};

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (m_key) RegCloseKey(m_key);
    }
    HKEY Get() const { return m_key; }
    HKEY* Receive() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

bool IsMissing(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

LSTATUS DeleteTree(HKEY parent, const std::wstring& name) {
    LSTATUS status = RegDeleteTreeW(parent, name.c_str());
    if (status == ERROR_SUCCESS) status = RegDeleteKeyW(parent, name.c_str());
    return IsMissing(status) ? ERROR_SUCCESS : status;
}

LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS WriteKey(HKEY parent, const ScriptKey& script) {
    if (script.rule == KeyRule::kDelete) return DeleteTree(parent, script.name);
    if (script.rule == KeyRule::kForceRemove) {
        LSTATUS status = DeleteTree(parent, script.name);
        if (status != ERROR_SUCCESS) return status;
    }
    RegistryKey key;
    LSTATUS status = RegCreateKeyExW(parent, script.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                     key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    if (script.default_value) status = SetText(key.Get(), nullptr, *script.default_value);
    for (const ScriptValue& value : script.values) {
        if (status != ERROR_SUCCESS) return status;
        status = value.is_number ? RegSetValueExW(key.Get(), value.name.c_str(), 0, REG_DWORD,
                                                  reinterpret_cast<const BYTE*>(&value.number), sizeof(DWORD))
                                 : SetText(key.Get(), value.name.c_str(), value.text);
    }
    for (const ScriptKey& subkey : script.subkeys) {
        if (status != ERROR_SUCCESS) return status;
        status = WriteKey(key.Get(), subkey);
    }
    return status;
}

LSTATUS RemoveKey(HKEY parent, const ScriptKey& script) {
    if (script.rule == KeyRule::kDelete) return ERROR_SUCCESS;
    if (script.rule == KeyRule::kForceRemove) return DeleteTree(parent, script.name);
    RegistryKey key;
    LSTATUS status = RegOpenKeyExW(parent, script.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Receive());
    if (IsMissing(status)) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    for (const ScriptKey& subkey : script.subkeys) {
        status = RemoveKey(key.Get(), subkey);
        if (status != ERROR_SUCCESS) return status;
    }
    for (const ScriptValue& value : script.values) {
        status = RegDeleteValueW(key.Get(), value.name.c_str());
        if (status != ERROR_SUCCESS && !IsMissing(status)) return status;
    }
    if (script.rule == KeyRule::kNoRemove) return ERROR_SUCCESS;
    DWORD subkeys = 0;
    status = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS || subkeys > 0) return status;
    status = RegDeleteKeyW(parent, script.name.c_str());
    return IsMissing(status) ? ERROR_SUCCESS : status;
}

}  // namespace

HRESULT ApplyRegistryScript(std::wstring_view script, std::span<const ScriptReplacement> replacements,
                            bool registering) {
    std::vector<ScriptRoot> roots;
    try {
        roots = Parser(script, replacements).ParseScript();
    } catch (const MalformedScript&) {
        return E_INVALIDARG;
    }
    for (const ScriptRoot& root : roots) {
        for (const ScriptKey& key : root.keys) {
            LSTATUS status = registering ? WriteKey(root.root, key) : RemoveKey(root.root, key);
            if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT RunRegistryScript(HMODULE module, UINT id, std::span<const ScriptReplacement> replacements, bool registering) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!text) return HRESULT_FROM_WIN32(GetLastError());
    const std::string_view source(text, SizeofResource(module, found));
    return ApplyRegistryScript(Widen(source, CP_UTF8), replacements, registering);
}

}  // namespace platform
