#!/usr/bin/python3
"""Runs the commands that the README and docs/ show with their output, and compares.

  scripts/docs_check.py BUILD_DIR            check every page; exit 1 on the first page that drifts
  scripts/docs_check.py --update BUILD_DIR   rewrite the shown outputs and the pictures in docs/
                                             from what the commands print and draw now

A checked block is a fenced block whose lines starting with "$ " are commands (a line ending in
"\\" goes on on the next), each followed by the output it shows, up to the next command. A block is
checked when it has a command of the build ("$ build/bin/...") and every other command is a
"mkdir"; other blocks (benchmarks, commands without output) are left as they are.

The pages run in order (README.md first, then docs/ as PAGES lists them), their blocks in order,
all in one scratch folder that holds "build" (the build folder) and "examples" (the repository's),
so that a page may use what an earlier one made, as a reader following them would. The docs write
their outputs into /tmp/tovrel; here that is a folder of the scratch folder, and the scratch
folder's path in what a command prints reads as /tmp/tovrel again. Standard output and standard
error are compared together, as a terminal shows them. A time in seconds ("0.42 s") varies from
run to run: every number followed by " s" compares equal to any other. A shown line "..." leaves
out the printed lines up to the next shown line (or all the rest, at the end).

A picture that a page shows (![...](NAME.png)) after a block whose command wrote a PNG of the same
name into /tmp/tovrel is compared with it: of the same size, and no more than 0.001 % of its pixels
differ by more than 40 in a channel (the picture's data, its texts included, drawn the same;
antialiasing left some room).

A page that drifts fails the check, naming the page, the block (by its line) and the first line
that differs, or the picture and how many pixels differ.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = ["README.md", "docs/import.md", "docs/companion.md", "docs/gis.md", "docs/uncertainty.md",
         "docs/sweep.md", "docs/field.md", "docs/map-and-view.md", "docs/engines.md",
         "docs/speed.md", "docs/development.md", "examples/README.md"]
SHOWN_SCRATCH = "/tmp/tovrel"
SECONDS = re.compile(r"\b\d+(?:\.\d+)? s\b")
ELIDED = "..."
PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+\.png)\)")
MOST_DIFFERENT = 0.00001
CHANNEL_TOLERANCE = 40


class Block:
    def __init__(self, first_line, start, end):
        self.first_line = first_line  # 1-based line of the opening fence
        self.start = start  # index of the first line inside the fence
        self.end = end  # index of the closing fence
        self.commands = []  # (command text, [shown output lines], first index, end index)


def parse_blocks(lines):
    blocks = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            block = Block(i + 1, i + 1, j)
            k = block.start
            while k < block.end:
                if not lines[k].startswith("$ "):
                    k += 1
                    continue
                first = k
                command = lines[k][2:]
                while command.endswith("\\") and k + 1 < block.end:
                    k += 1
                    command = command + "\n" + lines[k]
                k += 1
                output_start = k
                while k < block.end and not lines[k].startswith("$ "):
                    k += 1
                block.commands.append((command, lines[output_start:k], first, output_start, k))
            blocks.append(block)
            i = j + 1
        else:
            i += 1
    return blocks


def checked(block):
    programs = [command.split()[0] for command, *_ in block.commands]
    return (any(p.startswith("build/bin/") for p in programs) and
            all(p.startswith("build/bin/") or p == "mkdir" for p in programs))


def masked(text):
    return SECONDS.sub("# s", text)


def first_difference(shown, printed):
    """Where the shown output first differs from the printed one: (index in shown, shown line,
    printed line), or None. A shown line "..." stands for any printed lines up to the next shown
    line that matches."""
    p = 0
    for i, want in enumerate(shown):
        if want == ELIDED:
            following = shown[i + 1] if i + 1 < len(shown) else None
            if following is None:
                return None
            while p < len(printed) and masked(printed[p]) != masked(following):
                p += 1
            continue
        got = printed[p] if p < len(printed) else "(nothing)"
        if masked(want) != masked(got):
            return i, want, got
        p += 1
    if p < len(printed):
        return len(shown), "(nothing)", printed[p]
    return None


def with_elisions(shown, printed):
    """The printed output as the page shows it: where the page leaves out lines ("..." between
    two shown lines, or at an end), it goes on leaving them out."""
    if ELIDED not in shown:
        return printed
    result = []
    p = 0
    for i, want in enumerate(shown):
        if want != ELIDED:
            if p < len(printed):
                result.append(printed[p])
                p += 1
            continue
        result.append(ELIDED)
        following = shown[i + 1] if i + 1 < len(shown) else None
        if following is None:
            return result
        # Kept lines are found again by their start, the figures in them may have changed.
        key = following[:40]
        while p < len(printed) and not printed[p].startswith(key):
            p += 1
    return result + printed[p:]


def run(command, scratch):
    here = os.path.join(scratch, "tovrel")
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen",
               TZ="UTC")
    done = subprocess.run(["bash", "-c", command.replace(SHOWN_SCRATCH, here)], cwd=scratch,
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = done.stdout.decode("utf-8", errors="replace").replace(here, SHOWN_SCRATCH)
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return done.returncode, lines


def written_pictures(command):
    """The PNGs a command writes into the scratch folder, by name."""
    return [os.path.basename(p) for p in re.findall(re.escape(SHOWN_SCRATCH) + r"/(\S+\.png)",
                                                     command)]


def compare_pictures(made, shown):
    """None when alike, otherwise what differs."""
    try:
        from osgeo import gdal
        import numpy
    except ImportError:
        return "GDAL's Python bindings (python3-gdal) are needed to compare pictures"
    gdal.UseExceptions()
    a = gdal.Open(made).ReadAsArray().astype(numpy.int16)
    b = gdal.Open(shown).ReadAsArray().astype(numpy.int16)
    if a.shape != b.shape:
        return "the command draws %s, the page shows %s" % (a.shape[::-1], b.shape[::-1])
    bands = min(a.shape[0], 3) if a.ndim == 3 else 1
    difference = numpy.abs(a[:bands] - b[:bands]) if a.ndim == 3 else numpy.abs(a - b)
    pixels = difference.max(axis=0) > CHANNEL_TOLERANCE if a.ndim == 3 else \
        difference > CHANNEL_TOLERANCE
    count = int(pixels.sum())
    share = count / pixels.size
    if share <= MOST_DIFFERENT:
        return None
    rows, columns = numpy.nonzero(pixels)
    return ("%d pixels (%.3f %%) differ, within x %d to %d, y %d to %d" %
            (count, 100 * share, columns.min(), columns.max(), rows.min(), rows.max()))


def check_page(page, scratch, update, failures):
    path = os.path.join(ROOT, page)
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as text:
        lines = text.read().split("\n")
    blocks = parse_blocks(lines)
    replaced = {}  # index range -> new lines, for --update
    for number, block in enumerate(blocks):
        if not checked(block):
            continue
        for command, shown, first, output_start, output_end in block.commands:
            # A command may fail on purpose: what it prints is what the page shows.
            _, printed = run(command, scratch)
            if update:
                replaced[(output_start, output_end)] = with_elisions(shown, printed)
                continue
            difference = first_difference(shown, printed)
            if difference is not None:
                at, want, got = difference
                column = next((c for c, (x, y) in enumerate(zip(want, got)) if x != y),
                              min(len(want), len(got)))
                failures.append(
                    "%s, block at line %d, line %d, from character %d: the page shows\n  %s\n"
                    "the command prints\n  %s" % (page, block.first_line, output_start + at + 1,
                                                   column + 1, want, got))
                return
        # The pictures shown between this block and the next.
        following = blocks[number + 1].start if number + 1 < len(blocks) else len(lines)
        made = {}
        for command, *_ in block.commands:
            for name in written_pictures(command):
                made[name] = os.path.join(scratch, "tovrel", name)
        for line in lines[block.end:following]:
            for target in PICTURE.findall(line):
                name = os.path.basename(target)
                if name not in made:
                    continue
                shown_path = os.path.normpath(os.path.join(os.path.dirname(path), target))
                if update:
                    shutil.copyfile(made[name], shown_path)
                    continue
                problem = compare_pictures(made[name], shown_path)
                if problem:
                    failures.append("%s, block at line %d: the picture %s drifts: %s" %
                                    (page, block.first_line, target, problem))
                    return
    if update and replaced:
        for (start, end), printed in sorted(replaced.items(), reverse=True):
            lines[start:end] = printed
        with open(path, "w", encoding="utf-8") as text:
            text.write("\n".join(lines))


# Debian's own Python, where python3-gdal puts GDAL's bindings; another python3 first on the PATH
# (a pyenv's, say) has none.
SYSTEM_PYTHON = "/usr/bin/python3"


def has_picture_bindings():
    try:
        from osgeo import gdal  # noqa: F401
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True


def main():
    if not has_picture_bindings():
        # Once only: the system's Python that lacks them too says so below.
        if "TOVREL_DOCS_CHECK_SYSTEM_PYTHON" not in os.environ and os.path.exists(SYSTEM_PYTHON):
            os.environ["TOVREL_DOCS_CHECK_SYSTEM_PYTHON"] = "1"
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        sys.exit("docs_check.py: GDAL's Python bindings and numpy (python3-gdal) are needed to "
                 "compare the pictures, and %s has none" % sys.executable)
    arguments = sys.argv[1:]
    update = "--update" in arguments
    arguments = [a for a in arguments if a != "--update"]
    if len(arguments) != 1:
        sys.exit(__doc__)
    build = os.path.abspath(arguments[0])
    if not os.path.isdir(os.path.join(build, "bin")):
        sys.exit("docs_check.py: %s has no bin/: build the programs first" % build)
    scratch = tempfile.mkdtemp(prefix="tovrel_docs_")
    try:
        os.symlink(build, os.path.join(scratch, "build"))
        os.symlink(os.path.join(ROOT, "examples"), os.path.join(scratch, "examples"))
        failures = []
        for page in PAGES:
            check_page(page, scratch, update, failures)
            if failures:
                break
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        print("docs_check.py: scripts/update_docs.sh rewrites the outputs and pictures from what "
              "the programs do now", file=sys.stderr)
        sys.exit(1)
    print("docs_check.py: %s" % ("outputs and pictures rewritten" if update else
                                 "every shown output and picture is what the commands make"))


main()
