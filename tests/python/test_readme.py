"""The README's Python snippets run as written."""

import os
import re

import pytest

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
SNIPPETS = re.findall(r"^```python\n(.*?)^```", open(README, encoding="utf-8").read(), re.S | re.M)


def test_the_readme_has_python_snippets():
    assert SNIPPETS


@pytest.mark.parametrize("snippet", SNIPPETS)
def test_snippet_runs(snippet, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    exec(compile(snippet, "README.md", "exec"), {})
    assert os.listdir(tmp_path)
