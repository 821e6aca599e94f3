#include "io/temporary_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

std::string TemporaryNameFor(const std::string& target) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness a clash is only retried more often.
        const unsigned long mix =
            static_cast<unsigned long>(getpid()) * 2654435761UL ^ reinterpret_cast<unsigned long>(&random);
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    const std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos
                           ? "." + target
                           : target.substr(0, slash + 1) + "." + target.substr(slash + 1);
    name += ".tmp-";
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

int CreateExclusively(const std::string& path) {
    // 0666 lets the kernel apply the umask and any default ACL, as for any new
    // file, without reading or changing the process-wide umask.
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
