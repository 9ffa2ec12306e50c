"""The trainer's reader and its network file: run by CTest with Debian's
/usr/bin/python3; skipped (exit status 77), saying so, where it has no
PyTorch."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy  # noqa: F401
    import torch  # noqa: F401
except ImportError:
    print("skipped: this Python has no PyTorch (Debian: apt-get install python3-torch)")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import nnue_train as t  # noqa: E402

START = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
CODES = {c: i for i, c in enumerate("PNBRQKpnbrqk")}


def record(fen, result=1, score=20, ply=1):
    """One data record of a FEN, as chess-engine datagen writes it."""
    f = fen.split()
    occ, codes = 0, []
    for row, text in enumerate(f[0].split("/")):
        c = 0
        for ch in text:
            if ch.isdigit():
                c += int(ch)
                continue
            occ |= 1 << (8 * row + c)
            codes.append(CODES[ch])
            c += 1
    nib = bytearray(16)
    for k, code in enumerate(codes):
        nib[k // 2] |= code << (4 * (k % 2))
    flags = (f[1] == "b") | sum(2 << i for i, ch in enumerate("KQkq") if ch in f[2])
    ep = 255 if f[3] == "-" else (ord(f[3][0]) - 97) + 8 * (8 - int(f[3][1]))
    return struct.pack("<Q16sBBBBhH", occ, bytes(nib), flags, ep, int(f[4]), result, score, ply)


def data_file(path, records, header=b"CHSPDATA" + struct.pack("<II", 1, 32)):
    with open(path, "wb") as f:
        f.write(header + b"".join(records))


class Reader(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "d.bin")

    def tearDown(self):
        self.dir.cleanup()

    def refusal(self, records, header=None):
        data_file(self.path, records, *(() if header is None else (header,)))
        with self.assertRaises(t.DataError) as e:
            t.open_data(self.path)
        return str(e.exception)

    def test_reads_records_back_to_their_fen(self):
        data_file(self.path, [record(START), record(START.replace(" b ", " w "))])
        recs = t.open_data(self.path)
        self.assertEqual(len(recs), 2)
        self.assertEqual(t.fen_of(recs[0]), START)

    def test_refuses_a_damaged_file_with_its_offset(self):
        good = record(START)
        bad_nibble = bytearray(good)
        bad_nibble[8] = 0xFC  # a code of 12 for the second piece
        no_king = record("8/8/8/8/8/8/8/4K3 w - - 0 1")
        pawn_edge = record("P3k3/8/8/8/8/8/8/4K3 w - - 0 1")
        bad_result = bytearray(good)
        bad_result[27] = 3
        cases = [
            ([good], b"CHSPDATX" + struct.pack("<II", 1, 32), "wrong magic at byte 0"),
            ([good], b"CHSPDATA" + struct.pack("<II", 2, 32), "unknown version 2 at byte 8"),
            ([good], b"CHSPDATA" + struct.pack("<II", 1, 16), "wrong record size 16 at byte 12"),
            ([good, good[:5]], None, "truncated record at byte 48"),
            ([good, bytes(bad_nibble)], None, "bad record at byte 56: a piece code of 12"),
            ([no_king], None, "bad record at byte 24: not exactly one Black king"),
            ([good, pawn_edge], None, "bad record at byte 56: a pawn on the first or last rank"),
            ([bytes(bad_result)], None, "bad record at byte 43: a result above 2"),
        ]
        for records, header, message in cases:
            self.assertIn(message, self.refusal(records, header))


class Training(unittest.TestCase):
    def test_a_small_run_writes_a_network_within_its_bound(self):
        # Positions of a few random legal-looking boards, enough for a held-out part.
        fens = [START, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                "8/5pk1/6p1/7p/R7/6P1/r4PKP/8 w - - 0 1"]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "d.bin")
            data_file(path, [record(fens[i % 3], i % 3, (i * 37) % 400 - 200) for i in range(9000)])
            out = subprocess.run(
                [sys.executable, os.path.join(HERE, "..", "..", "bench", "nnue_train.py"), path,
                 "--out", d, "--hidden", "16", "--epochs", "2", "--batch", "512", "--threads", "2",
                 "--holdout", "0.3", "--checkpoints", os.path.join(d, "ck")],
                capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
            self.assertIn("quantised vs float", out.stdout)
            nets = [n for n in os.listdir(d) if n.startswith("nnue-")]
            self.assertEqual(len(nets), 1)
            with open(os.path.join(d, nets[0]), "rb") as f:
                blob = f.read()
            self.assertEqual(len(blob), 32 + 2 * (768 * 16 + 16 + 32) + 12)
            self.assertEqual(blob[:8], b"CHNNUE01")
            # The checksum, as the engine computes it.
            h = 0xCBF29CE484222325
            for byte in blob[:-8]:
                h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
            self.assertEqual(struct.unpack("<Q", blob[-8:])[0], h)


if __name__ == "__main__":
    unittest.main()
