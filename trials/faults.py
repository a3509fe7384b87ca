"""Fault-injection trial of the real programs: a preloaded library
(libfail_call.so) fails the N-th call of one kind (write, pwrite, fsync,
rename, create, ftruncate, unlink) with ENOSPC or EIO (by turns), and N is
swept over every call of that kind that the operation makes, for each long
full-screen command (in tmux, counted from the key that starts it), for
worklark-import, worklark-export -o, the line-mode shell and the first start.

After each run: the failure was shown (an alert or message on the screen,
an answer of the shell, an exit status other than 0) unless the run still
left what a run without the fault leaves; the files are sound
(worklark-check); nothing that was there before is gone (tasks and memos
counted as the kill trial counts them, the hours the shell confirmed, an
export file replaced whole or not at all); nothing was confirmed ("Move
Completed", "Update Performed", "N tasks added", exit 0) that is not so.

Prints per operation and kind: runs, faults injected, failures shown, silent
failures, losses, false confirmations, unsound files; exits 1 on any silent
failure, loss, false confirmation or unsound file."""

import argparse
import collections
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_common as sc  # noqa: E402
import trial_common as tc  # noqa: E402

KINDS = ["write", "pwrite", "fsync", "rename", "create", "ftruncate", "unlink"]
SHELL_TASKS = 12


class Tally:
    def __init__(self):
        self.runs = 0
        self.fired = 0
        self.shown = 0
        self.silent = 0
        self.losses = 0
        self.false = 0
        self.unsound = 0
        self.notes = []

    def bad(self):
        return self.silent or self.losses or self.false or self.unsound

    def line(self):
        return ("%4d runs, %4d faults injected, %4d shown, %d silent, %d losses, %d false confirmations, "
                "%d unsound" % (self.runs, self.fired, self.shown, self.silent, self.losses, self.false,
                                self.unsound))


def fault_env(work, kind, n, gate=None):
    report = os.path.join(work, "fault.report")
    if os.path.exists(report):
        os.remove(report)
    env = {"LD_PRELOAD": sc.library(), "FAIL_CALL_KIND": kind, "FAIL_CALL_N": str(n),
           "FAIL_CALL_ERRNO": "EIO" if n % 2 == 0 else "ENOSPC", "FAIL_CALL_REPORT": report}
    if gate:
        env["FAIL_CALL_GATE"] = gate
    return env, report


def read_report(report):
    """(fired, {kind: calls})."""
    fired, calls = False, {}
    try:
        for line in open(report):
            words = line.split()
            if words == ["fired"]:
                fired = True
            elif len(words) == 3 and words[0] == "calls":
                calls[words[1]] = int(words[2])
    except OSError:
        pass
    return fired, calls


def same_world(a, b):
    return ({d: a.count(d) for d in a.places} == {d: b.count(d) for d in b.places} and not a.memos_lost and
            a.years == b.years)


def judge(tally, what, fired, shown, confirmed, before, after, now, sound, report):
    """Books one run. `shown`: the failure was said; `confirmed`: success was
    said; `after`: the world of a run without the fault."""
    tally.runs += 1
    if not fired:
        return
    tally.fired += 1
    whole = now is not None and same_world(now, after)
    if shown:
        tally.shown += 1
    elif not whole:
        tally.silent += 1
        tally.notes.append("%s: failed silently" % what)
    if confirmed and not shown and not whole:
        tally.false += 1
        tally.notes.append("%s: confirmed, but the result is not what a whole run leaves" % what)
    if now is not None:
        lost, duplicated = sc.compare(before, after, now)
        if lost or duplicated or now.memos_lost:
            tally.losses += len(lost) + len(duplicated) + len(now.memos_lost)
            tally.notes.append("%s: %d lost, %d duplicated, %d memos lost %s" % (
                what, len(lost), len(duplicated), len(now.memos_lost), (lost + duplicated + now.memos_lost)[:3]))
    if now is not None and now.calendar_faults:
        tally.losses += len(now.calendar_faults)
        tally.notes.append("%s: calendars neither whole nor purged: %s" % (what, "; ".join(now.calendar_faults[:3])))
    if not sound:
        tally.unsound += 1
        tally.notes.append("%s: unsound: %s" % (what, report.strip().replace("\n", "; ")[:300]))


def sweep(counts, stride, limit):
    """The N of each kind to try: 1 .. calls + 1 (the last one must not fire),
    every `stride`-th, at most `limit` of them."""
    plan = []
    for kind in KINDS:
        total = counts.get(kind, 0)
        ns = list(range(1, total + 2, max(1, stride)))
        if len(ns) > limit:
            ns = sorted(random.Random(total).sample(ns, limit))
        plan.extend((kind, n) for n in ns)
    return plan


# ---- the full-screen commands ----------------------------------------------

def screen_run(template, work, cmd, env=None, gate=None):
    """One run of `cmd`: (outcome, screen at the end of it, exit status,
    directory)."""
    directory = os.path.join(work, "run")
    sc.copy_template(template, directory)
    if gate and os.path.exists(gate):
        os.remove(gate)
    screen = sc.Screen(directory, work, env)
    try:
        if not screen.past_title():
            return "no menu", screen.screen(), screen.quit(), directory
        missing = sc.lead_up(screen, cmd)
        if missing:
            return "no lead-up %r" % missing, screen.screen(), screen.quit(), directory
        if gate:
            open(gate, "w").close()
        screen.keys(*cmd.go)
        outcome = sc.wait_ended(screen, cmd, 60)
        time.sleep(0.3)
        shown = screen.screen()
        status = screen.quit()
        return outcome, shown, status, directory
    finally:
        screen.close()


def screen_trial(template, work, cmd, stride, limit):
    tally = Tally()
    gate = os.path.join(work, "gate")
    before = sc.world_of(template)
    env, report = fault_env(work, "write", 0, gate)
    outcome, _, status, directory = screen_run(template, work, cmd, env, gate)
    if outcome not in ("done", "gone") or status != 0:
        raise SystemExit("faults: %s does not finish without a fault (%s, status %s)" % (cmd.name, outcome, status))
    after = sc.world_of(directory)
    if cmd.name == "calendar-purge" and after.years != {c: sc.PURGED_YEARS for c in sc.CALENDAR_CHAINS}:
        raise SystemExit("faults: the purge did not remove the years before %d: %s" % (sc.CURRENT_YEAR, after.years))
    _, counts = read_report(report)
    for kind, n in sweep(counts, stride, limit):
        env, report = fault_env(work, kind, n, gate)
        outcome, shown_screen, status, directory = screen_run(template, work, cmd, env, gate)
        fired, _ = read_report(report)
        shown = outcome == "refused" or status not in (0, None) or any(
            t in shown_screen for t in sc.FAILURE_TEXTS)
        sound, check = sc.check_sound(directory)
        judge(tally, "%s %s #%d" % (cmd.name, kind, n), fired, shown, outcome == "done", before, after,
              sc.world_of(directory), sound, check)
    return tally


# ---- the other programs ----------------------------------------------------

def run_program(command, env=None, stdin=b""):
    full = dict(os.environ)
    full.update(env or {})
    return subprocess.run(command, input=stdin, capture_output=True, env=full, timeout=120)


def program_sweep(name, prepare, run, judge_run, work, stride, limit):
    """Runs `run(directory, env)` once without a fault to count the calls,
    then with each fault of the sweep; `judge_run` books each."""
    tally = Tally()
    directory = os.path.join(work, name)
    prepare(directory)
    env, report = fault_env(work, "write", 0)
    reference = run(directory, env)
    _, counts = read_report(report)
    for kind, n in sweep(counts, stride, limit):
        prepare(directory)
        env, report = fault_env(work, kind, n)
        done = run(directory, env)
        fired, _ = read_report(report)
        judge_run(tally, "%s %s #%d" % (name, kind, n), directory, done, reference, fired)
    return tally


def fresh(directory, template=None):
    tc.remove_directory(directory)
    if template:
        sc.copy_template(template, directory)
    else:
        os.makedirs(directory)


def import_trial(template, work, stride, limit):
    source = os.path.join(work, "import.json")
    done = run_program([tc.program("worklark-export"), "-D", template, "BIG", "--format", "json", "-o", source])
    if done.returncode != 0:
        raise SystemExit("faults: the export for the import trial failed: %s" % done.stderr.decode())
    before = sc.world_of(template)

    def run(directory, env):
        return run_program([tc.program("worklark-import"), "-D", directory, "TGT", source], env)

    after_world = {}

    def judge_run(tally, what, directory, done, reference, fired):
        if "after" not in after_world:
            fresh(os.path.join(work, "import-ref"), template)
            run(os.path.join(work, "import-ref"), {})
            after_world["after"] = sc.world_of(os.path.join(work, "import-ref"))
        sound, check = sc.check_sound(directory)
        now = sc.world_of(directory)
        shown = done.returncode != 0 and bool(done.stderr.strip() or done.stdout.strip())
        judge(tally, what, fired, shown, done.returncode == 0, before, after_world["after"], now, sound, check)

    return program_sweep("import", lambda d: fresh(d, template), run, judge_run, work, stride, limit)


def export_trial(template, work, stride, limit):
    old = b"an export file that was there before\n"
    reference_text = {}

    def prepare(directory):
        fresh(directory, template)
        open(os.path.join(directory, "OUT.json"), "wb").write(old)

    def run(directory, env):
        return run_program([tc.program("worklark-export"), "-D", directory, "BIG", "--format", "json", "-o",
                            os.path.join(directory, "OUT.json")], env)

    def judge_run(tally, what, directory, done, reference, fired):
        if "text" not in reference_text:
            ref = os.path.join(work, "export-ref")
            prepare(ref)
            run(ref, {})
            reference_text["text"] = open(os.path.join(ref, "OUT.json"), "rb").read()
        text = open(os.path.join(directory, "OUT.json"), "rb").read() if os.path.exists(
            os.path.join(directory, "OUT.json")) else None
        tally.runs += 1
        if not fired:
            return
        tally.fired += 1
        whole = text == reference_text["text"]
        if done.returncode != 0 and done.stderr.strip():
            tally.shown += 1
        elif not whole:
            tally.silent += 1
            tally.false += 1
            tally.notes.append("%s: exit 0, but the file is not the whole export" % what)
        if text not in (old, reference_text["text"]):
            tally.losses += 1
            tally.notes.append("%s: the old file is gone and the new one is not whole (%s bytes)" % (
                what, None if text is None else len(text)))

    return program_sweep("export", prepare, run, judge_run, work, stride, limit)


def shell_trial(work, stride, limit):
    lines = ["FOLDER SHELL"] + ["SET %d %d.%02d" % (i, i, i) for i in range(1, SHELL_TASKS + 1)] + ["QUIT"]
    batch = ("\n".join(lines) + "\n").encode()

    def prepare(directory):
        fresh(directory)
        tc.make_folder(directory, "SHELL", SHELL_TASKS)

    def run(directory, env):
        return run_program([tc.program("worklark"), "-D" + directory, "-U"], env, batch)

    def judge_run(tally, what, directory, done, reference, fired):
        tally.runs += 1
        said = tc.answers(done.stdout.decode("utf-8", "replace"))
        hours = tc.read_hours(directory, "SHELL", quiet=True) or {}
        lost = []
        refused = False
        for i in range(1, SHELL_TASKS + 1):
            answer = said[i] if i < len(said) else ""
            if tc.confirmed(answer):
                if hours.get(i, "").strip() != "%d.%02d" % (i, i):
                    lost.append(i)
            elif answer.strip():
                refused = True
        status, check = tc.check_folder_line(directory, "SHELL.TSK")
        sound = ": ok," in check
        if not fired:
            return
        tally.fired += 1
        out = done.stdout.decode("utf-8", "replace")
        shown = done.returncode != 0 or refused or "Error" in out
        if shown:
            tally.shown += 1
        elif len(hours) != SHELL_TASKS or any(hours[i].strip() != "%d.%02d" % (i, i) for i in hours):
            tally.silent += 1
            tally.notes.append("%s: failed silently" % what)
        if shown and done.returncode == 0:
            tally.false += 1
            tally.notes.append("%s: a command failed, but the exit status is 0" % what)
        if lost:
            tally.losses += len(lost)
            tally.false += len(lost)
            tally.notes.append("%s: confirmed updates not in the folder: %s" % (what, lost))
        if not sound:
            tally.unsound += 1
            tally.notes.append("%s: unsound: %s" % (what, check.strip().replace("\n", "; ")[:300]))

    return program_sweep("shell", prepare, run, judge_run, work, stride, limit)


def first_start_trial(work, stride, limit):
    def run(directory, env):
        prefix = " ".join("%s=%s" % (k, tc.quote(v)) for k, v in env.items())
        return tc.run_full_screen(directory, os.path.join(work, "first.err"), prefix=prefix)

    def judge_run(tally, what, directory, run_result, reference, fired):
        tally.runs += 1
        if not fired:
            return
        tally.fired += 1
        shown = run_result.status != 0 or bool(run_result.errors.strip())
        # A later start with room must go on normally, and leave every file sound.
        again = tc.run_full_screen(directory, os.path.join(work, "again.err"))
        sound, check = sc.check_sound(directory)
        whole = again.status == 0 and sound and all(
            os.path.exists(os.path.join(directory, f)) for f in ("TSK.CFG", "SYS.CFG", "INBASKET.TSK"))
        if shown:
            tally.shown += 1
        elif not whole or run_result.faults:
            tally.silent += 1
            tally.notes.append("%s: the first start ended with 0 and no message, and left %s" % (
                what, check.strip().replace("\n", "; ")[:200]))
        if again.status != 0 or not sound:
            tally.unsound += 1
            tally.notes.append("%s: the next start ended with %s: %s" % (what, again.status,
                                                                        again.errors.strip()[:200]))

    return program_sweep("first-start", fresh, run, judge_run, work, stride, limit)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tasks", type=int, default=40, help="tasks with memos in the big folder")
    parser.add_argument("--stride", type=int, default=1, help="try every STRIDE-th N only")
    parser.add_argument("--limit", type=int, default=1000, help="at most this many N of each kind")
    parser.add_argument("--only", default="", help="comma-separated operations (%s, worklark-import, "
                                                    "worklark-export, worklark-U, first-start); default all"
                        % ", ".join(sc.COMMAND_NAMES))
    args = parser.parse_args()
    only = set(filter(None, args.only.split(",")))
    screen_ok = tc.tmux_available()
    print("faults: %d tasks, every %d-th N, at most %d per kind%s" % (
        args.tasks, args.stride, args.limit, "" if screen_ok else "; tmux is missing: full-screen parts skipped"))
    work = tc.fresh_directory("faults")
    failed = False
    totals = collections.Counter()
    try:
        template = os.path.join(work, "template")
        if screen_ok:
            sc.make_template(template, args.tasks, log=lambda text: print("  " + text))
        else:
            os.makedirs(template)
            tc.make_folder(template, "BIG", args.tasks)
        trials = []
        if screen_ok:
            trials += [(c.name, lambda c=c: screen_trial(template, work, c, args.stride, args.limit))
                       for c in sc.COMMANDS]
        trials += [("worklark-import", lambda: import_trial(template, work, args.stride, args.limit)),
                   ("worklark-export", lambda: export_trial(template, work, args.stride, args.limit)),
                   ("worklark-U", lambda: shell_trial(work, args.stride, args.limit))]
        if screen_ok:
            trials.append(("first-start", lambda: first_start_trial(work, args.stride, args.limit)))
        for name, trial in trials:
            if only and name not in only:
                continue
            tally = trial()
            print("  %-15s %s" % (name, tally.line()))
            for note in tally.notes[:6]:
                print("    " + note)
            sys.stdout.flush()
            for field in ("runs", "fired", "shown", "silent", "losses", "false", "unsound"):
                totals[field] += getattr(tally, field)
            failed = failed or bool(tally.bad())
    finally:
        tc.remove_directory(work)
    print("faults: %d runs, %d faults injected, %d shown, %d silent, %d losses, %d false confirmations, %d unsound: %s"
          % (totals["runs"], totals["fired"], totals["shown"], totals["silent"], totals["losses"], totals["false"],
             totals["unsound"], "FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
