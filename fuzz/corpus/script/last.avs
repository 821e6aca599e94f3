BlankClip(length=3, color=$FF8000, pixel_type="RGB32")
last
return last
