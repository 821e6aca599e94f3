a = BlankClip(width=16, height=8, length=12)
b = a.Trim(2, -3) + a.Reverse() ++ a.Loop(2, 1, 3)
b.SelectEvery(4, 3, 0, -1).Crop(2, 2, -4, 0)
x = 1 + 2 - 4
