// Choices made by a fuzzer's input, a byte at a time, for the targets that
// build a valid input of their own from it (a script, a command line) and
// check that it is taken as it was meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class InputChoices {
public:
    explicit InputChoices(std::string_view bytes) : bytes_(bytes) {}

    // A number from 0 to count - 1; 0 once the input is used up.
    int Below(int count) {
        if (next_ >= bytes_.size()) return 0;
        return static_cast<std::uint8_t>(bytes_[next_++]) % count;
    }
    bool Either() { return Below(2) == 1; }
    template <typename T, std::size_t N>
    const T& OneOf(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }
    // One to `most` characters of `alphabet`.
    std::string Word(std::string_view alphabet, int most) {
        std::string word;
        for (int length = 1 + Below(most); length > 0; --length)
            word += alphabet[static_cast<std::size_t>(Below(static_cast<int>(alphabet.size())))];
        return word;
    }

private:
    std::string_view bytes_;
    std::size_t next_ = 0;
};
