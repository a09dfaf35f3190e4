/*
 * On Windows and under Wine, works on a real key under HKEY_CURRENT_USER, and State holds only the
 * key's path. Construction and destruction both delete the key and all it holds, so each test
 * starts and ends without it. Strings go through the UTF-16 API, converted from UTF-8 and stored
 * with their terminating zero, while numbers and bytes are stored exactly as given. prefix() is
 * empty, which tells tests there is no Wine prefix to set up.
 */
#include "registry_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/text/wide_win32.h"

struct RegistryFixture::State {
    std::string subkeyPath;
};

namespace {
// Creates the key if it is absent, then writes the raw bytes as given with no terminator added.
void Set(const std::string& subkeyPath, const std::string& name, DWORD type, const void* data,
         std::size_t size) {
    HKEY key = nullptr;
    // ASSERT_EQ returns from this void function on failure, so no value is written to a key that
    // could not be opened.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkeyPath.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(size)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
// A string value as Windows stores it: UTF-16 with its terminating zero.
void SetText(const std::string& subkeyPath, const std::string& name, DWORD type,
             const std::string& utf8) {
    // The first call, with no buffer, returns the number of UTF-16 units needed; empty text yields
    // zero and an empty string.
    std::wstring wide(static_cast<std::size_t>(
                          MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                              nullptr, 0)),
                      L'\0');
    // The second call fills the buffer, and is skipped when there is nothing to convert.
    if (!wide.empty()) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                            static_cast<int>(wide.size()));
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkeyPath.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Each byte of the name becomes one UTF-16 unit, which carries ASCII names over unchanged.
    const std::wstring wideName(name.begin(), name.end());
    // The size counts the terminating zero: "C:" is two units plus one, 6 bytes.
    EXPECT_EQ(RegSetValueExW(key, wideName.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(wide.c_str()),
                             static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
}  // namespace

// Clears out whatever an earlier test left under the key. Failures are ignored, so a key that is
// not there is no problem.
RegistryFixture::RegistryFixture(const std::string& subkeyPath) : state_(new State{subkeyPath}) {
    RegDeleteTreeA(HKEY_CURRENT_USER, subkeyPath.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, subkeyPath.c_str());
}

// Removes the key again, so no test run leaves it behind.
RegistryFixture::~RegistryFixture() {
    RegDeleteTreeA(HKEY_CURRENT_USER, state_->subkeyPath.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, state_->subkeyPath.c_str());
}

void RegistryFixture::CreateKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, state_->subkeyPath.c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void RegistryFixture::SetString(const std::string& name, const std::string& text) {
    SetText(state_->subkeyPath, name, REG_SZ, text);
}

void RegistryFixture::SetExpandString(const std::string& name, const std::string& text) {
    SetText(state_->subkeyPath, name, REG_EXPAND_SZ, text);
}

void RegistryFixture::SetDword(const std::string& name, std::uint32_t value) {
    // Stored as four bytes in the machine's order, which on Windows' little-endian machines puts
    // 0x00434241 down as 41 42 43 00.
    const DWORD dword = value;
    Set(state_->subkeyPath, name, REG_DWORD, &dword, sizeof dword);
}

void RegistryFixture::SetBinary(const std::string& name, const std::string& bytes) {
    // The bytes go in as they are; any terminating zero must already be part of them.
    Set(state_->subkeyPath, name, REG_BINARY, bytes.data(), bytes.size());
}

// Empty, so tests skip setting up dosdevices, which only the native fixture needs.
std::string RegistryFixture::prefix() const { return std::string(); }

void RegistryFixture::SetProcessVariable(const std::string& name, const std::string& value) {
    // Sets the variable in this process, where the registry reader's expansion will see it.
    SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}
