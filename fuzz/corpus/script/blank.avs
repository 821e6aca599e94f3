BlankClip(width=64, height=32, length=10, color_yuv=$204060)
