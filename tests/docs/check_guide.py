#!/usr/bin/env python3
"""The guide, docs/how-it-works.md, held to what the program makes now.

    check_guide.py SOURCE_DIR BUILD_DIR

Runs tools/docs/make_pictures.sh into a temporary folder and compares: each
picture with the one in docs/pictures/ (the same pixels), each table with
the one between the guide's marks, and no picture in docs/pictures/
that the script no longer makes. Then every picture, file and section the
guide links must be there. A picture that differs is kept, as the program
makes it now, in BUILD_DIR/test-failures/docs/. Exits 77 (skipped) without
ImageMagick.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TABLES = ["timeline", "timer"]


def same_pixels(a, b):
    """Whether two pictures have the same size and pixels (compare's count of
    differing pixels is 0)."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.returncode == 0 and r.stderr.strip() == "0"


def anchor(heading):
    """The anchor a Markdown renderer gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def main():
    source, build = sys.argv[1], sys.argv[2]
    if shutil.which("convert") is None or shutil.which("compare") is None:
        print("ImageMagick is not installed")
        return 77
    guide_path = os.path.join(source, "docs", "how-it-works.md")
    pictures = os.path.join(source, "docs", "pictures")
    with open(guide_path, encoding="utf-8") as f:
        guide = f.read()
    problems = []

    with tempfile.TemporaryDirectory() as made:
        subprocess.run(["bash", os.path.join(source, "tools", "docs", "make_pictures.sh"),
                        "--build", build, "--into", made], check=True)
        failures = os.path.join(build, "test-failures", "docs")
        made_pictures = sorted(p for p in os.listdir(made) if p.endswith(".png"))
        for name in made_pictures:
            committed = os.path.join(pictures, name)
            if not os.path.exists(committed):
                problems.append(f"docs/pictures/{name} is missing")
            elif not same_pixels(committed, os.path.join(made, name)):
                problems.append(f"docs/pictures/{name} is not what the program makes now "
                                f"(the new one is in {failures})")
            else:
                continue
            os.makedirs(failures, exist_ok=True)
            shutil.copy(os.path.join(made, name), failures)
        for name in sorted(os.listdir(pictures)):
            if name not in made_pictures:
                problems.append(f"docs/pictures/{name} is made by nothing")
        for name in TABLES:
            with open(os.path.join(made, f"{name}-table.md"), encoding="utf-8") as f:
                table = f.read()
            begin = f"<!-- {name} table: made by tools/docs/make_pictures.sh -->\n"
            end = f"<!-- end of {name} table -->"
            if begin not in guide or end not in guide:
                problems.append(f"the guide has no {name} table marks")
            elif guide.split(begin, 1)[1].split(end, 1)[0] != table:
                problems.append(f"the guide's {name} table is not what the program measures now")
    if problems:
        problems.append("./build.sh docs makes them again; look at the pictures before committing")

    # Every link: a picture, a file of the tree or a section of the guide.
    headings = {anchor(h) for h in re.findall(r"^#+ (.*)$", guide, re.M)}
    for target in dict.fromkeys(re.findall(r"\]\(([^)\s]+)\)", guide)):
        if target.startswith("#"):
            if target[1:] not in headings:
                problems.append(f"the guide links {target}, which is no section of it")
        elif "://" not in target:
            path = os.path.normpath(os.path.join(source, "docs", target.split("#")[0]))
            if not os.path.exists(path):
                problems.append(f"the guide links {target}, which is not there")

    for p in problems:
        print(f"{guide_path}: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
