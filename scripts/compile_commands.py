"""The compile commands of a configured tree (its compile_commands.json), read once for the scripts
that compile its sources again with flags of their own: scripts/check-alone.py and
scripts/syntax-only.py."""
import json
import os
import re
import shlex

# Words that name what a command writes, each with the word after it.
_OUTPUT_WORDS = ("-o", "-MT", "-MF", "-MQ")
# Words that ask for an object and its dependency file.
_OBJECT_WORDS = ("-c", "-MD", "-MMD")


class Command:
    """One entry: the source (path, absolute), the folder the compiler runs in (directory), the
    object as ninja names it (output, relative to the tree), and the compiler with its options
    (flags), without the source, the object, the dependency file and -c."""

    def __init__(self, entry):
        words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
        self.directory = entry["directory"]
        self.path = os.path.normpath(os.path.join(self.directory, entry["file"]))
        self.output = words[words.index("-o") + 1] if "-o" in words else None
        # A precompiled header (GoogleTest's, of the test programs) comes before a source's first line.
        self.precompiled = any("cmake_pch" in word for word in words)
        self.flags, skip = [], 0
        for word in words:
            if skip:
                skip -= 1
            elif word in _OUTPUT_WORDS:
                skip = 1
            elif word not in _OBJECT_WORDS and word != entry["file"]:
                self.flags.append(word)

    def flags_without_pch(self):
        """The flags without the precompiled header, which would lend a source what it lacks."""
        kept, skip = [], 0
        for index, word in enumerate(self.flags):
            if skip:
                skip -= 1
            elif word == "-Xclang" and self.flags[index + 1:index + 2] in (["-include-pch"], ["-include"]):
                skip = 3  # -Xclang -include-pch -Xclang <file>
            elif word in ("-include", "-include-pch"):
                skip = 1
            elif word != "-Winvalid-pch":
                kept.append(word)
        return kept


def read(build):
    """The commands of the configured tree build."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return [Command(entry) for entry in json.load(f)]


def launcher(build):
    """The compiler launcher the tree was configured with (ccache), else none."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        found = re.search(r"^CMAKE_CXX_COMPILER_LAUNCHER:\w+=(.+)$", f.read(), re.M)
    return shlex.split(found.group(1)) if found else []
