import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))


@pytest.fixture(scope="session")
def text3d():
    """The morvex-text3d program of this build."""
    path = os.environ.get("MORVEX_TEXT3D")
    if not path:
        pytest.fail("MORVEX_TEXT3D names no program: run these tests through ctest")
    return path
