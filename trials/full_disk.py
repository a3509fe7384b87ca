"""Runs the line-mode shell and worklark-check with a small file-size limit
(ulimit -f) and on a tiny full tmpfs (when one can be mounted): every
failure must be reported, no program may die of it, and nothing confirmed
may be lost."""

import argparse
import os
import random
import resource
import shutil
import subprocess
import sys
import time

import trial_common as tc

FOLDER = "WORK"
FOLDER_FILE = FOLDER + ".TSK"
TASKS = 200
# What the shell may answer to an update, and what it means for the file.
PERFORMED = "Update Performed"
NOT_SAVED = "Disk Write Error - Update Not Saved"
MAYBE = "Disk Write Error - Task May Be Partly Updated"
SYNC_LOST = "Disk Write Error - Updates Since The Last Sync May Be Lost"


class Tally:
    def __init__(self):
        self.runs = 0
        self.confirmed = 0
        self.refused = 0
        self.faults = []

    def fault(self, text):
        self.faults.append(text)


def limited(limit_bytes):
    if limit_bytes is None:
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))


def run(tally, what, command, stdin=b"", limit=None, allowed=(0, 1)):
    """Runs a program; dying of a signal (SIGXFSZ above all) or a status
    outside `allowed` is a fault. (status, output) or (None, output)."""
    tally.runs += 1
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, timeout=60, preexec_fn=limited(limit))
    except subprocess.TimeoutExpired:
        tally.fault("%s: hung" % what)
        return None, ""
    output = (done.stdout + done.stderr).decode("utf-8", "replace")
    if done.returncode < 0:
        tally.fault("%s: killed by signal %d" % (what, -done.returncode))
        return None, output
    if done.returncode not in allowed:
        tally.fault("%s: status %d" % (what, done.returncode))
    return done.returncode, output


def update_batch(rng, lines):
    out = []
    for _ in range(lines):
        task = rng.randint(1, TASKS)
        value = "%d.%02d" % (rng.randint(0, 200), rng.randint(0, 99))
        out.append((task, value if rng.random() < 0.5 else "+" + value))
    return out


def shell_trial(tally, directory, rng, limit, what):
    """A batch of updates under `limit`; checks each answer against the file.
    Returns (confirmed, refused)."""
    before = tc.read_hours(directory, FOLDER)
    updates = update_batch(rng, 1500)
    text = "FOLDER %s\n" % FOLDER + "".join(
        ("ADD %d %s\n" % (t, v[1:])) if v[0] == "+" else ("SET %d %s\n" % (t, v)) for t, v in updates)
    status, output = run(tally, what + ": worklark -U", [tc.program("worklark"), "-D" + directory, "-U"],
                         text.encode(), limit)
    if status is None:
        return 0, 0
    said = tc.answers(output)
    model = dict(before)
    uncertain = set()
    confirmed = refused = 0
    for i, (task, value) in enumerate(updates):
        answer = said[1 + i].strip() if 1 + i < len(said) else "(no answer)"
        if answer.startswith(PERFORMED):
            model[task] = tc.apply_update(model[task], value)
            uncertain.discard(task)
            confirmed += 1
            if SYNC_LOST in answer:
                uncertain.update(model)  # said: the updates since the last sync may be gone
        elif answer.startswith(NOT_SAVED):
            refused += 1
        elif answer.startswith(MAYBE):
            uncertain.add(task)
            refused += 1
        else:
            tally.fault("%s: %s answered %r" % (what, "SET %d %s" % (task, value), answer))
    after = tc.read_hours(directory, FOLDER)
    if after is None:
        tally.fault("%s: the folder cannot be read back" % what)
        return confirmed, refused
    for task, hours in model.items():
        if task not in uncertain and after.get(task) != hours:
            tally.fault("%s: task %d holds %r, the shell's answers say %r" % (what, task, after.get(task), hours))
    tally.confirmed += confirmed
    tally.refused += refused
    return confirmed, refused


def spoil_count(directory):
    """Sets the folder's task count wrong, which --repair mends."""
    path = os.path.join(directory, FOLDER_FILE)
    with open(path, "r+b") as f:
        f.seek(2)
        f.write(b"\x05\x00")


def repair_trial(tally, directory, limit, what):
    """--repair of a folder with a wrong count under `limit`: it succeeds or
    says it failed, and a later repair without the limit keeps every task."""
    before = tc.read_hours(directory, FOLDER)
    spoil_count(directory)
    check = [tc.program("worklark-check"), "-D", directory]
    status, output = run(tally, what + ": worklark-check --repair", check + ["--repair"], limit=limit)
    line = next((l for l in output.splitlines() if l.startswith(FOLDER_FILE + ":") and "repair" in l), "")
    if status == 0 and "repaired" not in line:
        tally.fault("%s: --repair exits 0 but says %r" % (what, line))
    if "repair failed" in line and status != 1:
        tally.fault("%s: a failed repair exits %s" % (what, status))
    status, output = run(tally, what + ": worklark-check --repair, no limit", check + ["--repair"])
    after = tc.read_hours(directory, FOLDER)
    if after != before:
        tally.fault("%s: the tasks changed across the repairs" % what)
    status, line = tc.check_folder_line(directory, FOLDER_FILE)
    if ": ok," not in line:
        tally.fault("%s: after the repairs: %s" % (what, line))
    return line


def full_screen_start(tally, directory, errors, what, must_run=False, prefix="", steps=()):
    """A full-screen start (with `steps`) in `directory` when the disk is
    full or files cannot grow: it must run or refuse with a message, give the
    terminal back, and leave no half-made folder; with `must_run` it must end
    normally and leave every file sound. The run."""
    tally.runs += 1
    run = tc.run_full_screen(directory, errors, steps, prefix)
    for fault in run.faults:
        tally.fault("%s: %s" % (what, fault))
    if run.status > 0 and not run.errors.strip():
        tally.fault("%s: ended with status %d and no message" % (what, run.status))
    if must_run and run.status != 0:
        tally.fault("%s: ended with status %d: %s" % (what, run.status, run.errors.strip()))
    print("  %s: status %d, %s" % (what, run.status, (run.errors.strip().splitlines() or ["no message"])[-1]))
    print("  %s: left %s" % (what, ", ".join("%s (%d bytes)" % (n, os.path.getsize(os.path.join(directory, n)))
                                           for n in sorted(os.listdir(directory))) or "nothing"))
    if must_run:
        done = subprocess.run([tc.program("worklark-check"), "-D", directory], capture_output=True, text=True)
        if done.returncode != 0:
            tally.fault("%s: worklark-check afterwards: %s" % (what, done.stdout.strip().replace("\n", "; ")))
    for name in os.listdir(directory):
        if name.endswith(".TSK"):
            _, line = tc.check_folder_line(directory, name)
            if ": ok," not in line:
                tally.fault("%s: left %s" % (what, line))
    return run


CREATE_STEPS = [(("M-t",), "Create"), (("type", "c"), "Folder to Create"), (("type", "proj1"), None),
                (("Enter",), ("Created", "Error", "Not Saved", "Could Not")), ((), None)]


def folder_code(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        return f.read(8)[4:7]


def create_trial(tally, directory, errors, what, prefix):
    """Create of a folder when files cannot grow: the screen says so, and
    no half-made folder or reused folder code is left; then Create with
    room enough works."""
    run = full_screen_start(tally, directory, errors, what, prefix=prefix, steps=CREATE_STEPS)
    said = run.screens[3] if len(run.screens) > 3 else ""
    created = os.path.exists(os.path.join(directory, "PROJ1.TSK"))
    if "New Folder Created" in said and not created:
        tally.fault("%s: says New Folder Created, but there is no PROJ1.TSK" % what)
    if not created and not any(w in said for w in ("Error", "Not Saved", "Could Not")):
        tally.fault("%s: Create failed without a message; the screen:\n%s" % (what, said))
    shown = [l.strip() for l in said.splitlines() if any(w in l for w in ("Error", "Not Saved", "Could Not", "Created"))]
    print("  %s: Create says %s" % (what, shown or "nothing"))
    return created


def check_codes(tally, directory, what):
    """Every folder has a folder code of its own (memo files are named by it)."""
    codes = {}
    for name in sorted(os.listdir(directory)):
        if name.endswith(".TSK"):
            codes.setdefault(folder_code(directory, name), []).append(name)
    for code, names in codes.items():
        if len(names) > 1:
            tally.fault("%s: folders %s share the code %s" % (what, ", ".join(names), code.decode("latin-1")))


def fill(mount, keep=0):
    """Fills the file system at `mount`, leaving about `keep` bytes free."""
    fd = os.open(os.path.join(mount, "FILLER"), os.O_WRONLY | os.O_CREAT, 0o600)
    for block in (65536, 4096, 1):
        try:
            while os.write(fd, b"\0" * block) == block:
                pass
        except OSError:
            pass
    if keep:
        os.ftruncate(fd, max(0, os.fstat(fd).st_size - keep))
    os.close(fd)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    rng = random.Random(args.seed)
    tally = Tally()
    root = tc.fresh_directory("full-disk")

    # A file-size limit below the folder's size: the pages past it cannot be
    # written, the others can.
    directory = os.path.join(root, "limit")
    os.makedirs(directory)
    tc.make_folder(directory, FOLDER, TASKS)
    size = os.path.getsize(os.path.join(directory, FOLDER_FILE))
    for limit in (size // 3, size // 2, size - 1000):
        confirmed, refused = shell_trial(tally, directory, rng, limit, "limit %d" % limit)
        print("  limit %d bytes (folder %d): %d updates confirmed, %d refused" % (limit, size, confirmed, refused))
        if confirmed == 0 or refused == 0:
            tally.fault("limit %d: expected both confirmed and refused updates" % limit)
        print("  limit %d bytes: repair: %s" % (limit, repair_trial(tally, directory, limit, "limit %d" % limit)))
    # The check and the shell on a directory whose files cannot grow at all.
    status, output = run(tally, "limit 0: worklark-check", [tc.program("worklark-check"), "-D", directory], limit=0)

    # The full-screen program with a file-size limit: a first start, then
    # Create of a folder that cannot be written.
    if tc.tmux_available():
        errors = os.path.join(root, "stderr.txt")
        for blocks in (1, 2):
            directory = os.path.join(root, "screen-limit-%d" % blocks)
            os.makedirs(directory)
            full_screen_start(tally, directory, errors, "first start, ulimit -f %d" % blocks,
                              prefix="ulimit -f %d;" % blocks)
            full_screen_start(tally, directory, errors, "the start after it, no limit", must_run=True)
            create_trial(tally, directory, errors, "Create with ulimit -f %d" % blocks, "ulimit -f %d;" % blocks)
            full_screen_start(tally, directory, errors, "Create with no limit", must_run=True, steps=CREATE_STEPS)
            check_codes(tally, directory, "ulimit -f %d" % blocks)
    else:
        print("full_disk: tmux is not installed; the full-screen parts are skipped")

    # A tiny tmpfs filled to the last byte.
    mount = os.path.join(root, "tmpfs")
    os.makedirs(mount)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mount],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        print("full_disk: cannot mount a tmpfs (%s); that part is skipped" % mounted.stderr.strip())
    else:
        try:
            directory = os.path.join(mount, "data")
            os.makedirs(directory)
            os.makedirs(os.path.join(mount, "empty"))
            tc.make_folder(directory, FOLDER, TASKS)
            fill(mount)
            confirmed, refused = shell_trial(tally, directory, rng, None, "full tmpfs")
            print("  full tmpfs: %d updates confirmed, %d refused" % (confirmed, refused))
            print("  full tmpfs: repair: %s" % repair_trial(tally, directory, None, "full tmpfs"))
            # Creating a folder needs room: FOLDER of a new name is refused.
            status, output = run(tally, "full tmpfs: FOLDER of a new name",
                                 [tc.program("worklark"), "-D" + directory, "-U"], b"FOLDER NEWONE\nQUIT\n")
            if os.path.exists(os.path.join(directory, "NEWONE.TSK")):
                _, line = tc.check_folder_line(directory, "NEWONE.TSK")
                if ": ok," not in line:
                    tally.fault("full tmpfs: FOLDER NEWONE left %s" % line)
            # First starts with a little room left: whatever they leave must
            # let a start with room enough go on normally.
            filler = os.path.join(mount, "FILLER")
            for keep in (0, 2048, 4096, 8192, 12288, 16384, 24576):
                empty = os.path.join(mount, "empty%d" % keep)
                os.makedirs(empty)
                os.remove(filler)
                fill(mount, keep)
                full_screen_start(tally, empty, os.path.join(root, "stderr.txt"),
                                  "first start, %d bytes free" % keep)
                os.remove(filler)
                fill(mount, 150000)
                full_screen_start(tally, empty, os.path.join(root, "stderr.txt"),
                                  "the start after it, room enough", must_run=True)
                shutil.rmtree(empty)
            # Create on the full disk, then with room again.
            screen = os.path.join(mount, "screen")
            os.makedirs(screen)
            full_screen_start(tally, screen, os.path.join(root, "stderr.txt"), "a start with room", must_run=True)
            os.remove(filler)
            fill(mount)
            create_trial(tally, screen, os.path.join(root, "stderr.txt"), "Create on the full tmpfs", "")
            os.remove(filler)
            fill(mount, 150000)
            full_screen_start(tally, screen, os.path.join(root, "stderr.txt"), "Create with room again",
                              must_run=True, steps=CREATE_STEPS)
            check_codes(tally, screen, "full tmpfs")
        finally:
            # The tmux pane may take a moment to leave the mount.
            for _ in range(50):
                if subprocess.run(["umount", mount], capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            else:
                subprocess.run(["umount", "-l", mount])
    shutil.rmtree(root, ignore_errors=True)
    for fault in tally.faults:
        print(fault)
    print("full_disk: seed %d, %d runs, %d updates confirmed and checked, %d refused with a message, %d faults" %
          (args.seed, tally.runs, tally.confirmed, tally.refused, len(tally.faults)))
    return 1 if tally.faults else 0


if __name__ == "__main__":
    sys.exit(main())
