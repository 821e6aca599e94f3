// Runs a fuzz target without libFuzzer: every file of the folder given (its
// seed corpus) goes through LLVMFuzzerTestOneInput once, in name order, from
// a buffer of exactly its size as libFuzzer would hand it. A finding aborts
// the program; a folder that cannot be read or holds no file is a failure
// too, for a replay of nothing would pass whatever the target does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    }
    if (error) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[1], error.message().c_str());
        return 1;
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: %s holds no seed\n", argv[0], argv[1]);
        return 1;
    }
    std::sort(seeds.begin(), seeds.end());
    for (const std::filesystem::path& seed : seeds) {
        const std::size_t size = std::filesystem::file_size(seed, error);
        // A buffer of its own size: reading past the end is caught by ASan.
        const auto data = std::make_unique<std::uint8_t[]>(size);
        std::ifstream in(seed, std::ios::binary);
        if (error || !in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], seed.c_str());
            return 1;
        }
        // Named first, so that a finding shows which seed it came from.
        std::fprintf(stderr, "%s (%zu bytes)\n", seed.c_str(), size);
        LLVMFuzzerTestOneInput(data.get(), size);
    }
    std::fprintf(stderr, "%zu seeds replayed\n", seeds.size());
    return 0;
}
