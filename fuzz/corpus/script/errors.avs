x = -(-3)
y = "text"
BlankClip(width=x * 2)
