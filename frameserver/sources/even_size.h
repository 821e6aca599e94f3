// Advice for a subsampled clip of odd width or height, which the host
// refuses rather than cut on its own.
#pragma once

#include <string>

// "crop it to 62x46 (ffmpeg -vf crop=62:46:0:0)" when dropping the odd row
// and column leaves a picture; otherwise (a width or height of 1) "scale it
// to 2x2 (ffmpeg -vf scale=2:2:flags=neighbor)", which repeats samples and
// so keeps the clip's distribution of levels. Without even_height (4:2:2)
// only the width is made even.
std::string EvenSizeAdvice(int width, int height, bool even_height = true);
