#!/usr/bin/env python3
"""chess-engine analyse --graph as an XML reader and a browser see it.

Usage: graph_check.py CHESS_ENGINE [CHROMIUM]

Analyses games with hostile tags (markup, quotes, ampersands, a Latin-1
byte), mates by either side, evaluations beyond the cap and a game that
starts with Black, and reads every graph written with Python's XML parser:
it must be well-formed SVG whose title holds the tags as given, whose curve
has a point for each position, the evaluation after each move (as the
annotated PGN gives it) held within +-10 pawns and White's side up, and a
point of its class with its tooltip for each move the PGN marks. Several
games give one numbered file each. Where Chromium is installed, it renders
two graphs and the pixels show White's advantage above the line of 0.00 and
Black's below it.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

NS = "{http://www.w3.org/2000/svg}"
CAP = 10.0
CLASSES = {"$6": ("inaccuracy", "?!"), "$2": ("mistake", "?"), "$4": ("blunder", "??")}

HOSTILE = (
    b'[Event "Cup <&> \\"final\\""]\n'
    b"[Site \"Z\xfcrich\"]\n"
    b'[White "<script>alert(\\"x\\")</script>"]\n'
    b"[Black \"Tom & Jerry 'TJ'\"]\n"
    b'[Result "1-0"]\n\n'
    b"1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n"
)
HOSTILE_TITLE = "<script>alert(\"x\")</script> - Tom & Jerry 'TJ', 1-0"
HOSTILE_ABOUT = 'Cup <&> "final", Z\u00fcrich'

SEVERAL = (
    b'[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n'
    b'[Event "queens"]\n[FEN "4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1"]\n[SetUp "1"]\n\n'
    b"1. Kd2 Kd7 2. Ke3 Ke7 *\n\n"
    b'[Event "rook"]\n[FEN "r3k3/8/8/8/8/8/8/4K3 b - - 0 12"]\n[SetUp "1"]\n\n'
    b"12... Ra2 13. Kd1 Kd7 14. Kc1 *\n"
)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def analyse(engine, args):
    run = subprocess.run([engine, "analyse"] + args, capture_output=True, timeout=600)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def games_of(pgn):
    """The games of the annotated output: their FEN and moves, each move with
    its SAN, its NAG (or None) and its [%eval] text."""
    games = []
    for text in re.split(r"(?m)^(?=\[Event )", pgn):
        if not text.strip():
            continue
        fen = re.search(r'(?m)^\[FEN "([^"]*)"\]$', text)
        movetext = text.split("\n\n", 1)[1]
        # The better lines are variations (never nested): left out.
        movetext = re.sub(r"\([^()]*\)", " ", movetext)
        moves = re.findall(r"([^\s{}()]+)\s+(?:(\$\d+)\s+)?\{ \[%eval ([^\]]+)\] \}", movetext)
        games.append({"fen": fen.group(1) if fen else "", "moves": moves})
    return games


def numbering(fen):
    fields = fen.split()
    black = len(fields) > 1 and fields[1] == "b"
    number = int(fields[5]) if len(fields) > 5 else 1
    return number, black


def label(fen, index):
    number, black = numbering(fen)
    half = index + (1 if black else 0)
    return "%d%s" % (number + half // 2, "." if half % 2 == 0 else "...")


def pawns(text, white_moved):
    """An [%eval] text as pawns from White's side, held at the cap: "#0" is a
    mate on the board, given by the side that moved."""
    if text.startswith("#"):
        if text == "#0":
            return CAP if white_moved else -CAP
        return -CAP if text.startswith("#-") else CAP
    return max(-CAP, min(CAP, float(text)))


def check_graph(path, game, title, about=None):
    """The graph at `path` read by the XML parser, against the annotated
    `game`; returns the plot's geometry and the curve's points."""
    root = ET.parse(path).getroot()  # raises on a document that is not well-formed
    check(root.tag == NS + "svg", "%s: the root is %s" % (path, root.tag))
    check(not list(root.iter(NS + "script")), "%s: a script element" % path)
    check(root.find(NS + "title").text == title, "%s: document title %r" % (path, root.find(NS + "title").text))
    texts = {t.get("class"): "".join(t.itertext()) for t in root.iter(NS + "text") if t.get("class")}
    check(texts.get("title") == title, "%s: title %r, not %r" % (path, texts.get("title"), title))
    if about is not None:
        check(texts.get("about") == about, "%s: below the title %r, not %r" % (path, texts.get("about"), about))

    plot = next(r for r in root.iter(NS + "rect") if r.get("class") == "plot")
    left, top = float(plot.get("x")), float(plot.get("y"))
    right, bottom = left + float(plot.get("width")), top + float(plot.get("height"))
    zero = next(l for l in root.iter(NS + "line") if l.get("class") == "zero")
    check(float(zero.get("y1")) == float(zero.get("y2")) == (top + bottom) / 2, "%s: the line of 0.00" % path)
    middle = (top + bottom) / 2

    moves = game["moves"]
    curve = next(p for p in root.iter(NS + "polyline") if p.get("class") == "curve")
    points = [tuple(map(float, p.split(","))) for p in curve.get("points").split()]
    check(len(points) == len(moves) + 1, "%s: %d points for %d moves" % (path, len(points), len(moves)))
    xs = [x for x, _ in points]
    check(all(a < b for a, b in zip(xs, xs[1:])), "%s: the points do not go left to right" % path)
    check(xs[0] == left and xs[-1] == right, "%s: the curve does not span the plot" % path)
    check(all(top <= y <= bottom for _, y in points), "%s: a point outside the plot" % path)

    _, black_first = numbering(game["fen"])
    expected_points = []
    for i, (san, nag, text) in enumerate(moves):
        white_moved = (i + (1 if black_first else 0)) % 2 == 0
        e = pawns(text, white_moved)
        x, y = points[i + 1]
        want = top + (bottom - top) * (CAP - e) / (2 * CAP)
        check(abs(y - want) <= 0.06, "%s: move %d (%s %s) at %.1f, not %.1f" % (path, i + 1, san, text, y, want))
        if e > 0:
            check(y < middle, "%s: White's advantage after %s drawn below 0.00" % (path, san))
        if e < 0:
            check(y > middle, "%s: Black's advantage after %s drawn above 0.00" % (path, san))
        if nag in CLASSES:
            css, marks = CLASSES[nag]
            name = label(game["fen"], i)
            tip = name + ("" if name.endswith("...") else " ") + san + marks + " " + text
            expected_points.append((css, x, y, tip))

    drawn = []
    legend = []
    for c in root.iter(NS + "circle"):
        classes = c.get("class", "").split()
        if "legend" in classes:
            legend.extend(c for c in classes if c != "legend")
            continue
        tip = c.find(NS + "title")
        drawn.append((c.get("class"), float(c.get("cx")), float(c.get("cy")), tip.text if tip is not None else None))
    check(sorted(drawn) == sorted(expected_points), "%s: points %r, not %r" % (path, drawn, expected_points))
    check(legend == ["inaccuracy", "mistake", "blunder"], "%s: legend %r" % (path, legend))
    return {"left": left, "right": right, "top": top, "bottom": bottom, "middle": middle, "points": points}


def png_pixels(path):
    """The width, height and rows of RGB pixels of an 8-bit PNG file without
    interlace, as Chromium writes its screenshots."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s: not a PNG file" % path)
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0, "%s: a PNG of another kind" % path)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for r in range(height):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1 : (r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i : i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def render(chromium, svg, png):
    profile = tempfile.mkdtemp(prefix="graph_check_profile_")
    try:
        subprocess.run(
            [chromium, "--headless", "--disable-gpu", "--no-sandbox", "--disable-background-networking",
             "--no-first-run", "--disable-component-update", "--disable-sync", "--hide-scrollbars",
             "--user-data-dir=" + profile, "--screenshot=" + png, "--window-size=900,500",
             "file://" + os.path.abspath(svg)],
            capture_output=True, timeout=120, check=False)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    check(os.path.exists(png), "Chromium wrote no screenshot of %s" % svg)
    return png_pixels(png)


def check_rendered(chromium, svg, png, geometry, white_ahead):
    """Near the end of a game won by White (`white_ahead`) the browser shows
    the light area above the line of 0.00 and the plot's gray below it; for
    Black the dark area below and the gray above."""
    width, height, rows = render(chromium, svg, png)
    check((width, height) == (900, 500), "%s: a screenshot of %dx%d" % (png, width, height))
    x = int(geometry["points"][-1][0]) - 3
    above, below = rows[int(geometry["middle"]) - 30][x], rows[int(geometry["middle"]) + 30][x]
    gray, light, dark = (160, 160, 160), (255, 255, 255), (32, 32, 32)
    near = lambda p, q: all(abs(a - b) <= 8 for a, b in zip(p, q))
    if white_ahead:
        check(near(above, light) and near(below, gray), "%s: above %r, below %r" % (png, above, below))
    else:
        check(near(above, gray) and near(below, dark), "%s: above %r, below %r" % (png, above, below))
    # The title's dark text on white above the plot.
    check(any(near(p, (0, 0, 0)) for p in rows[25][300:600]), "%s: no title drawn" % png)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    engine = sys.argv[1]
    chromium = sys.argv[2] if len(sys.argv) == 3 else ""
    work = tempfile.mkdtemp(prefix="graph_check_")
    try:
        hostile = os.path.join(work, "hostile.pgn")
        with open(hostile, "wb") as f:
            f.write(HOSTILE)
        status, out, err = analyse(engine, ["--depth", "3", "--graph", os.path.join(work, "hostile.svg"), hostile])
        check(status == 0, "analyse: status %d: %s" % (status, err))
        [game] = games_of(out)
        scholar = check_graph(os.path.join(work, "hostile.svg"), game, HOSTILE_TITLE, HOSTILE_ABOUT)
        check(scholar["points"][-1][1] == scholar["top"], "the mate by White is not at the top")
        check(any(nag == "$4" for _, nag, _ in game["moves"]), "the scholar's mate has no blunder")

        several = os.path.join(work, "several.pgn")
        with open(several, "wb") as f:
            f.write(SEVERAL)
        status, out, err = analyse(engine, ["--depth", "1", "--graph", os.path.join(work, "several.svg"), several])
        check(status == 0, "analyse: status %d: %s" % (status, err))
        games = games_of(out)
        check(len(games) == 3, "%d games analysed" % len(games))
        check(not os.path.exists(os.path.join(work, "several.svg")), "several.svg written for three games")
        titles = ["A - B, 0-1", "? - ?, *", "? - ?, *"]
        graphs = []
        for k, (game, title) in enumerate(zip(games, titles), 1):
            graphs.append(check_graph(os.path.join(work, "several-%d.svg" % k), game, title))
        fool, queens = graphs[0], graphs[1]
        check(fool["points"][-1][1] == fool["bottom"], "the mate by Black is not at the bottom")
        beyond = [t for _, _, t in games[1]["moves"] if not t.startswith("#") and abs(float(t)) > CAP]
        check(beyond, "no evaluation beyond the cap: %r" % games[1]["moves"])
        check(all(y == queens["top"] for _, y in queens["points"][1:]), "three queens up not held at the cap")

        if chromium and os.access(chromium, os.X_OK):
            check_rendered(chromium, os.path.join(work, "hostile.svg"), os.path.join(work, "hostile.png"), scholar, True)
            check_rendered(chromium, os.path.join(work, "several-1.svg"), os.path.join(work, "fool.png"), fool, False)
        else:
            print("Chromium is not installed (apt-get install chromium): the graphs are not rendered")
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("every graph is well-formed SVG and draws what the analysis found")
    return 0


if __name__ == "__main__":
    sys.exit(main())
