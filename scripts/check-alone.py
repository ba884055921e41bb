#!/usr/bin/env python3
"""Checks that every header of the repository compiles on its own, and with --sources every source
compiled in a batch (cmake/MorUnity.cmake) too, as -DMOR_UNITY=OFF compiles them: a batch lends each
source what the sources before it included, and so hides an include that is missing.

    scripts/check-alone.py BUILD_DIR [JOBS] [--sources] [--only PREFIX...]

BUILD_DIR is a configured tree (its compile_commands.json and batch files; nothing needs to be
built). Each file is only parsed (-fsyntax-only) with the flags of its own target: a source with
those of its batch, a header with those of the nearest folder that holds a compiled source. Prints
the name of every file that does not compile alone with the compiler's first lines about it, and
ends with status 1 when there is one. --only checks the files whose paths start with one of the
prefixes given (a folder, say). scripts/test.sh checks the headers (a few seconds of CPU
each); the sources cost as much again and more, and are left to a build with -DMOR_UNITY=OFF or a
run with --sources.
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Folders whose headers are checked (the others belong to no target of the test tree).
HEADER_FOLDERS = ("platform", "lxreport", "exceptions", "ppreport", "app", "tests")
ERROR_LINES = 12


def command_words(entry):
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    # The launcher (ccache) caches no parse; the output, the dependency file and the source go.
    if words and os.path.basename(words[0]) == "ccache":
        words = words[1:]
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-MD", "-MMD", "-Werror") or word == entry["file"]:
            continue
        kept.append(word)
    return kept + ["-fsyntax-only"]


def batch_sources(path):
    with open(path, encoding="utf-8") as f:
        return re.findall(r'^#include "([^"]+\.cpp)"$', f.read(), re.M)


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
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)

    checks = []  # (shown name, command, standard input or None, folder to run in)
    by_folder = {}  # a folder of the repository: the flags of a source compiled there
    for entry in entries:
        words = command_words(entry)
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if "/unity/" in path and os.path.basename(path).endswith(".cpp") and os.path.exists(path):
            sources = batch_sources(path)
        else:
            sources = [os.path.relpath(path, ROOT)] if path.startswith(ROOT + os.sep) else []
            # Compiled alone by the build itself: its folder's flags serve its headers.
            for source in sources:
                by_folder.setdefault(os.path.dirname(source), (words, entry["directory"]))
            continue
        for source in sources:
            by_folder.setdefault(os.path.dirname(source), (words, entry["directory"]))
            if with_sources:
                checks.append((source, words + [os.path.join(ROOT, source)], None, entry["directory"]))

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
                    # Included from a file of its own, so that "#pragma once" is not in the main file.
                    checks.append((header, words + ["-x", "c++", "-"], '#include "%s"\n' % header, directory))

    def run(check):
        shown, words, stdin, directory = check
        done = subprocess.run(words + ["-I" + ROOT], input=stdin, cwd=directory, capture_output=True, text=True)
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
    print("check-alone: %d %s, %d do not compile alone" %
          (len(checks), "headers and sources of batches" if with_sources else "headers", failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
