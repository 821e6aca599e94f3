x = """a "quoted"
line"""
y = 1e-3
z = -2.5E+2
BlankClip(width=16, height=16).SaturationGamma(1e0).SaturationGamma(.5e1, fixed=1.27e2)
