/*
 * Natively stands in for Wine's registry by writing a user.reg into a temporary folder and
 * pointing WINEPREFIX at it for as long as the fixture lives. Each change rewrites the whole hive
 * from State: the tested key with every value set so far, placed between two decoy keys that hold
 * an InstallDir of their own. The constructor writes a hive without the key, and the destructor
 * puts WINEPREFIX back as it was.
 */
#include "registry_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "installation_layout.h"
#include "test_files.h"

struct RegistryFixture::State {
    std::string subkeyPath;
    testfiles::ScopedTempDir prefix;
    // The WINEPREFIX found at construction, restored only when hadPrefix says one was set.
    std::string oldPrefix;
    bool hadPrefix = false;
    // False until CreateKey or a value is set; while false the hive holds only the decoys.
    bool keyExists = false;
    std::map<std::string, std::string> values;  // name -> what follows '='

    // The wanted key sits between keys that hold the same value name, as in a real hive.
    void Save() const {
        // A reader that stops at the wrong key, or matches only on the value name, finds
        // "C:\Wrong" or "C:\AlsoWrong" instead.
        std::vector<layout::HiveKey> keys = {
            {"Software\\Other", {{"InstallDir", layout::HiveString("C:\\Wrong")}}}};
        if (keyExists) {
            keys.push_back({subkeyPath, {}});
            for (const auto& [name, data] : values) keys.back().values.push_back({name, data});
        }
        keys.push_back({"Software\\Zzz", {{"InstallDir", layout::HiveString("C:\\AlsoWrong")}}});
        // The file is replaced whole on each change, so it always holds the decoys plus the key as
        // State now describes it.
        testfiles::WriteFile(prefix.path() / "user.reg", layout::UserReg(keys));
    }
    // Setting a value creates the key as well; a second Set with the same name replaces its data.
    void Set(const std::string& name, const std::string& data) {
        keyExists = true;
        values[name] = data;
        Save();
    }
};

// The earlier WINEPREFIX is saved before it is overwritten, so the destructor can restore it or
// remove it.
RegistryFixture::RegistryFixture(const std::string& subkeyPath) : state_(new State) {
    state_->subkeyPath = subkeyPath;
    if (const char* old = getenv("WINEPREFIX")) {
        state_->hadPrefix = true;
        state_->oldPrefix = old;
    }
    // The final 1 makes setenv replace any WINEPREFIX already set.
    setenv("WINEPREFIX", state_->prefix.path().c_str(), 1);
    state_->Save();
}

// Restores the environment only; the hive goes with the temporary folder held in State.
RegistryFixture::~RegistryFixture() {
    if (state_->hadPrefix) {
        setenv("WINEPREFIX", state_->oldPrefix.c_str(), 1);
    } else {
        unsetenv("WINEPREFIX");
    }
}

void RegistryFixture::CreateKey() {
    state_->keyExists = true;
    state_->Save();
}

void RegistryFixture::SetString(const std::string& name, const std::string& text) {
    state_->Set(name, layout::HiveString(text));
}

void RegistryFixture::SetExpandString(const std::string& name, const std::string& text) {
    state_->Set(name, layout::HiveExpandString(text));
}

void RegistryFixture::SetDword(const std::string& name, std::uint32_t value) {
    state_->Set(name, layout::HiveDword(value));
}

void RegistryFixture::SetBinary(const std::string& name, const std::string& bytes) {
    state_->Set(name, layout::HiveBinary(bytes));
}

// The folder where tests may add dosdevices and drive links for Windows paths to resolve against.
std::string RegistryFixture::prefix() const { return state_->prefix.path().string(); }

// Changes this process's environment, where later expansion of a value looks for the variable.
void RegistryFixture::SetProcessVariable(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}
