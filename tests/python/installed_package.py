"""The installed package, as a Python user meets it: import morvex from the prefix (which links the
prefix's libmorvex-text), a closed mesh as numpy arrays, and a plate with embossed letters whose
bodies read back in colour. Usage: installed_package.py PREFIX OUTPUT_FOLDER"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from meshcheck import read_3mf_bodies, solid_faults  # noqa: E402

prefix, out = (os.path.realpath(p) for p in sys.argv[1:3])
import morvex  # noqa: E402

assert os.path.realpath(morvex.__file__).startswith(prefix + "/"), f"morvex comes from {morvex.__file__}"
with open("/proc/self/maps") as maps:
    libraries = {line.split()[-1] for line in maps if "libmorvex-text" in line}
assert len(libraries) == 1 and next(iter(libraries)).startswith(prefix + "/"), f"libmorvex-text from {libraries}"

solid = morvex.build_text("Installed", bevel_size=0.02, bevel_depth=0.02)
faults = solid_faults(solid.positions, solid.indices)
assert faults == [], faults

path = os.path.join(out, "plate.3mf")
summary = morvex.export("Plate", path, plate="rounded", emboss=1.5, color="#ff0000", side_color="#ff0000",
                        plate_color="#202020")
assert summary["bodies"] == ["plate", "text"], summary
colours = {name: colour[:7].upper() for name, colour in read_3mf_bodies(path).items()}
assert colours == {"plate": "#202020", "text": "#FF0000"}, colours
print(f"installed morvex: {len(solid)} closed triangles; {summary['summary']}")
