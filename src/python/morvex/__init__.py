"""3D text as closed meshes (numpy arrays) and as files for 3D printing and 3D tools.

    >>> import morvex
    >>> solid = morvex.build_text("Hello", depth=0.2, bevel_size=0.02, bevel_depth=0.02)
    >>> solid.positions.shape[1], solid.indices.dtype
    (3, dtype('uint32'))
    >>> morvex.export("Anna", "anna.3mf", plate="rounded", emboss=1.5, color_layers=2, force=True)["bodies"]
    ['plate', 'text', 'text-top']

build_text() gives a Solid in em; export() writes a file exactly as the morvex-text3d command line
does, taking each of its options as a keyword. Both release the GIL and may run in several threads.
"""

from ._morvex import Solid, __version__, build_text, export

__all__ = ["Solid", "build_text", "export", "__version__"]
