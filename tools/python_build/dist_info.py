"""Writes the .dist-info folder of a dramolex package that cmake --install laid out, so that
importlib.metadata finds its version and pip can list and uninstall it.

    dist_info.py SITE_DIR VERSION PYPROJECT

The metadata fields come from pyproject.toml's [project] table, as a wheel's would; RECORD lists every
file under SITE_DIR/dramolex with its hash, and itself.
"""

import base64
import hashlib
import sys
import tomllib
from pathlib import Path


def metadata(project, version):
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {version}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
        f"Requires-Python: {project['requires-python']}",
    ]
    lines += [f"Author: {author['name']}" for author in project.get("authors", [])]
    lines += [f"Project-URL: {name}, {url}" for name, url in project.get("urls", {}).items()]
    lines += [f"Classifier: {classifier}" for classifier in project.get("classifiers", [])]
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement} ; extra == "{extra}"' for requirement in requirements]
    return "\n".join(lines) + "\n"


def record_line(site, path):
    data = path.read_bytes()
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path.relative_to(site).as_posix()},sha256={digest},{len(data)}"


def main(site_dir, version, pyproject):
    site = Path(site_dir)
    project = tomllib.loads(Path(pyproject).read_text())["project"]
    info = site / f"{project['name']}-{version}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    for stale in site.glob(f"{project['name']}-*.dist-info"):
        if stale != info:
            for file in stale.iterdir():
                file.unlink()
            stale.rmdir()
    (info / "METADATA").write_text(metadata(project, version))
    (info / "INSTALLER").write_text("cmake\n")
    (info / "top_level.txt").write_text("dramolex\n")
    files = sorted(p for p in (site / "dramolex").rglob("*") if p.is_file() and "__pycache__" not in p.parts)
    files += [info / "METADATA", info / "INSTALLER", info / "top_level.txt"]
    lines = [record_line(site, p) for p in files] + [f"{info.relative_to(site).as_posix()}/RECORD,,"]
    (info / "RECORD").write_text("\n".join(lines) + "\n")
    print(info)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
