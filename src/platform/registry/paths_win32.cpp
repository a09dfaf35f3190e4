/*
 * On Windows a recorded installer path opens as it stands.
 */
#include "platform/registry/paths.h"

const char kPathSeparator[] = "\\";

std::string NativeInstallPath(const std::string& windowsPath) { return windowsPath; }
