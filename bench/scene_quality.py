#!/usr/bin/python3
"""Matching a clip of two scenes to its master: one match, or one a scene.

The clip is bench/scene_clip.py's: a camera pans over two of scikit-image's
photographs with sensor noise, scene A graded warm and scene B cool, in
8-bit Y4M 4:2:0, BT.601 limited range; the reference is the ungraded master
in the same form. Every method runs through our command `huemimic` and
writes Y4M; reported per scene is the mean CIEDE2000 of its frames against
the master's (both decoded to 8-bit RGB the same way, so the 4:2:0 loss
common to both is not counted):

  untouched                the cast clip as it is
  one histogram            Huemimic with the cast clip's and the master's
                           histograms over all frames
  each scene alone         Trim per scene, WriteHistogram per scene,
                           Huemimic per scene with that scene's files,
                           spliced with ++ (the cuts given by hand)
  SceneHuemimic            WriteSceneHistograms with detected cuts and
                           SceneHuemimic; a row only when the command has
                           these functions (see scene_huemimic_scripts)

  /usr/bin/python3 bench/scene_quality.py [--huemimic build/gcc/huemimic] [--still build/demo/scenes.png]

--still writes a PNG of the middle frame of each scene, a row a scene:
cast / one histogram / per scene / master. Needs Debian's python3-numpy,
python3-skimage and python3-pil (the pyenv python3 on PATH has none of
them: run it with /usr/bin/python3).
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_clip  # noqa: E402 (beside this file, found through the path above)

try:
    import numpy as np
    from PIL import Image, ImageDraw
    from skimage import color
except ImportError as error:
    sys.exit("scene_quality.py: needs Debian's python3-numpy, python3-skimage and python3-pil, "
             "run by /usr/bin/python3: %s" % error)

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(huemimic, script, output, directory):
    """Runs script text through the command in directory; output is a file name or -- (nothing)."""
    result = subprocess.run([huemimic, "--eval", script, output], cwd=directory,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("scene_quality.py: huemimic failed (%d) on\n%s\n%s" % (result.returncode, script, result.stderr))


def has_functions(huemimic, names):
    """True when the command knows every one of the script functions named."""
    for name in names:
        probe = subprocess.run([huemimic, "--eval", "BlankClip().%s()" % name, "--"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if "there is no function named '%s'" % name in probe.stderr:
            return False
    return True


def one_histogram_scripts(scenes):
    measure = "\n".join([
        'Y4MSource("cast.y4m").WriteHistogram("cast.hist")',
        'Y4MSource("master.y4m").WriteHistogram("master.hist")'])
    match = 'Y4MSource("cast.y4m").Huemimic("cast.hist", "master.hist")'
    return [measure], match


def each_scene_alone_scripts(scenes):
    lines = ['cast = Y4MSource("cast.y4m")', 'master = Y4MSource("master.y4m")']
    parts = []
    for name, first, last in scenes:
        lines.append('cast.Trim(%d, %d).WriteHistogram("cast_%s.hist")' % (first, last, name))
        lines.append('master.Trim(%d, %d).WriteHistogram("master_%s.hist")' % (first, last, name))
        parts.append('cast.Trim(%d, %d).Huemimic("cast_%s.hist", "master_%s.hist")' % (first, last, name, name))
    match = 'cast = Y4MSource("cast.y4m")\n' + " ++ ".join(parts)
    return ["\n".join(lines)], match


# ---- SceneHuemimic with detected cuts -------------------------------------
# The row appears by itself once the command has these functions; until then
# it is left out (no numbers are made up for it). The scripts follow the
# functions' documented arguments: adjust them here if those change.
SCENE_FUNCTIONS = ("WriteSceneHistograms", "SceneHuemimic")


def scene_huemimic_scripts(scenes):
    """The measuring runs (the master measured over the cast clip's detected
    scenes, so the scenes pair up) and the match, as script text."""
    measure_cast = 'Y4MSource("cast.y4m").WriteSceneHistograms("cast.scenes")'
    measure_master = 'Y4MSource("master.y4m").WriteSceneHistograms("master.scenes", cuts="cast.scenes")'
    match = 'Y4MSource("cast.y4m").SceneHuemimic("cast.scenes", "master.scenes")'
    return [measure_cast, measure_master], match


def detected_scenes(scene_file):
    """[(first, last)] of the `scene FIRST LAST` lines of a scene histogram file."""
    found = []
    with open(scene_file, "rb") as blocks:
        for line in blocks:
            words = line.split()
            if len(words) == 3 and words[0] == b"scene" and words[1].isdigit() and words[2].isdigit():
                found.append((int(words[1]), int(words[2])))
    return found
# ---------------------------------------------------------------------------


def methods(huemimic):
    """[(row label, still label, scripts function)] of the methods this command can run."""
    found = [("`Huemimic`, one histogram over the clip", "one histogram", one_histogram_scripts),
             ("`Huemimic` on each scene separately (Trim by hand)", "each scene (Trim by hand)",
              each_scene_alone_scripts)]
    if has_functions(huemimic, SCENE_FUNCTIONS):
        found.append(("`SceneHuemimic`, detected cuts", "SceneHuemimic, cuts found", scene_huemimic_scripts))
    return found


def lab(rgb):
    return color.rgb2lab(rgb.astype(np.float64) / 255)


def measure(directory, outputs, scenes):
    """Mean CIEDE2000 per scene of each output against the master, and the
    middle frame of each scene of every clip: ({clip: [mean per scene]},
    {clip: [frame per scene]})."""
    clips = ["master"] + list(outputs)
    readers = {c: scene_clip.read_y4m(os.path.join(directory, outputs.get(c, c + ".y4m"))) for c in clips}
    middles = {first + (last - first) // 2: k for k, (_, first, last) in enumerate(scenes)}
    sums = {c: [0.0] * len(scenes) for c in outputs}
    stills = {c: [None] * len(scenes) for c in clips}
    frames = scenes[-1][2] + 1
    for n in range(frames):
        k = next(i for i, (_, first, last) in enumerate(scenes) if first <= n <= last)
        frame = {}
        for c in clips:
            frame[c] = next(readers[c], None)
            if frame[c] is None:
                sys.exit("scene_quality.py: %s has %d frames, the clip %d" % (c, n, frames))
        reference = lab(frame["master"])
        for c in outputs:
            sums[c][k] += float(color.deltaE_ciede2000(lab(frame[c]), reference).mean())
        if n in middles:
            for c in clips:
                stills[c][middles[n]] = frame[c]
    for c in clips:
        if next(readers[c], None) is not None:
            sys.exit("scene_quality.py: %s has more frames than the clip's %d" % (c, frames))
    means = {c: [s / (last - first + 1) for s, (_, first, last) in zip(sums[c], scenes)] for c in outputs}
    return means, stills


def write_still(path, stills, columns, scenes, scale=1.0):
    """One row a scene, one column a clip, with their names above and beside;
    the frames resized by scale."""
    height, width = stills[columns[0][0]][0].shape[:2]
    width, height = max(1, round(width * scale)), max(1, round(height * scale))
    margin, gap, label_width = 18, 4, 92
    canvas = Image.new("RGB", (label_width + len(columns) * (width + gap), margin + len(scenes) * (height + gap)),
                       "white")
    draw = ImageDraw.Draw(canvas)
    for j, (clip, label) in enumerate(columns):
        x = label_width + j * (width + gap)
        draw.text((x + 2, 3), label, fill="black")
        for k in range(len(scenes)):
            frame = Image.fromarray(stills[clip][k])
            if frame.size != (width, height):
                frame = frame.resize((width, height), Image.LANCZOS)
            canvas.paste(frame, (x, margin + k * (height + gap)))
    for k, (name, first, last) in enumerate(scenes):
        y = margin + k * (height + gap) + height // 2 - 12
        middle = first + (last - first) // 2
        draw.text((4, y), "scene %s" % name, fill="black")
        draw.text((4, y + 14), "frame %d" % middle, fill="black")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".part"
    canvas.save(partial, format="PNG", optimize=True)
    os.replace(partial, path)


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--huemimic", default=os.path.join(REPOSITORY, "build", "gcc", "huemimic"))
    parser.add_argument("--still", help="write a PNG of a frame of each scene here")
    parser.add_argument("--still-scale", type=float, default=1.0,
                        help="the frames' size in the still, 1 their own (0.45 keeps it under 300 KB)")
    parser.add_argument("--keep", help="make the clips, histograms and matches in this directory and keep them")
    parser.add_argument("--frames", type=int, default=scene_clip.FRAMES_PER_SCENE, help="frames a scene")
    arguments = parser.parse_args()
    if not os.access(arguments.huemimic, os.X_OK):
        sys.exit("scene_quality.py: no command at %s (build the target huemimic)" % arguments.huemimic)
    if arguments.frames < 1:
        parser.error("--frames %d: a scene needs a frame at least" % arguments.frames)
    if not 0 < arguments.still_scale <= 1:
        parser.error("--still-scale %g: not in (0, 1]" % arguments.still_scale)
    huemimic = os.path.abspath(arguments.huemimic)
    before = load()

    with tempfile.TemporaryDirectory() as scratch:
        directory = arguments.keep or scratch
        scene_clip.make_clips(directory, frames_per_scene=arguments.frames)
        scenes = scene_clip.scene_list(arguments.frames)
        rows = methods(huemimic)
        outputs = {"cast": "cast.y4m"}
        for j, (_, _, scripts) in enumerate(rows):
            measuring, match = scripts(scenes)
            for script in measuring:
                run(huemimic, script, "--", directory)
            outputs["method%d" % j] = "method%d.y4m" % j
            run(huemimic, match, outputs["method%d" % j], directory)
        means, stills = measure(directory, outputs, scenes)
        cuts = None
        if any(scripts is scene_huemimic_scripts for _, _, scripts in rows):
            cuts = detected_scenes(os.path.join(directory, "cast.scenes"))

    grades = [grade.__name__ for _, _, grade in scene_clip.SCENES]
    print("| | " + " | ".join("scene %s (%s)" % (name, grade) for (name, _, _), grade in zip(scenes, grades)) + " |")
    print("|---|" + "---|" * len(scenes))
    print("| untouched | " + " | ".join("%.2f" % e for e in means["cast"]) + " |")
    for j, (label, _, _) in enumerate(rows):
        print("| %s | %s |" % (label, " | ".join("%.2f" % e for e in means["method%d" % j])))
    print()
    print("mean ΔE2000 per scene against the master; %d frames of %dx%d a scene, 8-bit Y4M 4:2:0, "
          "BT.601 limited range" % (arguments.frames, scene_clip.WIDTH, scene_clip.HEIGHT))
    print("scenes (first last): " + ", ".join("%s %d %d" % s for s in scenes))
    if cuts is not None:
        print("scenes WriteSceneHistograms detected: " + ", ".join("%d %d" % c for c in cuts))
        by_hand = means["method1"]
        detected = means["method%d" % (len(rows) - 1)]
        print("SceneHuemimic / each scene separately: " +
              ", ".join("scene %s %.3fx" % (name, d / h) for (name, _, _), d, h in zip(scenes, detected, by_hand)))
    print("before: %s; after: %s" % (before, load()))

    if arguments.still:
        # The last method is the best per-scene one the command has: SceneHuemimic once it exists.
        last = len(rows) - 1
        columns = [("cast", "cast"), ("method0", rows[0][1]), ("method%d" % last, rows[last][1]), ("master", "master")]
        write_still(arguments.still, stills, columns, scenes, arguments.still_scale)
        print("still: %s (%d bytes)" % (arguments.still, os.path.getsize(arguments.still)))


if __name__ == "__main__":
    main()
