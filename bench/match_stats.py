"""The figures bench/strength and bench/gauntlet give from refereed games:
Elo differences with their margins, the sequential test's log-likelihood
ratio, and a rating fitted over anchors of known rating.

Elo is logistic throughout: a difference D gives the expected score
1 / (1 + 10^(-D/400)).
"""

import math

# The score of a pair of games (one opening, colours swapped) for one side,
# as a fraction of the pair's two points: the five outcomes of the
# pentanomial model.
PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)
# The score of one game: loss, draw, win.
GAME_SCORES = (0.0, 0.5, 1.0)

# Two-sided 95 % normal quantile.
Z95 = 1.959963984540054
# Count given to an outcome never seen, in the likelihood ratio only, so that
# a one-sided or all-drawn sample still gives a finite ratio.
EMPTY_COUNT = 1e-3


def expected_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo_of(score):
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def bounds(alpha=0.05, beta=0.05):
    """The sequential test's (lower, upper) bounds on the log-likelihood ratio."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def mean_and_variance(counts, values):
    n = sum(counts)
    mean = sum(c * x for c, x in zip(counts, values)) / n
    var = sum(c * (x - mean) ** 2 for c, x in zip(counts, values)) / n
    return mean, var


def elo_estimate(counts, values=PAIR_SCORES):
    """(elo, margin) of the mean score of COUNTS (one count per value of VALUES).

    The margin is half the 95 % interval of the mean score, taken from the
    sample's variance and turned into Elo; where the interval reaches 0 % or
    100 % it comes from the slope of the Elo curve at the mean instead. At a
    mean of 0 % or 100 % the Elo is -inf or +inf and the margin None; with no
    games both are None.
    """
    n = sum(counts)
    if n == 0:
        return None, None
    mean, var = mean_and_variance(counts, values)
    elo = elo_of(mean)
    if math.isinf(elo):
        return elo, None
    se = math.sqrt(var / n)
    lo, hi = mean - Z95 * se, mean + Z95 * se
    if lo <= 0.0 or hi >= 1.0:
        return elo, Z95 * se * 400.0 / (math.log(10.0) * mean * (1.0 - mean))
    return elo, (elo_of(hi) - elo_of(lo)) / 2.0


def one_sided_bound(games):
    """The Elo difference that N straight wins (or, negated, losses) show at
    95 %: below it, a score of N out of N had less than a 5 % chance."""
    return elo_of(0.05 ** (1.0 / games))


def fit_with_mean(probs, values, target):
    """The distribution on VALUES nearest to PROBS (greatest likelihood of a
    sample drawn from PROBS) whose mean is TARGET.

    It is probs[i] / (1 + lam * (values[i] - target)), with lam the root of
    sum(probs[i] * (values[i] - target) / (1 + lam * (values[i] - target))),
    which falls as lam grows: found by bisection between the poles. TARGET
    must lie strictly between the least and the greatest value of
    positive probability.
    """
    d = [x - target for x in values]
    lo = max((-1.0 / di for p, di in zip(probs, d) if p > 0 and di > 0), default=-math.inf)
    hi = min((-1.0 / di for p, di in zip(probs, d) if p > 0 and di < 0), default=math.inf)
    if math.isinf(lo) or math.isinf(hi):
        raise ValueError("the mean %g lies outside the values observed" % target)

    def slope(lam):
        return sum(p * di / (1.0 + lam * di) for p, di in zip(probs, d))

    for _ in range(200):
        mid = (lo + hi) / 2.0
        if mid in (lo, hi):
            break
        if slope(mid) > 0:
            lo = mid
        else:
            hi = mid
    lam = (lo + hi) / 2.0
    return [p / (1.0 + lam * di) for p, di in zip(probs, d)]


def llr(counts, elo0, elo1, values=PAIR_SCORES):
    """The generalised sequential test's log-likelihood ratio of H1 (the
    difference is ELO1) against H0 (it is ELO0) for the outcome COUNTS.

    Under each hypothesis the distribution of outcomes is the one of greatest
    likelihood whose mean score is that hypothesis' expected score; the ratio
    is that of the two likelihoods of the sample. An outcome never seen counts
    EMPTY_COUNT here. No games give 0.
    """
    if sum(counts) == 0:
        return 0.0
    counts = [c if c > 0 else EMPTY_COUNT for c in counts]
    n = sum(counts)
    probs = [c / n for c in counts]
    q0 = fit_with_mean(probs, values, expected_score(elo0))
    q1 = fit_with_mean(probs, values, expected_score(elo1))
    return sum(c * math.log(a / b) for c, a, b in zip(counts, q1, q0))


def pair_outcomes(records, side="A"):
    """From run-match's per-game records: the pentanomial counts of SIDE over
    the complete pairs (games 2k-1 and 2k, one opening with colours swapped),
    SIDE's wins, draws and losses over every game with a result, and the
    number of games left out of a pair because the other game has none."""
    scores = {}
    wins = draws = losses = 0
    for g in records:
        r = g["result"]
        if r == "1/2-1/2":
            s = 0.5
            draws += 1
        elif r in ("1-0", "0-1"):
            s = 1.0 if (r == "1-0") == (g["white"] == side) else 0.0
            wins += s == 1.0
            losses += s == 0.0
        else:
            continue
        scores.setdefault((g["n"] + 1) // 2, []).append(s)
    counts = [0] * 5
    unpaired = 0
    for pair in scores.values():
        if len(pair) == 2:
            counts[int(round(2 * sum(pair)))] += 1
        else:
            unpaired += 1
    return counts, (wins, draws, losses), unpaired


def fit_rating(results):
    """One rating fitted over anchors: RESULTS are (anchor rating, wins,
    draws, losses). Returns (rating, margin), the rating of greatest
    likelihood (a game's score counted as a win with probability the expected
    score, a draw as half of one) and its 95 % margin from the sandwich
    variance (the observed spread of each anchor's game scores over the
    curvature of the likelihood), or None when it has no finite value (no
    games, or every game won, or every game lost).
    """
    games = [(r, w, d, l) for r, w, d, l in results if w + d + l > 0]
    points = sum(w + d / 2.0 for _, w, d, _ in games)
    total = sum(w + d + l for _, w, d, l in games)
    if total == 0 or points == 0 or points == total:
        return None

    def excess(rating):  # points scored less points expected, falls as rating grows
        return points - sum((w + d + l) * expected_score(rating - r) for r, w, d, l in games)

    lo = min(r for r, *_ in games) - 4000.0
    hi = max(r for r, *_ in games) + 4000.0
    for _ in range(200):
        mid = (lo + hi) / 2.0
        if excess(mid) > 0:
            lo = mid
        else:
            hi = mid
    rating = (lo + hi) / 2.0
    k = math.log(10.0) / 400.0
    information = 0.0
    spread = 0.0
    for r, w, d, l in games:
        e = expected_score(rating - r)
        information += (w + d + l) * e * (1.0 - e) * k
        _, var = mean_and_variance((l, d, w), GAME_SCORES)
        spread += (w + d + l) * var
    if spread == 0.0:
        return rating, None
    return rating, Z95 * math.sqrt(spread) / information
