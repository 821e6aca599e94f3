#!/usr/bin/env python3
"""The quality of the joint transfer on scikit-image's photographs.

Each grade is applied to a photograph, the graded image and the reference
go through the video path (BT.601 limited range, 4:2:0 and back to 8-bit
RGB), and each method matches the graded image to the reference. Reported
per grade and method: the mean CIEDE2000 against the ungraded original, and
the gradient reversals: the share of neighbouring pixel pairs (across and
down) whose L* differs by more than 2 in the graded input and whose
difference changes sign in the result.

Methods: untouched; per-channel curves on RGB (our channel match of an
RGB32 clip, through the tool); ColorTransfer with its defaults (idt, a
33-point cube) and with method="mkl", run by our huemimic command on the
images as RGB32 raw frames, from joint histogram files of 128 bins per
axis written here; the idt cube the tool writes applied by ffmpeg's lut3d
(when ffmpeg is installed); and, for reference, Pitie's IDT and the linear
Monge-Kantorovich transfer computed here on every pixel.

  /usr/bin/python3 bench/transfer_quality.py --tool build/gcc/bench/transfer_quality_tool \
      --huemimic build/gcc/huemimic

Needs Debian's python3-numpy and python3-skimage.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from skimage import color, data
except ImportError as error:
    sys.exit("transfer_quality.py: needs Debian's python3-numpy and python3-skimage "
             "(apt-get install python3-numpy python3-skimage): %s" % error)

ITERATIONS = 20


def even(image):
    """Cropped to even sides, for 4:2:0."""
    h, w = image.shape[:2]
    return np.ascontiguousarray(image[: h - h % 2, : w - w % 2, :3])


def video_path(rgb):
    """8-bit RGB through BT.601 limited-range YUV 4:2:0 and back."""
    x = rgb.astype(np.float64)
    r, g, b = x[..., 0], x[..., 1], x[..., 2]
    y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255
    cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255
    cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255
    y = np.clip(np.round(y), 0, 255)

    def subsampled(c):
        c = np.clip(np.round(c), 0, 255)
        h, w = c.shape
        c = c.reshape(h // 2, 2, w // 2, 2).mean(axis=(1, 3))
        c = np.round(c)
        return np.repeat(np.repeat(c, 2, axis=0), 2, axis=1)

    cb, cr = subsampled(cb), subsampled(cr)
    yy = (y - 16) * 255 / 219
    pb = (cb - 128) * 255 / 224
    pr = (cr - 128) * 255 / 224
    out = np.stack([yy + 1.402 * pr, yy - 0.344136 * pb - 0.714136 * pr, yy + 1.772 * pb], axis=-1)
    return np.clip(np.round(out), 0, 255).astype(np.uint8)


def to_unit(rgb):
    return rgb.astype(np.float64) / 255


def to_bytes(unit):
    return np.clip(np.round(unit * 255), 0, 255).astype(np.uint8)


def hue_rotation(rgb, degrees=35.0):
    lab = color.rgb2lab(to_unit(rgb))
    t = np.radians(degrees)
    a, b = lab[..., 1].copy(), lab[..., 2].copy()
    lab[..., 1] = np.cos(t) * a - np.sin(t) * b
    lab[..., 2] = np.sin(t) * a + np.cos(t) * b
    return to_bytes(np.clip(color.lab2rgb(lab), 0, 1))


MATRIX = np.array([[0.80, 0.25, -0.05], [0.10, 0.70, 0.20], [0.05, 0.30, 0.65]])


def colour_matrix(rgb):
    return to_bytes(to_unit(rgb) @ MATRIX.T)


def matrix_and_cast(rgb):
    return to_bytes(to_unit(rgb) @ MATRIX.T + np.array([0.06, 0.0, -0.04]))


def gamma(rgb, g=1.8):
    return to_bytes(to_unit(rgb) ** g)


def photographs():
    found = []
    for name in ("astronaut", "chelsea", "coffee", "rocket"):
        loader = getattr(data, name, None)
        if loader is None:
            continue
        try:
            found.append((name, even(loader())))
        except Exception as error:  # a data file the package does not ship
            print("skipping %s: %s" % (name, error), file=sys.stderr)
    if not found:
        sys.exit("transfer_quality.py: scikit-image gave no photograph")
    return found


def stereo_pair():
    try:
        left, right, _ = data.stereo_motorcycle()
    except Exception as error:
        print("no stereo pair: %s" % error, file=sys.stderr)
        return None
    return even(left), even(right)


def random_rotation(rng):
    q, r = np.linalg.qr(rng.standard_normal((3, 3)))
    return q * np.sign(np.diag(r))


def match_1d(values, reference):
    """Each value's place in its distribution read back in the reference's."""
    order = np.argsort(values, kind="stable")
    places = (np.arange(values.size) + 0.5) / values.size
    reference_places = (np.arange(reference.size) + 0.5) / reference.size
    out = np.empty_like(values)
    out[order] = np.interp(places, reference_places, np.sort(reference))
    return out


def idt_pixels(footage, reference, seed=1):
    """Pitie's iterative distribution transfer on every pixel."""
    rng = np.random.default_rng(seed)
    x = to_unit(footage).reshape(-1, 3)
    t = to_unit(reference).reshape(-1, 3)
    for _ in range(ITERATIONS):
        q = random_rotation(rng)
        xp, tp = x @ q, t @ q
        for a in range(3):
            xp[:, a] = match_1d(xp[:, a], tp[:, a])
        x = xp @ q.T
    return to_bytes(x.reshape(footage.shape))


def sqrtm(m):
    values, vectors = np.linalg.eigh(m)
    return (vectors * np.sqrt(np.maximum(values, 0))) @ vectors.T


def mkl_pixels(footage, reference):
    """The linear Monge-Kantorovich transfer on every pixel."""
    x = to_unit(footage).reshape(-1, 3)
    t = to_unit(reference).reshape(-1, 3)
    cs = np.cov(x, rowvar=False) + 1e-5 * np.eye(3)
    ct = np.cov(t, rowvar=False) + 1e-5 * np.eye(3)
    root = sqrtm(cs)
    inverse_root = np.linalg.inv(root)
    m = inverse_root @ sqrtm(root @ ct @ root) @ inverse_root
    y = (x - x.mean(axis=0)) @ m.T + t.mean(axis=0)
    return to_bytes(y.reshape(footage.shape))


def raw(path, image):
    with open(path, "wb") as out:
        out.write(np.ascontiguousarray(image, dtype=np.uint8).tobytes())


def tool_run(tool, mode, footage, reference, scratch, cube=None):
    h, w = footage.shape[:2]
    f, r, o = (os.path.join(scratch, n) for n in ("footage.rgb", "reference.rgb", "out.rgb"))
    raw(f, footage)
    raw(r, reference)
    command = [tool, mode, str(w), str(h), f, r, o]
    if cube:
        command += ["33", cube]
    subprocess.run(command, check=True)
    return np.fromfile(o, dtype=np.uint8).reshape(footage.shape)


def joint_histogram_file(path, rgb):
    """The joint histogram file of an 8-bit RGB image: 128 bins per axis
    from the top 7 bits, one line per occupied bin, red fastest."""
    q = (rgb.reshape(-1, 3) >> 1).astype(np.int64)
    counts = np.bincount(q[:, 0] + 128 * (q[:, 1] + 128 * q[:, 2]), minlength=128 ** 3)
    lines = ["JOINT bins 128 depth 8"]
    for code in np.nonzero(counts)[0]:
        lines.append("%d %d %d %d" % (code % 128, code // 128 % 128, code // 16384, counts[code]))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def color_transfer(huemimic, footage, reference, scratch, arguments=""):
    """ColorTransfer by our command on the footage as RGB32 raw frames."""
    h, w = footage.shape[:2]
    f, o = os.path.join(scratch, "ct-in.bgra"), os.path.join(scratch, "ct-out.bgra")
    joint_histogram_file(os.path.join(scratch, "footage.joint"), footage)
    joint_histogram_file(os.path.join(scratch, "reference.joint"), reference)
    bgra = np.concatenate([footage[..., ::-1], np.full((h, w, 1), 255, np.uint8)], axis=-1)
    raw(f, bgra)
    script = ('RawSource("%s", %d, %d, pixel_type="RGB32").ColorTransfer("%s", "%s"%s)'
              % (f, w, h, os.path.join(scratch, "footage.joint"), os.path.join(scratch, "reference.joint"),
                 arguments))
    subprocess.run([huemimic, "-c", "raw", "--eval", script, o], check=True)
    out = np.fromfile(o, dtype=np.uint8).reshape(h, w, 4)
    return np.ascontiguousarray(out[..., 2::-1])


def ffmpeg_cube(footage, cube, scratch):
    h, w = footage.shape[:2]
    f, o = os.path.join(scratch, "ff-in.rgb"), os.path.join(scratch, "ff-out.rgb")
    raw(f, footage)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", "%dx%d" % (w, h), "-i", f, "-vf", "lut3d=file=%s:interp=tetrahedral" % cube,
                    "-f", "rawvideo", "-pix_fmt", "rgb24", o], check=True)
    return np.fromfile(o, dtype=np.uint8).reshape(footage.shape)


def mean_delta_e(image, original):
    return float(color.deltaE_ciede2000(color.rgb2lab(to_unit(image)), color.rgb2lab(to_unit(original))).mean())


def reversals(result, source):
    ls, lr = color.rgb2lab(to_unit(source))[..., 0], color.rgb2lab(to_unit(result))[..., 0]
    reversed_pairs, pairs = 0, 0
    for axis in (0, 1):
        ds, dr = np.diff(ls, axis=axis), np.diff(lr, axis=axis)
        reversed_pairs += int(np.count_nonzero((np.abs(ds) > 2) & (ds * dr < 0)))
        pairs += ds.size
    return reversed_pairs / pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default="build/gcc/bench/transfer_quality_tool")
    parser.add_argument("--huemimic", default="build/gcc/huemimic")
    arguments = parser.parse_args()
    if not os.access(arguments.huemimic, os.X_OK):
        sys.exit("transfer_quality.py: no huemimic command at %s" % arguments.huemimic)
    if not os.access(arguments.tool, os.X_OK):
        sys.exit("transfer_quality.py: no tool at %s (build the target transfer_quality_tool)" % arguments.tool)
    ffmpeg = shutil.which("ffmpeg") is not None

    # (grade, [(original, footage before the video path, reference before it)])
    cases = []
    pictures = photographs()
    for grade_name, grade in (("hue rotation 35°", hue_rotation), ("3×3 colour matrix", colour_matrix),
                              ("gamma 1.8", gamma)):
        cases.append((grade_name, [(p, grade(p), p) for _, p in pictures]))
    pair = stereo_pair()
    if pair is not None:
        cases.insert(2, ("matrix + cast, reference the other view of a stereo pair",
                         [(pair[0], matrix_and_cast(pair[0]), pair[1])]))

    methods = ["untouched", "curves RGB", "ColorTransfer", "ColorTransfer mkl"] + \
        (["idt cube, ffmpeg"] if ffmpeg else []) + ["IDT every pixel", "MKL every pixel"]
    print("| grade | " + " | ".join(methods) + " |")
    print("|---|" + "---|" * len(methods))
    with tempfile.TemporaryDirectory() as scratch:
        for grade_name, images in cases:
            scores = {m: [] for m in methods}
            for original, graded, reference in images:
                footage, target = video_path(graded), video_path(reference)
                cube = os.path.join(scratch, "idt.cube")
                results = {
                    "untouched": footage,
                    "curves RGB": tool_run(arguments.tool, "curves", footage, target, scratch),
                    "ColorTransfer": color_transfer(arguments.huemimic, footage, target, scratch),
                    "ColorTransfer mkl": color_transfer(arguments.huemimic, footage, target, scratch,
                                                        ', method="mkl"'),
                    "IDT every pixel": idt_pixels(footage, target),
                    "MKL every pixel": mkl_pixels(footage, target),
                }
                if ffmpeg:
                    tool_run(arguments.tool, "idt", footage, target, scratch, cube)
                    results["idt cube, ffmpeg"] = ffmpeg_cube(footage, cube, scratch)
                for m in methods:
                    scores[m].append((mean_delta_e(results[m], original), reversals(results[m], footage)))
            cells = []
            for m in methods:
                e = np.mean([s[0] for s in scores[m]])
                rev = max(s[1] for s in scores[m])
                cells.append("%.2f" % e if m == "untouched" else "%.2f (%.2f %%)" % (e, 100 * rev))
            print("| %s | %s |" % (grade_name, " | ".join(cells)), flush=True)
    print("\nmean ΔE2000 against the ungraded original over %d photograph(s); in brackets the most "
          "gradient reversals of any photograph" % len(pictures))


if __name__ == "__main__":
    main()
