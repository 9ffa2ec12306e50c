#!/usr/bin/env python3
"""The opening suite bench/openings.pgn and its maker bench/make-openings,
checked with the engine's own game-record reader and writer.

Usage: openings_test.py CHESS-ENGINE
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SUITE = os.path.join(ROOT, "bench", "openings.pgn")
ENGINE = None


def text_of(path):
    with open(path) as f:
        return f.read()


def games(text):
    """[(event, [moves in standard algebraic notation])] of a PGN."""
    out = []
    for block in re.split(r'(?m)^(?=\[Event )', text):
        m = re.match(r'\[Event "([^"]*)"\]', block)
        if not m:
            continue
        body = re.sub(r'(?m)^\[.*\]$', "", block)
        body = re.sub(r'\{[^}]*\}', "", body)
        while "(" in body:
            body = re.sub(r'\([^()]*\)', "", body)
        moves = [t for t in body.split()
                 if not re.match(r'^(\d+\.+|\$\d+|\*|1-0|0-1|1/2-1/2)$', t)]
        out.append((m.group(1), moves))
    return out


def read_back(path):
    """The games of PATH as the engine's reader takes them and its writer writes them."""
    r = subprocess.run([ENGINE, "analyse", "--depth", "1", path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=600)
    if r.returncode != 0:
        raise AssertionError("the engine refused %s: %s" % (path, r.stderr.strip().splitlines()[-1:]))
    return games(r.stdout)


class Suite(unittest.TestCase):
    def test_distinct_lines_of_six_to_eight_plies(self):
        text = text_of(SUITE)
        lines = games(text)
        self.assertGreaterEqual(len(lines), 4000)
        self.assertLessEqual(len(text), 400_000)
        self.assertEqual(len({e for e, _ in lines}), len(lines))
        self.assertEqual(len({" ".join(m) for _, m in lines}), len(lines))
        self.assertTrue(all(6 <= len(m) <= 8 for _, m in lines))

    def test_every_line_is_legal_and_in_standard_notation(self):
        # the engine's reader takes every move, and its writer writes each one as the suite does
        ours = [m for _, m in games(text_of(SUITE))]
        self.assertEqual([m for _, m in read_back(SUITE)], ours)


class Maker(unittest.TestCase):
    def test_writes_what_the_engine_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "o.pgn")
            args = [sys.executable, os.path.join(ROOT, "bench", "make-openings"), out, "--lines", "60",
                    "--seed", "7", "--nodes", "2000", "--engine", ENGINE]
            subprocess.run(args, check=True, stderr=subprocess.DEVNULL, timeout=600)
            first = text_of(out)
            written = games(first)
            self.assertEqual(len(written), 60)
            self.assertEqual([m for _, m in read_back(out)], [m for _, m in written])
            # the same arguments write the same file
            subprocess.run(args, check=True, stderr=subprocess.DEVNULL, timeout=600)
            self.assertEqual(text_of(out), first)

    def test_refuses_bad_arguments(self):
        r = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-openings"), "x.pgn",
                            "--lines", "0", "--engine", ENGINE], stderr=subprocess.PIPE, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("must be positive", r.stderr)


if __name__ == "__main__":
    ENGINE = sys.argv.pop(1)
    unittest.main(verbosity=2)
