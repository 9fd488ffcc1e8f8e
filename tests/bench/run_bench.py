"""Runs every benchmark of Zandrel and prints a short table of figures.

    python3 run_bench.py --build BUILD_DIR [options]

1. bench_play (Google Benchmark, headless): one play tick and one play frame
   at levels 0, 10 and 16, with repetitions; the medians are reported, the
   tick also as a share of the 10 ms tick budget.
2. Frames per second of the real game on the play screen under Xvfb with
   vsync 0, counted by the LD_PRELOAD shim libframecount.so, against the bare
   loop (a 160x120 bitmap stretched over the same 640x480 window) in the same
   run on the same Xvfb, one after the other; reported with their ratio.
3. Logic ticks per wall-clock second over some seconds of play, counted by
   zandrel-timing (the game's main with counted ticks), while the player
   walks, turns and fires.

Nothing here is a pass/fail check of speed: the run fails only when a part
could not be measured at all (e.g. the game never reached the play screen).
The figures also go to bench-results.json in BUILD_DIR (or --results).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import harness  # noqa: E402  (the e2e tests' Xvfb and xdotool driver)

TICK_BUDGET_US = 10000.0  # one logic tick at 100 ticks a second
LEVELS = (0, 10, 16)
SHOTS = os.path.join(tempfile.gettempdir(), "zandrel-bench-shots")  # set from --results in main


def log(text):
    print(text, file=sys.stderr, flush=True)


# --------------------------------------------------------------------------
# 1. Google Benchmark


def run_google(binary, repetitions, min_time, out_json):
    cmd = [binary, f"--benchmark_repetitions={repetitions}",
           "--benchmark_report_aggregates_only=true", f"--benchmark_min_time={min_time}",
           f"--benchmark_out={out_json}", "--benchmark_out_format=json"]
    log("$ " + " ".join(cmd))
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with open(out_json) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        # With one repetition there are no aggregates, only the run itself.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        medians[name] = {
            "us": b["real_time"] * unit,
            "load": {k: int(b[k]) for k in ("enemies", "bullets", "explosions") if k in b},
        }
    return medians


# --------------------------------------------------------------------------
# Driving the game into play


def in_play(shot):
    """The play screen: both HUD frames (top and bottom edges white across
    x 28 to 130) and the health bar's first column black, which it stays
    while health is above -1. The HUD is drawn over everything but the
    flash; the level intro's closing square can draw one such line, not four."""
    rows = (2, 5, 114, 117)
    return (all(shot.region_is(harness.WHITE, harness.field_box(28, y, 103, 1)) for y in rows)
            and shot.region_is(harness.BLACK, harness.field_box(29, 3)))


def start_playing(game):
    """From the title to the play screen: Enter on the title, on "Play" and
    on the level intro. Returns once the play screen is shown."""
    game.wait_window()
    game.wait_shot(lambda s: s.rgb.translate(None, b"\0\xff"), timeout=30, what="the title")
    for _ in range(3):
        game.tap("Return", hold=0.1, pause=0.2)
        # Another Enter once in play would pause, so each tap waits a while
        # for the play screen before the next one.
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            if in_play(game.screenshot()):
                return
            time.sleep(0.05)
    game.wait_shot(in_play, timeout=15, what="the play screen")


def quit_game(game):
    game.tap("Escape")
    status = game.wait_exit(15)
    if status != 0:
        raise RuntimeError(f"{game.exe} exited with {status}")


# --------------------------------------------------------------------------
# 2. Frames per second: the game against the bare loop


CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process, all its threads, so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


class FrameWindow:
    """Frames counted by the shim between start() and stop(), with the CPU
    time that the client and Xvfb spent meanwhile."""

    def __init__(self, frame_log, client_pid, xvfb):
        self.frame_log, self.pids = frame_log, (client_pid, xvfb.proc.pid)

    def start(self):
        self.cpu0 = [cpu_seconds(p) for p in self.pids]
        self.t0 = time.monotonic()

    def stop(self):
        self.t1 = time.monotonic()
        self.cpu1 = [cpu_seconds(p) for p in self.pids]

    def result(self):
        """Read once the client has exited and the shim has written its log."""
        with open(self.frame_log) as f:
            times = [int(line) / 1e9 for line in f if line.strip()]
        frames = sum(1 for t in times if self.t0 <= t < self.t1)
        client, server = (b - a for a, b in zip(self.cpu0, self.cpu1))
        return {"fps": frames / (self.t1 - self.t0), "frames": frames,
                "client_cpu_us": 1e6 * client / max(frames, 1),
                "xvfb_cpu_us": 1e6 * server / max(frames, 1)}


WARM_UP = 1.5  # seconds after the window opens before frames are counted


def run_bare_loop(binary, shim, xvfb, seconds, depth):
    env = dict(os.environ, DISPLAY=xvfb.display, LD_PRELOAD=shim)
    for name in ("XAUTHORITY", "ALLEGRO"):
        env.pop(name, None)
    with tempfile.TemporaryDirectory(prefix="zandrel-bench-") as tmp:
        env["HOME"] = tmp
        env["ZANDREL_FRAME_LOG"] = os.path.join(tmp, "frames")
        # It runs a little past the window and ends by itself, which writes the log.
        proc = subprocess.Popen([binary, str(WARM_UP + seconds + 1.0), str(depth)], env=env, cwd=tmp,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        window = FrameWindow(env["ZANDREL_FRAME_LOG"], proc.pid, xvfb)
        time.sleep(WARM_UP)
        window.start()
        time.sleep(seconds)
        window.stop()
        out, err = proc.communicate(timeout=60)
        if proc.returncode != 0:
            raise RuntimeError(f"{binary} failed ({proc.returncode}): {err.decode(errors='replace')}")
        fields = out.decode().split()
        values = dict(zip(fields[0::2], fields[1::2]))
        if int(values["depth"]) != depth:
            raise RuntimeError(f"the bare loop opened at {values['depth']} bits, not {depth}")
        return window.result()


def run_game_fps(exe, shim, xvfb, seconds, depth):
    with tempfile.TemporaryDirectory(prefix="zandrel-bench-") as tmp:
        frame_log = os.path.join(tmp, "frames")
        config = f"[graphics]\ncolor_depth = {depth}\nvsync = 0\n"
        with harness.Game(config, exe, xvfb=xvfb, lifetime=seconds + 90, shots_dir=SHOTS,
                          env={"LD_PRELOAD": shim, "ZANDREL_FRAME_LOG": frame_log}) as game:
            start_playing(game)
            window = FrameWindow(frame_log, game.proc.pid, xvfb)
            time.sleep(0.5)  # past the first ticks of the level
            window.start()
            time.sleep(seconds)
            window.stop()
            # A shaken frame (the player was shot) moves the bar for a second.
            game.wait_shot(in_play, timeout=5, what="the play screen after counting")
            quit_game(game)
        return window.result()


def measure_fps(build, depths, seconds, rounds):
    exe = os.path.join(build, "zandrel")
    bare = os.path.join(build, "tests", "bench", "bare-loop")
    shim = os.path.join(build, "tests", "bench", "libframecount.so")
    results = {}
    for depth in depths:
        game_runs, bare_runs = [], []
        with harness.Xvfb(depth=24 if depth == 32 else depth) as xvfb:
            for r in range(rounds):
                log(f"fps at {depth} bpp, round {r + 1}: DISPLAY={xvfb.display} LD_PRELOAD={shim} "
                    f"{bare} {WARM_UP + seconds + 1:g} {depth}, frames of {seconds:g} s counted")
                bare_runs.append(run_bare_loop(bare, shim, xvfb, seconds, depth))
                log(f"fps at {depth} bpp, round {r + 1}: DISPLAY={xvfb.display} LD_PRELOAD={shim} "
                    f"{exe} (color_depth {depth}, vsync 0), frames of {seconds:g} s in play counted")
                game_runs.append(run_game_fps(exe, shim, xvfb, seconds, depth))
                for who, run in (("bare", bare_runs[-1]), ("game", game_runs[-1])):
                    log(f"  {who}: {run['fps']:.0f} fps, CPU per frame {run['client_cpu_us']:.0f} us "
                        f"+ Xvfb {run['xvfb_cpu_us']:.0f} us")

        def median(runs, key):
            return statistics.median(run[key] for run in runs)

        def per_frame(runs):
            return statistics.median(run["client_cpu_us"] + run["xvfb_cpu_us"] for run in runs)

        results[depth] = {
            "game": median(game_runs, "fps"), "bare": median(bare_runs, "fps"),
            "ratio": median(game_runs, "fps") / median(bare_runs, "fps"),
            "round_ratios": [g["fps"] / b["fps"] for g, b in zip(game_runs, bare_runs)],
            "game_cpu_us": per_frame(game_runs), "bare_cpu_us": per_frame(bare_runs),
            "cpu_ratio": per_frame(bare_runs) / per_frame(game_runs),
            "game_runs": game_runs, "bare_runs": bare_runs,
        }
    return results


# --------------------------------------------------------------------------
# 3. Logic ticks per second while playing


# Walk, turn and fire in turn: (keys held together, seconds held).
MOVES = [(("Up",), 0.6), (("Right",), 0.3), (("space",), 0.15), (("Up", "Left"), 0.5),
         (("Control_L",), 0.15), (("Down",), 0.4), (("Left",), 0.3), (("space", "Down"), 0.3)]


def play_for(game, seconds):
    end = time.monotonic() + seconds
    i = 0
    while time.monotonic() < end:
        keys, hold = MOVES[i % len(MOVES)]
        game.keydown(*keys)
        time.sleep(min(hold, max(0.0, end - time.monotonic())))
        game.keyup(*keys)
        time.sleep(0.05)
        i += 1


def measure_ticks(build, seconds):
    exe = os.path.join(build, "tests", "bench", "zandrel-timing")
    log(f"logic ticks: {exe} (vsync 0) in play for {seconds:g} s, walking, turning and firing")
    with harness.Xvfb(depth=24) as xvfb:
        with harness.Game("[graphics]\nvsync = 0\n", exe, xvfb=xvfb, lifetime=seconds + 90,
                          shots_dir=SHOTS) as game:
            start_playing(game)
            t0 = time.monotonic()
            # A little longer, so that enough whole seconds of the game's
            # own fall inside.
            play_for(game, seconds + 1.5)
            t1 = time.monotonic()
            quit_game(game)
            out = game.stdout
    seconds_seen = []
    prev = None
    for line in out.splitlines():
        f = line.split()
        if len(f) != 16 or f[0] != "second":
            continue
        rec = dict(zip(f[0::2], f[1::2]))
        end = int(rec["mono"]) / 1e9
        if prev is not None and t0 <= prev and end <= t1:
            seconds_seen.append({"length": end - prev, "ticks": int(rec["ticks"]),
                                 "play": int(rec["play"]), "frames": int(rec["frames"]),
                                 "state": int(rec["state"]), "bullets": int(rec["bullets"]),
                                 "enemies": int(rec["enemies"])})
        prev = end
    seconds_seen = seconds_seen[:int(seconds)]
    if not seconds_seen:
        raise RuntimeError("zandrel-timing reported no whole second of play")
    ticks = [s["ticks"] / s["length"] for s in seconds_seen]
    return {
        "seconds": len(seconds_seen),
        "ticks_min": min(s["ticks"] for s in seconds_seen),
        "ticks_max": max(s["ticks"] for s in seconds_seen),
        "ticks_mean": statistics.mean(ticks),
        "play_seconds": sum(1 for s in seconds_seen if s["play"] == s["ticks"]),
        "frames_mean": statistics.mean(s["frames"] / s["length"] for s in seconds_seen),
        "seconds_firing": sum(1 for s in seconds_seen if s["bullets"] > 0),
        "per_second": seconds_seen,
    }


# --------------------------------------------------------------------------
# The table


def table(google, fps, ticks, args):
    rows = []

    def load_text(name):
        load = google[name]["load"]
        return f"{load['enemies']} enemies, {load['bullets']} bullets, {load['explosions']} explosions"

    if google:
        for level in LEVELS:
            name = f"BM_play_tick/level:{level}/manual_time"
            us = google[name]["us"]
            rows.append((f"play_tick, level {level} ({load_text(name)})",
                         f"{us:8.2f} us  {100 * us / TICK_BUDGET_US:6.3f} % of the 10 ms tick"))
        for level in LEVELS:
            name = f"BM_draw_play/level:{level}"
            rows.append((f"draw_play into the back buffer, level {level}", f"{google[name]['us']:8.2f} us"))
        rows.append(("shaken_frame while hurt (clear + offset blit)",
                     f"{google['BM_shaken_frame']['us']:8.2f} us"))
        rows.append(("stretch 160x120 -> 640x480 memory bitmap",
                     f"{google['BM_stretch_to_640x480']['us']:8.2f} us"))
        for level in LEVELS:
            b = google[f"BM_bullet_pass/level:{level}/manual_time"]["us"]
            e = google[f"BM_enemy_updates/level:{level}/manual_time"]["us"]
            rows.append((f"  parts of the tick, level {level}: bullet pass / enemy updates",
                         f"{b:8.2f} us / {e:.2f} us"))
        rows.append(("  draw_arena / clock pair (manual-time floor)",
                     f"{google['BM_draw_arena']['us']:8.2f} us / "
                     f"{1000 * google['BM_clock_pair/manual_time']['us']:.0f} ns"))
    for depth, r in fps.items():
        rows.append((f"frames/s in play, {depth} bpp, vsync 0: game / bare loop",
                     f"{r['game']:8.0f} / {r['bare']:.0f} fps   ratio {r['ratio']:.2f}"
                     + (f" (rounds {min(r['round_ratios']):.2f} to {max(r['round_ratios']):.2f})"
                        if len(r['round_ratios']) > 1 else "")))
        rows.append((f"  CPU per frame, client + Xvfb, {depth} bpp: game / bare loop",
                     f"{r['game_cpu_us']:8.0f} / {r['bare_cpu_us']:.0f} us   ratio {r['cpu_ratio']:.2f}"))
    if ticks:
        rows.append((f"logic ticks per second of play ({ticks['seconds']} s)",
                     f"{ticks['ticks_mean']:8.2f} mean  (min {ticks['ticks_min']}, max {ticks['ticks_max']}, "
                     f"{ticks['play_seconds']} s all play, pellets flying in {ticks['seconds_firing']} s)"))
        rows.append(("frames/s of zandrel-timing meanwhile", f"{ticks['frames_mean']:8.0f} fps"))

    width = max(len(r[0]) for r in rows)
    print(f"{'benchmark':<{width}}  figure")
    print(f"{'-' * width}  {'-' * 40}")
    for name, figure in rows:
        print(f"{name:<{width}}  {figure.strip()}")
    print(f"({build_type(args.build)} build; Google Benchmark: median of {args.repetitions} repetitions; "
          f"frame rates: median of {args.rounds} round(s) of {args.fps_seconds:g} s each)")


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "default"
    except OSError:
        pass
    return "unknown"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True, help="the CMake build folder with the benchmarks target built")
    p.add_argument("--repetitions", type=int, default=10, help="Google Benchmark repetitions (median)")
    p.add_argument("--min-time", type=float, default=0.2, help="Google Benchmark seconds per repetition")
    p.add_argument("--fps-seconds", type=float, default=10.0, help="seconds of frames counted per run")
    p.add_argument("--rounds", type=int, default=3, help="bare loop / game runs per depth (median)")
    p.add_argument("--depths", default="32,16", help="colour depths for the frame rates")
    p.add_argument("--tick-seconds", type=float, default=20.0, help="seconds of play for the tick count")
    p.add_argument("--only", default="google,fps,ticks", help="which parts to run")
    p.add_argument("--quick", action="store_true", help="a smoke run: tiny durations, 32 bpp only")
    p.add_argument("--results", help="folder for the JSON results and screens (default: the build folder)")
    args = p.parse_args()
    if args.quick:
        args.repetitions, args.min_time, args.fps_seconds, args.rounds = 1, 0.001, 1.0, 1
        args.depths, args.tick_seconds = "32", 3.0
    build = os.path.abspath(args.build)
    results = os.path.abspath(args.results or build)
    os.makedirs(results, exist_ok=True)
    global SHOTS
    SHOTS = os.path.join(results, "bench-shots")  # screens of a run that went wrong
    parts = set(args.only.split(","))

    google, fps, ticks = {}, {}, {}
    if "google" in parts:
        google = run_google(os.path.join(build, "tests", "bench", "bench_play"), args.repetitions,
                            args.min_time, os.path.join(results, "bench-play.json"))
    if "fps" in parts:
        fps = measure_fps(build, [int(d) for d in args.depths.split(",")], args.fps_seconds, args.rounds)
    if "ticks" in parts:
        ticks = measure_ticks(build, args.tick_seconds)

    with open(os.path.join(results, "bench-results.json"), "w") as f:
        json.dump({"google": google, "fps": fps, "ticks": ticks}, f, indent=1)
    table(google, fps, ticks, args)


if __name__ == "__main__":
    main()
