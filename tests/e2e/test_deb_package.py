"""The Debian package as a user installs it: CPack builds the .deb, apt installs it with the
Qt run-time packages it asks for, the program starts from the desktop entry's Exec under Xvfb
and shows its main window, orvalen-convert converts the sample from the command search path
and man finds its page, and the package is purged again with whatever apt brought for it.
Needs root; skipped (exit 77) otherwise, or when a package orvalen is already installed."""

import argparse
import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from desktop_session import DesktopSession, Failure, fail, wait_until

SKIP = 77
PACKAGE = "orvalen"
PROGRAM = "/usr/bin/Orvalen2022"
ENTRY = "/usr/share/applications/orvalen.desktop"
TOOL = "/usr/bin/orvalen-convert"
MANUAL = "/usr/share/man/man1/orvalen-convert.1.gz"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
QT_RUNTIME = ("libqt6core6", "libqt6gui6", "libqt6widgets6")
# Two test runs on one machine (two build folders) must not install and purge at once.
LOCK = os.path.join("/run/lock" if os.path.isdir("/run/lock") else "/tmp",
                    "orvalen-package-test.lock")
APT = ["apt-get", "-y", "-q", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=300"]


def sh(argv, timeout=600):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        fail(f"{' '.join(argv)} did not finish in {timeout} s")
    if done.returncode != 0:
        fail(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout[-3000:]}"
             f"{done.stderr[-3000:]}")
    return done.stdout


def installed(package):
    done = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status}", package],
                          capture_output=True, text=True)
    return done.returncode == 0 and done.stdout == "installed"


def build_deb(cpack, build, out):
    sh([cpack, "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")])
    debs = glob.glob(os.path.join(out, f"{PACKAGE}_*.deb"))
    if len(debs) != 1:
        fail(f"cpack made {os.listdir(out)}, not one {PACKAGE}_*.deb")
    deb = debs[0]
    depends = sh(["dpkg-deb", "-f", deb, "Depends"])
    missing = [p for p in QT_RUNTIME if p not in depends]
    if missing:
        fail(f"the package does not depend on {missing}: Depends: {depends.strip()}")
    contents = sh(["dpkg-deb", "-c", deb])
    for path in (PROGRAM, ENTRY, TOOL, MANUAL, "/usr/share/icons/hicolor/128x128/apps/orvalen.png",
                 "/usr/share/icons/hicolor/scalable/apps/orvalen.svg"):
        if "." + path not in contents:
            fail(f"the package lacks {path}:\n{contents}")
    return deb


def new_packages(deb):
    """The packages that installing deb brings besides itself, from apt's dry run."""
    plan = sh(APT + ["install", "-s", deb])
    return sorted({line.split()[1] for line in plan.splitlines()
                   if line.startswith("Inst ") and line.split()[1] != PACKAGE
                   and not installed(line.split()[1])})


def exec_of(entry):
    with open(entry, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                return line[len("Exec="):].split()
    fail(f"{entry} has no Exec line")


def start_installed_program():
    argv = exec_of(ENTRY)
    resolved = shutil.which(argv[0], path="/usr/bin:/bin")
    if resolved != PROGRAM:
        fail(f"the desktop entry starts {argv[0]!r}, found as {resolved}, not {PROGRAM}")
    with DesktopSession() as session, tempfile.TemporaryDirectory() as work:
        from orvalen_driver import Orvalen, MAIN_TITLE
        orvalen = Orvalen(session, resolved, cwd=work)
        wm_class = session.run(["xprop", "-id", orvalen.window, "WM_CLASS"]).decode()
        if '"Orvalen2022"' not in wm_class:
            fail(f"the window's class is {wm_class.strip()}; the desktop entry names Orvalen2022")
        print(f'the installed program shows its window "{MAIN_TITLE}" ({orvalen.window})')
        orvalen.exit()


def man_pages_excluded():
    """Whether dpkg leaves manual pages out here, as minimal container images have it do."""
    for config in glob.glob("/etc/dpkg/dpkg.cfg.d/*"):
        with open(config, encoding="utf-8", errors="replace") as f:
            if any(line.startswith("path-exclude") and "/usr/share/man" in line for line in f):
                return True
    return False


def run_installed_tool():
    resolved = shutil.which("orvalen-convert", path="/usr/bin:/bin")
    if resolved != TOOL:
        fail(f"orvalen-convert is found as {resolved}, not {TOOL}")
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "take.dat")
        sh([resolved, os.path.join(DATA, "time-remap-24fps.txt"), out])
        with open(out, "rb") as got, \
                open(os.path.join(DATA, "time-remap-24fps.expected.dat"), "rb") as expected:
            if got.read() != expected.read():
                fail(f"{resolved} wrote another file than the window's for the sample")
    if man_pages_excluded():
        print(f"{resolved} converts the sample; this system's dpkg installs no manual pages")
        return
    page = sh(["man", "-w", "orvalen-convert"]).strip()
    if page != MANUAL:
        fail(f"man finds the page of orvalen-convert at {page!r}, not {MANUAL}")
    print(f"{resolved} converts the sample; man finds {page}")


def take_lock(timeout=600):
    lock = open(LOCK, "w")
    wait_until("the other package test on this machine to finish",
               lambda: fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB) is None, timeout, 1)
    return lock


def run(args):
    if os.geteuid() != 0:
        print("skipped: installing a package needs root")
        return SKIP
    with take_lock():
        return run_alone(args)


def run_alone(args):
    if installed(PACKAGE) or os.path.exists(PROGRAM):
        print(f"skipped: {PACKAGE} or {PROGRAM} is already on this machine; left alone")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="orvalen-deb-") as out:
        deb = build_deb(args.cpack, args.build, out)
        brought = new_packages(deb)
        try:
            sh(APT + ["install", deb])
            if not installed(PACKAGE):
                fail(f"apt did not install {PACKAGE}")
            start_installed_program()
            run_installed_tool()
        finally:
            # Back to the machine as it was, even when a check above failed.
            sh(APT + ["purge", PACKAGE] + [p for p in brought if installed(p)])
    left = [p for p in [PACKAGE] + brought if installed(p)]
    kept = [p for p in (PROGRAM, ENTRY, TOOL, MANUAL) if os.path.exists(p)]
    if left or kept:
        fail(f"the purge left {left or kept} behind")
    print(f"built, installed (with {brought or 'nothing more'}), started and purged {deb}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True, help="the build folder")
    args = parser.parse_args()
    try:
        return run(args)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
