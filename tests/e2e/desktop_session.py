"""A private X desktop for one test run: Xvfb, a session bus, the accessibility bus and the
programs started on them, all ended again on every way out of the run."""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SETTLE_LIMIT = 10.0  # seconds a window gets to finish drawing
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36


class Failure(Exception):
    """A check that did not hold; its text is the whole report."""


def fail(message):
    raise Failure(message)


def run_window_test(description, run, arguments):
    """The main() of a window test: arguments is a list of (name, help) of required options
    "--name"; run gets them parsed. A Failure is "FAIL: ..." on standard error and status 1."""
    import argparse

    parser = argparse.ArgumentParser(description=description)
    for name, help_text in arguments:
        parser.add_argument(f"--{name}", required=True, help=help_text)
    args = parser.parse_args()
    try:
        run(args)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


def wait_until(what, probe, timeout=20.0, interval=0.1):
    """Calls probe until it returns something true and returns that; fails naming what
    was awaited when the time is up."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
        except Failure:
            raise
        except Exception as error:  # the desktop may be between two states
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            fail(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def _die_with_parent():
    # A helper killed outright (a test time-out) still takes its children with it.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _raise_on_signal(signum, _frame):
    raise Failure(f"stopped by signal {signum}")


class DesktopSession:
    """Use as a context manager; everything started through it ends with it."""

    def __init__(self, width=1280, height=1024):
        self.width, self.height = width, height
        self._children = []
        self.runtime_dir = None
        self.env = None
        self.display = None

    def __enter__(self):
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, _raise_on_signal)
        # Helpers that the bus launchers start are handed to us when their parent goes, so
        # that they too can be ended and reaped.
        ctypes.CDLL(None).prctl(_PR_SET_CHILD_SUBREAPER, 1)
        try:
            self.runtime_dir = tempfile.mkdtemp(prefix="orvalen-e2e-")
            os.chmod(self.runtime_dir, 0o700)
            self.env = self._base_env()
            self._start_x()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, _exc, _tb):
        if exc_type is not None and self.runtime_dir:
            for name in sorted(os.listdir(self.runtime_dir)):
                if name.endswith(".log"):
                    print(f"--- {name}:\n{self._log(name)}", file=sys.stderr)
        self.close()
        return False

    def _base_env(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                     "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                     "QT_ACCESSIBILITY", "SESSION_MANAGER"):
            env.pop(name, None)
        env.update({
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "HOME": self.runtime_dir,  # the save dialog and the desktop caches stay in here
            "XDG_CONFIG_HOME": os.path.join(self.runtime_dir, "config"),
            "XDG_CACHE_HOME": os.path.join(self.runtime_dir, "cache"),
            "XDG_DATA_HOME": os.path.join(self.runtime_dir, "data"),
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        return env

    def spawn(self, argv, env=None, log=None, **kwargs):
        """Starts a program in a process group of its own, ended when the session closes;
        what it prints goes to the file log in the session's folder, if given."""
        log_file = open(os.path.join(self.runtime_dir, log), "wb") if log else None
        if log_file:
            kwargs.setdefault("stdout", log_file)
            kwargs["stderr"] = log_file
        try:
            process = subprocess.Popen(argv, env=env or self.env, start_new_session=True,
                                       preexec_fn=_die_with_parent, **kwargs)
        finally:
            if log_file:
                log_file.close()
        self._children.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                           "-screen", "0", f"{self.width}x{self.height}x24"],
                          pass_fds=(write_end,), log="xvfb.log")
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or xvfb.poll() is not None:
                os.close(read_end)
                fail("Xvfb did not start: " + self._log("xvfb.log"))
            if select.select([read_end], [], [], remaining)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            fail("Xvfb gave no display number: " + self._log("xvfb.log"))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_buses(self):
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--print-address=1"], stdout=subprocess.PIPE, log="session-bus.log")
        if not select.select([bus.stdout], [], [], 20)[0]:
            fail("the session bus did not start")
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail("the session bus gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], log="at-spi.log")
        # The accessibility libraries of this process talk to the buses of this session.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = self.env[name]

    def wait_for_line(self, process, line, what, timeout=20):
        """Waits until a program started with stdout=PIPE prints line."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                fail(f"timed out after {timeout} s waiting for {what}")
            if select.select([process.stdout], [], [], remaining)[0]:
                got = process.stdout.readline()
                if not got:
                    fail(f"{what}: the program ended (exit code {process.wait()})")
                if got.rstrip(b"\n") == line:
                    return

    def _log(self, name):
        try:
            with open(os.path.join(self.runtime_dir, name), errors="replace") as log:
                return log.read().strip()[-2000:] or "(no output)"
        except OSError:
            return "(no log)"

    def run(self, argv, timeout=30, **kwargs):
        """Runs a short tool on this display and returns its standard output."""
        try:
            done = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout,
                                  **kwargs)
        except subprocess.TimeoutExpired:
            fail(f"{argv[0]} did not finish in {timeout} s")
        if done.returncode != 0:
            fail(f"{' '.join(argv)} failed ({done.returncode}): "
                 f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout

    def window_id(self, title, timeout=20):
        """The X window whose title is exactly title, once it is mapped."""
        def probe():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^" + title + "$"],
                                   env=self.env, capture_output=True, timeout=10)
            ids = found.stdout.split()
            return ids[0].decode() if ids else None
        return wait_until(f'a window titled "{title}" on {self.display}', probe, timeout)

    def screenshot(self, window, path, area=None):
        """Saves the window, or an area of the screen (x, y, width, height) with every window
        in it, as a PNG once two grabs in a row show the same pixels."""
        previous = None
        deadline = time.monotonic() + SETTLE_LIMIT
        grab = os.path.join(self.runtime_dir, "grab.xwd")
        while True:
            if area:  # import draws the pop-up windows over the root; xwd -root leaves them black
                self.run(["/usr/bin/import", "-window", "root", "-crop",
                          "{2}x{3}+{0}+{1}".format(*area), "+repage", "xwd:" + grab])
            else:
                self.run(["xwd", "-silent", "-id", window, "-out", grab])
            with open(grab, "rb") as f:
                pixels = f.read()
            if pixels == previous:
                break
            if time.monotonic() >= deadline:
                fail(f"the screen kept changing for {SETTLE_LIMIT:.0f} s; no screenshot")
            previous = pixels
            time.sleep(0.3)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        self.run(["/usr/bin/convert", grab, "-strip", "png:" + path])
        return path

    def close(self):
        for process in reversed(self._children):
            _end(process)
        self._children.clear()
        _end_orphans()
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None


def _end_orphans(grace=5.0):
    """Ends and reaps whatever descendants outlived the process groups they began in."""
    me = str(os.getpid())
    deadline = time.monotonic() + grace
    while True:
        orphans = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as stat:
                        fields = stat.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if fields[1] == me:
                    orphans.append((int(entry), fields[0]))
        for pid, state in orphans:
            if state != "Z":
                try:
                    os.kill(pid, signal.SIGKILL if time.monotonic() > deadline else signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
        if not orphans:
            return
        if time.monotonic() > deadline + grace:
            print(f"warning: processes left over: {orphans}", file=sys.stderr)
            return
        time.sleep(0.1)


def _end(process, grace=5.0):
    """Ends a process group we started: politely first, then for good."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)  # whatever is left in its group
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        print(f"warning: process {process.pid} did not end", file=sys.stderr)
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()
