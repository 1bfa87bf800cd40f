#!/usr/bin/python3
"""qxfont.exe under Wine, drawing with DirectWrite from Debian's fonts.

    qxfont_windows_test.py QXFONT_EXE WINE_RUN WORK_DIR

The Linux build is the one scripts/build.sh makes beside this tree (build/release, else build/host).

The sheet qxfont.exe builds for a small charset must pass the Linux build's `qxfont check` (ink in
every cell of the charset, in the left half of ASCII cells, and in no other cell), and hold the same
glyphs as the sheet the Linux build draws with FreeType from the same font: each glyph's ink in
about the same place and of about the same weight. An installed font named by its family must give
exactly the sheet of its file. Failures are named; show writes a PNG; --version is the tree's.
"""
import os
import re
import shutil
import subprocess
import sys

QXFONT_EXE, WINE_RUN, WORK = sys.argv[1:4]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LINUX_QXFONT = next((path for path in (os.path.join(ROOT, "build", tree, "tools/qxfont/qxfont")
                                       for tree in ("release", "host")) if os.access(path, os.X_OK)), None)
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"  # face 1: WenQuanYi Micro Hei Mono
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CHARSET = "新游戏按任意键继续中文字体，。\nAWgjy@1Q\n"
CELL = 24
failures = []


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run(command):
    result = subprocess.run(command, cwd=WORK, capture_output=True, timeout=600)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def qxfont_exe(*arguments):
    return run([WINE_RUN, QXFONT_EXE, *arguments])


def expect(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def cell_of(character):
    """Column and row of a character's cell (ASCII in the row of lead byte 0xAA)."""
    if ord(character) < 0x80:
        lead, trail = 0xAA, ord(character) + 0x80
    else:
        lead, trail = character.encode("gbk")
    return trail - 0x40 - (1 if trail > 0x7F else 0), lead - 0x81


def read_sheet(path):
    data = open(path, "rb").read()
    width = int.from_bytes(data[12:14], "little")
    height = int.from_bytes(data[14:16], "little")
    assert len(data) == 18 + 4 * width * height, path
    return width, height, data


def glyph_ink(sheet, character):
    """Ink box (left, top, right, bottom, inclusive) and total coverage of a cell, top row first."""
    width, height, data = sheet
    column, row = cell_of(character)
    box, total = None, 0
    for y in range(CELL):
        stored_row = height - 1 - (row * CELL + y)  # bottom row first
        offset = 18 + 4 * (stored_row * width + column * CELL)
        for x in range(CELL):
            coverage = data[offset + 4 * x + 3]
            if coverage == 0:
                continue
            total += coverage
            box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return box, total


def main():
    if LINUX_QXFONT is None:
        expect(False, "the Linux qxfont is not built: run scripts/build.sh")
        return
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    with open(os.path.join(WORK, "chars.txt"), "w", encoding="utf-8") as f:
        f.write(CHARSET)
    characters = [c for c in CHARSET if not c.isspace()]

    status, out, err = qxfont_exe("--version")
    version = open(os.path.join(ROOT, "VERSION")).read().strip()
    expect((status, out.replace("\r", "")) == (0, f"qxfont {version}\n"), f"--version: {status} {out!r} {err!r}")

    # The same sheet from the Windows build (DirectWrite, font files by path) and the Linux build
    # (FreeType).
    build = ["--face", "1", "--charset", "chars.txt", "-o"]
    status, out, err = qxfont_exe("build", windows_path(CJK_FONT), "--latin", windows_path(LATIN_FONT), *build,
                                  "windows.d02")
    expect(status == 0 and re.match(rf"windows\.d02: {len(characters)} glyphs in a 4560 x 3024 sheet of 24 x 24 "
                                     r"cells, 55157778 bytes", out), f"build: {status} {out!r} {err!r}")
    status, out, err = run([LINUX_QXFONT, "build", CJK_FONT, "--latin", LATIN_FONT, *build, "linux.d02"])
    expect(status == 0, f"Linux build: {status} {out!r} {err!r}")
    if failures:
        return

    # What the module gets: ink in every cell of the charset, ASCII only in the left half...
    status, out, err = run([LINUX_QXFONT, "check", "windows.d02", "--charset", "chars.txt"])
    expect(status == 0 and f"{len(characters)} characters checked: {len(characters)} with ink, 0 empty" in out,
           f"check: {status} {out!r} {err!r}")
    # ...and none anywhere else.
    status, out, err = run([LINUX_QXFONT, "check", "windows.d02"])
    expect(re.search(rf"\d+ characters checked \(all of code page 936 and printable ASCII\): {len(characters)} with "
                     r"ink, \d+ empty", out) is not None, f"check of all cells: {out!r}")

    # The same glyphs where FreeType puts them: the renderers differ in hinting and the chosen
    # size by a fraction of a pixel, so edges may move by two pixels and the weight by a quarter.
    windows, linux = read_sheet(os.path.join(WORK, "windows.d02")), read_sheet(os.path.join(WORK, "linux.d02"))
    for character in characters:
        (box, total), (reference, reference_total) = glyph_ink(windows, character), glyph_ink(linux, character)
        expect(box is not None and reference is not None and
               all(abs(a - b) <= 2 for a, b in zip(box, reference)) and 0.75 <= total / reference_total <= 1.33,
               f"glyph {character}: ink {box} weight {total}, FreeType's {reference} weight {reference_total}")
        column_box = box or (0, 0, 0, 0)
        if ord(character) < 0x80:
            expect(column_box[2] < CELL // 2, f"glyph {character}: ink beyond the left half: {box}")

    # An installed font by its family name: the face of that file, so exactly the same sheet.
    status, out, err = qxfont_exe("build", windows_path(CJK_FONT), "--face", "1", "--charset", "chars.txt", "-o",
                                  "by-file.d02")
    status2, out2, err2 = qxfont_exe("build", "WenQuanYi Micro Hei Mono", "--charset", "chars.txt", "-o",
                                     "by-family.d02")
    expect(status == 0 and status2 == 0, f"by file / family: {out!r} {err!r} / {out2!r} {err2!r}")
    if status == 0 and status2 == 0:
        expect(open(os.path.join(WORK, "by-file.d02"), "rb").read() == open(os.path.join(WORK, "by-family.d02"),
                                                                                   "rb").read(),
               "the installed family draws another sheet than its file")

    # Failures name their reason and write nothing.
    refusals = [
        (["No Such Family"], "No Such Family: neither a font file nor the family name of an installed font"),
        ([windows_path("/nowhere/font.ttf")], windows_path("/nowhere/font.ttf") + ": cannot be opened"),
        (["WenQuanYi Micro Hei Mono", "--face", "1"],
         "WenQuanYi Micro Hei Mono: a face number applies to font files, not to an installed family"),
        ([windows_path(CJK_FONT), "--face", "7"], windows_path(CJK_FONT) + ": has 2 faces; face 7 does not exist"),
        ([windows_path(os.path.join(WORK, "chars.txt"))],
         windows_path(os.path.join(WORK, "chars.txt")) + ": not a font file DirectWrite knows"),
    ]
    for arguments, message in refusals:
        status, out, err = qxfont_exe("build", *arguments, "--charset", "chars.txt", "-o", "refused.d02")
        expect((status, err.replace("\r", "")) == (1, f"qxfont build: {message}\n"),
               f"{arguments}: {status} {err!r}, expected {message!r}")
        expect(not os.path.exists(os.path.join(WORK, "refused.d02")), f"{arguments}: a sheet was written")

    status, out, err = qxfont_exe("show", "windows.d02", "--chars", "新A", "-o", "show.png")
    expect(status == 0 and "show.png: 116 x 64 pixels" in out, f"show: {status} {out!r} {err!r}")
    with open(os.path.join(WORK, "show.png"), "rb") as f:
        expect(f.read(8) == b"\x89PNG\r\n\x1a\n", "show: not a PNG")


main()
print("ok: qxfont.exe" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
