"""What the full-screen trials share: a data directory with a big folder of
tagged tasks with memos, the long full-screen commands as key sequences,
one run of the program in tmux that can be killed, and the count of every
task and memo across the folders and the transfer files waiting for them."""

import collections
import os
import random
import shutil
import signal
import struct
import subprocess
import time

import trial_common as tc

# The folders of the template, in the order the pick lists show them.
FOLDERS = ["BIG", "INBASKET", "TGT", "WAIT"]
EXPORT_NAME = "BIGX"
BROWSER_HEADING = "Sta- Pri-"
TASKS_MENU = "Re-Index"
SMALL_FOLDER = 20  # tasks of TGT and WAIT
COUNTER_START = 1000000  # SYS.CFG's next task number: far above every task of the template

# The template's calendars (the company's and each of CALENDAR_PEOPLE
# people's) hold the years CALENDAR_FROM to CALENDAR_TO, so that Calendar
# Purge has years before the current one to remove.
CURRENT_YEAR = time.localtime().tm_year
CALENDAR_FROM = CURRENT_YEAR - 4
CALENDAR_TO = CURRENT_YEAR + 1
CALENDAR_PEOPLE = 8
WHOLE_YEARS = tuple(range(CALENDAR_FROM, CALENDAR_TO + 1))
PURGED_YEARS = tuple(range(CURRENT_YEAR, CALENDAR_TO + 1))
CALENDAR_CHAINS = ["company"] + ["TRIAL%d" % i for i in range(1, CALENDAR_PEOPLE + 1)]

TASK_SIZE = 183
DESCRIPTION = (63, 50)
MEMO_MARK = 150


def library():
    path = os.environ.get("FAIL_CALL_LIBRARY") or os.path.join(tc.BUILD, "trials", "libfail_call.so")
    if not os.path.exists(path):
        raise SystemExit("trials: %s is not built (run make build first)" % path)
    return path


# ---- the count of tasks and memos ------------------------------------------

class World:
    """Every task of the data directory by description: where each one is
    (folder files and the NAME.CPY files waiting for them) and how many memos
    are missing or hold another task's text."""

    def __init__(self):
        self.places = collections.defaultdict(list)  # description -> ["BIG.TSK", "TGT.CPY", ...]
        self.hours = {}                                # (place, description) -> hours text
        self.memos_lost = []
        self.unreadable = []
        self.years = {}            # calendar chain -> its years, as "trials_folder years" prints them
        self.calendar_faults = []  # chains neither whole nor purged, or missing

    def count(self, description):
        return len(self.places.get(description, ()))

    def total(self):
        return sum(len(p) for p in self.places.values())


def list_folder(directory, name):
    """[(number, description, memo state, hours)] of a folder, or None."""
    done = subprocess.run([tc.program("trials_folder"), "list", directory, name], capture_output=True)
    if done.returncode != 0:
        return None
    rows = []
    for line in done.stdout.decode("latin-1").splitlines():
        number, description, memo, hours = (line.split("\t") + ["", "", ""])[:4]
        rows.append((int(number), description, memo, hours))
    return rows


def transfer_entries(path):
    """[(description, memo ok)] of a transfer file (NAME.CPY or NAME.EXP),
    as far as its entries are whole."""
    data = open(path, "rb").read()
    out = []
    at = 0
    while at + 2 + TASK_SIZE <= len(data):
        task = data[at + 2:at + 2 + TASK_SIZE]
        at += 2 + TASK_SIZE
        description = task[DESCRIPTION[0]:DESCRIPTION[0] + DESCRIPTION[1]].split(b"\0")[0].decode("latin-1").rstrip()
        memo_ok = True
        if task[MEMO_MARK:MEMO_MARK + 1] not in (b" ", b"\0"):
            if at + 2 > len(data):
                break
            (length,) = struct.unpack_from("<H", data, at)
            memo = data[at + 2:at + 2 + length]
            at += 2 + length
            memo_ok = memo.rstrip(b"\r\n ") == ("memo of %s" % description).encode("latin-1")
        out.append((description, memo_ok))
    return out


def calendar_years(directory):
    """{chain: (years...)} of CALENDAR.DB ("company" and each person's name;
    a year whose marked day does not name it ends in "!"), or None when it
    cannot be read."""
    done = subprocess.run([tc.program("trials_folder"), "years", directory], capture_output=True)
    if done.returncode != 0:
        return None
    chains = {}
    for line in done.stdout.decode("latin-1").splitlines():
        name, _, years = line.partition("\t")
        chains[name] = tuple(int(y) if y.isdigit() else y for y in years.split())
    return chains


def calendar_faults(chains):
    """What is wrong with the template's calendars: each chain must hold all
    its years or exactly those that a purge keeps."""
    if chains is None:
        return ["CALENDAR.DB or RES.DB cannot be read"]
    faults = []
    for name in CALENDAR_CHAINS:
        years = chains.get(name)
        if years is None:
            faults.append("%s: no calendar" % name)
        elif years not in (WHOLE_YEARS, PURGED_YEARS):
            faults.append("%s: years %s" % (name, " ".join(map(str, years))))
    return faults


def world_of(directory):
    world = World()
    world.years = calendar_years(directory)
    world.calendar_faults = calendar_faults(world.years)
    for entry in sorted(os.listdir(directory)):
        base, _, extension = entry.partition(".")
        if extension == "TSK":
            rows = list_folder(directory, base)
            if rows is None:
                world.unreadable.append(entry)
                continue
            for _, description, memo, hours in rows:
                world.places[description].append(entry)
                world.hours[(entry, description)] = hours
                if memo == "lost":
                    world.memos_lost.append("%s in %s" % (description, entry))
        elif extension == "CPY":
            for description, memo_ok in transfer_entries(os.path.join(directory, entry)):
                world.places[description].append(entry)
                if not memo_ok:
                    world.memos_lost.append("%s in %s" % (description, entry))
    return world


def compare(before, after, now):
    """(lost, duplicated) descriptions of `now` against the world before the
    command and the one a finished command leaves: a task is lost when it is
    in fewer places than both, duplicated when in more than both."""
    lost, duplicated = [], []
    for description in set(before.places) | set(after.places) | set(now.places):
        low = min(before.count(description), after.count(description))
        high = max(before.count(description), after.count(description))
        if now.count(description) < low:
            lost.append(description)
        elif now.count(description) > high:
            duplicated.append(description)
    return sorted(lost), sorted(duplicated)


def check_sound(directory):
    """(sound, worklark-check's output)."""
    done = subprocess.run([tc.program("worklark-check"), "-D", directory], capture_output=True, text=True)
    return done.returncode == 0, done.stdout + done.stderr


# ---- one run of the full screen --------------------------------------------

class Screen:
    """worklark -c on `directory` in tmux, its pid kept so it can be killed;
    `env` is put before the program (e.g. LD_PRELOAD for the fault trial)."""

    def __init__(self, directory, work, env=None):
        self.directory = directory
        self.pid_path = os.path.join(work, "worklark.pid")
        self.errors_path = os.path.join(work, "worklark.err")
        for path in (self.pid_path, self.errors_path):
            if os.path.exists(path):
                os.remove(path)
        words = " ".join("%s=%s" % (k, tc.quote(v)) for k, v in (env or {}).items())
        inner = "echo $$ > %s; exec env %s %s -c %s 2>%s" % (
            tc.quote(self.pid_path), words, tc.quote(tc.program("worklark")), tc.quote("-d" + directory),
            tc.quote(self.errors_path))
        self.session = tc.Tmux(directory, "sh -c %s" % tc.quote(inner))

    def pid(self):
        for _ in range(100):
            try:
                return int(open(self.pid_path).read().strip())
            except (OSError, ValueError):
                time.sleep(0.02)
        return None

    def screen(self):
        return self.session.screen()

    def keys(self, *keys):
        for key in keys:
            if isinstance(key, tuple) and key[0] == "type":
                self.session.tmux("send-keys", "-l", "-t", "t", key[1])
            else:
                self.session.keys(key)
            time.sleep(0.05)

    def wait_for(self, texts, seconds=15.0):
        return self.session.wait_for(list(texts), seconds)

    def wait_gone(self, text, seconds=15.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text not in self.screen():
                return True
            time.sleep(0.05)
        return False

    def ended(self):
        return "[modes]" in self.screen()

    def status(self):
        lines = [l for l in self.screen().splitlines() if l.startswith("[exit ")]
        return int(lines[-1][6:-1]) if lines else None

    def errors(self):
        try:
            return open(self.errors_path, encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def kill(self):
        """SIGKILL, then waits (2 s at most) until the process is gone."""
        pid = self.pid()
        if not pid:
            return
        try:
            os.kill(pid, signal.SIGKILL)
            deadline = time.monotonic() + 2.0
            while time.monotonic() < deadline:
                os.kill(pid, 0)
                time.sleep(0.02)
        except ProcessLookupError:
            pass

    def past_title(self):
        """Takes the title screen away; True once the menu bar waits."""
        for _ in range(4):
            seen = self.wait_for([tc.TITLE_PROMPT, tc.WEEKEND_QUESTION, tc.MENU_LINE, "[modes]"], 10)
            if seen == tc.TITLE_PROMPT:
                self.keys("Space")
            elif seen == tc.WEEKEND_QUESTION:
                self.keys("y")
            else:
                return seen == tc.MENU_LINE
            time.sleep(0.3)
        return False

    def quit(self):
        """Leaves by Quit (taking messages and forms away first); the exit
        status, or None when the program did not end."""
        for _ in range(10):
            seen = self.wait_for([tc.QUIT_PROMPT, "[modes]"], 3)
            if seen == "[modes]":
                return self.status()
            if seen == tc.QUIT_PROMPT:
                self.keys("Enter")
            else:
                self.keys("Escape")
                time.sleep(0.3)
                self.keys("M-q")
        return None

    def close(self):
        self.session.close()


# ---- the commands ----------------------------------------------------------

def pick(name):
    """The keys that move a pick list of the template's folders to `name`."""
    return ["Right"] * FOLDERS.index(name)


def select_steps(name):
    return [(["M-t"], TASKS_MENU), (["s"], "Pick A Task Folder"), (pick(name) + ["Enter"], "Folder: " + name),
            ([], None)]


VIEW_STEPS = [(["M-t"], TASKS_MENU), (["v"], BROWSER_HEADING)]
BIG_BROWSER = select_steps("BIG") + VIEW_STEPS


class Command:
    """A long command: the steps that lead up to it ((keys, text to wait
    for) pairs), the keys that start it, and the texts that say it ended:
    `done` when it did its work, `refused` when it said why not."""

    def __init__(self, name, steps, go, done, refused=(), gone=None):
        self.name = name
        self.steps = steps
        self.go = go
        self.done = done
        self.refused = refused
        self.gone = gone  # a text whose going away also says it ended


FAILURE_TEXTS = ("Alert", "Error", "Failed", "Cannot", "Not Saved", "Not Undone", "Canceled", "Aborted",
                 "In Use", "Nothing Taken In", "Remains", "Incomplete", "Damaged")

COMMANDS = [
    Command("move", BIG_BROWSER + [(["C-v"], "Pick Folder For Move"), (pick("TGT"), None)], ["Enter"],
            ["Move Completed"], ["Move Failed", "In Use", "Not Undone", "Cannot Reopen"]),
    Command("copy", BIG_BROWSER + [(["C-o"], "Pick Folder For Copy"), (pick("TGT"), None)], ["Enter"],
            ["Copy Completed"], ["Copy Failed", "In Use", "Not Undone", "Cannot Reopen"]),
    Command("delete-tagged", BIG_BROWSER + [(["C-y"], "Delete Tagged Tasks")], ["y"], ["    0 Tasks"],
            ["Not Saved", "Error"]),
    Command("import", select_steps("TGT") + [(["M-t"], TASKS_MENU), (["i"], "Pick Folder to Import")], ["Enter"], [],
            ["Import Failed", "Nothing Taken In", "Error", "Cannot Reopen"], gone="IMPORTING"),
    Command("select", [(["M-t"], TASKS_MENU), (["s"], "Pick A Task Folder"), (pick("WAIT"), None)], ["Enter"],
            [], ["Nothing Taken In", "Remains", "Error", "Cannot", "Damaged"], gone="Folder Opened"),
    Command("reindex", select_steps("BIG") + [(["M-t"], TASKS_MENU), (["r"], "Re-Index Task Database")], ["y"], [],
            ["Error"], gone="Re-Indexing Task Database"),
    Command("calendar-purge", [(["M-p"], "Calendar Purge"), (["p"], "Purge All Years Before")], ["y"],
            ["Purge Complete"], ["Error", "Damaged"]),
    Command("task-save", BIG_BROWSER + [(["IC"], "Task Details"), (["Down"] * 11 + [("type", "trial task saved")], None)],
            ["F6"], [], ["Error", "Not Saved", "Invalid"], gone="Task Details"),
    # Changes the first task's date reported, assignee and priority (the
    # recorder is typed anew, since the template's is nobody in RES.DB): it
    # moves in three lists.
    Command("task-change", BIG_BROWSER + [(["Enter"], "Task Details"),
                                          ([("type", "TRIAL1"), "Down", ("type", "123125"), "Down", "Down", "Down",
                                            ("type", "TRIAL3"), "Down", ("type", "9")], None)],
            ["F6"], [], ["Error", "Not Saved", "Invalid"], gone="Task Details"),
    Command("report", select_steps("BIG") + [(["M-r"], "Produce Task Reports"), (["f"], "Name of Output File"),
                                             ([("type", "TRIAL"), "Enter"], "Pick Sort"), (["Enter"], "Select")],
            ["Enter"], ["Report Complete"], ["Report Canceled", "Error", "Incomplete", "Aborted"]),
]
COMMAND_NAMES = [c.name for c in COMMANDS]


def command(name):
    return COMMANDS[COMMAND_NAMES.index(name)]


def lead_up(screen, cmd):
    """Runs the command's steps; the texts that did not show (empty when all
    did)."""
    missing = []
    for keys, wait in cmd.steps:
        screen.keys(*keys)
        if wait:
            if not screen.wait_for([wait], 15):
                missing.append(wait)
                break
        else:
            time.sleep(0.4)
    return missing


def wait_ended(screen, cmd, seconds=120.0):
    """Waits for the command to end: "done", "refused", "gone" (its `gone`
    text was shown and went away, or never showed within a second), "ended"
    (the program) or None."""
    start = time.monotonic()
    seen = False
    while time.monotonic() < start + seconds:
        shown = screen.screen()
        if any(t in shown for t in cmd.refused):
            return "refused"
        if any(t in shown for t in cmd.done):
            return "done"
        if cmd.gone:
            if cmd.gone in shown:
                seen = True
            elif seen or time.monotonic() > start + 1.0:
                return "gone"
        if "[modes]" in shown:
            return "ended"
        time.sleep(0.03)
    return None


# ---- the template data directory -------------------------------------------

def set_task_counter(directory, value):
    path = os.path.join(directory, "SYS.CFG")
    data = bytearray(open(path, "rb").read())
    struct.pack_into("<I", data, 0, value)
    open(path, "wb").write(bytes(data))


def make_template(directory, tasks, log=print):
    """A data directory after a first start, with BIG (`tasks` tagged tasks
    with memos), TGT and WAIT (SMALL_FOLDER tasks each) and INBASKET; WAIT.CPY holds a
    copy of BIG's tasks (made by the program's Copy) and BIGX.EXP an export of
    them (Tasks / Export); the calendars hold the years CALENDAR_FROM to
    CALENDAR_TO, and TASKIDS.CFG the directory's id."""
    os.makedirs(directory, exist_ok=True)
    work = directory + ".work"
    os.makedirs(work, exist_ok=True)
    first = tc.run_full_screen(directory, os.path.join(work, "first.err"))
    if first.status != 0:
        raise SystemExit("trials: the template's first start failed: %s %s" % (first.status, first.faults))
    subprocess.run([tc.program("trials_folder"), "calendar", directory, str(CALENDAR_FROM), str(CALENDAR_TO),
                    str(CALENDAR_PEOPLE)], check=True)
    for args in (["BIG", str(tasks), "memos", "tagged", "code=BIG", "first=1"],
                 ["TGT", str(SMALL_FOLDER), "memos", "code=TGT", "first=900001"],
                 ["WAIT", str(SMALL_FOLDER), "memos", "code=WAI", "first=950001"]):
        subprocess.run([tc.program("trials_folder"), "make", directory] + args, check=True)
    set_task_counter(directory, COUNTER_START)
    screen = Screen(directory, work)
    try:
        if not screen.past_title():
            raise SystemExit("trials: the template run did not reach the menu:\n" + screen.screen())
        steps = BIG_BROWSER + [(["C-o"], "Pick Folder For Copy"), (pick("WAIT") + ["Enter"], "Copy Completed"),
                               (["Space"], None), (["C-x"], "Name of EXPORT File"),
                               ([("type", EXPORT_NAME), "Enter"], None)]
        missing = lead_up(screen, Command("template", steps, [], []))
        if missing:
            raise SystemExit("trials: making the template, %r never showed:\n%s" % (missing, screen.screen()))
        screen.wait_gone("EXPORTING", 120)
        if screen.quit() != 0:
            raise SystemExit("trials: the template run did not end normally:\n" + screen.screen())
    finally:
        screen.close()
    for name in ("WAIT.CPY", EXPORT_NAME + ".EXP"):
        if not os.path.exists(os.path.join(directory, name)):
            raise SystemExit("trials: the template has no %s" % name)
    # An export gives the directory its TASKIDS.CFG (its random id), so that
    # every copy of the template exports the same ids.
    subprocess.run([tc.program("worklark-export"), "-D", directory, "BIG", "--format", "json", "-o",
                    os.path.join(work, "ids.json")], check=True, capture_output=True)
    sound, report = check_sound(directory)
    if not sound:
        raise SystemExit("trials: the template is not sound:\n" + report)
    if calendar_years(directory) != {name: WHOLE_YEARS for name in CALENDAR_CHAINS}:
        raise SystemExit("trials: the template's calendars are not as made: %s" % calendar_years(directory))
    log("template: %d tasks with memos in BIG, %s" % (tasks, ", ".join(sorted(
        e for e in os.listdir(directory) if not e.endswith(".MMO")))))
    shutil.rmtree(work, ignore_errors=True)


def copy_template(template, directory):
    if os.path.exists(directory):
        shutil.rmtree(directory)
    shutil.copytree(template, directory, symlinks=True)


def begin(name, args, summary):
    """The start of a full-screen trial: None when tmux is missing (said),
    else (random generator from --seed, work directory, template made with
    --tasks tasks)."""
    if not tc.tmux_available():
        print("%s: tmux is not installed; skipped" % name)
        return None
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("%s: seed %d, %d tasks, %s" % (name, seed, args.tasks, summary))
    work = tc.fresh_directory(name)
    template = os.path.join(work, "template")
    try:
        make_template(template, args.tasks, log=lambda text: print("  " + text))
    except BaseException:
        tc.remove_directory(work)
        raise
    return random.Random(seed), work, template
