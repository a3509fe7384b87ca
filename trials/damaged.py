"""Damages sound data files (a task folder, TSK.CFG, SYS.CFG, RES.DB,
CALENDAR.DB, all made by the programs) in many ways, and runs the line-mode
shell, worklark-check and worklark-check --repair on each, counting runs,
crashes (a signal, a sanitizer report, a hang) and wrong exit statuses. Then
starts the full-screen program in tmux on a few damaged data directories: it
must run or refuse with a message, never crash, and give the terminal back.
Meant for the sanitizer build (BUILD=build-sanitize)."""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import time

import trial_common as tc

FOLDER = "WORK"
FOLDER_FILE = FOLDER + ".TSK"
# name: (header bytes, slot bytes, slots a page), None for the plain files.
LAYOUTS = {
    FOLDER_FILE: (8, 184, 8),
    "INBASKET.TSK": (8, 184, 8),
    "RES.DB": (36, 136, 4),
    "CALENDAR.DB": (0, 374, 4),
    "TSK.CFG": None,
    "SYS.CFG": None,
}
# worklark-check must call these unsound whenever their length changed or
# they are not a plain file.
CHECKED = {FOLDER_FILE, "INBASKET.TSK", "TSK.CFG", "SYS.CFG"}
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "AddressSanitizer:")
UPDATES = [(1, "5"), (2, "+1.5"), (3, "+1"), (3, "-0.25"), (9, "2"), (17, "+4"), (30, "+1"), (1, "+0.5")]
BATCH = ("FOLDER %s\n" % FOLDER +
         "".join("%s %d %s\n" % ({"+": "ADD", "-": "SUB"}.get(v[0], "SET"), t, v.lstrip("+-")) for t, v in UPDATES) +
         "TOTAL 1+2 3\nDIR\nFOLDER INBASKET\nSET 1 1\nDIR\nQUIT\n")
SANITIZER_ENV = {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0",
                 "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}


def people_files():
    """CALENDAR.DB and RES.DB of the people seed (made by the program's own
    functions): byte 0 flags, bytes 1-2 the calendar's length, then both."""
    data = open(os.path.join(tc.ROOT, "fuzz", "corpus", "people", "people.bin"), "rb").read()
    length = data[1] | data[2] << 8
    return data[3:3 + length], data[3 + length:]


def first_start(directory):
    """The full-screen program's first start in `directory`: the weekend
    question answered, then Quit. True when it ended with status 0."""
    run = tc.run_full_screen(directory, directory + ".stderr")
    return run.status == 0 and not run.faults


def sound_set(directory):
    os.makedirs(directory, exist_ok=True)
    if not first_start(directory):
        sys.exit("damaged: the first start of worklark did not end normally")
    calendar, resources = people_files()
    for name, data in (("CALENDAR.DB", calendar), ("RES.DB", resources)):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    tc.make_folder(directory, FOLDER, 37)  # five pages, the last one partly used
    done = subprocess.run([tc.program("worklark"), "-D" + directory, "-U"], input=BATCH.encode(),
                          capture_output=True)
    status, _ = tc.check_folder_line(directory, FOLDER_FILE)
    # Every update holds; only INBASKET's "SET 1 1" fails (a new INBASKET has
    # no task 1), which makes the status 1.
    # Answers only: the shell's opening help names "Update Performed" too.
    performed = done.stdout.decode("utf-8", "replace").count("Update Performed\n")
    if done.returncode != 1 or performed != len(UPDATES) or status != 0:
        sys.exit("damaged: the sound data directory is not sound (shell %d, check %d)" % (done.returncode, status))


# ---- the ways a file is damaged --------------------------------------------
# Each is (label, function(path, data) that damages the file at path, must
# the check call it unsound).

def lengths_of(name, size):
    """Interesting lengths below `size`: every length of the first 64 bytes,
    the ends of the header, of each slot and of each page, one less and one
    more, and the last byte."""
    found = set(range(0, min(size, 64)))
    layout = LAYOUTS[name]
    if layout:
        header, slot, per_page = layout
        for k in range(0, (size - header) // slot + 1):
            for edge in (header + k * slot, header + (k // per_page) * slot * per_page):
                found.update((edge - 1, edge, edge + 1))
    found.add(size - 1)
    return sorted(l for l in found if 0 <= l < size)


def truncate_to(length):
    def apply(path, data):
        with open(path, "wb") as f:
            f.write(data[:length])
    return apply


def with_bytes(changes):
    def apply(path, data):
        damaged = bytearray(data)
        for at, value in changes:
            if at < len(damaged):
                damaged[at] = value
        with open(path, "wb") as f:
            f.write(bytes(damaged))
    return apply


def replaced_by(content):
    def apply(path, data):
        with open(path, "wb") as f:
            f.write(content)
    return apply


def extended_to(length):
    def apply(path, data):
        with open(path, "wb") as f:
            f.write(data)
            f.truncate(length)  # sparse: no disk space is used
    return apply


def as_directory(path, data):
    os.remove(path)
    os.mkdir(path)


def as_fifo(path, data):
    os.remove(path)
    os.mkfifo(path)


def as_link_to_copy(path, data):
    target = os.path.join(os.path.dirname(os.path.dirname(path)), "outside-" + os.path.basename(path))
    with open(target, "wb") as f:
        f.write(data)
    os.remove(path)
    os.symlink(target, path)


def as_dangling_link(path, data):
    os.remove(path)
    os.symlink(os.path.join(os.path.dirname(os.path.dirname(path)), "nowhere"), path)


def as_link_to_device(path, data):
    os.remove(path)
    os.symlink("/dev/zero", path)


def damages(name, data, rng):
    size = len(data)
    out = []
    for length in lengths_of(name, size):
        out.append(("truncated to %d" % length, truncate_to(length), True))
    for at in range(min(size, 48)):
        out.append(("byte %d inverted" % at, with_bytes([(at, data[at] ^ 0xFF)]), False))
    for _ in range(60):
        at = rng.randrange(size)
        out.append(("bit flipped at %d" % at, with_bytes([(at, data[at] ^ (1 << rng.randrange(8)))]), False))
    for _ in range(20):
        at = rng.randrange(size)
        count = rng.randint(1, 64)
        out.append(("%d random bytes at %d" % (count, at),
                    with_bytes([(at + i, rng.randrange(256)) for i in range(count)]), False))
    for value in (0x00, 0xFF, 0x7F, 0x80):
        out.append(("every byte 0x%02X" % value, replaced_by(bytes([value]) * size), False))
    out.append(("random bytes, same length", replaced_by(bytes(rng.randrange(256) for _ in range(size))), False))
    for length in (1, 7, 100, 5000, 70000):
        out.append(("%d random bytes" % length, replaced_by(bytes(rng.randrange(256) for _ in range(length))), True))
    out.append(("zero length", replaced_by(b""), True))
    for length in (1 << 31, (1 << 32) + 1, 1 << 40):
        out.append(("extended to %d bytes" % length, extended_to(length), True))
    out += [("a directory", as_directory, True), ("a FIFO", as_fifo, True),
            ("a link to a sound copy", as_link_to_copy, True), ("a dangling link", as_dangling_link, True),
            ("a link to /dev/zero", as_link_to_device, True)]
    return out


# ---- running the programs on one damaged directory --------------------------

class Outcome:
    def __init__(self):
        self.runs = 0
        self.confirmed = 0
        self.crashes = []
        self.wrong = []


def run_program(outcome, label, command, stdin=b"", allowed=(0, 1)):
    """Runs one program; a signal, a hang or a sanitizer report is a crash,
    a status outside `allowed` a wrong exit status. The status, or None; the
    standard output is kept in outcome.output."""
    outcome.runs += 1
    env = dict(os.environ, **SANITIZER_ENV)
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, timeout=30, env=env)
    except subprocess.TimeoutExpired:
        outcome.crashes.append("%s: hung (30 s)" % label)
        return None
    text = (done.stdout + done.stderr).decode("utf-8", "replace")
    outcome.output = done.stdout.decode("utf-8", "replace")
    mark = next((m for m in SANITIZER_MARKS if m in text), None)
    if done.returncode < 0 or mark:
        report = text[text.find(mark):][:600] if mark else ""
        outcome.crashes.append("%s: status %d %s" % (label, done.returncode, report))
        return None
    if done.returncode not in allowed:
        outcome.wrong.append("%s: status %d" % (label, done.returncode))
    return done.returncode


def check_updates(outcome, what, before, after, output):
    """Every update the shell confirmed in the folder is in it: the hours of
    the first record of each task, read back before and after the batch."""
    if before is None or after is None:
        return
    said = tc.answers(output)
    if not said or said[0].strip():
        return  # the folder was not opened
    model = dict(before)
    for i, (task, value) in enumerate(UPDATES):
        answer = said[1 + i] if 1 + i < len(said) else ""
        if "Update Performed" in answer and task in model:
            model[task] = tc.apply_update(model[task], value)
            outcome.confirmed += 1
    for task, _ in UPDATES:
        if model.get(task) != after.get(task):
            outcome.wrong.append("%s: task %d holds %r, the shell's answers say %r" %
                                 (what, task, after.get(task), model.get(task)))


def entries(directory):
    return sorted(n for n in os.listdir(directory) if not n.endswith(".TS$"))


def damaged_copy(sound, work, name, damage):
    """A copy of the sound directory under `work` with `name` damaged."""
    directory = os.path.join(work, "data")
    os.makedirs(work)
    shutil.copytree(sound, directory, symlinks=True)
    path = os.path.join(directory, name)
    with open(path, "rb") as f:
        data = f.read()
    damage(path, data)
    return directory


def trial(sound, work, name, label, damage, reported):
    """Copies the sound directory, damages `name`, runs every program on it."""
    outcome = Outcome()
    directory = damaged_copy(sound, work, name, damage)
    what = "%s %s" % (name, label)
    shell = [tc.program("worklark"), "-D" + directory, "-U"]
    check = [tc.program("worklark-check"), "-D", directory]
    before = tc.read_hours(directory, FOLDER, quiet=True) if name == FOLDER_FILE else None
    if run_program(outcome, what + ": worklark -U", shell, BATCH.encode()) is not None and before is not None:
        check_updates(outcome, what, before, tc.read_hours(directory, FOLDER, quiet=True), outcome.output)
    status = run_program(outcome, what + ": worklark-check", check)
    if reported and name in CHECKED and status == 0:
        outcome.wrong.append("%s: worklark-check says sound" % what)
    before = entries(directory)
    status = run_program(outcome, what + ": worklark-check --repair", check + ["--repair"])
    # A half-made folder is set aside under a new name, never removed.
    after = entries(directory)
    lost = set(before) - set(after)
    if len(after) < len(before) or any(not n.endswith(".TSK") for n in lost):
        outcome.wrong.append("%s: --repair removed %s" % (what, ", ".join(sorted(lost))))
    again = run_program(outcome, what + ": worklark-check after --repair", check)
    if status == 0 and again != 0:
        outcome.wrong.append("%s: --repair said sound, the check after it exits %s" % (what, again))
    run_program(outcome, what + ": worklark -U after --repair", shell, BATCH.encode())
    shutil.rmtree(work, ignore_errors=True)
    return outcome


# ---- the full-screen program on damaged directories -------------------------

def full_screen(sound, work, name, label, damage):
    """Starts worklark in tmux on a damaged directory and leaves it with
    Quit. A fault text, or None when it ran or refused with a message and
    gave the terminal back."""
    directory = damaged_copy(sound, work, name, damage)
    what = "full screen, %s %s" % (name, label)
    try:
        run = tc.run_full_screen(directory, os.path.join(work, "stderr.txt"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    mark = next((m for m in SANITIZER_MARKS if m in run.errors), None)
    if mark:
        run.faults.append("sanitizer report: %s" % run.errors[run.errors.find(mark):][:600])
    if run.status > 0 and not run.errors.strip():
        run.faults.append("ended with status %d and no message" % run.status)
    return "%s: %s" % (what, "; ".join(run.faults)) if run.faults else None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    root = tc.fresh_directory("damaged")
    sound = os.path.join(root, "sound")
    sound_set(sound)

    jobs = []
    for name in LAYOUTS:
        with open(os.path.join(sound, name), "rb") as f:
            data = f.read()
        jobs += [(name, label, damage, reported) for label, damage, reported in damages(name, data, rng)]
    total = Outcome()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(trial, sound, os.path.join(root, "t%d" % i), *job) for i, job in enumerate(jobs)]
        for future in futures:
            outcome = future.result()
            total.runs += outcome.runs
            total.confirmed += outcome.confirmed
            total.crashes += outcome.crashes
            total.wrong += outcome.wrong

    screens = [("TSK.CFG", "truncated to 40", truncate_to(40)), ("SYS.CFG", "zero length", replaced_by(b"")),
               ("INBASKET.TSK", "truncated to 100", truncate_to(100)),
               ("INBASKET.TSK", "a dangling link", as_dangling_link),
               ("RES.DB", "random bytes", replaced_by(bytes(rng.randrange(256) for _ in range(700)))),
               ("CALENDAR.DB", "a directory", as_directory), ("CALENDAR.DB", "truncated to 500", truncate_to(500)),
               ("TSK.CFG", "a FIFO", as_fifo), ("SYS.CFG", "every byte 0xFF", replaced_by(b"\xff" * 18))]
    screen_faults = []
    if tc.tmux_available():
        with concurrent.futures.ThreadPoolExecutor(min(args.jobs, 4)) as pool:
            futures = [pool.submit(full_screen, sound, os.path.join(root, "s%d" % i), *job)
                       for i, job in enumerate(screens)]
            screen_faults = [f.result() for f in futures]
        screen_faults = [f for f in screen_faults if f]
    else:
        print("damaged: tmux is not installed; the full-screen part is skipped")
    for fault in total.crashes + total.wrong + screen_faults:
        print(fault)
    print("damaged: seed %d, %d damaged files, %d runs, %d confirmed updates checked, %d crashes, "
          "%d wrong exit statuses or answers; "
          "full screen: %d damaged directories, %d faults" %
          (args.seed, len(jobs), total.runs, total.confirmed, len(total.crashes), len(total.wrong), len(screens), len(screen_faults)))
    shutil.rmtree(root, ignore_errors=True)
    return 1 if total.crashes or total.wrong or screen_faults else 0


if __name__ == "__main__":
    sys.exit(main())
