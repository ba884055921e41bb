#!/usr/bin/env python3
"""Checks that every header of the repository compiles on its own, and with --sources every source
compiled in a batch (cmake/MorUnity.cmake) too, as -DMOR_UNITY=OFF compiles them: a batch lends each
source what the sources before it included, and so hides an include that is missing.

    scripts/check-alone.py BUILD_DIR [JOBS] [--sources] [--only PREFIX...]

BUILD_DIR is a configured tree (its compile_commands.json and batch files; nothing needs to be
built). Each file is compiled with the flags of its own target: a source with those of its batch, a
header (from a file of its own that includes it, BUILD_DIR/alone/<header>.cpp) with those of the
nearest folder that holds a compiled source. The objects go to BUILD_DIR/alone, through the tree's
compiler launcher (ccache), so that a header checked before and unchanged since, with all it
includes, costs nothing the next time. A header that a source the tree compiles alone includes
first (its first directive, with no precompiled header before it) is proven by that source and is
not compiled again. Prints the name of every file that does not compile alone
with the compiler's first lines about it, and ends with status 1 when there is one. --only checks
the files whose paths start with one of the prefixes given (a folder, say). scripts/test.sh checks
the headers of its tree, which compiles every source alone (-DMOR_UNITY=OFF); --sources serves a tree
of batches.
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
import compile_commands  # noqa: E402 (scripts/compile_commands.py, beside this one)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Folders whose headers are checked (the others belong to no target of the test tree).
HEADER_FOLDERS = ("platform", "lxreport", "exceptions", "ppreport", "app", "tests")
ERROR_LINES = 12


def batch_sources(path):
    with open(path, encoding="utf-8") as f:
        return re.findall(r'^#include "([^"]+\.cpp)"$', f.read(), re.M)


def first_include(source):
    """The project header a source names in its first directive, if that directive includes it."""
    with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.lstrip().startswith("#"):
                found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not found:
                    return None
                for candidate in (found.group(1), os.path.join(os.path.dirname(source), found.group(1))):
                    candidate = os.path.normpath(candidate)
                    if os.path.isfile(os.path.join(ROOT, candidate)):
                        return candidate
                return None
    return None


def main():
    argv = sys.argv[1:]
    only = []
    if "--only" in argv:
        at = argv.index("--only")
        only, argv = argv[at + 1:], argv[:at]
    args = [a for a in argv if a != "--sources"]
    with_sources = len(args) < len(argv)
    if not args:
        sys.exit(__doc__)
    build = os.path.abspath(args[0])
    jobs = int(args[1]) if len(args) > 1 else os.cpu_count()
    checks = []  # (shown name, command, file to compile, folder to run in)
    proven = set()  # headers that a source compiled alone includes first
    by_folder = {}  # a folder of the repository: the flags of a source compiled there
    for command in compile_commands.read(build):
        # Warnings are the builds' to report; a precompiled header would lend a header what it lacks.
        words = [w for w in command.flags_without_pch() if w != "-Werror"]
        path = command.path
        if "/unity/" in path and os.path.basename(path).endswith(".cpp") and os.path.exists(path):
            sources = batch_sources(path)
        else:
            sources = [os.path.relpath(path, ROOT)] if path.startswith(ROOT + os.sep) else []
            # Compiled alone by the build itself: its folder's flags serve its headers, and the
            # header it includes first, before anything else (no precompiled header), is proven.
            for source in sources:
                by_folder.setdefault(os.path.dirname(source), (words, command.directory))
                if not command.precompiled:
                    first = first_include(source)
                    if first:
                        proven.add(first)
            continue
        for source in sources:
            by_folder.setdefault(os.path.dirname(source), (words, command.directory))
            if with_sources:
                checks.append((source, words, os.path.join(ROOT, source), command.directory))

    # A folder of headers alone (shared test helpers) takes the flags of a source that includes one.
    includers = {}
    for folder in list(by_folder):
        for name in os.listdir(os.path.join(ROOT, folder)):
            if name.endswith(".cpp"):
                with open(os.path.join(ROOT, folder, name), encoding="utf-8", errors="replace") as f:
                    for header in re.findall(r'^#include "([^"]+\.h)"', f.read(), re.M):
                        includers.setdefault(os.path.dirname(header), by_folder[folder])

    def flags_for(folder):
        if folder in by_folder:
            return by_folder[folder]
        if folder in includers:
            return includers[folder]
        while folder:
            if folder in by_folder:
                return by_folder[folder]
            folder = os.path.dirname(folder)
        return None

    for top in HEADER_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            relative = os.path.relpath(folder, ROOT)
            if "/consumer" in "/" + relative:
                continue  # a project of its own, built by scripts/consumer-test.sh
            found = flags_for(relative)
            if not found:
                continue
            words, directory = found
            for name in sorted(files):
                if name.endswith(".h"):
                    header = os.path.join(relative, name)
                    if header in proven:
                        continue
                    # Included from a file of its own, so that "#pragma once" is not in the main file.
                    unit = os.path.join(build, "alone", header + ".cpp")
                    os.makedirs(os.path.dirname(unit), exist_ok=True)
                    text = '#include "%s"\n' % header
                    if not os.path.exists(unit) or open(unit, encoding="utf-8").read() != text:
                        with open(unit, "w", encoding="utf-8") as f:
                            f.write(text)
                    checks.append((header, words, unit, directory))

    prefix = compile_commands.launcher(build)

    def run(check):
        shown, words, unit, directory = check
        output = os.path.join(build, "alone", shown + ".o")
        os.makedirs(os.path.dirname(output), exist_ok=True)
        # The dependency file lets ccache's depend mode (scripts/test.sh) skip the preprocessor.
        done = subprocess.run(prefix + words + ["-I" + ROOT, "-c", unit, "-o", output, "-MD", "-MF", output + ".d"],
                              cwd=directory, capture_output=True, text=True)
        return shown, done.returncode, done.stderr

    if only:
        checks = [c for c in checks if c[0].startswith(tuple(only))]
    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for shown, status, errors in pool.map(run, checks):
            if status != 0:
                failed += 1
                lines = [l for l in errors.splitlines() if l.strip()][:ERROR_LINES]
                print("does not compile alone: %s\n  %s" % (shown, "\n  ".join(lines)), flush=True)
    print("check-alone: %d %s, %d do not compile alone (%d headers proven by the source that includes them first)" %
          (len(checks), "headers and sources of batches" if with_sources else "headers", failed, len(proven)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
