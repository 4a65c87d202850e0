"""morvex.export: every morvex-text3d option reaches the exporter, and the file is the program's."""

import os
import re
import subprocess
import threading
import zipfile

import pytest

import morvex
from meshcheck import read_3mf_bodies, read_binary_stl, solid_faults

TEXT = "Ab cd\nOB"
# A two-colour drawing from the export tests' fixtures.
LOGO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "export", "logos", "two-colours.svg"))

# One row per option (or pair of options that only work together): the keywords, and the file.
# A file of the same name is made by the command line from the same options, and the two must be
# the same, byte for byte, with the same summary line.
OPTIONS = [
    ({"font": "DejaVu Sans"}, "a.stl"),
    ({"weight": 700}, "a.stl"),
    ({"font": "DejaVu Sans", "italic": True}, "a.stl"),
    ({"extrusion": "2mm"}, "a.stl"),
    ({"depth": "2mm"}, "a.stl"),  # the old name the command line keeps
    ({"bevel_size": 0.02, "bevel_depth": "0.3mm", "bevel_segments": 3}, "a.stl"),
    ({"quality": 9}, "a.stl"),
    ({"align": "right"}, "a.stl"),
    ({"height": 15}, "a.stl"),
    ({"line_spacing": 1.5}, "a.stl"),
    ({"letter_spacing": 0.1}, "a.stl"),
    ({"wrap": 1.5}, "a.stl"),
    ({"color": "red", "side_color": "#00f"}, "a.obj"),
    ({"format": "glb"}, "a.mesh"),
    ({"force": True}, "exists.stl"),
    ({"font": "No Such Family", "allow_fallback": True}, "a.stl"),
    ({"plate": "rounded", "corner_radius": 2, "margin": 5}, "a.3mf"),
    ({"plate": "rect", "plate_thickness": 3, "plate_color": "navy"}, "a.3mf"),
    ({"plate": "capsule", "emboss": 1.5}, "a.3mf"),
    ({"plate": "rect", "engrave": 1}, "a.3mf"),
    ({"plate": "rect", "stencil": True, "bridge": 2}, "a.3mf"),
    ({"color_layers": 2, "layer_height": 0.2}, "a.3mf"),
    ({"plate": "circle", "arc": -30}, "a.3mf"),
    ({"min_stroke": 1.5}, "a.stl"),
    ({"plate": "rect", "split": True}, "a.stl"),
    ({"plate": "rounded", "hole": 4}, "a.3mf"),
    ({"plate": "rect", "fit": "60x20"}, "a.3mf"),
    ({"cylinder": 40}, "a.stl"),
    ({"plate": "rect", "cylinder": 50}, "a.3mf"),
    ({"logo": LOGO}, "a.3mf"),
    ({"plate": "rounded", "logo": LOGO, "logo_height": 8, "logo_color": "red"}, "a.stl"),
    ({"monochrome": True, "palette": 1}, "a.3mf"),
]

# What steers the program rather than a file; export refuses these by name.
PROGRAM_OPTIONS = {"o", "h", "help", "help-all", "version", "v", "batch", "jobs"}
# Older names the command line still takes, which --help no longer offers.
OLD_NAMES = {"depth"}


def content(path):
    """A file's bytes; a 3MF's members with the random UUIDs that lib3mf gives each object left out."""
    path = str(path)
    if not path.endswith(".3mf"):
        return open(path, "rb").read()
    with zipfile.ZipFile(path) as package:
        return {name: re.sub(rb'UUID="[^"]*"', b"", package.read(name)) for name in sorted(package.namelist())}


def command_line(options):
    out = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        out += [flag] if value is True else [f"{flag}={value}"]
    return out


def run_text3d(text3d, text, path, options, cwd):
    return subprocess.run([text3d, *command_line(options), "-o", path, "--", text.replace("\n", "\\n")],
                          cwd=cwd, capture_output=True, text=True)


def test_the_table_names_every_option_of_the_command_line(text3d):
    help_text = subprocess.run([text3d, "--help"], capture_output=True, text=True, check=True).stdout
    offered = set(re.findall(r"^\s+(?:-\w, )?--?([a-z][a-z-]*)", help_text, re.M))
    assert "plate" in offered and "min-stroke" in offered
    tried = {key.replace("_", "-") for options, _ in OPTIONS for key in options}
    # An option added to the command line reaches export as it is; it needs a row here to be tried.
    assert offered - PROGRAM_OPTIONS == tried - OLD_NAMES
    # ...and a keyword in the type stub, for editors to offer.
    import ast
    stub = ast.parse(open(os.path.join(os.path.dirname(morvex.__file__), "_morvex.pyi")).read())
    export = next(n for n in stub.body if isinstance(n, ast.FunctionDef) and n.name == "export")
    assert {a.arg.replace("_", "-") for a in export.args.kwonlyargs} == offered - PROGRAM_OPTIONS


@pytest.mark.parametrize("options,name", OPTIONS, ids=lambda v: ",".join(v) if isinstance(v, dict) else v)
def test_every_option_writes_what_the_command_line_writes(options, name, text3d, tmp_path, monkeypatch):
    ours, theirs, plain = tmp_path / "python", tmp_path / "cli", tmp_path / "plain"
    for folder in (ours, theirs, plain):
        folder.mkdir()
        if name == "exists.stl":
            (folder / name).write_bytes(b"old")

    cli = run_text3d(text3d, TEXT, name, options, theirs)
    assert cli.returncode == 0, cli.stderr
    monkeypatch.chdir(ours)
    summary = morvex.export(TEXT, name, **options)

    assert summary["summary"] == cli.stdout.strip()
    assert sorted(os.listdir(ours)) == sorted(os.listdir(theirs))
    assert sorted(summary["files"]) == sorted(os.listdir(ours))
    for file in os.listdir(ours):
        assert content(ours / file) == content(theirs / file), file
    assert summary["closed"] is True and summary["triangles"] > 0
    assert len(summary["size_mm"]) == 3 and min(summary["size_mm"]) > 0
    assert summary["faces"] and summary["bodies"]

    # The option changed the file: the same text without it differs (a fallback face that is the
    # default face, and --force, change nothing but whether the file is written; the colour-font
    # options change nothing for a face without colour glyphs, the C++ tests' colour fonts show them).
    if name != "exists.stl" and "allow_fallback" not in options and not set(options) <= {"monochrome", "palette"}:
        monkeypatch.chdir(plain)
        morvex.export(TEXT, "a.stl" if name == "a.mesh" else name, force=True)
        plain_files = {f: content(plain / f) for f in os.listdir(plain)}
        our_files = {f: content(ours / f) for f in os.listdir(ours)}
        assert plain_files != our_files


def test_summary_of_a_print_names_its_bodies_and_strokes(tmp_path):
    summary = morvex.export("Anna", tmp_path / "anna.3mf", plate="rounded", color_layers=2, layer_height=0.2,
                            min_stroke=0.8)
    assert summary["bodies"] == ["plate", "text", "text-top"]
    assert summary["thinnest_stroke_mm"] >= 0.8 - 1e-6
    assert summary["faces"] == [morvex.build_text("Anna").face_name]  # the same default face as build_text
    assert summary["files"] == [str(tmp_path / "anna.3mf")]


def test_text_is_taken_as_it_is(tmp_path):
    # A text that looks like an option, and a backslash that the command line would read as an escape.
    for i, text in enumerate(["--help", "-5%", "a\\nb"]):
        summary = morvex.export(text, tmp_path / f"{i}.stl")
        positions, indices = read_binary_stl(summary["files"][0])
        assert solid_faults(positions, indices) == []
    one_line = morvex.export("a\\nb", tmp_path / "one.stl")["size_mm"]
    two_lines = morvex.export("a\nb", tmp_path / "two.stl")["size_mm"]
    assert one_line[0] > two_lines[0] and one_line[1] < two_lines[1]


# Refused as the command line refuses them: the same message.
REFUSED = [
    {"extrusion": "abc"},
    {"plate": "hexagon"},
    {"italic": 3},
    {"no_such_option": 1},
    {"quality": 11},
    {"color": "#ff000080"},
    {"plate": "rect", "bevel_size": 0.02, "bevel_depth": 0.02},
    {"plate": "rect", "engrave": 5},
    {"split": True},
    {"font": "No Such Family"},
    {"extrusion": "500mm"},
    {"letter_spacing": "-2"},
]


@pytest.mark.parametrize("options", REFUSED, ids=lambda o: ",".join(f"{k}={v}" for k, v in o.items()))
def test_refused_options_raise_value_error_with_the_command_lines_message(options, text3d, tmp_path, monkeypatch):
    cli = run_text3d(text3d, "Ab", "a.3mf" if "bevel_size" in options or "engrave" in options else "a.obj",
                     options, tmp_path)
    assert cli.returncode in (1, 2)
    message = cli.stderr.splitlines()[0].removeprefix("morvex-text3d: ")
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as raised:
        morvex.export("Ab", "a.3mf" if "bevel_size" in options or "engrave" in options else "a.obj", **options)
    assert str(raised.value) == message
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("call,error", [
    (lambda d: morvex.export("x", d / "missing" / "x.stl"), OSError),
    (lambda d: morvex.export("x", d / "exists.stl"), OSError),
    (lambda d: morvex.export("x", d / "folder.stl", force=True), OSError),
    (lambda d: morvex.export("x", "/dev/null", format="stl", force=True), OSError),
    (lambda d: morvex.export("   ", d / "blank.stl"), ValueError),
    (lambda d: morvex.export("x", d / "x.stl", batch="names.txt"), ValueError),
    (lambda d: morvex.export("x", d / "x.stl", o="y.stl"), ValueError),
    (lambda d: morvex.export("x", d / "x.stl", extrusion=[1, 2]), TypeError),
    (lambda d: morvex.export("x" * 10001, d / "long.stl"), ValueError),
])
def test_errors_raise_the_right_exception_and_leave_nothing(call, error, tmp_path):
    (tmp_path / "exists.stl").write_bytes(b"mine")
    (tmp_path / "folder.stl").mkdir()
    with pytest.raises(error):
        call(tmp_path)
    assert sorted(os.listdir(tmp_path)) == ["exists.stl", "folder.stl"]
    assert (tmp_path / "exists.stl").read_bytes() == b"mine"


def test_an_embossed_plate_reads_back_with_its_bodies_in_colour(tmp_path):
    path = tmp_path / "sign.3mf"
    morvex.export("Sign", path, plate="rounded", emboss=1.2, plate_color="#102030", side_color="#c0c0c0",
                  color="#ff0000", color_layers=2, layer_height=0.2)
    bodies = read_3mf_bodies(path)
    assert {name: colour[:7].upper() for name, colour in bodies.items()} == {
        "plate": "#102030", "text": "#C0C0C0", "text-top": "#FF0000"}


def test_exports_from_several_threads_at_once(tmp_path):
    names = [f"Name {i}" for i in range(12)]
    alone = tmp_path / "alone"
    together = tmp_path / "together"
    alone.mkdir()
    together.mkdir()
    for i, name in enumerate(names):
        morvex.export(name, alone / f"{i}.3mf", plate="rect")
    errors = []

    def write(i, name):
        try:
            morvex.export(name, together / f"{i}.3mf", plate="rect")
        except Exception as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=write, args=(i, n)) for i, n in enumerate(names)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    for i in range(len(names)):
        assert content(alone / f"{i}.3mf") == content(together / f"{i}.3mf")
    assert sorted(os.listdir(together)) == sorted(os.listdir(alone))
