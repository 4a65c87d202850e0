"""What a closed solid is, judged from the numbers alone (numpy), as a reader of the file would."""

import struct
import xml.etree.ElementTree as ET
import zipfile

import numpy as np


def weld(positions, indices):
    """(corners, triangles over them): equal positions become one vertex."""
    corners, inverse = np.unique(positions, axis=0, return_inverse=True)
    return corners, inverse.reshape(-1)[indices]


def solid_faults(positions, indices):
    """Why the mesh is not a closed, 2-manifold, outward solid without zero-area triangles; [] if it is."""
    faults = []
    positions = np.asarray(positions, dtype=np.float64)
    corners, tris = weld(positions, np.asarray(indices, dtype=np.int64))
    if len(tris) == 0:
        return ["no triangles"]
    a, b, c = (corners[tris[:, i]] for i in range(3))
    doubled_area = np.linalg.norm(np.cross(b - a, c - a), axis=1)
    if (doubled_area <= 0).any():
        faults.append(f"{int((doubled_area <= 0).sum())} zero-area triangles")
    if ((tris[:, 0] == tris[:, 1]) | (tris[:, 1] == tris[:, 2]) | (tris[:, 0] == tris[:, 2])).any():
        faults.append("triangles with a repeated corner")
    # Each directed edge once, and its reverse once: closed, 2-manifold, consistently wound.
    directed = np.concatenate([tris[:, [0, 1]], tris[:, [1, 2]], tris[:, [2, 0]]])
    pairs, counts = np.unique(directed, axis=0, return_counts=True)
    if (counts != 1).any():
        faults.append(f"{int((counts != 1).sum())} directed edges used more than once")
    have = {tuple(p) for p in pairs}
    open_edges = sum((q, p) not in have for p, q in have)
    if open_edges:
        faults.append(f"{open_edges} edges without a neighbour")
    volume = np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6.0
    if volume <= 0:
        faults.append(f"signed volume {volume}: wound inward")
    return faults


def read_binary_stl(path):
    """(positions, indices) of a binary STL; raises ValueError when the file is cut short or padded."""
    data = open(path, "rb").read()
    if len(data) < 84:
        raise ValueError(f"{path}: {len(data)} bytes, shorter than an STL header")
    (count,) = struct.unpack_from("<I", data, 80)
    if len(data) != 84 + 50 * count:
        raise ValueError(f"{path}: {len(data)} bytes for {count} triangles")
    records = np.frombuffer(data, dtype=np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")]),
                            count=count, offset=84)
    positions = records["v"].reshape(-1, 3)
    return positions, np.arange(len(positions)).reshape(-1, 3)


def read_3mf_bodies(path):
    """{body name: display colour} of a 3MF, read from its XML: each body is the material its
    triangles are painted with, named after the body (a print is one object made of such parts)."""
    ns = {"m": "http://schemas.microsoft.com/3dmanufacturing/core/2015/02"}
    with zipfile.ZipFile(path) as package:
        model = ET.fromstring(package.read("3D/3dmodel.model"))
    materials = {}
    for group in model.iterfind(".//m:basematerials", ns):
        materials[group.get("id")] = [(b.get("name"), b.get("displaycolor")) for b in group.iterfind("m:base", ns)]
    bodies = {}
    for body in model.iterfind(".//m:object", ns):
        pid, pindex = body.get("pid"), body.get("pindex", "0")
        for triangle in body.iterfind("m:mesh/m:triangles/m:triangle", ns):
            group = triangle.get("pid", pid)
            if group is None:
                continue
            name, colour = materials[group][int(triangle.get("p1", pindex))]
            bodies[name] = colour
    return bodies
