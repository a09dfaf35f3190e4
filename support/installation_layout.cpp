/*
 * Writes a Wine-style installation for tests: slot file names, user.reg hive text, and a prefix
 * whose Z: drive links to the root. The Hive* helpers format value data, Escape quotes key paths
 * and value names, and UserReg joins them under a fixed header. WriteWinePrefix makes the drive
 * link and then writes the hive.
 */
#include "installation_layout.h"

#include <cstdio>
#include <fstream>

#include "platform/text/utf8.h"

namespace layout {

namespace {

std::string Hex(unsigned value, int digits) {
    char text[16];
    // %0*x takes its width from digits, so Hex(255, 4) gives "00ff".
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Text as Wine writes it between quotes: backslash and quote escaped, and every character
// outside printable ASCII as \x and its UTF-16 units.
std::string Escape(const std::string& utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        // A stray byte comes back as its own value, so 0xC3 alone is written as \x00c3.
        const unsigned long c = NextCodePoint(utf8, at);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x10000) {
            // Above the BMP the code point becomes a surrogate pair: U+1F600 minus 0x10000 is
            // 0xF600, giving \xd83d then \xde00.
            out += "\\x" + Hex(static_cast<unsigned>(0xD800 + ((c - 0x10000) >> 10)), 4);
            out += "\\x" + Hex(static_cast<unsigned>(0xDC00 + ((c - 0x10000) & 0x3FF)), 4);
        } else {
            out += "\\x" + Hex(static_cast<unsigned>(c), 4);
        }
    }
    return out;
}

bool Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

std::string SlotFileName(int slot, const std::string& extension) {
    char name[16];
    // %03d pads to three digits, so slot 7 gives "scr007." and the extension follows the dot.
    std::snprintf(name, sizeof name, "scr%03d.", slot);
    return name + extension;
}

fs::path SlotFile(const fs::path& folder, int slot, const std::string& extension) {
    return folder / SlotFileName(slot, extension);
}

std::string WindowsPath(const fs::path& folder) {
    // Wine's Z: maps the Unix root, so /tmp/x becomes Z:\tmp\x once separators are flipped.
    std::string path = "Z:" + fs::absolute(folder).lexically_normal().string();
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

std::string HiveString(const std::string& utf8) { return "\"" + Escape(utf8) + "\""; }

std::string HiveExpandString(const std::string& utf8) {
    return "str(2):\"" + Escape(utf8) + "\"";
}

std::string HiveDword(std::uint32_t value) { return "dword:" + Hex(value, 8); }

std::string HiveBinary(const std::string& bytes) {
    std::string out = "hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ',';
        // The break follows the comma, so byte 24 starts a new indented line.
        if (i > 0 && i % 24 == 0) out += "\\\n  ";  // Wine wraps long hex data this way
        out += Hex(static_cast<unsigned char>(bytes[i]), 2);
    }
    return out;
}

std::string UserReg(const std::vector<HiveKey>& keys) {
    std::string hive =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
        "#arch=win64\n";
    for (const HiveKey& key : keys) {
        hive += "\n[" + Escape(key.path) + "] 1796985742\n#time=1dd8965fe3c38c8\n";
        // Value data goes in as given, already in one of the Hive* forms.
        for (const HiveValue& value : key.values) {
            hive += "\"" + Escape(value.name) + "\"=" + value.data + "\n";
        }
    }
    return hive;
}

HiveKey GameKey(const std::string& windowsPath, bool expandable) {
    return {"Software\\Quilmo\\Orvane",
            {{"InstallDir", expandable ? HiveExpandString(windowsPath) : HiveString(windowsPath)}}};
}

bool WriteWinePrefix(const fs::path& prefix, const std::vector<HiveKey>& keys) {
    std::error_code error;
    fs::create_directories(prefix / "dosdevices", error);
    // Any old z: entry is removed first, because create_symlink fails on an existing name.
    fs::remove(prefix / "dosdevices" / "z:", error);
    fs::create_symlink("/", prefix / "dosdevices" / "z:", error);
    return !error && Write(prefix / "user.reg", UserReg(keys));
}

}  // namespace layout
