#!/usr/bin/env python3
"""check_layers.py on a small tree of its own: quiet on a tree that keeps the
rules, and one broken rule at a time is found and named."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# folder -> {file: text}
TREE = {
    "platform": {"machine.h": "#include <cstdint>\n", "machine.cpp": '#include "platform/machine.h"\n',
                 "internal/state.h": "", "internal/state.cpp": '#include "platform/internal/state.h"\n'},
    "display": {"display.h": "", "display.cpp": '#include "display/display.h"\n#include "platform/machine.h"\n'},
    "show": {"show.h": '#include "display/display.h"\n', "show.cpp": '#include "show/show.h"\n'},
    "host": {"main.cpp": '#include "show/show.h"\n#include <SDL2/SDL.h>\n'},
}
# name, folder, sources, links, public links
TARGETS = [
    ("tar_platform", "platform", ["machine.cpp", "internal/state.cpp"], [], []),
    ("tar_display", "display", ["display.cpp"], ["tar_platform"], ["$<LINK_ONLY:tar_platform>"]),
    ("tar_show", "show", ["show.cpp"], ["tar_display"], ["tar_display"]),
    ("tar_host", "host", ["main.cpp"], ["tar_show"], []),
]

# Each case changes one thing and names what the checker must say.
CASES = [
    ("a show-side file includes <iostream>", ("show/show.cpp", "#include <iostream>\n"), None,
     "includes <iostream>"),
    ("a show-side file writes to std::cerr", ("display/display.cpp", "void f() { std::cerr << 1; }\n"), None,
     "uses std::cerr"),
    ("a show-side file ends the process", ("show/show.cpp", "void g() { std::exit(1); }\n"), None,
     "uses std::exit"),
    ("SDL outside host/", ("display/display.cpp", "#include <SDL2/SDL.h>\n"), None,
     "SDL belongs to host/ only"),
    ("a lower layer includes a higher one", ("display/display.cpp", '#include "show/show.h"\n'), None,
     "display/ may not include show/"),
    ("the platform includes the tree", ("platform/machine.cpp", '#include "display/display.h"\n'), None,
     "platform/ may not include display/"),
    ("platform/internal/ from outside", ("display/display.cpp", '#include "platform/internal/state.h"\n'), None,
     "platform/internal/ is the platform's own"),
    ("an include without the link", ("show/show.cpp", '#include "platform/machine.h"\n'), None,
     "tar_show does not link tar_platform"),
    ("a link without an include", None, ("tar_show", "links", ["tar_display", "tar_platform"]),
     "links tar_platform but includes none of its headers"),
    ("a private need passed on", None, ("tar_display", "public", ["tar_platform"]),
     "links tar_platform publicly"),
    ("a header's need kept private", None, ("tar_show", "public", []),
     "its headers include tar_display's"),
    ("another folder's source compiled", None, ("tar_host", "sources", ["main.cpp", "../display/display.cpp"]),
     "link its library instead"),
    ("the source tree as an include folder", None, ("tar_host", "includes", [""]),
     "as an include folder"),
    ("a folder with no rule", ("newfolder/x.cpp", ""), None, "has no row in MAY_INCLUDE"),
]


def build(root, file_change, target_change):
    for folder, files in TREE.items():
        for name, text in files.items():
            path = os.path.join(root, folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    if file_change:
        path = os.path.join(root, file_change[0])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a") as f:
            f.write(file_change[1])
    build_dir = os.path.join(root, "build")
    os.makedirs(build_dir, exist_ok=True)
    lines = []
    for name, folder, sources, links, public in TARGETS:
        fields = {"sources": [os.path.join(root, folder, s) for s in sources], "links": links,
                  "public": public, "includes": [os.path.join(build_dir, "include", name)]}
        if target_change and target_change[0] == name:
            key, value = target_change[1], target_change[2]
            if key == "sources":
                value = [os.path.join(root, folder, s) for s in value]
            elif key == "includes":
                value = [os.path.join(root, v) for v in value]
            fields[key] = value
        lines.append(f"target\t{name}\tSTATIC_LIBRARY\t{os.path.join(root, folder)}\t{folder}")
        lines += [f"{key}\t{';'.join(value)}" for key, value in fields.items()]
    manifest = os.path.join(build_dir, "layers_manifest.txt")
    with open(manifest, "w") as f:
        f.write("\n".join(lines) + "\n")
    return manifest


def problems(file_change=None, target_change=None):
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        manifest = build(root, file_change, target_change)
        checker = check_layers.Checker(root, os.path.dirname(manifest), check_layers.read_manifest(manifest))
        saved = dict(check_layers.MAY_INCLUDE)
        check_layers.MAY_INCLUDE.clear()
        check_layers.MAY_INCLUDE.update({k: saved[k] for k in TREE})
        try:
            checker.run()
        finally:
            check_layers.MAY_INCLUDE.clear()
            check_layers.MAY_INCLUDE.update(saved)
        return checker.problems


def main():
    failed = 0
    baseline = problems()
    if baseline:
        print("a tree that keeps the rules is reported:", *baseline, sep="\n  ")
        failed += 1
    for name, file_change, target_change, says in CASES:
        found = problems(file_change, target_change)
        if not any(says in p for p in found):
            print(f"{name}: expected a line with '{says}', got:", *(found or ["nothing"]), sep="\n  ")
            failed += 1
    if failed:
        print(f"check_layers: {failed} cases failed")
        return 1
    print(f"check_layers: a clean tree passes, and all {len(CASES)} broken rules are found")
    return 0


if __name__ == "__main__":
    sys.exit(main())
