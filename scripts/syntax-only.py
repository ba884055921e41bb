#!/usr/bin/env python3
"""Compiles the sources of the given objects of a configured tree with their own flags and
-fsyntax-only: every warning of the compiler's front end, no object (scripts/test.sh checks so the
gcc objects that no program of its gcc tree links).

    scripts/syntax-only.py BUILD_DIR JOBS OBJECT...

OBJECT is an output path relative to BUILD_DIR, as ninja names it; a source the build writes and
has not written yet is made first. Prints the compiler's output of
each source that fails, and ends with status 1 when there is one.
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, jobs, objects = os.path.abspath(sys.argv[1]), int(sys.argv[2]), set(sys.argv[3:])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    commands = []
    for entry in entries:
        words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
        if "-o" not in words or words[words.index("-o") + 1] not in objects:
            continue
        objects.discard(words[words.index("-o") + 1])
        kept, skip = [], 0
        for word in words:
            if skip:
                skip -= 1
            elif word in ("-o", "-MT", "-MF", "-MQ"):
                skip = 1
            elif word not in ("-c", "-MD", "-MMD"):
                kept.append(word)
        commands.append((entry["file"], kept + ["-fsyntax-only"], entry["directory"]))
    if objects:
        sys.exit("syntax-only: no compile command for %s" % ", ".join(sorted(objects)))
    # Sources the build writes (Qt's resource compiler's) are made first; those of the batches were
    # written by the configuration.
    generated = [os.path.relpath(os.path.join(d, f), build) for f, _, d in commands
                 if not os.path.exists(os.path.join(d, f))]
    if generated and subprocess.run(["ninja", "-C", build] + generated).returncode != 0:
        return 1

    def run(command):
        source, words, directory = command
        done = subprocess.run(words, cwd=directory, capture_output=True, text=True)
        return source, done.returncode, done.stdout + done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for source, status, output in pool.map(run, commands):
            if status != 0:
                failed += 1
                print("%s:\n%s" % (source, output), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
