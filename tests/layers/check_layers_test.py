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
    ("the platform includes <iostream>", ("platform/machine.cpp", "#include <iostream>\n"), None,
     "includes <iostream>"),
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

# The calls that print, end the process or reach the host's environment: each
# is found in a show folder and in platform/, however it is qualified, and
# also after literals that a careless reader would take for the start of a
# string or a character.
CALLS = [
    ("std::exit", "std::exit(1);"),
    ("std::abort", "::std::abort();"),
    ("std::cerr", "std::cerr << 1;"),
    ("printf", 'printf("%d", 1);'),
    ("fprintf", 'std::fprintf(file, "%d", 1);'),
    ("stdout", "std::fflush(stdout);"),
    ("stderr", "std::fputc('x', ::stderr);"),
    ("fopen", 'FILE* f = ::fopen("a", "rb");'),
    ("getenv", 'char q = \'"\'; int n = 1\'000; const char* home = std::getenv("HOME");'),
]
for call, code in CALLS:
    for file in ("show/show.cpp", "display/display.cpp", "platform/machine.cpp"):
        folder, name = file.split("/", 1)
        line = TREE[folder][name].count("\n") + 2  # after the file's own lines and "void f() {"
        CASES.append((f"{file} uses {call}", (file, f"void f() {{\n  {code}\n}}\n"), None,
                      f"{file}:{line}: uses {call}"))

# What only looks like a forbidden call: comments, strings, another's member,
# a name of its own, what the platform may include. None is reported.
LOOKALIKES = [
    ("display/display.cpp", '// printf("x"); std::abort();\n/* stderr\n   getenv */\n'),
    ("display/display.cpp", 'const char* s = "fopen stdout \\" std::exit(1)";\nchar c = \'"\';\n'),
    ("show/show.cpp", 'const char* r = R"x(printf(")" std::cerr)x";\nint n = 1\'000\'000;\n'),
    ("show/show.cpp", "void f(Dos& dos, Log* log) { dos.exit(0); log->stderr(); Log::printf(); }\n"),
    ("platform/machine.cpp", "struct Dos { [[noreturn]] void exit(int status); int stdout_lines; };\n"),
    ("platform/machine.cpp", 'void g(char* b) { std::snprintf(b, 4, "%d", 1); exit(); abort(); }\n'),
    ("platform/machine.cpp", "#include <filesystem>\n"),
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
    for file_change in LOOKALIKES:
        if found := problems(file_change):
            print(f"{file_change[1]!r} in {file_change[0]} is reported:", *found, sep="\n  ")
            failed += 1
    for name, file_change, target_change, says in CASES:
        found = problems(file_change, target_change)
        if not any(says in p for p in found):
            print(f"{name}: expected a line with '{says}', got:", *(found or ["nothing"]), sep="\n  ")
            failed += 1
    if failed:
        print(f"check_layers: {failed} cases failed")
        return 1
    print(f"check_layers: a clean tree and {len(LOOKALIKES)} lookalikes pass, "
          f"and all {len(CASES)} broken rules are found")
    return 0


if __name__ == "__main__":
    sys.exit(main())
