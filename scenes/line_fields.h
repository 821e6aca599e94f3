// The blank-separated fields of one line of a scene list or of a scene
// histogram file's header: both formats split a line the same way.
#pragma once

#include <string_view>
#include <vector>

// A blank within a line (a line end is not one).
bool IsLineBlank(char c);

std::vector<std::string_view> BlankSeparatedFields(std::string_view line);
