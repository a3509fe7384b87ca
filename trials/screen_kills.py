"""Kill trial of the full-screen program: each long command (Move, Copy,
Delete all tagged, Import, Select with a waiting NAME.CPY, Re-Index,
Calendar Purge, a task form save that adds a task and one that changes a
task's keys, a report) is started in tmux on a copy of a data directory with a big folder of tagged tasks with memos, and the
program is killed with SIGKILL at a random moment while it works (half of
the moments evenly spread, half evenly on a log scale from 1 ms). After each
kill the tasks and memos of every folder and waiting NAME.CPY are counted
against what was there before and what the finished command leaves: a task
in fewer places than both is lost, in more than both duplicated; a task whose
memo file is gone or holds another text has lost its memo; each calendar
(the company's and each person's, with years before the current one in the
template) must hold all its years or exactly those a purge keeps. Besides these
timed kills, the preloaded libfail_call.so kills the program right after the
N-th rename, fsync, create, unlink or write of the command (--step-kills), so that
every step where the files change is tried. Before counting,
each folder is opened once by the line-mode shell, so that whatever an open
finishes or undoes after a kill is done; worklark-check must then find the
files sound, or mend them with --repair.

Prints per command: kills, tasks lost, tasks duplicated, memos lost,
calendars cut, unsound after the kill (repaired), unsound after the repair;
exits 1 on any loss, duplicate, lost memo, cut calendar or unrepairable
file."""

import argparse
import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_common as sc  # noqa: E402
import trial_common as tc  # noqa: E402

# The calls after which a step kill lands: where a command's files change
# (write: where a record file's pages reach the disk, as Calendar Purge's
# do between its first and last change).
STEP_KINDS = ("rename", "fsync", "create", "unlink", "write")
STEP_WAIT = 10.0  # seconds a step kill may take to come


class Figures:
    def __init__(self):
        self.kills = 0
        self.lost = 0
        self.duplicated = 0
        self.memos_lost = 0
        self.calendars_cut = 0
        self.calendars_purged = 0  # kills after which every calendar was purged
        self.unsound = 0
        self.unrepaired = 0
        self.notes = []

    def bad(self):
        return self.lost or self.duplicated or self.memos_lost or self.calendars_cut or self.unrepaired


def reference_run(template, work, cmd):
    """The command run to its end once: (seconds it took, the world after)."""
    directory = os.path.join(work, "reference")
    sc.copy_template(template, directory)
    screen = sc.Screen(directory, work)
    try:
        if not screen.past_title():
            raise SystemExit("screen_kills: %s: the program did not reach the menu:\n%s" % (cmd.name, screen.screen()))
        missing = sc.lead_up(screen, cmd)
        if missing:
            raise SystemExit("screen_kills: %s: %r never showed:\n%s" % (cmd.name, missing, screen.screen()))
        start = time.monotonic()
        screen.keys(*cmd.go)
        how = sc.wait_ended(screen, cmd)
        took = time.monotonic() - start
        if how not in ("done", "gone"):
            raise SystemExit("screen_kills: %s did not finish (%s):\n%s" % (cmd.name, how, screen.screen()))
        status = screen.quit()
        if status != 0:
            raise SystemExit("screen_kills: %s: the program ended with %s" % (cmd.name, status))
    finally:
        screen.close()
    sound, report = sc.check_sound(directory)
    if not sound:
        raise SystemExit("screen_kills: %s: not sound after a full run:\n%s" % (cmd.name, report))
    return took, sc.world_of(directory)


def reopen_folders(directory):
    """Opens every folder once with the line-mode shell, as the next run of a
    program would: whatever a folder's open finishes or undoes after a kill
    is done before anything is counted."""
    text = "".join("FOLDER %s\n" % name for name in sc.FOLDERS) + "QUIT\n"
    subprocess.run([tc.program("worklark"), "-D" + directory, "-U"], input=text.encode(), capture_output=True,
                   timeout=120)


def one_kill(template, work, cmd, before, after, figures, delay=None, step=None):
    """A kill `delay` seconds after the key that starts the command, or (with
    `step`, a (kind, N) pair) right after the N-th call of that kind that the
    command makes. False when the kill did not happen."""
    directory = os.path.join(work, "run")
    sc.copy_template(template, directory)
    gate = os.path.join(work, "gate")
    if os.path.exists(gate):
        os.remove(gate)
    report = os.path.join(work, "step.report")
    if os.path.exists(report):
        os.remove(report)
    env = None
    if step:
        env = {"LD_PRELOAD": sc.library(), "FAIL_CALL_KIND": step[0], "FAIL_CALL_N": str(step[1]),
               "FAIL_CALL_ACTION": "kill", "FAIL_CALL_GATE": gate, "FAIL_CALL_REPORT": report}
    what = "%s after %s" % (cmd.name, "%.3f s" % delay if step is None else "%s #%d" % step)
    screen = sc.Screen(directory, work, env)
    try:
        if not screen.past_title() or sc.lead_up(screen, cmd):
            figures.notes.append("%s: could not lead up to the command:\n%s" % (what, screen.screen()))
            return False
        open(gate, "w").close()
        screen.keys(*cmd.go)
        if step is None:
            time.sleep(delay)
            screen.kill()
        else:
            # The library reports "fired" just before the process kills
            # itself. The N-th call may also come while the program ends
            # (the last write-back): then it dies there.
            pid = screen.pid()
            deadline = time.monotonic() + STEP_WAIT
            while time.monotonic() < deadline and alive(pid):
                time.sleep(0.05)
            if alive(pid):
                screen.quit()
            if not fired(report):
                screen.kill()
                return False  # the command made fewer such calls this time
            screen.kill()
    finally:
        screen.close()
    figures.kills += 1
    reopen_folders(directory)
    sound, report = sc.check_sound(directory)
    if not sound:
        figures.unsound += 1
        subprocess.run([tc.program("worklark-check"), "-D", directory, "--repair"], capture_output=True)
        sound, report = sc.check_sound(directory)
        if not sound:
            figures.unrepaired += 1
            figures.notes.append("%s: unsound after --repair:\n%s" % (what, report))
    now = sc.world_of(directory)
    lost, duplicated = sc.compare(before, after, now)
    figures.lost += len(lost)
    figures.duplicated += len(duplicated)
    figures.memos_lost += len(now.memos_lost)
    figures.calendars_cut += len(now.calendar_faults)
    if now.years == {c: sc.PURGED_YEARS for c in sc.CALENDAR_CHAINS}:
        figures.calendars_purged += 1
    if now.calendar_faults:
        figures.notes.append("%s: calendars neither whole nor purged: %s" % (what, "; ".join(now.calendar_faults[:3])))
    if lost or duplicated or now.memos_lost or now.unreadable:
        figures.notes.append("%s: %d lost (%s), %d duplicated (%s), %d memos lost (%s)%s" % (
            what, len(lost), ", ".join(lost[:3]), len(duplicated), ", ".join(duplicated[:3]),
            len(now.memos_lost), ", ".join(now.memos_lost[:3]),
            ", unreadable: " + " ".join(now.unreadable) if now.unreadable else ""))
    return True


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except (OSError, TypeError):
        return False


def fired(report):
    return os.path.exists(report) and "fired" in open(report).read()


def step_counts(template, work, cmd):
    """{kind: calls} the command makes from its starting key to the end of
    the run, counted by the preloaded library."""
    directory = os.path.join(work, "steps")
    sc.copy_template(template, directory)
    gate = os.path.join(work, "gate")
    report = os.path.join(work, "steps.report")
    for path in (gate, report):
        if os.path.exists(path):
            os.remove(path)
    env = {"LD_PRELOAD": sc.library(), "FAIL_CALL_KIND": "none", "FAIL_CALL_N": "0", "FAIL_CALL_GATE": gate,
           "FAIL_CALL_REPORT": report}
    screen = sc.Screen(directory, work, env)
    try:
        if not screen.past_title() or sc.lead_up(screen, cmd):
            return {}
        open(gate, "w").close()
        screen.keys(*cmd.go)
        sc.wait_ended(screen, cmd)
        screen.quit()
    finally:
        screen.close()
    counts = {}
    for line in open(report) if os.path.exists(report) else ():
        words = line.split()
        if len(words) == 3 and words[0] == "calls":
            counts[words[1]] = int(words[2])
    return counts


def step_plan(counts, limit, rng):
    """(kind, N) of the step kills: each N of each kind, at most `limit`."""
    plan = []
    for kind in STEP_KINDS:
        ns = list(range(1, counts.get(kind, 0) + 1))
        if len(ns) > limit:
            ns = sorted(rng.sample(ns, limit))
        plan.extend((kind, n) for n in ns)
    return plan


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tasks", type=int, default=5000, help="tasks with memos in the big folder")
    parser.add_argument("--kills", type=int, default=50, help="kills of each command")
    parser.add_argument("--step-kills", type=int, default=10,
                        help="besides the timed kills, kills right after the N-th rename, fsync, create, unlink and write "
                             "of the command, at most this many N of each kind (0: none)")
    parser.add_argument("--commands", default=",".join(sc.COMMAND_NAMES), help="which commands, by name")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    started = sc.begin("screen_kills", args, "%d kills per command" % args.kills)
    if started is None:
        return 0
    rng, work, template = started
    failed = False
    try:
        before = sc.world_of(template)
        for name in args.commands.split(","):
            cmd = sc.command(name)
            took, after = reference_run(template, work, cmd)
            if name == "calendar-purge" and after.years != {c: sc.PURGED_YEARS for c in sc.CALENDAR_CHAINS}:
                raise SystemExit("screen_kills: the purge did not remove the years before %d: %s" % (
                    sc.CURRENT_YEAR, after.years))
            figures = Figures()
            # Kills spread over the time the command takes, and a little past
            # it: every other one evenly, the others evenly on a log scale
            # from a millisecond on, since what a command changes on disk it
            # often changes in its first few hundredths of a second and then
            # tidies up (memo files) until it shows that it is done.
            window = max(took * 1.2, 0.3)
            for k in range(args.kills):
                delay = rng.uniform(0.0, window) if k % 2 else math.exp(rng.uniform(math.log(0.001), math.log(window)))
                one_kill(template, work, cmd, before, after, figures, delay=delay)
            timed = figures.kills
            if args.step_kills:
                for step in step_plan(step_counts(template, work, cmd), args.step_kills, rng):
                    one_kill(template, work, cmd, before, after, figures, step=step)
            print("  %-15s %3d kills (%d timed, the command takes %.2f s; %d after a step): %d tasks lost, "
                  "%d duplicated, %d memos lost, %d calendars cut (%d kills left them purged); %d unsound after "
                  "the kill, %d after --repair" % (
                      name, figures.kills, timed, took, figures.kills - timed, figures.lost, figures.duplicated,
                      figures.memos_lost, figures.calendars_cut, figures.calendars_purged, figures.unsound,
                      figures.unrepaired))
            for note in figures.notes[:5]:
                print("    " + note)
            if figures.bad() or timed < args.kills:
                failed = True
            sys.stdout.flush()
    finally:
        tc.remove_directory(work)
    print("screen_kills: %s" % ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
