#include "app/install_dir.h"

#include "platform/text/cp932.h"
#include "platform/files/files.h"
#include "platform/registry/paths.h"
#include "platform/registry/registry.h"

namespace {
constexpr std::size_t kValueBufferSize = 1024;
}

std::string ReadRegistryString(const std::string& subkeyPath, const std::string& valueName) {
    const RegistryValue value = QueryRegistryValue(subkeyPath, valueName);
    if (value.status != RegistryStatus::ValueRead) return std::string();
    if (value.isText) {
        if (Cp932FromUtf8(value.bytes).size() + 1 > kValueBufferSize) return std::string();
        // An installer may record %ProgramFiles(x86)%\...: only the expanded text names a
        // folder. The buffer's limit is the stored value's.
        return value.expandable ? ExpandEnvironmentText(value.bytes) : value.bytes;
    }
    if (value.bytes.size() > kValueBufferSize) return std::string();
    // A value that fills the whole buffer has no zero byte to end it: it ends with the buffer.
    return Utf8FromCp932(value.bytes.substr(0, value.bytes.find('\0')));
}

std::string LookUpInstallDir() {
    const std::string registered = ReadRegistryString("Software\\Quilmo\\Orvane", "InstallDir");
    // An installer records a full path. Any other value would be taken from the folder the tool
    // was started in, and the files there that look like the game's are someone else's.
    if (!IsFullWindowsPath(registered)) return std::string();
    const std::string installDir = NativeInstallPath(registered);
    // A value left behind by an uninstalled or moved game names no folder: nothing to correct.
    if (!IsDirectory(installDir)) return std::string();
    // The separator is added even after one the value already ends in: doubled separators
    // name the same directory.
    return installDir + kPathSeparator;
}
