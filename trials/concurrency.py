"""Concurrency trial: each long full-screen command (Move, Copy, Delete all
tagged, Import, Select with a waiting NAME.CPY, Re-Index) runs in tmux while
`worklark -U`, `worklark-import` and `worklark-check` loop on the same data
directory, on the folder the command works on.

Every confirmed change must hold afterwards: the hours of each update the
shell answered "Update Performed" (the last confirmed one of each task, found
wherever the task is now, unless the command deleted it) and every task of
an import that said "N tasks added". Every refusal must say that the folder
is in use, and the full-screen command must not be ended by the others.

Prints per command: runs, confirmed updates, confirmed imports, refusals,
confirmed changes lost, refusals that do not say "in use", full-screen
commands ended by another program; exits 1 on any of the last three."""

import argparse
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_common as sc  # noqa: E402
import trial_common as tc  # noqa: E402

# The folder each command works on, where the others loop.
TARGETS = {"move": "BIG", "copy": "BIG", "delete-tagged": "BIG", "import": "TGT", "select": "WAIT",
           "reindex": "BIG"}
IN_USE = "in use"


class Figures:
    def __init__(self):
        self.runs = 0
        self.updates = 0
        self.imports = 0
        self.refusals = 0
        self.lost = 0
        self.wrong_refusals = 0
        self.ended = 0
        self.notes = []

    def bad(self):
        return self.lost or self.wrong_refusals or self.ended


class Loops:
    """The three programs, each in its own thread, looping until stopped."""

    def __init__(self, directory, folder, rng, work):
        self.directory = directory
        self.folder = folder
        self.rng = rng
        # The shell updates tasks the folder holds when the run begins.
        self.tasks = [row[0] for row in sc.list_folder(directory, folder)]
        self.descriptions = {row[0]: row[1] for row in sc.list_folder(directory, folder)}
        self.work = work
        self.stop = threading.Event()
        self.confirmed = {}       # task number -> last confirmed hours text
        self.imported = []        # descriptions of imports that were confirmed
        self.refusals = []        # (program, text) of every refusal
        self.lock = threading.Lock()
        self.serial = 0
        self.threads = [threading.Thread(target=f, daemon=True) for f in (self.shell, self.importer, self.check)]

    def start(self):
        for t in self.threads:
            t.start()

    def finish(self):
        self.stop.set()
        for t in self.threads:
            t.join(60)

    def refused(self, program, text):
        with self.lock:
            self.refusals.append((program, text.strip()))

    def shell(self):
        while not self.stop.is_set():
            with self.lock:
                self.serial += 1
                serial = self.serial
            updates = [(self.rng.choice(self.tasks), "%d.%02d" % (serial % 9000, self.rng.randint(0, 99)))
                       for _ in range(5)]
            text = "FOLDER %s\n" % self.folder + "".join("SET %d %s\n" % u for u in updates) + "QUIT\n"
            done = subprocess.run([tc.program("worklark"), "-D" + self.directory, "-U"], input=text.encode(),
                                  capture_output=True, timeout=60)
            said = tc.answers(done.stdout.decode("utf-8", "replace"))
            if said and said[0].strip():  # the folder did not open
                self.refused("worklark -U", said[0])
                continue
            for i, (task, hours) in enumerate(updates):
                answer = said[1 + i] if 1 + i < len(said) else ""
                if tc.confirmed(answer):
                    with self.lock:
                        self.confirmed[task] = "%7.2f" % float(hours)
                elif answer.strip() != "Task Not Found":
                    self.refused("worklark -U", answer)

    def importer(self):
        while not self.stop.is_set():
            with self.lock:
                self.serial += 1
                serial = self.serial
            descriptions = ["concurrent import %d.%d" % (serial, i) for i in range(3)]
            path = os.path.join(self.work, "import-%d.json" % serial)
            json.dump([{"description": d} for d in descriptions], open(path, "w"))
            done = subprocess.run([tc.program("worklark-import"), "-D", self.directory, self.folder, path],
                                  capture_output=True, timeout=60)
            os.remove(path)
            if done.returncode == 0:
                with self.lock:
                    self.imported.extend(descriptions)
            else:
                self.refused("worklark-import", (done.stdout + done.stderr).decode("utf-8", "replace"))

    def check(self):
        while not self.stop.is_set():
            done = subprocess.run([tc.program("worklark-check"), "-D", self.directory], capture_output=True,
                                  timeout=60)
            time.sleep(0.05)
            if done.returncode not in (0, 1):
                self.refused("worklark-check", done.stdout.decode("utf-8", "replace"))


def one_run(template, work, cmd, rng, figures):
    directory = os.path.join(work, "run")
    sc.copy_template(template, directory)
    folder = TARGETS[cmd.name]
    screen = sc.Screen(directory, work)
    loops = Loops(directory, folder, rng, work)
    ended_by_others = None
    try:
        if not screen.past_title() or sc.lead_up(screen, cmd):
            figures.notes.append("%s: could not lead up to the command:\n%s" % (cmd.name, screen.screen()))
            return
        loops.start()
        time.sleep(rng.uniform(0.0, 0.5))
        screen.keys(*cmd.go)
        outcome = sc.wait_ended(screen, cmd, 60)
        shown = screen.screen()
        if "Cannot Reopen" in shown or outcome == "ended":
            ended_by_others = shown
        loops.finish()
        screen.quit()
    finally:
        loops.finish()
        screen.close()
    figures.runs += 1
    if ended_by_others:
        figures.ended += 1
        alert = [l.strip("│ ║") for l in ended_by_others.splitlines() if "Cannot" in l or "Error" in l]
        figures.notes.append("%s: the full screen was ended by another program: %s" % (
            cmd.name, alert[0] if alert else ended_by_others))
    world = sc.world_of(directory)
    figures.updates += len(loops.confirmed)
    figures.imports += len(loops.imported)
    figures.refusals += len(loops.refusals)
    for task, hours in sorted(loops.confirmed.items()):
        description = loops.descriptions[task]
        places = [p for p in world.places.get(description, []) if p.endswith(".TSK")]
        held = [world.hours.get((p, description)) for p in places]
        if not held and cmd.name == "delete-tagged":
            continue  # deleted by the command after the update
        if not places and any(p.endswith(".CPY") for p in world.places.get(description, [])):
            continue  # moved: waits in the target's NAME.CPY with the hours it had
        if hours not in held:
            figures.lost += 1
            figures.notes.append("%s: task %d was confirmed at %s, holds %s" % (cmd.name, task, hours, held))
    for description in loops.imported:
        if world.count(description) < 1:
            figures.lost += 1
            figures.notes.append("%s: the import of %r was confirmed, the task is not there" % (cmd.name, description))
    for program, text in loops.refusals:
        if IN_USE not in text.lower():
            figures.wrong_refusals += 1
            figures.notes.append("%s: %s refused with %r" % (cmd.name, program, text[:200]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tasks", type=int, default=5000, help="tasks with memos in the big folder")
    parser.add_argument("--runs", type=int, default=5, help="runs of each command")
    parser.add_argument("--commands", default=",".join(TARGETS), help="which commands, by name")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    started = sc.begin("concurrency", args, "%d runs per command" % args.runs)
    if started is None:
        return 0
    rng, work, template = started
    failed = False
    try:
        for name in args.commands.split(","):
            cmd = sc.command(name)
            figures = Figures()
            for _ in range(args.runs):
                one_run(template, work, cmd, rng, figures)
            print("  %-15s %2d runs: %4d updates and %3d imported tasks confirmed, %4d refusals; %d confirmed "
                  "changes lost, %d refusals not saying \"in use\", %d full screens ended by another program" % (
                      name, figures.runs, figures.updates, figures.imports, figures.refusals, figures.lost,
                      figures.wrong_refusals, figures.ended))
            for note in figures.notes[:5]:
                print("    " + note)
            failed = failed or bool(figures.bad()) or figures.runs < args.runs
            sys.stdout.flush()
    finally:
        tc.remove_directory(work)
    print("concurrency: %s" % ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
