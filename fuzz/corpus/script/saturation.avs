# a comment
c = BlankClip(width=16, height=16, pixel_type="I420", fps=29.97)
c.SaturationGamma(2, fixed=100.5)
