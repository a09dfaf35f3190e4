#include "platform/processes/only_run.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry/wine_prefix_posix.h"

bool ClaimTheOnlyRun() {
    // A name in the abstract socket namespace is no file: the system drops it with the last
    // descriptor, when the process ends, and leaves nothing a later run must judge. The name
    // holds the user and the prefix's own path, however it was spelled, hashed (FNV-1a): a
    // path may be longer than a socket's name.
    std::string prefix = WinePrefix();
    if (char* real = realpath(prefix.c_str(), nullptr)) {
        prefix = real;
        std::free(real);
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : prefix) hash = (hash ^ c) * 1099511628211ULL;
    const std::string name =
        "orvane-savefix/" + std::to_string(getuid()) + "/" + std::to_string(hash);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int claim = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (claim < 0) return RunGoesOn(ClaimAnswer::Failed);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(claim, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        return RunGoesOn(ClaimAnswer::Made);  // kept to the end
    }
    const ClaimAnswer answer = errno == EADDRINUSE ? ClaimAnswer::Held : ClaimAnswer::Failed;
    close(claim);
    return RunGoesOn(answer);
}
