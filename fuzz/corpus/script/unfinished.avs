BlankClip(
