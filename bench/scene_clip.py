#!/usr/bin/python3
"""A clip of two scenes with different casts, and its ungraded master.

A camera pans over one of scikit-image's photographs (scene A: the
astronaut), then a hard cut, and it pans over another (scene B: the
coffee cup). Every frame gets its own sensor noise. The master is that
footage as shot; the cast clip is the same footage graded warm in scene A
and cool in scene B. Both are written as 8-bit Y4M, 4:2:0, BT.601 limited
range, chroma averaged over each 2x2 block (centre siting, `C420jpeg`,
25 fps), with the scene list the cuts make:

  /usr/bin/python3 bench/scene_clip.py DIR

writes DIR/master.y4m, DIR/cast.y4m and DIR/scenes.txt (one scene a line,
`FIRST LAST`, inclusive), quietly, as ffmpeg -v error makes the demo's
other clips; from scripts/demo, inside build/demo:

  /usr/bin/python3 ../../bench/scene_clip.py .

bench/scene_quality.py makes the same clips with make_clips and reads them
back with read_y4m.

Needs Debian's python3-numpy and python3-skimage (the pyenv python3 on
PATH has neither: run it with /usr/bin/python3).
"""
import argparse
import os
import sys

try:
    import numpy as np
    from skimage import data
except ImportError as error:
    sys.exit("scene_clip.py: needs Debian's python3-numpy and python3-skimage "
             "(apt-get install python3-numpy python3-skimage), run by /usr/bin/python3: %s" % error)

WIDTH, HEIGHT = 384, 216
FRAMES_PER_SCENE = 50
FPS = 25
# Standard deviation of the sensor noise, in 8-bit RGB steps.
NOISE = 3.0
SEED = 23


def warm(unit):
    """Scene A's grade: reds lifted, blues pressed down, colours a little faded."""
    r, g, b = unit[..., 0], unit[..., 1], unit[..., 2]
    grey = unit.mean(axis=-1)
    r = 0.06 + 0.94 * r ** 0.80
    g = 0.02 + 0.96 * g ** 0.95
    b = 0.78 * b ** 1.25
    out = np.stack([r, g, b], axis=-1)
    return grey[..., None] + 0.85 * (out - grey[..., None])


def cool(unit):
    """Scene B's grade: blues lifted, reds pressed down, shadows raised."""
    r, g, b = unit[..., 0], unit[..., 1], unit[..., 2]
    r = 0.78 * r ** 1.25
    g = 0.03 + 0.95 * g
    b = 0.12 + 0.88 * b ** 0.75
    return np.stack([r, g, b], axis=-1)


SCENES = (("A", "astronaut", warm), ("B", "coffee", cool))


def scene_list(frames_per_scene=FRAMES_PER_SCENE):
    """[(name, first, last)] of the clip, last inclusive."""
    return [(name, k * frames_per_scene, (k + 1) * frames_per_scene - 1)
            for k, (name, _, _) in enumerate(SCENES)]


def pan(photo, width, height, frames):
    """Windows of width x height moving in a straight line from the photo's
    top left to its bottom right, one a frame, in whole pixels."""
    h, w = photo.shape[:2]
    if w < width or h < height:
        sys.exit("scene_clip.py: a photograph of %dx%d is smaller than the frame %dx%d" % (w, h, width, height))
    for n in range(frames):
        t = n / max(frames - 1, 1)
        x, y = round(t * (w - width)), round(t * (h - height))
        yield photo[y: y + height, x: x + width, :3]


def master_and_cast(width=WIDTH, height=HEIGHT, frames_per_scene=FRAMES_PER_SCENE, noise=NOISE, seed=SEED):
    """Yields (scene name, master RGB, cast RGB) a frame, as floats in [0, 1]."""
    rng = np.random.default_rng(seed)
    for name, photo_name, grade in SCENES:
        photo = getattr(data, photo_name)().astype(np.float64)
        for window in pan(photo, width, height, frames_per_scene):
            shot = np.clip((window + rng.normal(0, noise, window.shape)) / 255, 0, 1)
            yield name, shot, np.clip(grade(shot), 0, 1)


def y4m_header(width, height, fps=FPS):
    return b"YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n" % (width, height, fps)


def yuv420_from_rgb(unit):
    """8-bit planes Y, U, V (BT.601, limited range) of an RGB frame in [0, 1]."""
    r, g, b = unit[..., 0] * 255, unit[..., 1] * 255, unit[..., 2] * 255
    y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255
    cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255
    cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255

    def plane(values):
        return np.clip(np.round(values), 0, 255).astype(np.uint8)

    def subsampled(c):
        h, w = c.shape
        return plane(c.reshape(h // 2, 2, w // 2, 2).mean(axis=(1, 3)))

    return plane(y), subsampled(cb), subsampled(cr)


def rgb_from_yuv420(y, u, v):
    """8-bit RGB of BT.601 limited-range planes, chroma repeated over each 2x2 block."""
    u = np.repeat(np.repeat(u, 2, axis=0), 2, axis=1).astype(np.float64)
    v = np.repeat(np.repeat(v, 2, axis=0), 2, axis=1).astype(np.float64)
    yy = (y.astype(np.float64) - 16) * 255 / 219
    pb = (u - 128) * 255 / 224
    pr = (v - 128) * 255 / 224
    out = np.stack([yy + 1.402 * pr, yy - 0.344136 * pb - 0.714136 * pr, yy + 1.772 * pb], axis=-1)
    return np.clip(np.round(out), 0, 255).astype(np.uint8)


def read_y4m(path):
    """Yields the RGB frames of an 8-bit 4:2:0 Y4M file."""
    with open(path, "rb") as stream:
        header = stream.readline().split()
        if not header or header[0] != b"YUV4MPEG2":
            sys.exit("read_y4m: '%s' is no Y4M file" % path)
        tags = {t[:1]: t[1:] for t in header[1:]}
        width, height = int(tags[b"W"]), int(tags[b"H"])
        chroma = tags.get(b"C", b"420jpeg")
        if chroma not in (b"420", b"420jpeg", b"420mpeg2", b"420paldv"):
            sys.exit("read_y4m: '%s' is C%s, not 8-bit 4:2:0" % (path, chroma.decode()))
        luma, half = width * height, (width // 2) * (height // 2)
        while True:
            line = stream.readline()
            if not line:
                return
            if not line.startswith(b"FRAME"):
                sys.exit("read_y4m: '%s' has no FRAME where a frame should start" % path)
            planes = stream.read(luma + 2 * half)
            if len(planes) != luma + 2 * half:
                sys.exit("read_y4m: '%s' ends inside a frame" % path)
            buffer = np.frombuffer(planes, dtype=np.uint8)
            y = buffer[:luma].reshape(height, width)
            u = buffer[luma: luma + half].reshape(height // 2, width // 2)
            v = buffer[luma + half:].reshape(height // 2, width // 2)
            yield rgb_from_yuv420(y, u, v)


def make_clips(directory, width=WIDTH, height=HEIGHT, frames_per_scene=FRAMES_PER_SCENE):
    """Writes master.y4m, cast.y4m and scenes.txt into directory; returns their paths."""
    if width % 2 or height % 2:
        sys.exit("scene_clip.py: the frame %dx%d must have even sides for 4:2:0" % (width, height))
    os.makedirs(directory, exist_ok=True)
    paths = {n: os.path.join(directory, f) for n, f in
             (("master", "master.y4m"), ("cast", "cast.y4m"), ("scenes", "scenes.txt"))}
    # Written under other names first, so a failed run leaves no half clip.
    partial = {n: p + ".part" for n, p in paths.items()}
    try:
        with open(partial["master"], "wb") as master, open(partial["cast"], "wb") as cast:
            master.write(y4m_header(width, height))
            cast.write(y4m_header(width, height))
            for _, shot, graded in master_and_cast(width, height, frames_per_scene):
                for out, frame in ((master, shot), (cast, graded)):
                    out.write(b"FRAME\n")
                    for plane in yuv420_from_rgb(frame):
                        out.write(plane.tobytes())
        with open(partial["scenes"], "w") as scenes:
            scenes.write("# the cuts of the two-scene clip: FIRST LAST, inclusive\n")
            for name, first, last in scene_list(frames_per_scene):
                scenes.write("%d %d\n" % (first, last))
    except BaseException:
        for p in partial.values():
            if os.path.exists(p):
                os.remove(p)
        raise
    for n in paths:
        os.replace(partial[n], paths[n])
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", help="where master.y4m, cast.y4m and scenes.txt go")
    parser.add_argument("--size", default="%dx%d" % (WIDTH, HEIGHT), help="WIDTHxHEIGHT, even sides")
    parser.add_argument("--frames", type=int, default=FRAMES_PER_SCENE, help="frames a scene")
    arguments = parser.parse_args()
    try:
        width, height = (int(s) for s in arguments.size.split("x"))
    except ValueError:
        parser.error("--size '%s' is not WIDTHxHEIGHT" % arguments.size)
    if arguments.frames < 1:
        parser.error("--frames %d: a scene needs a frame at least" % arguments.frames)
    make_clips(arguments.directory, width, height, arguments.frames)


if __name__ == "__main__":
    main()
