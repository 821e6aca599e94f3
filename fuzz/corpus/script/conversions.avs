BlankClip(width=38, height=20, length=2, pixel_type="RGB32", color=$336699)
ConvertToYV24(matrix="Rec709").ConvertToYUV420(interlaced=true, ChromaOutPlacement="center")
ConvertBits(16).ConvertBits(10, dither=1).ConvertToRGB32(matrix="PC.709", chromaresample="lanczos")
