"""What the trial scripts share: where the programs are, a fresh data
directory, a folder of many tasks, reading its hours back, and the model of
the hours that the line-mode shell keeps."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD", os.path.join(ROOT, "build"))
if not os.path.isabs(BUILD):
    BUILD = os.path.join(ROOT, BUILD)
PROMPT = re.compile(r"\S{0,40}?-> ")


def program(name):
    """Path of a built program (worklark, worklark-check, trials_folder)."""
    for path in (os.path.join(BUILD, name), os.path.join(BUILD, "trials", name)):
        if os.access(path, os.X_OK):
            return path
    sys.exit("trials: %s is not built under %s (run make build first)" % (name, BUILD))


def fresh_directory(tag):
    return tempfile.mkdtemp(prefix="worklark-%s-" % tag)


def remove_directory(path):
    shutil.rmtree(path, ignore_errors=True)


def make_folder(directory, name, count):
    subprocess.run([program("trials_folder"), "make", directory, name, str(count)], check=True)


def read_hours(directory, name, quiet=False):
    """{task number: hours text} of the folder's live tasks (the first record
    of a number, as the shell takes it), or None when the folder cannot be
    read back whole."""
    done = subprocess.run([program("trials_folder"), "dump", directory, name], capture_output=True)
    if done.returncode != 0:
        if not quiet:
            sys.stderr.write(done.stderr.decode("latin-1"))
        return None
    hours = {}
    for line in done.stdout.decode("ascii").splitlines():
        number, _, text = line.partition(" ")
        hours.setdefault(int(number), text)
    return hours


def check_folder_line(directory, file_name, repair=False):
    """(exit status, the line worklark-check prints for `file_name`)."""
    command = [program("worklark-check"), "-D", directory] + (["--repair"] if repair else [])
    done = subprocess.run(command, capture_output=True, text=True)
    lines = [l for l in done.stdout.splitlines() if l.startswith(file_name + ":")]
    return done.returncode, "\n".join(lines)


def apply_update(stored, value):
    """The hours text the shell stores for `value` ("5", "+1.25", "-2") over
    the stored text: the same double arithmetic and "%7.2f" rounding."""
    sign = value[0]
    amount = float(value.lstrip("+-"))
    old = float(stored.strip() or "0")
    hours = old + amount if sign == "+" else old - amount if sign == "-" else amount
    if -0.005 < hours < 0.005:
        hours = 0.0
    return "%7.2f" % hours


def answers(output):
    """The shell's answer to each line, in order: the text between one prompt
    (the folder's name or nothing, then "-> ") and the next; an empty answer
    leaves the next prompt on the same line. The last answer may be cut short
    by a kill."""
    return PROMPT.split(output)[1:]


def confirmed(answer):
    return "Update Performed\n" in answer


class Tmux:
    """A tmux server of our own (its own socket, no configuration file)
    running one command (after the shell words `prefix`, in a subshell) in
    an 80x25 xterm-256color pane. After the command
    ends the pane prints "[exit N]" and the terminal's modes, then waits."""

    count = 0

    def __init__(self, directory, command, prefix=""):
        Tmux.count += 1
        self.socket = "worklark-trials-%d-%d" % (os.getpid(), Tmux.count)
        inner = ("cd %s && (%s env -u TMUX TERM=xterm-256color LC_ALL=C.UTF-8 %s); "
                 "echo \"[exit $?]\"; stty -a | tr -s ' ;\\n' '\\n\\n\\n' | "
                 "grep -E '^-?(icanon|echo|icrnl|opost)$' | tr '\\n' ' '; echo '[modes]'; exec sleep 3600"
                 % (quote(directory), prefix, command))
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "t", inner)

    def tmux(self, *words):
        env = dict(os.environ)
        env.pop("TMUX", None)
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(words),
                              capture_output=True, text=True, env=env).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def alternate_screen(self):
        return self.tmux("display-message", "-p", "-t", "t", "#{alternate_on}").strip() == "1"

    def wait_for(self, texts, seconds=10.0):
        """The first of `texts` on the screen (or None after `seconds`)."""
        deadline = time.monotonic() + seconds
        while True:
            shown = self.screen()
            for text in texts:
                if text in shown:
                    return text
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def close(self):
        self.tmux("kill-server")


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def tmux_available():
    return shutil.which("tmux") is not None


TITLE_PROMPT = "Press any key to begin"
WEEKEND_QUESTION = "Are You Normally Open On Weekends"
QUIT_PROMPT = "Return to Operating System"
MENU_LINE = "Select, Create, Work With Task Folders"


class FullScreenRun:
    """What one run of the full-screen program showed: its exit status (-1
    when it did not end), standard error, the screen after each step, and
    what went wrong with the terminal."""

    def __init__(self):
        self.status = -1
        self.errors = ""
        self.screens = []
        self.faults = []


def run_full_screen(directory, errors_path, steps=(), prefix=""):
    """Starts worklark -c on `directory` in tmux (after the shell words
    `prefix`, e.g. "ulimit -f 1;"), takes it past the title and the weekend
    question, runs `steps` ((keys, texts to wait for) pairs; keys are tmux
    key names, or ("type", text); no text: a short pause), then leaves with
    Quit. A program that refuses
    to start simply ends. Checks that it ended, was not killed by a signal,
    and gave the terminal back (main screen, canonical mode, echo)."""
    run = FullScreenRun()
    command = "%s -c %s 2>%s" % (quote(program("worklark")), quote("-d" + directory), quote(errors_path))
    session = Tmux(directory, command, prefix)
    try:
        seen = None
        for _ in range(4):
            seen = session.wait_for([TITLE_PROMPT, WEEKEND_QUESTION, MENU_LINE, "[modes]"], 10)
            if seen == TITLE_PROMPT:
                session.keys("Space")
            elif seen == WEEKEND_QUESTION:
                session.keys("y")
            else:
                break
            time.sleep(0.3)
        if seen == MENU_LINE:
            for keys, wait in steps:
                if keys and keys[0] == "type":
                    session.tmux("send-keys", "-l", "-t", "t", keys[1])
                elif keys:
                    session.keys(*keys)
                waits = [wait] if isinstance(wait, str) else list(wait or ())
                if waits:
                    session.wait_for(waits + ["[modes]"], 5)
                else:
                    time.sleep(0.5)
                run.screens.append(session.screen())
        ended = None
        for _ in range(8):
            seen = session.wait_for([QUIT_PROMPT, "[modes]"], 3)
            if seen == "[modes]":
                ended = session.screen()
                break
            if seen == QUIT_PROMPT:
                session.keys("Enter")
            else:
                # A message or form in the way: take it away, then Quit.
                session.keys("Escape")
                time.sleep(0.3)
                session.keys("M-q")
        if os.path.exists(errors_path):
            run.errors = open(errors_path, encoding="utf-8", errors="replace").read()
        if ended is None:
            run.faults.append("did not end; the screen:\n%s" % session.screen())
            return run
        status = [l for l in ended.splitlines() if l.startswith("[exit ")]
        run.status = int(status[-1][6:-1]) if status else -1
        modes = [l for l in ended.splitlines() if "[modes]" in l]
        if run.status < 0 or run.status >= 128:
            run.faults.append("died (status %d): %s" % (run.status, run.errors[:600]))
        if session.alternate_screen():
            run.faults.append("the terminal was left in the alternate screen")
        if not modes or "-icanon" in modes[-1] or "-echo " in modes[-1] + " ":
            run.faults.append("the terminal modes were not given back: %s" % modes)
        return run
    finally:
        session.close()
