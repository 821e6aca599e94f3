"""Y4M files as VapourSynth clips, for the integration tests.

VapourSynth's core has no file source, so a .vpy script imports this module
(the test runner puts its folder on PYTHONPATH) and calls Y4MClip(path): a
BlankClip of the file's format whose frames are overwritten, plane by plane,
with the file's samples. Only 8-bit 4:2:0 files are read (as YUV420P8).
BGRAClip(path, width, height) reads raw B, G, R, A pixels, rows top to
bottom (what our frame server's RawSource reads as RGB32), as RGB24; alpha
is dropped, as RGB24 has none.
"""

import ctypes

import vapoursynth as vs

_FOUR_TWO_ZERO = {b"420", b"420jpeg", b"420mpeg2", b"420paldv"}


def _parse(path):
    with open(path, "rb") as file:
        data = file.read()

    def fail(what):
        return vs.Error(f"Y4MClip: '{path}' {what}")

    header_end = data.find(b"\n")
    if not data.startswith(b"YUV4MPEG2 ") or header_end < 0:
        raise fail("is not a YUV4MPEG2 file")
    width = height = None
    fps = (25, 1)
    for field in data[10:header_end].split():
        key, value = field[:1], field[1:]
        try:
            if key == b"W":
                width = int(value)
            elif key == b"H":
                height = int(value)
            elif key == b"F":
                fps = tuple(int(part) for part in value.split(b":"))
        except ValueError:
            raise fail(f"has a bad field '{field.decode(errors='replace')}'") from None
        if key == b"C" and value not in _FOUR_TWO_ZERO:
            raise fail(f"has colour space '{value.decode(errors='replace')}'; only 8-bit 4:2:0 is read")
    if not width or not height or width % 2 or height % 2:
        raise fail(f"has size {width}x{height}; 4:2:0 needs even, positive sizes")
    if len(fps) != 2 or fps[0] <= 0 or fps[1] <= 0:
        raise fail("has a bad frame rate")

    frame_bytes = width * height * 3 // 2
    starts = []
    at = header_end + 1
    while at < len(data):
        line_end = data.find(b"\n", at)
        if not data.startswith(b"FRAME", at) or line_end < 0:
            raise fail(f"has no FRAME line at byte {at}")
        at = line_end + 1
        if len(data) - at < frame_bytes:
            raise fail(f"ends inside frame {len(starts)}")
        starts.append(at)
        at += frame_bytes
    if not starts:
        raise fail("holds no frame")
    return data, width, height, fps, starts


def _filled(core, blank, data, start_of, planes):
    """The blank clip with frame n's samples copied in from data[start_of(n):],
    planes = [(plane, bytes per row, rows)] in the order the bytes hold them."""

    def fill(n, f):
        frame = f.copy()
        at = start_of(n)
        for plane, row, rows in planes:
            to = frame.get_write_ptr(plane).value
            stride = frame.get_stride(plane)
            for y in range(rows):
                ctypes.memmove(to + y * stride, data[at:at + row], row)
                at += row
        return frame

    return core.std.ModifyFrame(blank, blank, fill)


def Y4MClip(path, core=None):
    core = core or vs.core
    data, width, height, fps, starts = _parse(path)
    planes = [(width, height), (width // 2, height // 2), (width // 2, height // 2)]
    blank = core.std.BlankClip(format=vs.YUV420P8, width=width, height=height, length=len(starts),
                               fpsnum=fps[0], fpsden=fps[1])

    return _filled(core, blank, data, lambda n: starts[n],
                   [(plane, row, rows) for plane, (row, rows) in enumerate(planes)])


def BGRAClip(path, width, height, core=None):
    core = core or vs.core
    with open(path, "rb") as file:
        data = file.read()
    frame_bytes = width * height * 4
    if width <= 0 or height <= 0 or not data or len(data) % frame_bytes:
        raise vs.Error(f"BGRAClip: '{path}' is not a whole number of {width}x{height} BGRA frames")
    blank = core.std.BlankClip(format=vs.RGB24, width=width, height=height, length=len(data) // frame_bytes)

    def fill(n, f):
        frame = f.copy()
        at = n * frame_bytes
        # Plane 0 is red (byte 2), plane 1 green (byte 1), plane 2 blue (byte 0).
        for plane, byte in enumerate((2, 1, 0)):
            to = frame.get_write_ptr(plane).value
            stride = frame.get_stride(plane)
            for y in range(height):
                row = data[at + y * width * 4 + byte:at + (y + 1) * width * 4:4]
                ctypes.memmove(to + y * stride, row, width)
        return frame

    return core.std.ModifyFrame(blank, blank, fill)


def RawClip(path, width, height, format, core=None):
    core = core or vs.core
    preset = getattr(vs, format, None) if isinstance(format, str) else None
    if preset is None:
        raise vs.Error(f"RawClip: '{format}' is not a format preset name")
    info = core.get_video_format(preset)
    if info.color_family not in (vs.YUV, vs.RGB) or info.sample_type != vs.INTEGER or info.num_planes != 3:
        raise vs.Error(f"RawClip: {format} is not a planar YUV or RGB format of integer samples")
    step_x, step_y = 1 << info.subsampling_w, 1 << info.subsampling_h
    if width <= 0 or height <= 0 or width % step_x or height % step_y:
        raise vs.Error(f"RawClip: {format} cannot have size {width}x{height}")
    sample = info.bytes_per_sample
    # (plane of the clip, bytes per row, rows), in file order.
    order = (1, 2, 0) if info.color_family == vs.RGB else (0, 1, 2)
    sizes = [(width, height), (width // step_x, height // step_y), (width // step_x, height // step_y)]
    planes = [(plane, sizes[k][0] * sample, sizes[k][1]) for k, plane in enumerate(order)]
    with open(path, "rb") as file:
        data = file.read()
    frame_bytes = sum(row * rows for _, row, rows in planes)
    if not data or len(data) % frame_bytes:
        raise vs.Error(f"RawClip: '{path}' is not a whole number of {width}x{height} {format} frames")
    blank = core.std.BlankClip(format=preset, width=width, height=height, length=len(data) // frame_bytes)

    return _filled(core, blank, data, lambda n: n * frame_bytes, planes)
