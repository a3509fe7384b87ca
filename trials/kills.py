"""Kills the line-mode shell with SIGKILL at random moments of long SET/ADD
batches and checks that every update it confirmed is in the folder after the
kill, and that worklark-check finds the folder sound (or repairs it). Then
kills worklark-check --repair in the middle of rebuilding a big folder and
checks that the next --repair mends it with every task kept."""

import argparse
import os
import random
import signal
import subprocess
import sys
import threading
import time

import trial_common as tc

FOLDER = "KILL"


def batch(rng, tasks, lines):
    """`lines` SET and ADD lines over tasks 1..tasks, as (task, value) pairs."""
    out = []
    for _ in range(lines):
        task = rng.randint(1, tasks)
        if rng.random() < 0.3:
            out.append((task, "%d.%02d" % (rng.randint(0, 300), rng.randint(0, 99))))
        else:
            out.append((task, "+%d.%02d" % (rng.randint(0, 3), rng.choice((0, 25, 50, 75, 1, 99)))))
    return out


def text_of(task, value):
    if value[0] == "+":
        return "ADD %d %s\n" % (task, value[1:])
    return "SET %d %s\n" % (task, value)


def feed(pipe, text, rng, chunks):
    """Writes the batch in `chunks` pieces with short pauses, so the shell
    sometimes runs dry (and syncs) in the middle of it."""
    try:
        step = max(1, len(text) // chunks)
        for start in range(0, len(text), step):
            pipe.write(text[start:start + step].encode())
            pipe.flush()
            if chunks > 1:
                time.sleep(rng.uniform(0, 0.01))
        pipe.close()
    except (BrokenPipeError, ValueError, OSError):
        pass


def one_run(directory, rng, tasks, lines, delay, expected):
    """One batch killed after `delay` seconds. Returns (confirmed updates,
    list of faults); `expected` is brought up to date."""
    updates = batch(rng, tasks, lines)
    text = "FOLDER %s\n" % FOLDER + "".join(text_of(t, v) for t, v in updates)
    shell = subprocess.Popen([tc.program("worklark"), "-D" + directory, "-U"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    writer = threading.Thread(target=feed, args=(shell.stdin, text, rng, rng.choice((1, 4, 20))))
    writer.start()
    output = bytearray()
    reader = threading.Thread(target=lambda: output.extend(shell.stdout.read()))
    reader.start()
    try:
        shell.wait(timeout=delay)
    except subprocess.TimeoutExpired:
        shell.send_signal(signal.SIGKILL)
        shell.wait()
    writer.join()
    reader.join()
    killed = shell.returncode == -signal.SIGKILL
    said = tc.answers(output.decode("utf-8", "replace"))
    # said[0] answers FOLDER, said[1 + i] answers update i.
    faults = []
    if said and len(said) > 1 and said[0].strip():
        faults.append("FOLDER answered %r" % said[0].strip())
    model = dict(expected)
    count = 0
    in_flight = None
    for i, (task, value) in enumerate(updates):
        answer = said[1 + i] if 1 + i < len(said) else None
        if answer is not None and tc.confirmed(answer):
            model[task] = tc.apply_update(model[task], value)
            count += 1
            continue
        if answer is not None and answer.strip() and 2 + i < len(said):
            faults.append("update %d (%s) answered %r" % (i, text_of(task, value).strip(), answer.strip()))
            break
        in_flight = (task, tc.apply_update(model[task], value))
        break
    got = tc.read_hours(directory, FOLDER)
    if got is None:
        faults.append("the folder cannot be read back")
        return count, faults, killed
    for task, hours in model.items():
        if got.get(task) == hours:
            continue
        if in_flight and in_flight[0] == task and got.get(task) == in_flight[1]:
            model[task] = hours = in_flight[1]  # written, killed before it was confirmed
            continue
        faults.append("task %d holds %r, confirmed %r" % (task, got.get(task), hours))
    status, line = tc.check_folder_line(directory, FOLDER + ".TSK")
    if ": ok," not in line:
        status, repaired = tc.check_folder_line(directory, FOLDER + ".TSK", repair=True)
        if "repaired" not in repaired:
            faults.append("worklark-check: %s / %s" % (line, repaired))
        got = tc.read_hours(directory, FOLDER) or {}
    expected.clear()
    expected.update({t: got.get(t, model[t]) for t in model})
    return count, faults, killed


def repair_kills(rng, runs, tasks):
    """Kills worklark-check --repair in the middle of rebuilding the lists of
    a big folder whose count is wrong; the next --repair must mend it with
    every task kept. (kills in the middle, faults)."""
    directory = tc.fresh_directory("repair-kills")
    name = "BIG"
    tc.make_folder(directory, name, tasks)
    before = tc.read_hours(directory, name)
    path = os.path.join(directory, name + ".TSK")
    command = [tc.program("worklark-check"), "-D", directory, "--repair"]

    def spoil():
        with open(path, "r+b") as f:
            f.seek(2)
            f.write(bytes((rng.randrange(256), 0)))  # a wrong task count

    spoil()
    start = time.monotonic()
    subprocess.run(command, capture_output=True)
    span = time.monotonic() - start
    kills, faults = 0, []
    for run in range(runs):
        spoil()
        repair = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        try:
            repair.wait(timeout=rng.uniform(0.0, 1.2 * span))
        except subprocess.TimeoutExpired:
            repair.send_signal(signal.SIGKILL)
            repair.wait()
            kills += 1
        status, line = tc.check_folder_line(directory, name + ".TSK", repair=True)
        if "ok," not in line and "repaired" not in line:
            faults.append("repair run %d: after the kill: %s" % (run + 1, line))
        if tc.read_hours(directory, name) != before:
            faults.append("repair run %d: the tasks changed" % (run + 1))
    tc.remove_directory(directory)
    return kills, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=100, help="kills in the middle of a batch")
    parser.add_argument("--tasks", type=int, default=200)
    parser.add_argument("--lines", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    rng = random.Random(args.seed)
    directory = tc.fresh_directory("kills")
    tc.make_folder(directory, FOLDER, args.tasks)
    expected = tc.read_hours(directory, FOLDER)
    # How long a whole batch takes, so that the kills fall inside one.
    start = time.monotonic()
    count, faults, killed = one_run(directory, rng, args.tasks, args.lines, 60.0, expected)
    span = time.monotonic() - start
    if killed or count != args.lines:
        faults.append("%d of %d updates confirmed" % (count, args.lines))
    if faults:
        print("the batch without a kill went wrong:", *faults, sep="\n  ")
        return 1
    total = {"runs": 0, "kills": 0, "confirmed": 0, "faults": 0}
    # Runs until `runs` of them were killed in the middle of their batch (a
    # batch may end before its kill comes).
    run = 0
    while total["kills"] < args.runs and run < 3 * args.runs:
        run += 1
        total["runs"] += 1
        count, faults, killed = one_run(directory, rng, args.tasks, args.lines,
                                        rng.uniform(0.0, span * 0.8), expected)
        total["kills"] += killed
        total["confirmed"] += count
        for fault in faults:
            print("run %d: %s" % (run, fault))
        total["faults"] += len(faults)
    tc.remove_directory(directory)
    repairs, faults = repair_kills(rng, args.runs, 8000)
    for fault in faults:
        print(fault)
    total["faults"] += len(faults)
    print("kills of worklark-check --repair on a folder of 8000 tasks: %d runs, %d killed mid-repair, %d faults" %
          (args.runs, repairs, len(faults)))
    print("kills: seed %d, a whole batch %.2f s, %d tasks, %d lines a batch, %d runs, %d killed mid-run, "
          "%d confirmed updates checked, %d lost or wrong" %
          (args.seed, span, args.tasks, args.lines, total["runs"], total["kills"], total["confirmed"], total["faults"]))
    return 1 if total["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
