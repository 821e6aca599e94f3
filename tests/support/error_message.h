// What a piece of code says when it refuses its input: the message of the
// `Error` that body() raises, or "no error" when it raises none, so that a
// table of bad inputs compares one string for each row whichever way the
// call went (an error of another type still fails the test where it flies).
#pragma once

#include <string>

template <typename Error, typename Body>
std::string ErrorMessageOf(const Body& body) {
    try {
        body();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// A row of such a table: what is wrong with the text, the text, and the
// message it is refused with.
struct RefusedText {
    const char* name;
    std::string text;
    std::string message;
};
