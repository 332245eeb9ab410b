#!/usr/bin/env python3
"""The layers of the tree, checked.

    check_layers.py SOURCE_DIR MANIFEST

MANIFEST is build/layers_manifest.txt, written by the top CMakeLists.txt: every
target with its folder, sources, include folders and links. Prints one line
per broken rule (file:line: what is wrong) and exits 1 if there is any.

The rules are the tables below; change them here, and say why in the README
of the folder concerned.
"""

import os
import re
import sys

# ---- The rules -------------------------------------------------------------

# The project folders the files of each top folder may include besides their
# own, lowest layer first. A folder missing here is an error: give it a row.
ALL = "*"
MAY_INCLUDE = {
    "formats": [],
    "platform": [],
    "display": ["platform"],
    "resources": ["formats", "platform"],
    "sound": ["formats", "platform"],
    "render3d": ["display", "resources", "platform"],
    "effects": ["display", "resources", "formats", "platform"],
    "show": ["effects", "render3d", "sound", "display", "resources", "platform"],
    "hostkit": ["platform"],
    "host": ["show", "hostkit", "platform"],
    "web": ["show", "hostkit", "platform"],
    "tools": ["formats"],
    "tests": ALL,
    "bench": ALL,
}

# The show's own folders never print, end the process or reach the host's
# environment or files; nor does the emulated PC, which reports to the host
# through HostHooks (the host prints). The platform reaches the host's files
# (the DOS's current directory, the console font), so it may use
# <filesystem>. The calls are found as code, not in comments or strings: a
# plain name is the C library's (bare, std:: or :: qualified, not a member
# or another's), a std:: name only so qualified.
SHOW_FOLDERS = ["show", "resources", "sound", "display", "render3d", "effects"]
FORBIDDEN_HEADERS = {**{folder: ["iostream", "filesystem"] for folder in SHOW_FOLDERS},
                     "platform": ["iostream"]}
FORBIDDEN_CALLS = ["std::exit", "std::abort", "std::cerr", "printf", "fprintf", "stdout", "stderr",
                   "fopen", "getenv"]
QUIET_FOLDERS = SHOW_FOLDERS + ["platform"]

# The only folders that may include SDL.
SDL_FOLDERS = ["host", "tests/host", "bench/host"]

# platform/internal/ is the machine's own; outside platform/ only these
# headers, and only from these folders.
PLATFORM_INTERNAL = "platform/internal/"
INTERNAL_ACCESS = {
    # The sound devices, tested and measured on their own.
    "platform/internal/sound_hardware.h": ["tests/sound", "bench/sound"],
}

# ---- The checks ------------------------------------------------------------

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HEADER_SUFFIXES = (".h", ".hpp", ".inc")


# The tokens of C++ that hide code: comments, string and character literals
# (with their prefixes, raw strings included) and numbers (whose digit
# separators are no character literals).
CODE_TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?:u8|[uUL])?R"(?P<delimiter>[^()\\\s"]{0,16})\(.*?(?:\)(?P=delimiter)"|\Z))
  | (?P<string>(?:u8|[uUL])?"(?:\\.|[^"\\\n])*"?)
  | (?P<char>(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'?)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'?[0-9A-Za-z_.])*)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
""", re.VERBOSE | re.DOTALL)


def code_only(text):
    """The text with every comment and literal blanked out (newlines kept, so
    that line numbers stay)."""
    def blank(m):
        if m.lastgroup in ("comment", "raw", "string", "char"):
            return re.sub(r"[^\n]", " ", m.group(0))
        return m.group(0)
    return CODE_TOKEN.sub(blank, text)


def forbidden_calls(text):
    """(line number, call) for each forbidden call the code of `text` makes."""
    code = code_only(text)
    names = {call.removeprefix("std::"): call for call in FORBIDDEN_CALLS}
    found = []
    for m in re.finditer(r"\b(" + "|".join(names) + r")\b", code):
        call = names[m.group(1)]
        before = re.search(r"(?:(\w*)\s*(::)|(\.|->))?\s*$", code[max(0, m.start() - 200):m.start()])
        if before.group(3):
            continue  # a member of something else
        qualifier = before.group(1) if before.group(2) else None
        if qualifier not in ((None, "", "std") if call == m.group(1) else ("std",)):
            continue
        found.append((code.count("\n", 0, m.start()) + 1, call))
    return found


class Target:
    def __init__(self, name, kind, source_dir, folder):
        self.name = name
        self.kind = kind
        self.source_dir = source_dir
        self.folder = folder  # the folder it exposes, or None
        self.sources = []
        self.links = []
        self.public = []  # the links its users get too
        self.includes = []


def read_manifest(path):
    targets = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            values = [] if len(fields) < 2 or fields[1].endswith("-NOTFOUND") else fields[1].split(";")
            if fields[0] == "target":
                name, kind, source_dir, folder = fields[1:5]
                current = Target(name, kind, source_dir, None if folder.endswith("NOTFOUND") else folder)
                targets[name] = current
            elif fields[0] == "sources":
                current.sources = [os.path.join(current.source_dir, v) for v in values if v]
            elif fields[0] == "links":
                current.links = [v for v in values if v]
            elif fields[0] == "public":
                current.public = [v for v in values if v and not v.startswith("$<LINK_ONLY:")]
            elif fields[0] == "includes":
                current.includes = [v for v in values if v]
    return targets


def top_folder(rel):
    return rel.split("/", 1)[0]


def within(rel, folder):
    return rel == folder or rel.startswith(folder + "/")


class Checker:
    def __init__(self, root, build, targets):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build)
        self.targets = targets
        self.libraries = {t.folder: t for t in targets.values()
                          if t.folder and t.kind.endswith("LIBRARY")}
        self.problems = []
        self.parsed = {}
        self.claims = {}
        for library in self.libraries.values():
            for rel in self.claimed(library):
                self.claims.setdefault(rel, library)

    def problem(self, where, text):
        self.problems.append(f"{where}: {text}")

    def rel(self, path):
        path = os.path.realpath(path)
        if path == self.build or path.startswith(self.build + os.sep):
            return None  # made by the build
        if path == self.root or path.startswith(self.root + os.sep):
            return os.path.relpath(path, self.root).replace(os.sep, "/")
        return None

    def includes_of(self, rel):
        """(line number, kind, name, project path or None) for each include."""
        if rel in self.parsed:
            return self.parsed[rel]
        found = []
        here = os.path.dirname(rel)
        with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                project = None
                if kind == '"':
                    if os.path.isfile(os.path.join(self.root, here, name)):
                        project = os.path.normpath(os.path.join(here, name)).replace(os.sep, "/")
                    elif os.path.isfile(os.path.join(self.root, name)):
                        project = name
                found.append((number, kind, name, project))
        self.parsed[rel] = found
        return found

    def claimed(self, library):
        """The files a library answers for: an interface library those it
        lists, any other its sources and every header in its folder."""
        files = {r for r in (self.rel(s) for s in library.sources) if r}
        if library.kind != "INTERFACE_LIBRARY" or not files:
            for path, _, names in os.walk(os.path.join(self.root, library.folder)):
                files.update(self.rel(os.path.join(path, n)) for n in names
                             if n.endswith(HEADER_SUFFIXES))
        return files

    def owner(self, rel):
        if rel in self.claims:
            return self.claims[rel]
        best = None
        for folder, library in self.libraries.items():
            if library.kind == "INTERFACE_LIBRARY" and library.sources:
                continue
            if within(rel, folder) and (best is None or len(folder) > len(best.folder)):
                best = library
        return best

    # Which rules a file is under, by where it lies.
    def check_file(self, rel):
        folder = top_folder(rel)
        allowed = MAY_INCLUDE.get(folder)
        if allowed is None:
            self.problem(rel, f"folder {folder}/ has no row in MAY_INCLUDE ({__file__})")
            allowed = []
        forbidden_headers = FORBIDDEN_HEADERS.get(folder, [])
        sdl_ok = any(within(rel, f) for f in SDL_FOLDERS)
        for number, kind, name, project in self.includes_of(rel):
            where = f"{rel}:{number}"
            if name.split("/")[0].startswith("SDL"):
                if not sdl_ok:
                    self.problem(where, f"includes {name}: SDL belongs to host/ only")
            if kind == "<" and name in forbidden_headers:
                self.problem(where, f"includes <{name}>: {folder}/ does not reach the host")
            if project is None:
                if kind == '"' and folder == "platform":
                    self.problem(where, f"includes \"{name}\": platform/ includes only platform/ and system headers")
                continue
            target_folder = top_folder(project)
            if target_folder != folder and allowed != ALL and target_folder not in allowed:
                self.problem(where, f"includes {project}: {folder}/ may not include {target_folder}/")
            if project.startswith(PLATFORM_INTERNAL) and folder != "platform":
                if not any(within(rel, f) for f in INTERNAL_ACCESS.get(project, [])):
                    self.problem(where, f"includes {project}: platform/internal/ is the platform's own")
        if folder in QUIET_FOLDERS:
            with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for number, call in forbidden_calls(text):
                self.problem(f"{rel}:{number}", f"uses {call}: {folder}/ reports to the host, which prints")

    # A target links exactly the libraries whose headers its files include,
    # compiles only the sources of its own folder, and sees no source folder
    # directly.
    def check_target(self, target):
        area = target.folder or self.rel(target.source_dir)
        is_library = target.kind.endswith("LIBRARY")
        files = []
        for source in target.sources:
            rel = self.rel(source)
            if rel is None:
                continue  # made by the build
            if not within(rel, area):
                self.problem(rel, f"compiled by {target.name}, whose folder is {area}/: link its library instead")
                continue
            files.append(rel)
        if is_library:
            files.extend(sorted(self.claimed(target)))
        for include in target.includes:
            if self.rel(include) is not None:
                self.problem(target.name, f"has the source folder {self.rel(include) or '.'}/ as an include folder")
        seen = set()
        used = set()
        while files:
            rel = files.pop()
            if rel in seen:
                continue
            seen.add(rel)
            for number, _, _, project in self.includes_of(rel):
                if project is None:
                    continue
                library = self.owner(project)
                if library is target or (library is None and within(project, area)) or (
                        project not in self.claims and within(project, area) and not is_library):
                    files.append(project)  # its own
                    continue
                if library is None:
                    self.problem(f"{rel}:{number}", f"includes {project}, which no library exposes")
                    continue
                used.add(library.name)
                if library.name not in target.links:
                    self.problem(f"{rel}:{number}",
                                 f"includes {project} but {target.name} does not link {library.name}")
        own_libraries = {t.name for t in self.libraries.values()}
        for link in target.links:
            if link in own_libraries and link not in used:
                self.problem(target.name, f"links {link} but includes none of its headers")
        if target.kind == "STATIC_LIBRARY":
            self.check_public(target, own_libraries)

    # A library passes on to its users exactly the libraries its own headers
    # include: what only its sources include it links privately, so that a
    # user who includes that folder without linking it does not compile.
    def check_public(self, library, own_libraries):
        needed = set()
        for rel in sorted(self.claimed(library)):
            if not rel.endswith(HEADER_SUFFIXES):
                continue
            for _, _, _, project in self.includes_of(rel):
                owner = self.owner(project) if project else None
                if owner is not None and owner is not library:
                    needed.add(owner.name)
        public = {link for link in library.public if link in own_libraries}
        for name in sorted(needed - public):
            self.problem(library.name, f"its headers include {name}'s: link it publicly (DEPENDS)")
        for name in sorted(public - needed):
            self.problem(library.name, f"links {name} publicly, but no header of it includes {name}'s: "
                                       "link it privately (PRIVATE_DEPENDS)")

    def run(self):
        checked = set()
        for target in self.targets.values():
            self.check_target(target)
        for target in self.targets.values():
            for source in target.sources:
                rel = self.rel(source)
                if rel is not None:
                    checked.add(rel)
        # Every source and header of the tree, built or not (build trees,
        # hidden folders and node_modules aside).
        for path, dirs, names in os.walk(self.root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and d != "node_modules"
                       and not os.path.isfile(os.path.join(path, d, "CMakeCache.txt"))
                       and os.path.realpath(os.path.join(path, d)) != self.build]
            if path != self.root:
                for name in names:
                    if name.endswith((".cpp",) + HEADER_SUFFIXES):
                        checked.add(self.rel(os.path.join(path, name)))
        for rel in sorted(checked):
            self.check_file(rel)
        return len(checked)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, manifest = sys.argv[1:]
    checker = Checker(root, os.path.dirname(os.path.abspath(manifest)), read_manifest(manifest))
    count = checker.run()
    for line in checker.problems:
        print(line)
    if checker.problems:
        print(f"{len(checker.problems)} broken layer rules in {count} files", file=sys.stderr)
        return 1
    print(f"layers: {count} files and {len(checker.targets)} targets keep the rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
