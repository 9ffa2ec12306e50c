"""What bench/strength and bench/gauntlet share: the engines they play (this
build, copied so that a build during a match changes nothing; another build,
or a commit built in a temporary worktree), the opening suite, and runs of
the referee, run-match (XBoard with PolyGlot), with its per-game records."""

import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import match_stats as ms

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def referee():
    """run-match: RUN_MATCH, else the one in the shared tools beside this
    tree, or beside the main tree of which this is a worktree."""
    if os.environ.get("RUN_MATCH"):
        return os.environ["RUN_MATCH"]
    common = subprocess.run(["git", "-C", ROOT, "rev-parse", "--path-format=absolute",
                             "--git-common-dir"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True).stdout.strip()
    for tree in (ROOT, os.path.dirname(common) if common else ROOT):
        path = os.path.join(tree, "..", "shared", "tools", "match", "run-match")
        if os.path.exists(path):
            return os.path.normpath(path)
    raise SystemExit("no run-match beside this tree: set RUN_MATCH to its path")


RUN_MATCH = referee()
SUITE = os.path.join(HERE, "openings.pgn")
BUILD_JOBS = 4
# run-match's options that take a value, so that a value is never read as
# one of the scripts' own arguments.
VALUE_OPTIONS = {"-j", "--concurrency", "--a-option", "--b-option", "--openings", "--variant",
                 "--pgn", "--json", "--workdir", "--max-moves", "--hash"}


def die(program, message, status=2):
    print("%s: %s" % (program, message), file=sys.stderr)
    sys.exit(status)


def default_jobs():
    """run-match's own default number of games at once."""
    return max(1, ((os.cpu_count() or 2) - 1) // 2)


class Workspace:
    """A temporary folder for the engines and the games, and the worktrees of
    commits built there; all removed at the end unless kept."""

    def __init__(self, program):
        self.program = program
        self.dir = tempfile.mkdtemp(prefix=program + ".")
        self.worktrees = []
        self.keep = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for w in self.worktrees:
            subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", w],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        p = os.path.join(self.dir, *parts)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def folder(self, name):
        p = os.path.join(self.dir, name)
        os.makedirs(p, exist_ok=True)
        return p

    def copy(self, source, name):
        target = self.path(name, "chess-engine" if name == "a" else "engine")
        shutil.copy2(source, target)
        return target

    def script(self, name, text):
        """An executable shell script (a wrapper run-match can name by a path)."""
        p = self.path(name)
        with open(p, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(p, 0o755)
        return p


def build(source, build_dir, quiet_tests=False):
    """Builds chess-engine from SOURCE in BUILD_DIR; returns its path."""
    flags = ["-DCMAKE_BUILD_TYPE=Release"]
    if quiet_tests:
        flags += ["-DCHESS_TESTS=OFF", "-DCHESS_BENCHMARKS=OFF"]
    for cmd in (["cmake", "-S", source, "-B", build_dir] + flags,
                ["cmake", "--build", build_dir, "-j", str(BUILD_JOBS), "--target", "chess-engine"]):
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.stderr.write(r.stderr)
            raise SystemExit("build failed: %s" % " ".join(cmd))
    return os.path.join(build_dir, "bin", "chess-engine")


def our_engine(ws, current=None, threads=None):
    """This build's engine (or CURRENT), copied into the workspace; with
    THREADS, behind a wrapper that sets them (PolyGlot sets Threads only from
    XBoard's core count, which run-match keeps at 1)."""
    if current is None:
        current = build(ROOT, os.path.join(ROOT, "build"))
    if not os.access(current, os.X_OK):
        die(ws.program, "no engine at %s" % current)
    engine = ws.copy(current, "a")
    if threads:
        engine = ws.script("a/threads", '{ echo "setoption name Threads value %d"; exec cat; } | exec "%s"\n'
                           % (threads, engine))
    return engine


def opponent_engine(ws, opponent):
    """An XBoard engine (fairymax, cecp:PATH) as it is; an engine binary,
    copied; a name on PATH; else a commit, built in a temporary worktree."""
    if opponent == "fairymax" or opponent.startswith("cecp:") or opponent.startswith("uci:"):
        return opponent
    if os.path.isfile(opponent) and os.access(opponent, os.X_OK):
        return ws.copy(opponent, "b")
    found = shutil.which(opponent)
    if found:
        return found
    if subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", "--quiet", opponent + "^{commit}"],
                      stdout=subprocess.DEVNULL).returncode != 0:
        die(ws.program, "%s is neither an engine, a name on PATH nor a commit" % opponent)
    tree = ws.path("opponent")
    print("building %s ..." % opponent, flush=True)
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, opponent],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ws.worktrees.append(tree)
    return ws.copy(build(tree, os.path.join(tree, "build"), quiet_tests=True), "b")


def read_suite(path):
    """The games of a PGN of openings, each its text from its [Event] tag on."""
    text = open(path).read()
    games = [g for g in re.split(r'(?m)^(?=\[Event )', text) if g.startswith("[Event ")]
    if not games:
        raise SystemExit("no openings (games with [Event] tags) in %s" % path)
    return games


def run_match(a, b, games, tc, options, jobs, openings, json_path, log_path, env_tmp):
    """One run-match, quiet, its output to LOG_PATH; returns (status, its JSON
    summary or None). Its temporary files go under ENV_TMP."""
    cmd = [RUN_MATCH, a, b, str(games), tc, "-q", "-j", str(jobs), "--openings", openings,
           "--json", json_path] + options
    env = dict(os.environ, TMPDIR=env_tmp)
    with open(log_path, "w") as log:
        status = subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT, env=env).returncode
    summary = None
    if os.path.exists(json_path):
        with open(json_path) as f:
            summary = json.load(f)
    return status, summary


FAULTS = ("illegal", "time", "crash", "protocol")


def fault_text(errors):
    return " ".join("%s=%d" % (k, errors.get(k, 0)) for k in FAULTS)


def fmt_elo(elo, margin, games=None):
    """'+12.3 +- 4.5'; at a score of 0 % or 100 % over GAMES games, the
    infinite estimate with the one-sided 95 % bound."""
    if elo is None:
        return "n/a"
    if math.isinf(elo):
        if not games:
            return "+inf" if elo > 0 else "-inf"
        bound = ms.one_sided_bound(games)
        return "+inf (> %+.1f)" % bound if elo > 0 else "-inf (< %+.1f)" % -bound
    return "%+.1f +- %s" % (elo + 0.0 if abs(elo) >= 0.05 else 0.0,
                            "n/a" if margin is None else "%.1f" % margin)
