#pragma once
// Whole files written and read in one call, for the tests, the demo and the benchmarks.
#include <filesystem>
#include <map>
#include <string>

namespace wholefile {

namespace fs = std::filesystem;

// Writes bytes as the whole file at path, replacing what was there; false if anything failed.
bool Write(const fs::path& path, const std::string& bytes);

// The file's bytes; empty when it cannot be read.
std::string Read(const fs::path& path);

// A folder's files by name. In such a map, kFolder stands for a folder (see WriteFiles).
using Files = std::map<std::string, std::string>;
inline const std::string kFolder = "<dir>";

// Writes each file into dir; a name whose bytes are kFolder becomes a folder holding one file.
// False if anything failed.
bool WriteFiles(const fs::path& dir, const Files& files);

}  // namespace wholefile
