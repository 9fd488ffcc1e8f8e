"""Faults from outside end the game promptly: never an abort or a hang.

- SIGINT, SIGTERM and SIGHUP, in every state: on the "Loading..." frame (a
  preload library of the tests holds the datafile's load until a signal
  comes), the title, the menu, the level intro, in play, in the pause menu,
  and with Enter held on the title, which keeps the game in a wait for the
  key's release. The game quits through its own quit path, shuts the
  library down and then ends by the same signal. The clean end shows in the
  sound: its WAV file is finished only when the library closes the sound
  device.
- SIGQUIT ends the game at once by the signal's default action, with no
  shutdown. Ctrl+Alt+End, the library's emergency exit, sends SIGTERM, so
  it quits cleanly as well.
- The display lost in three ways (the X server killed, the game's connection
  killed, its window destroyed by another client): status 1 and one line on
  standard error that says so.
- The timer's thread cannot start (another preload library makes it fail):
  the game says so and ends with status 1.

Every case runs several times. The runs go side by side, one Xvfb per
worker (a run that kills the X server has one of its own); each run that
went wrong is reported as a subTest with how it ended, and a table of all
outcomes goes to standard error. ZANDREL_FAULT_RUNS sets the runs per case
(3) for a longer look.
"""

import collections
import functools
import os
import signal
import struct
import subprocess
import sys
import time
import unittest

from checks import FAST, START, ink, is_intro, menu_frame, pause_frame, pixels_unlike, text_width, title_frame
from harness import (PRELOADS, SANITIZER_REPORT, WHITE, Game, GameExited, GameTestCase, GameTimeout, Xvfb,
                     side_by_side)

RUNS = int(os.environ.get("ZANDREL_FAULT_RUNS", 3))  # runs of each case
WORKERS = 6
HANG = 10         # seconds after the fault; a game still running then hangs
LIFETIME = 90     # the harness's own watchdog, behind ours
NO_TIMER_THREAD = os.path.join(PRELOADS, "no_timer_thread.so")
HOLD_LOADING = os.path.join(PRELOADS, "hold_loading.so")

LOADING = "Loading..."
LOST = "zandrel: lost the display"
NO_TIMER = "Error installing timer!\n"

# The preload library comes before the sanitizers' runtime, which would
# refuse to start behind it; sanitizer reports fail every case.
ENV = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                              "verify_asan_link_order=0"]))}

Case = collections.namedtuple("Case", "fault state")
Outcome = collections.namedtuple("Outcome", "status seconds stderr finished error")


# --------------------------------------------------------------------------
# Getting to each state, by what the screen shows


def _shows(*frames):
    want = {f.rgb for f in frames}
    return lambda shot: shot.field_shot().rgb in want


def _loading(g):
    # The game runs with hold_loading, so it stays here until signalled.
    g.wait_window()
    x = 80 - text_width(LOADING) // 2
    g.wait_shot(lambda s: all(s.field(x + dx, 55 + dy) == WHITE for dx, dy in ink(LOADING)),
                what="the Loading frame")


def _title(g):
    g.wait_window()
    g.wait_shot(_shows(title_frame(START), title_frame()), what="the title")


def _menu(g):
    _title(g)
    g.press("Return")
    g.wait_shot(_shows(menu_frame(0)), what="the menu")


def _intro(g):
    _menu(g)
    g.press("Return")
    return g.wait_shot(lambda s: is_intro(s.field_shot()), what="the level intro").field_shot()


def _play(g):
    intro = _intro(g)
    g.press("Return")
    # Far more changed than the intro's square could: the arena.
    g.wait_shot(lambda s: pixels_unlike(s.field_shot(), intro) > 4000, what="the play screen")


def _pause(g):
    _play(g)
    g.press("Return")
    g.wait_shot(_shows(pause_frame(0)), what="the pause menu")


def _enter_held(g):
    _title(g)
    # Taken: the game has seen Enter go down and spins until it comes up.
    g.take("Return")


STATES = {
    "loading": _loading,
    "title": _title,
    "menu": _menu,
    "level intro": _intro,
    "play": _play,
    "pause": _pause,
    "Enter held": _enter_held,
}
HELD = {"Enter held": ("Return",)}
PRELOADED = {"loading": HOLD_LOADING}


# --------------------------------------------------------------------------
# The faults


def _signal(sig):
    def send(g):
        os.kill(g.proc.pid, sig)
    return send


EMERGENCY_EXIT = ("Control_L", "Alt_L", "End")


def _emergency_exit(g):
    g.keydown(*EMERGENCY_EXIT)


def _kill_server(g):
    g.drop_display()
    g.xvfb.proc.kill()


def _kill_connection(g):
    g.xvfb.run("xdotool", "windowkill", g.window)


def _destroy_window(g):
    g.xvfb.run("xdotool", "windowclose", g.window)


QUIT_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
FAULTS = {sig.name: _signal(sig) for sig in QUIT_SIGNALS + (signal.SIGQUIT,)}
FAULTS.update({"Ctrl+Alt+End": _emergency_exit, "X server killed": _kill_server,
               "connection killed": _kill_connection, "window destroyed": _destroy_window})
PRESSES = {"Ctrl+Alt+End": EMERGENCY_EXIT}
OWN_SERVER = {"X server killed"}
DISPLAY_LOST = ("X server killed", "connection killed", "window destroyed")

SIGNAL_CASES = [Case(sig.name, state) for sig in QUIT_SIGNALS for state in STATES]
OTHER_CASES = [Case(fault, state) for fault in ("SIGQUIT", "Ctrl+Alt+End") + DISPLAY_LOST
               for state in ("title", "play")]


# --------------------------------------------------------------------------
# Running the cases


def _need(preload):
    if not os.path.isfile(preload):
        raise AssertionError(f"no {preload}: build the tests' preload libraries and set "
                             "ZANDREL_PRELOADS to their folder")


def _finished_wav(data):
    return len(data) > 44 and data[:4] == b"RIFF" and struct.unpack("<I", data[4:8])[0] == len(data) - 8


def _errors(g):
    return [l for l in g.stderr.splitlines() if l.strip() and not l.startswith("ALSA lib ")]


def run_timer_case():
    g = Game(None, env=dict(ENV, LD_PRELOAD=NO_TIMER_THREAD), lifetime=LIFETIME)
    started = time.monotonic()
    try:
        g.start()
        try:
            status = g.proc.wait(HANG)
        except subprocess.TimeoutExpired:
            status = None
    finally:
        g.close()
    return Outcome(status, time.monotonic() - started, _errors(g), None, None), g.messages


def _wav(g):
    try:
        with open(os.path.join(g.workdir, "sound.wav"), "rb") as f:
            return f.read()
    except OSError:
        return b""


def run_case(case, xvfb):
    own = case.fault in OWN_SERVER
    env = dict(ENV, LD_PRELOAD=PRELOADED[case.state]) if case.state in PRELOADED else ENV
    g = Game(FAST, xvfb=None if own else xvfb, sound=True, env=env, lifetime=LIFETIME)
    status = seconds = error = None
    finished = False
    held = HELD.get(case.state, ()) + PRESSES.get(case.fault, ())
    try:
        g.start()
        try:
            STATES[case.state](g)
        except (GameExited, GameTimeout) as e:
            error = f"did not reach the {case.state}: {str(e).splitlines()[0]}"
        if error is None:
            fault_at = time.monotonic()
            FAULTS[case.fault](g)
            try:
                status = g.proc.wait(HANG)
            except subprocess.TimeoutExpired:
                pass
            seconds = time.monotonic() - fault_at
            finished = _finished_wav(_wav(g))
    finally:
        if held and not own:
            g.kill()
            try:
                g.keyup(*held)  # the next game on this server must not find them down
            except (GameTimeout, RuntimeError):
                pass
        g.close()
    return Outcome(status, seconds, _errors(g), finished, error)


def _describe(out):
    if out.error:
        return "not run"
    if out.status is None:
        return "hung"
    how = signal.Signals(-out.status).name if out.status < 0 else f"status {out.status}"
    return how + (", shut down" if out.finished else "")


@functools.lru_cache(maxsize=None)
def results():
    """{case: [Outcome, ...]} for every case, RUNS runs each."""
    _need(HOLD_LOADING)
    cases = [case for case in SIGNAL_CASES + OTHER_CASES for _ in range(RUNS)]
    servers = [Xvfb().start() for _ in range(WORKERS)]
    found = collections.defaultdict(list)
    try:
        for case, out in zip(cases, side_by_side(cases, run_case, servers)):
            found[case].append(out)
    finally:
        for server in servers:
            server.stop()
    for case in SIGNAL_CASES + OTHER_CASES:
        outs = found[case]
        counts = collections.Counter(_describe(o) for o in outs)
        slowest = max((o.seconds for o in outs if o.seconds is not None), default=0)
        print(f"{case.fault:>18} {case.state:<12} {dict(counts)} slowest {slowest:.2f} s", file=sys.stderr)
    return dict(found)


class OutsideFaultTest(GameTestCase):
    def check(self, cases, status, finished, lines):
        table = results()
        for case in cases:
            for run, out in enumerate(table[case], 1):
                with self.subTest(fault=case.fault, state=case.state, run=run):
                    report = (f"\n  ended: {_describe(out)}, after {out.seconds} s\n  stderr: "
                              + "\n          ".join(out.stderr[-8:]))
                    self.assertIsNone(out.error, report)
                    self.assertIsNotNone(out.status, f"still running {HANG} s after the fault{report}")
                    self.assertEqual(out.status, status(case), "ended the wrong way" + report)
                    self.assertIsNone(SANITIZER_REPORT.search("\n".join(out.stderr)), "sanitizer report" + report)
                    if finished is not None:
                        self.assertEqual(out.finished, finished,
                                         ("the library was not shut down" if finished else
                                          "the library was shut down") + report)
                    self.assertTrue(lines(out.stderr), "unexpected output" + report)

    def test_quit_signals_end_the_game_through_its_quit_path(self):
        self.check(SIGNAL_CASES, lambda c: -signal.Signals[c.fault], True, lambda err: err == [])

    def test_emergency_exit_quits_cleanly_and_sigquit_at_once(self):
        self.check([c for c in OTHER_CASES if c.fault == "Ctrl+Alt+End"], lambda c: -signal.SIGTERM, True,
                   lambda err: err == [])
        self.check([c for c in OTHER_CASES if c.fault == "SIGQUIT"], lambda c: -signal.SIGQUIT, False,
                   lambda err: err == [])

    def test_a_lost_display_ends_the_game_with_one_line(self):
        self.check([c for c in OTHER_CASES if c.fault in DISPLAY_LOST], lambda c: 1, None,
                   lambda err: len(err) == 1 and err[0].startswith(LOST))

    def test_a_timer_that_cannot_start_is_reported(self):
        _need(NO_TIMER_THREAD)
        for run in range(1, RUNS + 1):
            with self.subTest(run=run):
                out, messages = run_timer_case()
                report = f"\n  ended: {_describe(out)}\n  messages: {messages!r}\n  stderr: {out.stderr[-8:]}"
                self.assertIsNotNone(out.status, f"still running {HANG} s after start{report}")
                self.assertEqual(out.status, 1, report)
                self.assertEqual(messages, [NO_TIMER], report)
                self.assertIsNone(SANITIZER_REPORT.search("\n".join(out.stderr)), "sanitizer report" + report)


if __name__ == "__main__":
    unittest.main()
