#include "whole_file.h"

#include <fstream>
#include <iterator>

namespace wholefile {

bool Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed read (a /proc file of a process that ended meanwhile: ESRCH) is thrown by the
    // stream's buffer, past the iterator: read as nothing, like a file that is not there.
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::string();
    }
}

bool WriteFiles(const fs::path& dir, const Files& files) {
    bool ok = true;
    for (const auto& [name, bytes] : files) {
        if (bytes != kFolder) {
            ok = Write(dir / fs::u8path(name), bytes) && ok;
            continue;
        }
        std::error_code error;
        fs::create_directory(dir / fs::u8path(name), error);
        ok = !error && Write(dir / fs::u8path(name) / "inside", "x") && ok;
    }
    return ok;
}

}  // namespace wholefile
