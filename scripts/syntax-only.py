#!/usr/bin/env python3
"""Compiles the sources of the given objects of a configured tree with their own flags and
-fsyntax-only: every warning of the compiler's front end, no object (scripts/test.sh checks so the
gcc objects that no program of its gcc tree links).

    scripts/syntax-only.py BUILD_DIR JOBS OBJECT...

OBJECT is an output path relative to BUILD_DIR, as ninja names it; a source the build writes and
has not written yet is made first. Prints the compiler's output of
each source that fails, and ends with status 1 when there is one.
"""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
import compile_commands  # noqa: E402 (scripts/compile_commands.py, beside this one)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, jobs, objects = os.path.abspath(sys.argv[1]), int(sys.argv[2]), set(sys.argv[3:])
    commands = []
    for command in compile_commands.read(build):
        if command.output not in objects:
            continue
        objects.discard(command.output)
        commands.append((command.path, command.flags + [command.path, "-fsyntax-only"], command.directory))
    if objects:
        sys.exit("syntax-only: no compile command for %s" % ", ".join(sorted(objects)))
    # Sources the build writes (Qt's resource compiler's) are made first; those of the batches were
    # written by the configuration.
    generated = [os.path.relpath(path, build) for path, _, _ in commands if not os.path.exists(path)]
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
