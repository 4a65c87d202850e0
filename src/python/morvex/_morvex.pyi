"""3D text as closed meshes (numpy arrays) and as files for 3D printing and 3D tools."""

import os
from typing import Any, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Point = Tuple[float, float, float]

class Solid:
    """A text as closed, 2-manifold solids, wound outward, in em; immutable. Made by build_text()."""

    @property
    def positions(self) -> npt.NDArray[np.float32]:
        """Vertex positions in em, an N x 3 float32 array (read-only)."""
    @property
    def normals(self) -> npt.NDArray[np.float32]:
        """Unit vertex normals, an N x 3 float32 array (read-only)."""
    @property
    def indices(self) -> npt.NDArray[np.uint32]:
        """Triangles as rows of three vertex indices, an M x 3 uint32 array (read-only)."""
    @property
    def faces(self) -> range:
        """The caps' triangles (the face material): a range of rows of `indices`."""
    @property
    def sides(self) -> range:
        """The walls' and bevels' triangles (the side material): a range of rows of `indices`."""
    @property
    def character_ranges(self) -> npt.NDArray[np.uint32]:
        """Per UTF-16 unit: first face triangle, face count, first side triangle, side count (K x 4)."""
    @property
    def character_bounds(self) -> npt.NDArray[np.float32]:
        """Per UTF-16 unit: its box as (min, max) corners in em (K x 2 x 3); min > max when it draws nothing."""
    @property
    def bounds(self) -> Tuple[_Point, _Point]:
        """The mesh's box as ((min x, y, z), (max x, y, z)) in em."""
    @property
    def text(self) -> str:
        """The text as built."""
    @property
    def face_name(self) -> str:
        """The face that draws the text, e.g. "Lato Black"."""
    def character_at(self, origin: _Point, direction: _Point) -> int:
        """The index in the text of the character the ray meets first; -1 when it meets none."""
    def save(
        self,
        path: _Path,
        *,
        cap_height_mm: Optional[float] = None,
        color: Optional[str] = None,
        side_color: Optional[str] = None,
        overwrite: Optional[bool] = None,
    ) -> list[str]:
        """Writes STL, OBJ + MTL, glTF or 3MF in millimetres by the extension; returns the files written."""
    def __len__(self) -> int: ...

def build_text(
    text: str,
    *,
    font: Optional[str] = None,
    weight: Optional[int] = None,
    italic: Optional[bool] = None,
    extrusion: Optional[float] = None,
    depth: Optional[float] = None,
    bevel_size: Optional[float] = None,
    bevel_depth: Optional[float] = None,
    bevel_segments: Optional[int] = None,
    quality: Optional[int] = None,
    align: Optional[Literal["left", "center", "right"]] = None,
    wrap: Optional[float] = None,
    line_spacing: Optional[float] = None,
    letter_spacing: Optional[float] = None,
    smooth_angle: Optional[float] = None,
    monochrome: Optional[bool] = None,
    palette: Optional[int] = None,
) -> Solid:
    """Builds text as a closed 3D Solid; lengths in em, None keeps the default. Raises ValueError."""

_Value = Union[str, int, float, bool, None, os.PathLike[str]]

def export(
    text: str,
    path: _Path,
    *,
    font: _Value = ...,
    weight: _Value = ...,
    italic: _Value = ...,
    extrusion: _Value = ...,
    bevel_size: _Value = ...,
    bevel_depth: _Value = ...,
    bevel_segments: _Value = ...,
    quality: _Value = ...,
    align: _Value = ...,
    height: _Value = ...,
    line_spacing: _Value = ...,
    letter_spacing: _Value = ...,
    wrap: _Value = ...,
    color: _Value = ...,
    side_color: _Value = ...,
    monochrome: _Value = ...,
    palette: _Value = ...,
    format: _Value = ...,
    force: _Value = ...,
    allow_fallback: _Value = ...,
    plate: _Value = ...,
    margin: _Value = ...,
    plate_thickness: _Value = ...,
    corner_radius: _Value = ...,
    plate_color: _Value = ...,
    emboss: _Value = ...,
    engrave: _Value = ...,
    stencil: _Value = ...,
    bridge: _Value = ...,
    color_layers: _Value = ...,
    layer_height: _Value = ...,
    split: _Value = ...,
    arc: _Value = ...,
    min_stroke: _Value = ...,
    hole: _Value = ...,
    fit: _Value = ...,
    cylinder: _Value = ...,
    logo: _Value = ...,
    logo_height: _Value = ...,
    logo_color: _Value = ...,
    **options: _Value,
) -> dict[str, Any]:
    """Writes text to path as morvex-text3d does, each of its options a keyword; returns its summary.

    Raises ValueError with the command line's message, OSError when the path cannot be used.
    """
