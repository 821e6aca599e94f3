a = BlankClip(width=16, height=16)
SaturationGamma(a, -0.5)
SaturationGamma(2.0)
BlankClip(pixel_type="YUY2").SaturationGamma(1)
