"""morvex.build_text: closed meshes as numpy arrays, their ranges, picking, saving, errors, threads."""

import threading
import time

import numpy as np
import pytest

import morvex
from meshcheck import read_binary_stl, solid_faults

# Texts and options that stress the solids: counters, bevels, merged overlapping letters,
# several lines, other scripts, italic and wrapped lines.
SOLIDS = [
    ("Hello", {}),
    ("Bob 08", {"bevel_size": 0.03, "bevel_depth": 0.03, "bevel_segments": 4}),
    ("WAVE", {"letter_spacing": -0.25}),
    ("one\ntwo\nthree", {"align": "center", "line_spacing": 1.4}),
    ("Grüße مرحبا 你好", {"quality": 8}),
    ("wrapped words here", {"wrap": 3.0, "italic": True, "weight": 700, "font": "DejaVu Sans"}),
]


@pytest.mark.parametrize("text,options", SOLIDS)
def test_meshes_are_closed_and_ranges_cover_every_triangle(text, options):
    solid = morvex.build_text(text, **options)
    positions, normals, indices = solid.positions, solid.normals, solid.indices
    assert positions.dtype == np.float32 and positions.ndim == 2 and positions.shape[1] == 3
    assert normals.dtype == np.float32 and normals.shape == positions.shape
    assert indices.dtype == np.uint32 and indices.ndim == 2 and indices.shape[1] == 3
    assert indices.max() < len(positions)
    assert solid_faults(positions, indices) == []
    assert np.allclose(np.linalg.norm(normals, axis=1), 1.0, atol=1e-3)

    # The caps come first, then the walls; together every triangle.
    assert solid.faces.start == 0 and solid.faces.stop == solid.sides.start
    assert solid.sides.stop == len(indices) == len(solid)

    ranges = solid.character_ranges
    assert ranges.shape == (len(text), 4)
    covered = np.zeros(len(indices), dtype=int)
    for first_face, faces, first_side, sides in ranges:
        assert solid.faces.start <= first_face and first_face + faces <= solid.faces.stop
        assert solid.sides.start <= first_side and first_side + sides <= solid.sides.stop
        covered[first_face:first_face + faces] += 1
        covered[first_side:first_side + sides] += 1
    assert (covered == 1).all()

    # Each character's box holds its triangles.
    boxes = solid.character_bounds
    for i, (first_face, faces, _, _) in enumerate(ranges):
        if faces:
            corners = positions[indices[first_face:first_face + faces].reshape(-1)]
            assert (corners >= boxes[i, 0] - 1e-4).all() and (corners <= boxes[i, 1] + 1e-4).all()


def test_arrays_share_the_solids_memory_and_stay_read_only():
    solid = morvex.build_text("Keep")
    positions = solid.positions
    del solid
    assert positions.sum() != 0  # still valid: the array keeps its solid alive
    assert not positions.flags.writeable
    with pytest.raises(ValueError):
        positions[0, 0] = 1.0


def test_options_shape_the_solid():
    for name in ("extrusion", "depth"):  # depth: the old name, as on the command line
        extruded = morvex.build_text("Hi", **{name: 0.5})
        (_, _, zmin), (_, _, zmax) = extruded.bounds
        assert zmax - zmin == pytest.approx(0.5, abs=1e-5)

    # The short first line moves right, against the long second one.
    left = morvex.build_text("Hi\nmuch longer", align="left")
    right = morvex.build_text("Hi\nmuch longer", align="right")
    assert right.character_bounds[0, 0, 0] > left.character_bounds[0, 0, 0] + 2.0
    assert right.character_bounds[1, 1, 0] == pytest.approx(right.character_bounds[-1, 1, 0], abs=0.15)

    one_line = morvex.build_text("many words on one line")
    wrapped = morvex.build_text("many words on one line", wrap=4)
    assert wrapped.bounds[0][1] < one_line.bounds[0][1] - 1.0
    assert wrapped.bounds[1][0] < one_line.bounds[1][0]

    assert morvex.build_text("Hi", font="DejaVu Sans").face_name.startswith("DejaVu Sans")
    assert morvex.build_text("Hi").face_name == morvex.build_text("Hi", font=None).face_name


def test_the_face_is_the_one_the_command_line_picks(tmp_path):
    for options in ({}, {"weight": 400}, {"weight": 700}, {"font": "DejaVu Sans", "italic": True}):
        face = morvex.build_text("Hi", **options).face_name
        assert [face] == morvex.export("Hi", tmp_path / "hi.stl", force=True, **options)["faces"], options


def test_character_at_finds_each_character_by_a_ray_through_its_front():
    text = "AbC"
    solid = morvex.build_text(text)
    positions, indices = solid.positions, solid.indices
    for i, (first_face, faces, _, _) in enumerate(solid.character_ranges):
        # A front cap triangle: all three corners on the front plane.
        tri = next(t for t in indices[first_face:first_face + faces]
                   if np.allclose(positions[t, 2], solid.bounds[1][2]))
        x, y, _ = positions[tri].mean(axis=0)
        assert solid.character_at((x, y, 5.0), (0.0, 0.0, -1.0)) == i
    assert solid.character_at((0.0, 5.0, 5.0), (0.0, 0.0, -1.0)) == -1
    assert solid.character_at((float("nan"), 0.0, 0.0), (0.0, 0.0, -1.0)) == -1


def test_save_writes_the_solid_in_millimetres(tmp_path):
    solid = morvex.build_text("Ok", bevel_size=0.02, bevel_depth=0.02)
    path = tmp_path / "ok.stl"
    assert solid.save(path, cap_height_mm=20) == [str(path)]
    positions, indices = read_binary_stl(path)
    assert solid_faults(positions, indices) == []
    assert positions[:, 2].min() == pytest.approx(0.0, abs=1e-4)  # the back on z = 0
    assert 20.0 < positions[:, 1].max() < 25.0                     # "O" overshoots its capitals a little
    written = solid.save(str(tmp_path / "ok.obj"), color="red", side_color="#00f")
    assert [p.rsplit("/", 1)[1] for p in written] == ["ok.obj", "ok.mtl"]


@pytest.mark.parametrize("call,error,message", [
    (lambda: morvex.build_text("x", extrusion=100), ValueError, "extrusion"),
    (lambda: morvex.build_text("x", depth=100), ValueError, "extrusion"),
    (lambda: morvex.build_text("x", extrusion=0.2, depth=0.2), ValueError, "not both"),
    (lambda: morvex.build_text("x", quality=0), ValueError, "quality"),
    (lambda: morvex.build_text("x", bevel_segments=17), ValueError, "bevelSegments"),
    (lambda: morvex.build_text("x", line_spacing=0), ValueError, "lineSpacing"),
    (lambda: morvex.build_text("x", align="up"), ValueError, "align"),
    (lambda: morvex.build_text("x", weight=50), ValueError, "weight"),
    (lambda: morvex.build_text("x", extrusion="deep"), TypeError, ""),
    (lambda: morvex.build_text("x").save("/no/such/folder/x.stl"), OSError, "does not exist"),
    (lambda: morvex.build_text("x").save("x.unknown"), ValueError, "extension"),
    (lambda: morvex.build_text("x").save("x.stl", color="#ff000080"), ValueError, "color"),
    (lambda: morvex.build_text("x").save("x.stl", cap_height_mm=-1), ValueError, ""),
])
def test_refused_values_and_file_problems_raise_the_right_exception(call, error, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match=message):
        call()
    assert list(tmp_path.iterdir()) == []


def test_existing_file_is_kept_unless_overwrite(tmp_path):
    path = tmp_path / "a.stl"
    path.write_bytes(b"mine")
    with pytest.raises(OSError):
        morvex.build_text("A").save(path, overwrite=False)
    assert path.read_bytes() == b"mine"
    morvex.build_text("A").save(path)
    assert read_binary_stl(path)[0].size > 0


def test_threads_build_at_once_and_get_what_one_thread_gets():
    texts = [f"Thread {i} ÄÖÜ" for i in range(8)]
    alone = {t: morvex.build_text(t, bevel_size=0.02, bevel_depth=0.02) for t in texts}
    together = {}
    errors = []

    def build(t):
        try:
            for _ in range(3):
                together[t] = morvex.build_text(t, bevel_size=0.02, bevel_depth=0.02)
        except Exception as e:  # reported below: an exception in a thread fails nothing by itself
            errors.append(e)

    threads = [threading.Thread(target=build, args=(t,)) for t in texts]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    for t in texts:
        assert np.array_equal(together[t].positions, alone[t].positions)
        assert np.array_equal(together[t].indices, alone[t].indices)


def test_a_build_releases_the_interpreter():
    # Glyphs this process has not built yet, finely: the build takes a while.
    text = "".join(chr(c) for c in range(0x4E00, 0x4E00 + 300))
    ticks = 0
    started = time.monotonic()
    worker = threading.Thread(target=morvex.build_text, args=(text,),
                              kwargs={"quality": 10, "bevel_size": 0.01, "bevel_depth": 0.01, "bevel_segments": 8})
    worker.start()
    while worker.is_alive():
        ticks += 1
        time.sleep(0.001)
    took = time.monotonic() - started
    assert took > 0.1, "the build was too quick to tell"
    assert ticks >= 20


def stub_names():
    """{"": module-level names, "Solid": its members} as the type stub declares them."""
    import ast
    import os

    tree = ast.parse(open(os.path.join(os.path.dirname(morvex.__file__), "_morvex.pyi")).read())
    names = {"": set()}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            names[""].add(node.name)
        elif isinstance(node, ast.ClassDef):
            names[""].add(node.name)
            names[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
    return names


def test_the_type_stub_declares_what_the_module_has():
    declared = stub_names()
    module = morvex._morvex
    assert declared[""] == {n for n in dir(module) if not n.startswith("_")}
    assert declared["Solid"] == {n for n in dir(module.Solid) if not n.startswith("_")} | {"__len__"}
    for name in declared[""] | {"Solid." + n for n in declared["Solid"] - {"__len__"}}:
        target = module
        for part in name.split("."):
            target = getattr(target, part)
        assert target.__doc__, name


def test_the_module_uses_the_text_librarys_geometry_rather_than_a_copy():
    # Messages of the geometry and export layers: in libmorvex-text, and not in the module, which
    # would otherwise hold a second geometry and glyph cache of its own.
    with open("/proc/self/maps") as maps:
        library = next(line.split()[-1] for line in maps if "libmorvex-text.so" in line)
    module = morvex._morvex.__file__
    for literal in (b"BevelExtruder::extrude", b"more than one buffer holds"):
        assert literal in open(library, "rb").read(), literal
        assert literal not in open(module, "rb").read(), literal
