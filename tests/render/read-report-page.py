#!/usr/bin/env python3
"""Reads the renderer's report page the way the tests need it, with Python's standard
library only (no code of the renderer's):

  screenshot PNG          the browser's screenshot: whether anything is drawn, and each
                          plot (found by its background) with the pixels drawn in it
  dom DUMP PRINTED        the page's table as the browser built it (--dump-dom) against
                          the lines the renderer printed
  json PAGE JSON          the page against the JSON report of the same run: the table's
                          figures and every point of every curve

Prints what it finds, one fact a line; ends with status 1 and the reason when a check fails.
"""
import html.parser
import json
import math
import os
import re
import struct
import sys
import zlib

PLOT = (0xF3, 0xF5, 0xF8)   # the plots' background on the page
GRID = (0xDD, 0xE2, 0xE8)   # their grid lines
ARROW = " \u2192 "


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


# --- screenshot -------------------------------------------------------------------------

def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace != 0:
                fail("a PNG this reader does not know: depth %d, colour type %d" % (depth, kind))
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    step = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def screenshot(path):
    width, height, rows = read_png(path)
    colours = set()
    inked = 0
    for row in rows:
        for pixel in row:
            colours.add(pixel)
            inked += pixel != (255, 255, 255)
    print("size %dx%d" % (width, height))
    print("colours %d" % len(colours))
    print("inked_share %.3f" % (inked / (width * height)))
    # Plot rows: rows with a long stretch of the plots' background. Rows lost to a curve or a
    # grid line along the whole plot do not split it.
    bands, start, last = [], None, None
    background = [sum(1 for p in row if p == PLOT) for row in rows]
    for y, row in enumerate(rows):
        if background[y] >= 300:
            if start is None or y - last > 5:
                if start is not None:
                    bands.append((start, last))
                start = y
            last = y
    if start is not None:
        bands.append((start, last))
    with_curves = 0
    for top, bottom in bands:
        widest = max(range(top, bottom + 1), key=lambda y: background[y])
        xs = [x for x, p in enumerate(rows[widest]) if p == PLOT]
        left, right = min(xs), max(xs)
        drawn = sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1)
                    if rows[y][x] not in (PLOT, GRID))
        print("plot %d..%d x %d..%d drawn %d" % (top, bottom, left, right, drawn))
        with_curves += drawn >= 50
    print("plots %d" % len(bands))
    print("plots_with_curves %d" % with_curves)


# --- the page's table -------------------------------------------------------------------

class Page(html.parser.HTMLParser):
    """The table's rows as lists of cell texts, and each curve with its plot's viewBox."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.curves, self.text = [], [], []
        self.row, self.cell, self.view_boxes = None, None, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr":
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = []
        elif tag == "svg":
            self.view_boxes.append(attrs.get("viewbox", ""))
        elif tag == "path" and attrs.get("class") == "curve":
            self.curves.append((attrs["data-series"], attrs["d"], self.view_boxes[-1]))

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append("".join(self.cell).strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None
        elif tag == "svg":
            self.view_boxes.pop()

    def handle_data(self, data):
        self.text.append(data)
        if self.cell is not None:
            self.cell.append(data)


def read_page(path):
    page = Page()
    page.feed(open(path, encoding="utf-8").read())
    return page


def rows_by_name(page):
    return {row[0]: row for row in page.rows[1:]}


LINE = re.compile(r"^hestran-render: (.+?) -> (.+?)( \(.*|: .*| FAILED: .*| skipped: .*)$")


def printed_files(printed):
    """Each file's printed batch line: {name: (kind, text after the paths)}."""
    files = {}
    for line in printed.splitlines():
        for kind in (" FAILED: ", " skipped: "):
            if kind in line and line.startswith("hestran-render: "):
                paths, reason = line[len("hestran-render: "):].split(kind, 1)
                files[os.path.basename(paths.split(" -> ")[0])] = (kind.strip(" :"), reason)
                break
        else:
            match = re.match(r"^hestran-render: (.+?) -> .*?: input peak (.*)$", line)
            if match:
                files[os.path.basename(match.group(1))] = ("rendered", "input peak " + match.group(2))
    return files


def expected_cells(figures):
    """The table's cells 3 to 9 from a printed batch line's figures."""
    def find(pattern):
        match = re.search(pattern, figures)
        if not match:
            fail("no %r in the printed line: %s" % (pattern, figures))
        return match.groups()
    loud = find(r"loudness (\S+) -> (\S+) LUFS(?: \((\S+) LU\))?")
    lra = find(r"loudness range (\S+) -> (\S+) LU")
    tp = find(r"true peak (\S+) -> (\S+) dBTP")
    peaks = find(r"input peak (\S+) dBFS.*output peak (\S+) dBFS")
    pc = find(r"peak control (\S+) dB \((\d+ %) of the time\)")
    lc = find(r"low-end control (\S+) dB \((\d+ %) of the time\)")
    return [loud[0] + ARROW + loud[1], loud[2] or "", lra[0] + ARROW + lra[1], tp[0] + ARROW + tp[1],
            peaks[0] + ARROW + peaks[1], "%s dB (%s)" % pc, "%s dB (%s)" % lc]


def dom(dump_path, printed_path):
    page = read_page(dump_path)
    rows = rows_by_name(page)
    files = printed_files(open(printed_path, encoding="utf-8").read())
    if not files:
        fail("no file lines among the printed ones")
    for name, (kind, text) in sorted(files.items()):
        row = rows.get(name)
        if row is None:
            fail("no row for %s; rows: %s" % (name, sorted(rows)))
        if kind == "FAILED":
            if row[1:3] != ["FAILED", text]:
                fail("the row of %s is %s, not FAILED with %r" % (name, row, text))
        elif kind == "rendered":
            if row[3:10] != expected_cells(text):
                fail("the row of %s is %s, printed: %s" % (name, row, text))
        print("row %s %s" % (kind, name))


# --- the page against the JSON ----------------------------------------------------------

def tenths(value):
    if value is None:
        return "-inf"
    text = "%.1f" % value
    return "0.0" if text == "-0.0" else text


def decibels(value):
    if value is None:
        return "-inf"
    text = "%.2f" % value
    if text in ("-0.00", "0.00"):
        return "0.00"
    return "+" + text if value > 0 else text


def json_cells(record):
    i, o = record["input_figures"], record["output_figures"]
    change = ""
    if i["integrated_lufs"] is not None and o["integrated_lufs"] is not None:
        change = tenths(o["integrated_lufs"] - i["integrated_lufs"])
        change = change if change[0] == "-" or change == "0.0" else "+" + change
    def control(c):
        return "%.2f dB (%.0f %%)" % (c["largest_reduction_db"], 100 * c["working_share"])
    return ["%.2f s" % record["duration_s"],
            tenths(i["integrated_lufs"]) + ARROW + tenths(o["integrated_lufs"]), change,
            tenths(i["loudness_range_lu"]) + ARROW + tenths(o["loudness_range_lu"]),
            tenths(i["true_peak_dbtp"]) + ARROW + tenths(o["true_peak_dbtp"]),
            decibels(i["sample_peak_dbfs"]) + ARROW + decibels(o["sample_peak_dbfs"]),
            control(record["peak_control"]), control(record["low_end_control"])]


def drawn_points(path, is_loudness):
    """A curve's points from its path: {point index: value in tenths of a dB, as drawn}."""
    tokens = re.findall(r"[MlhvHV]|-?\d+", path)
    points, at, command, x, y, pending = {}, 0, None, 0, 0, []
    while at < len(tokens):
        token = tokens[at]
        at += 1
        if token.isalpha():
            command = token
            continue
        pending.append(int(token))
        if command == "M" and len(pending) == 2:
            x, y = pending
            pending = []
            if is_loudness:
                points[x - 1] = -y
        elif command == "l" and len(pending) == 2:
            x, y = x + pending[0], y + pending[1]
            pending = []
            points[x - 1] = -y
        elif command == "h":
            for i in range(x, x + pending[0]):
                points[i] = y
            x += pending[0]
            pending = []
        elif command == "v":
            y += pending[0]
            pending = []
    return points


def compare_json(page_path, json_path):
    page = read_page(page_path)
    report = json.load(open(json_path))
    rows = rows_by_name(page)
    curves = iter(page.curves)
    for record in report["files"]:
        name = os.path.basename(record["input"]) if record["input"] else "demo beat"
        row = rows.get(name)
        if row is None:
            fail("the page has no row for " + name)
        if record["outcome"] != "rendered":
            if row[2] != record["reason"]:
                fail("%s: the page says %r, the JSON %r" % (name, row[2], record["reason"]))
            continue
        if row[2:10] != json_cells(record):
            fail("%s: the page's row %s, from the JSON %s" % (name, row[2:10], json_cells(record)))
        series = record["series"]
        count = len(series["peak_reduction_db"])
        if count != math.ceil(record["duration_s"] / series["step_s"] - 1e-9):
            fail("%s: %d points of %g s for %g s" % (name, count, series["step_s"], record["duration_s"]))
        for _ in range(4):
            key, path, view_box = next(curves)
            values = series[key]
            width, height = (int(v) for v in view_box.split()[2:])
            if len(values) != count or width != count:
                fail("%s %s: %d points, the plot %d wide" % (name, key, len(values), width))
            loudness = key.endswith("_lufs")
            drawn = drawn_points(path, loudness)
            for index, value in enumerate(values):
                if value is None:
                    expected = None
                elif loudness:
                    expected = max(-height, min(round(value * 10), 0))
                else:
                    expected = max(0, min(round(value * 10), height))
                if drawn.get(index) != expected:
                    fail("%s %s point %d: drawn %s, in the JSON %s" % (name, key, index, drawn.get(index), value))
            print("curve %s %s %d points" % (name, key, count))


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "screenshot":
        screenshot(sys.argv[2])
    elif mode == "dom":
        dom(sys.argv[2], sys.argv[3])
    elif mode == "json":
        compare_json(sys.argv[2], sys.argv[3])
    else:
        fail("unknown mode " + mode)
