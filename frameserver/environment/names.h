// Function, argument and pixel-type names of scripts compare without regard
// to case, as in the frame servers whose scripts they mimic.
#pragma once

#include <string_view>

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
