#!/usr/bin/env python3
"""The match figures of bench/match_stats.py against values worked out apart:
closed forms, a brute-force maximum, and the normal approximation."""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import match_stats as ms  # noqa: E402


def brute_llr_trinomial(counts, elo0, elo1):
    """The log-likelihood ratio for loss/draw/win counts, each hypothesis'
    distribution found by a plain search over its one free parameter."""
    def best(s):
        # win probability c, draw 2(s - c), loss 1 - 2s + c
        lo, hi = max(0.0, 2 * s - 1), s

        def loglik(c):
            q = (1 - 2 * s + c, 2 * (s - c), c)
            return sum(n * math.log(p) for n, p in zip(counts, q))
        for _ in range(300):  # golden-section search: loglik is concave in c
            a, b = lo + (hi - lo) * 0.382, lo + (hi - lo) * 0.618
            if loglik(a) < loglik(b):
                lo = a
            else:
                hi = b
        return loglik((lo + hi) / 2)
    return best(ms.expected_score(elo1)) - best(ms.expected_score(elo0))


class Elo(unittest.TestCase):
    def test_scale(self):
        for elo, score in ((0, 0.5), (400 * math.log10(3), 0.75), (-400, 1 / 11)):
            self.assertAlmostEqual(ms.expected_score(elo), score, places=12)
            self.assertAlmostEqual(ms.elo_of(score), elo, places=9)
        self.assertEqual(ms.elo_of(0.0), -math.inf)
        self.assertEqual(ms.elo_of(1.0), math.inf)

    def test_bounds_at_five_percent(self):
        lo, hi = ms.bounds(0.05, 0.05)
        self.assertAlmostEqual(hi, math.log(19), places=12)
        self.assertAlmostEqual(lo, -2.9444389791664403, places=12)

    def test_estimate_of_games(self):
        # 40 wins, 40 draws, 20 losses: 60 %, variance 0.14 worked out by hand
        elo, margin = ms.elo_estimate((20, 40, 40), ms.GAME_SCORES)
        se = math.sqrt(0.14 / 100)
        half = (ms.elo_of(0.6 + 1.959964 * se) - ms.elo_of(0.6 - 1.959964 * se)) / 2
        self.assertAlmostEqual(elo, 70.437, places=3)
        self.assertAlmostEqual(margin, half, places=3)
        self.assertAlmostEqual(margin, 53.55, delta=0.01)  # (125.65 - 18.55) / 2

    def test_estimate_edges(self):
        self.assertEqual(ms.elo_estimate((0, 0, 0, 0, 0)), (None, None))
        self.assertEqual(ms.elo_estimate((0, 0, 7, 0, 0)), (0.0, 0.0))
        self.assertEqual(ms.elo_estimate((0, 0, 0, 0, 5)), (math.inf, None))
        self.assertEqual(ms.elo_estimate((5, 0, 0, 0, 0)), (-math.inf, None))
        # 9 wins of 10: the interval passes 100 %, the slope of the curve gives the margin
        elo, margin = ms.elo_estimate((1, 0, 9), ms.GAME_SCORES)
        self.assertAlmostEqual(margin, 1.959964 * math.sqrt(0.09 / 10) * 400 / (math.log(10) * 0.09),
                               places=3)

    def test_one_sided_bound(self):
        # 8 wins in 8 games: below the score 0.05^(1/8) = 0.6877 they had under 5 % chance
        self.assertAlmostEqual(ms.one_sided_bound(8), ms.elo_of(0.05 ** 0.125), places=12)
        self.assertAlmostEqual(ms.one_sided_bound(8), 137.1, delta=0.05)

    def test_pair_estimate_is_the_games_score(self):
        # pairs 1.5/2 and 0.5/2 average to one half: no difference
        elo, _ = ms.elo_estimate((0, 10, 0, 10, 0))
        self.assertAlmostEqual(elo, 0.0, places=12)


class LogLikelihoodRatio(unittest.TestCase):
    def test_two_outcomes_closed_form(self):
        # with only losses and wins the fitted distributions are the hypotheses' own
        s1 = ms.expected_score(50)
        value = ms.llr((40, 60), 0, 50, values=(0.0, 1.0))
        self.assertAlmostEqual(value, 60 * math.log(s1 / 0.5) + 40 * math.log((1 - s1) / 0.5), places=9)
        self.assertAlmostEqual(value, 1.8463, places=3)

    def test_three_outcomes_against_a_search(self):
        for counts, elo0, elo1 in (((30, 50, 20), 0, 5), ((20, 50, 30), 0, 5),
                                   ((10, 80, 15), -10, 10), ((300, 200, 500), 0, 50)):
            self.assertAlmostEqual(ms.llr(counts, elo0, elo1, ms.GAME_SCORES),
                                   brute_llr_trinomial(counts, elo0, elo1), places=6)

    def test_normal_approximation_on_a_large_sample(self):
        counts = (300, 1500, 3000, 1700, 400)
        s0, s1 = ms.expected_score(0), ms.expected_score(5)
        mean, var = ms.mean_and_variance(counts, ms.PAIR_SCORES)
        approx = sum(counts) * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var)
        self.assertGreater(approx, 1.0)
        self.assertAlmostEqual(ms.llr(counts, 0, 5), approx, delta=0.01 * approx)

    def test_edges(self):
        self.assertEqual(ms.llr((0, 0, 0, 0, 0), 0, 5), 0.0)
        # all drawn: evidence for no difference, against H1, and neither way for a symmetric pair
        self.assertLess(ms.llr((0, 0, 100, 0, 0), 0, 5), ms.llr((0, 0, 10, 0, 0), 0, 5))
        self.assertLess(ms.llr((0, 0, 10, 0, 0), 0, 5), 0.0)
        self.assertAlmostEqual(ms.llr((0, 0, 100, 0, 0), -5, 5), 0.0, places=9)
        # one-sided: finite, and growing with the sample
        for n in (1, 10, 100):
            up, down = ms.llr((0, 0, 0, 0, n), 0, 5), ms.llr((n, 0, 0, 0, 0), 0, 5)
            self.assertTrue(math.isfinite(up) and math.isfinite(down))
            self.assertGreater(up, 0.0)
            self.assertLess(down, 0.0)
        self.assertGreater(ms.llr((0, 0, 0, 0, 100), 0, 5), ms.llr((0, 0, 0, 0, 10), 0, 5))
        # no draws: near the closed form of two outcomes (the empty middle counts a little)
        self.assertAlmostEqual(ms.llr((40, 0, 60), 0, 50, ms.GAME_SCORES),
                               ms.llr((40, 60), 0, 50, (0.0, 1.0)), delta=0.01)

    def test_sign_follows_the_result(self):
        self.assertGreater(ms.llr((10, 40, 100, 60, 20), 0, 5), 0.0)  # well above 5 Elo
        self.assertLess(ms.llr((20, 60, 100, 40, 10), 0, 5), 0.0)     # below 0


class Pairs(unittest.TestCase):
    def game(self, n, white, result):
        return {"n": n, "white": white, "result": result}

    def test_counts(self):
        records = [self.game(1, "A", "1-0"), self.game(2, "B", "0-1"),          # won both: 2
                   self.game(3, "A", "1/2-1/2"), self.game(4, "B", "1-0"),      # 0.5
                   self.game(5, "A", "0-1"), self.game(6, "B", "1/2-1/2"),      # 0.5
                   self.game(7, "A", "1-0"), self.game(8, "B", "1-0"),          # 1
                   self.game(9, "A", "1/2-1/2"), self.game(10, "B", "*"),       # no pair
                   self.game(12, "B", "0-1")]                                   # no pair
        counts, wdl, unpaired = ms.pair_outcomes(records)
        self.assertEqual(counts, [0, 2, 1, 0, 1])
        self.assertEqual(wdl, (4, 3, 3))
        self.assertEqual(unpaired, 2)
        counts_b, wdl_b, _ = ms.pair_outcomes(records, side="B")
        self.assertEqual(counts_b, [1, 0, 1, 2, 0])
        self.assertEqual(wdl_b, (3, 3, 4))


class Fit(unittest.TestCase):
    def test_one_anchor_is_its_difference(self):
        rating, margin = ms.fit_rating([(2200, 30, 20, 50)])
        self.assertAlmostEqual(rating, 2200 + ms.elo_of(0.4), places=6)
        # one anchor: the sandwich margin is the delta method's
        e, var = 0.4, (30 * 0.36 + 20 * 0.01 + 50 * 0.16) / 100
        k = math.log(10) / 400
        self.assertAlmostEqual(margin, 1.959964 * math.sqrt(var / 100) / (e * (1 - e) * k), places=3)

    def test_symmetric_anchors(self):
        rating, _ = ms.fit_rating([(1800, 60, 30, 10), (2200, 10, 30, 60)])
        self.assertAlmostEqual(rating, 2000.0, places=6)

    def test_recovers_a_rating_from_expected_results(self):
        true = 2137.0
        results = []
        for anchor in (1800, 2200, 2600, 3000):
            e = ms.expected_score(true - anchor)
            n = 1_000_000
            draws = int(0.2 * n)
            wins = round(e * n - draws / 2)
            results.append((anchor, wins, draws, n - wins - draws))
        rating, margin = ms.fit_rating(results)
        self.assertAlmostEqual(rating, true, delta=0.05)
        self.assertLess(margin, 1.0)

    def test_no_finite_rating(self):
        self.assertIsNone(ms.fit_rating([]))
        self.assertIsNone(ms.fit_rating([(1800, 0, 0, 0)]))
        self.assertIsNone(ms.fit_rating([(1800, 10, 0, 0), (2200, 5, 0, 0)]))
        self.assertIsNone(ms.fit_rating([(2600, 0, 0, 10), (3000, 0, 0, 5)]))
        # all won against one anchor, all lost against another: a rating, no margin
        rating, margin = ms.fit_rating([(1800, 10, 0, 0), (2200, 0, 0, 10)])
        self.assertAlmostEqual(rating, 2000.0, places=6)
        self.assertIsNone(margin)


if __name__ == "__main__":
    unittest.main(verbosity=2)
