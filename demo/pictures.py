#!/usr/bin/python3
"""The demo's pictures: checks two frames of the fixture game's demo screen and puts them side by side.

    pictures.py API PLAIN MODULE SHEET PO OUT.png

PLAIN and MODULE name what the game wrote for one frame each (PLAIN.tga, PLAIN.txt, PLAIN-font.tga):
drawn without the module and with it. SHEET is the glyph sheet the module was given, PO the
translation its dictionary was made from: with the module, every string on screen must be its
translation.

Every glyph the layout file lists must show on screen, pixel for pixel (blended over the clear
colour as the game blends text), what its source holds: in the frame without the module the
game's own font cell of the character, in the frame with the module the glyph sheet's cell (a
whole cell for a Chinese character, the left half for ASCII). A glyph whose source has no ink
counts as missing. Prints one line saying what the frames showed; the exit status is 1 when any
glyph is wrong, with the first few named on stderr.
"""
import sys

from PIL import Image, ImageDraw

TOLERANCE = 2  # per channel: blending rounds differently in each API's pipeline


def load_image(path):
    """An image with an 18-byte uncompressed header and 4-byte pixels, bottom row first (the
    layout of glyph sheets and of the game's frames)."""
    with open(path, "rb") as f:
        data = f.read()
    width = data[12] | data[13] << 8
    height = data[14] | data[15] << 8
    return Image.frombuffer("RGBA", (width, height), data[18:18 + 4 * width * height], "raw", "BGRA", 0, -1)


class Frame:
    def __init__(self, name):
        self.image = load_image(name + ".tga").convert("RGB")
        self.font = load_image(name + "-font.tga")
        self.strings, self.glyphs = [], []
        with open(name + ".txt", encoding="utf-8") as f:
            for line in f.read().splitlines():
                kind, _, rest = line.partition(" ")
                fields = rest.split(" ")
                if kind == "frame":
                    clear = int(fields[2], 16)
                    self.clear = (clear >> 16 & 0xFF, clear >> 8 & 0xFF, clear & 0xFF)
                elif kind == "font":
                    self.cell = (int(fields[2]), int(fields[3]))
                elif kind == "string":
                    number, _, _, text = (rest.split(" ", 3) + [""])[:4]
                    self.strings.append((int(number), text))
                elif kind == "glyph":
                    code = int(fields[0][2:], 16)
                    self.glyphs.append((chr(code), *map(int, fields[1:5])))


def translations(po_path):
    """msgctxt "ID=%08Xh" -> msgstr of a PO file whose messages are one line each."""
    found, key = {}, None
    with open(po_path, encoding="utf-8") as f:
        for line in f:
            keyword, _, value = line.strip().partition(" ")
            text = value[1:-1].replace('\\"', '"').replace("\\\\", "\\") if value.startswith('"') else None
            if keyword == "msgctxt" and text:
                key = int(text[3:11], 16)
            elif keyword == "msgstr" and key is not None:
                found[key], key = text, None
    return found


def game_font_box(frame, c):
    """The cell of the game's 16 x 8 grid of characters from the blank."""
    index = ord(c) - 0x20
    w, h = frame.cell
    return (index % 16 * w, index // 16 * h, (index % 16 + 1) * w, (index // 16 + 1) * h)


def sheet_box(sheet, c):
    """A character's cell in the glyph sheet: 190 columns (trail bytes 0x40-0xFE without 0x7F) by
    126 rows (lead bytes 0x81-0xFE); ASCII in the left half of its cell in the row of lead 0xAA."""
    cw, ch = sheet.width // 190, sheet.height // 126
    if ord(c) < 0x80:
        lead, trail, width = 0xAA, ord(c) + 0x80, cw // 2
    else:
        lead, trail = c.encode("gbk")
        width = cw
    column = trail - 0x40 - (1 if trail > 0x7F else 0)
    row = lead - 0x81
    return (column * cw, row * ch, column * cw + width, row * ch + ch)


def check_glyphs(frame, source, box_of, problems, label):
    """How many of the frame's glyphs show their source's pixels where the layout puts them."""
    good = 0
    for c, x, y, w, h in frame.glyphs:
        box = box_of(c)
        if (box[2] - box[0], box[3] - box[1]) != (w, h):
            problems.append(f"{label}: {c!r} at {x},{y} drawn {w}x{h}, its source is {box[2] - box[0]}x{box[3] - box[1]}")
            continue
        cell = source.crop(box)
        if cell.getextrema()[3][1] == 0:
            problems.append(f"{label}: {c!r} at {x},{y}: its source cell has no ink")
            continue
        shown = frame.image.crop((x, y, x + w, y + h))
        wrong = 0
        for (r, g, b, a), seen in zip(cell.getdata(), shown.getdata()):
            expected = [(s * a + d * (255 - a)) / 255 for s, d in zip((r, g, b), frame.clear)]
            wrong += any(abs(e - v) > TOLERANCE for e, v in zip(expected, seen))
        if wrong:
            problems.append(f"{label}: {c!r} at {x},{y}: {wrong} of {w * h} pixels differ from its source")
        else:
            good += 1
    return good


def side_by_side(plain, module):
    gap, caption = 12, 22
    width, height = plain.image.width + gap + module.image.width, caption + max(plain.image.height, module.image.height)
    picture = Image.new("RGB", (width, height), (12, 16, 22))
    picture.paste(plain.image, (0, caption))
    picture.paste(module.image, (plain.image.width + gap, caption))
    draw = ImageDraw.Draw(picture)
    draw.text((6, 5), "without qxloc: the game's own text", fill=(200, 200, 200))
    draw.text((plain.image.width + gap + 6, 5), "with qxloc: dictionary, widths, glyph atlas", fill=(200, 200, 200))
    return picture


def main(argv):
    if len(argv) != 7:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    api, plain_name, module_name, sheet_path, po_path, out = argv[1:]
    plain, module = Frame(plain_name), Frame(module_name)
    sheet = load_image(sheet_path)
    problems = []
    plain_good = check_glyphs(plain, plain.font, lambda c: game_font_box(plain, c), problems, "without the module")
    module_good = check_glyphs(module, sheet, lambda c: sheet_box(sheet, c), problems, "with the module")
    chinese = sum(1 for g in module.glyphs if ord(g[0]) >= 0x80)
    dictionary = translations(po_path)
    translated = 0
    for (number, english), (_, shown) in zip(plain.strings, module.strings):
        if shown == dictionary.get(number):
            translated += 1
        else:
            problems.append(f"with the module: string {number:#x} shows {shown!r}, not its translation of {english!r}")
    if len(module.strings) != len(plain.strings):
        problems.append(f"the module's frame shows {len(module.strings)} strings, the game's {len(plain.strings)}")
    if any(ord(g[0]) >= 0x80 for g in plain.glyphs):
        problems.append("without the module: characters beyond ASCII were drawn")
    if chinese == 0:
        problems.append("with the module: no Chinese character was drawn")
    side_by_side(plain, module).save(out)

    print(f"{api}: {len(module.strings)} strings, {translated} translated; {chinese} Chinese characters and "
          f"{len(module.glyphs) - chinese} ASCII drawn from the glyph sheet, {module_good} of {len(module.glyphs)} where "
          f"the layout puts them (English: {plain_good} of {len(plain.glyphs)} from the game's font) -> {out}")
    for problem in problems[:8]:
        print(f"  {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
