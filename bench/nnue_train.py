"""Trains the engine's evaluation network on its own self-play data.

Run through bench/train, which starts Debian's /usr/bin/python3 (the one with
PyTorch). Reads one or more data files of `chess-engine datagen`, trains the
network (768 inputs per side's point of view, one hidden layer of H shared by
both, SCReLU, one output), quantises it and writes the network file; checks
the quantised network's scores against the float network's on held-out
positions.

The data file: a 16-byte header ("CHSPDATA", u32 version 1, u32 record size
32), then 32-byte records: u64 occupancy (bit i for engine square i, a8 = 0),
16 bytes of 4-bit piece codes (colour * 6 + kind) in square order, a flag
byte (bit 0 side to move, bits 1-4 castling rights), the en-passant square
or 255, the fifty-move count, the result for White (0, 1, 2), the i16 score
in centipawns for White and the u16 ply.
"""

import argparse
import hashlib
import math
import os
import queue
import struct
import sys
import threading
import time

import numpy as np
import torch
import torch.nn.functional as F

MAGIC = b"CHSPDATA"
HEADER = 16
RECORD = 32
INPUTS = 768
NET_MAGIC = b"CHNNUE01"
SCRELU = 1
# A board may hold up to 64 pieces (a position read from FEN can fill every
# square); the engine refuses a network whose accumulator could overflow on
# such a board.
MAX_PIECES = 64
# The least scale of the output weights: the clip keeps them within
# (32767 // QA) / MIN_QB.
MIN_QB = 64

RECORD_DTYPE = np.dtype(
    [
        ("occ", "<u8"),
        ("pieces", "u1", (16,)),
        ("flags", "u1"),
        ("ep", "u1"),
        ("fifty", "u1"),
        ("result", "u1"),
        ("score", "<i2"),
        ("ply", "<u2"),
    ]
)
assert RECORD_DTYPE.itemsize == RECORD

# Byte offsets within a record, for the messages.
OFF_PIECES, OFF_FLAGS, OFF_EP, OFF_RESULT = 8, 24, 25, 27


class DataError(Exception):
    pass


def open_data(path):
    """The records of one data file as a read-only memory map, after the
    reader's checks of the whole file."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(HEADER)
    if len(head) < HEADER:
        raise DataError(f"{path}: truncated at byte {len(head)}: no whole header")
    if head[:8] != MAGIC:
        raise DataError(f"{path}: wrong magic at byte 0: not a data file")
    version, rsize = struct.unpack("<II", head[8:16])
    if version != 1:
        raise DataError(f"{path}: unknown version {version} at byte 8")
    if rsize != RECORD:
        raise DataError(f"{path}: wrong record size {rsize} at byte 12")
    if (size - HEADER) % RECORD:
        whole = HEADER + (size - HEADER) // RECORD * RECORD
        raise DataError(f"{path}: truncated record at byte {whole}: size {size} is not 16 + 32k")
    n = (size - HEADER) // RECORD
    if n == 0:
        raise DataError(f"{path}: no records")
    recs = np.memmap(path, dtype=RECORD_DTYPE, mode="r", offset=HEADER, shape=(n,))
    for start in range(0, n, 1 << 20):
        check_records(path, recs[start : start + (1 << 20)], start)
    return recs


def nibbles(recs):
    """The 32 piece codes of each record, in square order: (B, 32) uint8."""
    b = np.asarray(recs["pieces"])
    out = np.empty((len(b), 32), np.uint8)
    out[:, 0::2] = b & 15
    out[:, 1::2] = b >> 4
    return out


def occupancy(recs):
    """Each record's occupied squares: (B, 64) bool, engine square order."""
    occ = np.ascontiguousarray(recs["occ"]).view(np.uint8).reshape(-1, 8)
    return np.unpackbits(occ, axis=1, bitorder="little").astype(bool)


def boards(recs):
    """Each record's piece code per square, 12 for an empty one: (B, 64)."""
    occ = occupancy(recs)
    codes = nibbles(recs)
    slot = np.cumsum(occ, axis=1) - 1
    slot[~occ] = 0
    board = np.take_along_axis(codes, np.minimum(slot, 31), axis=1)
    board[~occ] = 12
    return board, occ


def check_records(path, recs, first):
    """The data reader's record checks, refusing with the byte offset of the
    first fault."""
    faults = []

    def fault(bad, field, what):
        if bad.any():
            i = int(np.argmax(bad))
            faults.append((HEADER + RECORD * (first + i) + field, what))

    occ = occupancy(recs)
    count = occ.sum(axis=1)
    codes = nibbles(recs)
    fault(count > 32, 0, "more than 32 occupied squares")
    used = np.arange(32)[None, :] < count[:, None]
    fault(((codes >= 12) & used).any(axis=1), OFF_PIECES, "a piece code of 12 or more")
    fault(((codes != 0) & ~used).any(axis=1), OFF_PIECES, "a nonzero unused nibble")
    board, _ = boards(recs)
    for king, colour in ((5, "White"), (11, "Black")):
        fault((board == king).sum(axis=1) != 1, OFF_PIECES, f"not exactly one {colour} king")
    edge = np.concatenate([board[:, :8], board[:, 56:]], axis=1)
    fault(((edge == 0) | (edge == 6)).any(axis=1), OFF_PIECES, "a pawn on the first or last rank")
    flags = np.asarray(recs["flags"])
    fault((flags & 0xE0) != 0, OFF_FLAGS, "reserved flag bits set")
    ep = np.asarray(recs["ep"]).astype(np.int32)
    fault((ep != 255) & ~(((ep >= 16) & (ep < 24)) | ((ep >= 40) & (ep < 48))), OFF_EP,
          "an en-passant square off the third and sixth rank")
    fault(np.asarray(recs["result"]) > 2, OFF_RESULT, "a result above 2")
    if faults:
        at, what = min(faults)
        raise DataError(f"{path}: bad record at byte {at}: {what}")


class Data:
    """Every record of the files, addressed by one index."""

    def __init__(self, paths):
        self.files = [open_data(p) for p in paths]
        self.ends = np.cumsum([len(f) for f in self.files])
        self.size = int(self.ends[-1])

    def gather(self, index):
        """The records at the sorted indices `index`, as one array."""
        out = np.empty(len(index), RECORD_DTYPE)
        which = np.searchsorted(self.ends, index, side="right")
        for k, f in enumerate(self.files):
            sel = which == k
            if not sel.any():
                continue
            base = 0 if k == 0 else int(self.ends[k - 1])
            out[sel] = f[index[sel] - base]
        return out


def features(recs):
    """The network's inputs of the records: for White's and Black's point of
    view the flat input indices with each record's offset, the side to move,
    the score and result for the side to move (score in centipawns, result
    0, 0.5 or 1)."""
    board, occ = boards(recs)
    rec, sq = np.nonzero(occ)
    code = board[rec, sq].astype(np.int64)
    colour = code // 6
    kind = code % 6
    white = np.where(colour == 0, 0, 384) + 64 * kind + (sq ^ 56)
    black = np.where(colour == 1, 0, 384) + 64 * kind + sq
    counts = occ.sum(axis=1)
    offsets = np.concatenate([[0], np.cumsum(counts)[:-1]])
    stm = (np.asarray(recs["flags"]) & 1).astype(bool)
    score = np.asarray(recs["score"]).astype(np.float32)
    result = np.asarray(recs["result"]).astype(np.float32) / 2
    score = np.where(stm, -score, score)
    result = np.where(stm, 1 - result, result)
    return tuple(
        torch.from_numpy(np.ascontiguousarray(a))
        for a in (white, black, offsets, stm, score, result)
    )


class Net(torch.nn.Module):
    """The float network: its output times SCALE is centipawns for the side
    to move."""

    def __init__(self, hidden):
        super().__init__()
        self.hidden = hidden
        self.ft = torch.nn.EmbeddingBag(INPUTS, hidden, mode="sum")
        self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
        self.out = torch.nn.Linear(2 * hidden, 1)
        with torch.no_grad():
            self.ft.weight.normal_(0, 0.05)
            self.ft_bias.uniform_(0, 0.5)

    def forward(self, white, black, offsets, stm):
        aw = self.ft(white, offsets) + self.ft_bias
        ab = self.ft(black, offsets) + self.ft_bias
        s = stm[:, None]
        x = torch.cat([torch.where(s, ab, aw), torch.where(s, aw, ab)], dim=1)
        return self.out(torch.clamp(x, 0, 1).square()).squeeze(1)


def clip_bounds(qa):
    """The float bounds that keep the quantised integer inference free of
    overflow.

    Feature weights and biases, quantised as round(x * QA): with |x| <=
    (32767 // (MAX_PIECES + 1)) / QA each quantised value is at most
    32767 // 65 = 504, so an accumulator, the bias plus at most 64 features,
    is at most 65 * 504 = 32760 <= 32767 in magnitude: it fits its int16 on
    any board, as the engine demands of every hidden unit (|b| + 64 max |w|
    <= 32767).

    Output weights, quantised as round(x * QB) with QB >= MIN_QB: with |x|
    <= (32767 // QA) / MIN_QB, a QB chosen so that every quantised weight is
    at most 32767 // QA (quantise) exists, and then QA * |w| <= 32767: the
    product of a clamped sum (0..QA) and its weight fits an int16, as the
    SIMD output kernels need and the engine demands.  Then |v| <= 2H * QA *
    32767, v / QA stays below 2^27 for H <= 2048, and (v / QA + bias) *
    SCALE stays far within the int64 the engine computes it in.
    """
    return (32767 // (MAX_PIECES + 1)) / qa, (32767 // qa) / MIN_QB


def clip(net, args):
    ft_bound, out_bound = clip_bounds(args.qa)
    with torch.no_grad():
        net.ft.weight.clamp_(-ft_bound, ft_bound)
        net.ft_bias.clamp_(-ft_bound, ft_bound)
        net.out.weight.clamp_(-out_bound, out_bound)


def loss_of(net, batch, args):
    white, black, offsets, stm, score, result = batch
    out = net(white, black, offsets, stm)
    target = args.wdl * result + (1 - args.wdl) * torch.sigmoid(score / args.k)
    pred = torch.sigmoid(out * args.scale / args.k)
    return torch.mean((pred - target) ** 2)


def quantise(net, args):
    """The integer weights, as the network file holds them, and QB: the
    largest that keeps every output weight within 32767 // QA (the finer
    the output weights' steps, the nearer the integer scores stay to the
    float ones; the clip keeps MIN_QB possible)."""
    fw = torch.round(net.ft.weight.detach() * args.qa).to(torch.int64)
    fb = torch.round(net.ft_bias.detach() * args.qa).to(torch.int64)
    w = net.out.weight.detach()[0].double()
    most = 32767 // args.qa
    qb = args.qb or max(MIN_QB, int(most / max(float(w.abs().max()), 1e-9)))
    while torch.round(w * qb).abs().max() > most:
        qb -= 1
    ow = torch.round(w * qb).to(torch.int64)
    ob = int(round(float(net.out.bias.detach()[0]) * args.qa * qb))
    return fw, fb, ow, ob, qb


def trunc_div(a, b):
    return torch.div(a, b, rounding_mode="trunc")


def quantised_scores(q, batch, args):
    """The engine's integer inference on the quantised weights, exactly:
    centipawns for the side to move."""
    fw, fb, ow, ob, qb = q
    white, black, offsets, stm = batch[:4]
    bag = torch.nn.functional.embedding_bag
    aw = bag(white, fw.double(), offsets, mode="sum").to(torch.int64) + fb
    ab = bag(black, fw.double(), offsets, mode="sum").to(torch.int64) + fb
    s = stm[:, None]
    us, them = torch.where(s, ab, aw), torch.where(s, aw, ab)
    h = fb.numel()
    act = lambda a: torch.clamp(a, 0, args.qa) ** 2
    v = (act(us) * ow[:h]).sum(1) + (act(them) * ow[h:]).sum(1)
    return trunc_div((trunc_div(v, args.qa) + ob) * args.scale, args.qa * qb)


def network_bytes(q, args):
    fw, fb, ow, ob, qb = q
    h = fb.numel()
    head = NET_MAGIC + struct.pack("<6I", INPUTS, h, args.qa, qb, args.scale, SCRELU)
    for name, t in (("feature weight", fw), ("feature bias", fb), ("output weight", ow)):
        if t.abs().max() > 32767:
            raise SystemExit(f"train: a {name} does not fit an int16")
    body = b"".join(
        t.numpy().astype("<i2").tobytes() for t in (fw, fb, ow)
    ) + struct.pack("<i", ob)
    data = head + body
    h64 = 0xCBF29CE484222325
    # FNV-1a over the bytes, in numpy-free chunks of Python ints.
    for byte in data:
        h64 = ((h64 ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return data + struct.pack("<Q", h64)


def fen_of(rec):
    """The FEN of one record (for the engine's own check of the scores)."""
    board, _ = boards(rec[None])
    rows = []
    for r in range(8):
        row, empty = "", 0
        for c in range(8):
            code = int(board[0, 8 * r + c])
            if code == 12:
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            ch = "pnbrqk"[code % 6]
            row += ch.upper() if code < 6 else ch
        rows.append(row + (str(empty) if empty else ""))
    flags = int(rec["flags"])
    rights = "".join(ch for bit, ch in zip((2, 4, 8, 16), "KQkq") if flags & bit) or "-"
    ep = int(rec["ep"])
    ep_text = "-" if ep == 255 else "abcdefgh"[ep % 8] + str(8 - ep // 8)
    side = "b" if flags & 1 else "w"
    return f"{'/'.join(rows)} {side} {rights} {ep_text} {int(rec['fifty'])} 1"


def batches(data, index, size, rng=None):
    """Batches of features from the records at `index` (shuffled each time
    when rng is given), made by a thread of their own ahead of the
    training."""
    order = index if rng is None else rng.permutation(index)
    q = queue.Queue(maxsize=4)

    def make():
        for start in range(0, len(order), size):
            part = np.sort(order[start : start + size])
            q.put(features(data.gather(part)))
        q.put(None)

    threading.Thread(target=make, daemon=True).start()
    while (b := q.get()) is not None:
        yield b


def evaluate_loss(net, data, index, args):
    net.eval()
    total, n = 0.0, 0
    with torch.no_grad():
        for b in batches(data, index, args.batch):
            total += float(loss_of(net, b, args)) * len(b[3])
            n += len(b[3])
    net.train()
    return total / max(n, 1)


def fit_k(data, index):
    """The K with which sigmoid(score / K) best predicts the results of the
    held-out positions: how many centipawns the engine's scores give per
    unit of log-odds of the result."""
    b = features(data.gather(np.sort(index[:200000])))
    score, result = b[4].double(), b[5].double()
    best = None
    for k in range(100, 1601, 10):
        e = float(torch.mean((torch.sigmoid(score / k) - result) ** 2))
        if best is None or e < best[0]:
            best = (e, k)
    return best[1]


def split(data, args):
    """Training and held-out indices: the held-out part is whole blocks of
    consecutive records, so that positions of one game seldom fall on both
    sides."""
    rng = np.random.default_rng(args.seed)
    block = 4096
    blocks = (data.size + block - 1) // block
    held = rng.random(blocks) < args.holdout
    if not held.any():
        held[rng.integers(blocks)] = True
    if held.all() and blocks > 1:
        held[0] = False
    idx = np.arange(data.size, dtype=np.int64)
    mask = held[idx // block]
    return idx[~mask], idx[mask]


def learning_rate(args, step, total):
    """Cosine decay from --lr to --lr * --lr-end over the whole run."""
    t = min(step / max(total, 1), 1.0)
    return args.lr * (args.lr_end + (1 - args.lr_end) * 0.5 * (1 + math.cos(math.pi * t)))


def main():
    p = argparse.ArgumentParser(prog="bench/train", description=__doc__.split("\n\n")[0])
    p.add_argument("data", nargs="+", help="data files of chess-engine datagen")
    p.add_argument("--out", required=True,
                   help="the network file, or a directory for nnue-<sha256 prefix>.nnue")
    p.add_argument("--hidden", type=int, default=512)
    p.add_argument("--epochs", type=int, default=10)
    p.add_argument("--batch", type=int, default=16384)
    p.add_argument("--lr", type=float, default=1e-3)
    p.add_argument("--lr-end", type=float, default=0.02, help="the last rate, as a fraction of --lr")
    p.add_argument("--wdl", "--lambda", dest="wdl", type=float, default=0.3,
                   help="the result's weight in the target (lambda)")
    p.add_argument("--k", type=float, default=0,
                   help="centipawns per unit of log-odds in the loss (default: the K with which "
                        "the data's own scores best predict its results)")
    p.add_argument("--qa", type=int, default=255)
    p.add_argument("--qb", type=int, default=0,
                   help=f"the output weights' scale, from {MIN_QB} (default: the largest that fits)")
    p.add_argument("--scale", type=int, default=400)
    p.add_argument("--holdout", type=float, default=0.02)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--threads", type=int, default=6)
    p.add_argument("--checkpoints", default="train-checkpoints",
                   help="directory of the checkpoints, one per epoch")
    p.add_argument("--resume", help="a checkpoint to go on from")
    p.add_argument("--check-bound", type=float, default=5.0,
                   help="the most the quantised network may differ from the float one "
                        "on average, in centipawns")
    p.add_argument("--check-file", help="write FEN, float and integer scores of held-out "
                                        "positions here (for the engine's test)")
    args = p.parse_args()
    if not 16 <= args.hidden <= 2048 or args.hidden % 16:
        p.error("--hidden must be a multiple of 16 from 16 to 2048")
    if not 1 <= args.qa <= 32767:
        p.error("--qa must be from 1 to 32767")
    if args.qb and args.qb < MIN_QB:
        p.error(f"--qb must be at least {MIN_QB}")

    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    torch.set_num_interop_threads(1)
    try:
        data = Data(args.data)
    except (DataError, OSError) as e:
        sys.exit(f"train: {e}")
    train, held = split(data, args)
    print(f"data: {data.size} positions in {len(args.data)} file(s); "
          f"{len(train)} to train, {len(held)} held out; {args.threads} threads", flush=True)
    fitted = fit_k(data, held)
    args.k = args.k or fitted
    print(f"score-to-result fit on the held-out positions: K = {fitted} "
          f"(training with K = {args.k:g}, lambda = {args.wdl:g})", flush=True)

    net = Net(args.hidden)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    rng = np.random.default_rng(args.seed + 1)
    first_epoch = 0
    if args.resume:
        ck = torch.load(args.resume)
        if ck["hidden"] != args.hidden:
            sys.exit(f"train: {args.resume} has hidden size {ck['hidden']}, not {args.hidden}")
        net.load_state_dict(ck["net"])
        opt.load_state_dict(ck["opt"])
        rng.bit_generator.state = ck["rng"]
        torch.set_rng_state(ck["torch_rng"])
        first_epoch = ck["epoch"]
        print(f"resumed from {args.resume} after epoch {first_epoch}", flush=True)
    os.makedirs(args.checkpoints, exist_ok=True)

    steps_per_epoch = (len(train) + args.batch - 1) // args.batch
    total_steps = steps_per_epoch * args.epochs
    step = first_epoch * steps_per_epoch
    started = time.time()
    for epoch in range(first_epoch, args.epochs):
        t0 = time.time()
        total, n = 0.0, 0
        for b in batches(data, train, args.batch, rng):
            for g in opt.param_groups:
                g["lr"] = learning_rate(args, step, total_steps)
            loss = loss_of(net, b, args)
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            clip(net, args)
            total += float(loss) * len(b[3])
            n += len(b[3])
            step += 1
        held_loss = evaluate_loss(net, data, held, args)
        print(f"epoch {epoch + 1}/{args.epochs}: train loss {total / max(n, 1):.6f}, "
              f"held-out loss {held_loss:.6f}, lr {learning_rate(args, step, total_steps):.2e}, "
              f"{time.time() - t0:.0f} s", flush=True)
        ck = {"net": net.state_dict(), "opt": opt.state_dict(), "rng": rng.bit_generator.state,
              "torch_rng": torch.get_rng_state(), "epoch": epoch + 1, "hidden": args.hidden}
        torch.save(ck, os.path.join(args.checkpoints, f"epoch-{epoch + 1}.pt"))
    print(f"trained in {time.time() - started:.0f} s", flush=True)

    q = quantise(net, args)
    blob = network_bytes(q, args)
    out = args.out
    if os.path.isdir(out):
        out = os.path.join(out, f"nnue-{hashlib.sha256(blob).hexdigest()[:12]}.nnue")
    with open(out, "wb") as f:
        f.write(blob)
    print(f"network: {out}, {len(blob)} bytes, hidden {args.hidden}, QA {args.qa}, QB {q[4]}, "
          f"SCALE {args.scale}", flush=True)

    # The quantised network against the float one, on held-out positions.
    net.eval()
    check = np.sort(held[:100000])
    diffs = []
    lines = []
    with torch.no_grad():
        for start in range(0, len(check), args.batch):
            part = check[start : start + args.batch]
            recs = data.gather(part)
            b = features(recs)
            fl = net(*b[:4]).double() * args.scale
            qs = quantised_scores(q, b, args)
            diffs.append((fl - qs.double()).abs())
            if args.check_file and not lines:
                for i in range(min(64, len(part))):
                    lines.append(f"{fen_of(recs[i])};{float(fl[i]):.3f};{int(qs[i])}")
    d = torch.cat(diffs)
    print(f"quantised vs float on {len(d)} held-out positions: mean {float(d.mean()):.2f} cp, "
          f"max {float(d.max()):.2f} cp (bound: mean < {args.check_bound:g})", flush=True)
    if args.check_file:
        with open(args.check_file, "w") as f:
            f.write("# FEN;float score (cp, side to move);integer score (cp)\n")
            f.write("\n".join(lines) + "\n")
    if float(d.mean()) >= args.check_bound:
        sys.exit("train: the quantised network is further from the float one than the bound")


if __name__ == "__main__":
    main()
