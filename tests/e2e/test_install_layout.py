"""cmake --install into a fresh prefix, and what a Linux desktop finds there: the program, its
desktop entry and its icon in the hicolor theme, the command-line tool and its manual page, and
nothing else. The other end-to-end tests run the program from this prefix."""

import argparse
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from desktop_session import Failure, fail

ICON_SIZES = (16, 32, 48, 64, 128)
DESKTOP_ENTRY = "share/applications/orvalen.desktop"
TOOL = "bin/orvalen-convert"
MANUAL = "share/man/man1/orvalen-convert.1.gz"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

EXPECTED_FILES = sorted(
    ["bin/Orvalen2022", TOOL, DESKTOP_ENTRY, MANUAL,
     "share/icons/hicolor/scalable/apps/orvalen.svg"]
    + [f"share/icons/hicolor/{s}x{s}/apps/orvalen.png" for s in ICON_SIZES])


def installed_files(prefix):
    found = []
    for folder, _dirs, files in os.walk(prefix):
        found += [os.path.relpath(os.path.join(folder, f), prefix) for f in files]
    return sorted(found)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        fail(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


def check_tool(prefix):
    """The installed tool runs without the build's library paths, converts the sample as the
    window does, and its manual page is gzip'd as Debian keeps them and names every option
    that --help lists."""
    tool = os.path.join(prefix, TOOL)
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
    version = subprocess.run([tool, "--version"], capture_output=True, text=True, env=env)
    if version.returncode != 0 or not re.fullmatch(r"orvalen-convert \d+\.\d+\.\d+\n",
                                                   version.stdout):
        fail(f"{tool} --version: {version.returncode} {version.stdout!r} {version.stderr!r}")
    with open(os.path.join(DATA, "time-remap-24fps.txt"), "rb") as f:
        converted = subprocess.run([tool, "-", "-"], stdin=f, capture_output=True, env=env)
    with open(os.path.join(DATA, "time-remap-24fps.expected.dat"), "rb") as f:
        expected = f.read()
    if converted.returncode != 0 or converted.stdout != expected:
        fail(f"{tool} - - on the sample: {converted.returncode}, {converted.stderr!r}")

    manual = os.path.join(prefix, MANUAL)
    with open(manual, "rb") as f:
        header = f.read(10)
    # No file name (flag 8) and no time in the header, so that the package is the same each time.
    if header[:3] != b"\x1f\x8b\x08" or header[3] & 0x08 or header[4:8] != b"\0\0\0\0":
        fail(f"{manual} is not gzip'd without name and time: {header!r}")
    with gzip.open(manual, "rt", encoding="utf-8") as f:
        page = f.read()
    if not page.startswith(".TH ORVALEN-CONVERT 1 "):
        fail(f"{manual} does not start as a manual page of section 1")
    groff = shutil.which("groff")
    if groff:
        rendered = subprocess.run([groff, "-man", "-ww", "-z", "-Tutf8"], input=page,
                                  capture_output=True, text=True)
        if rendered.returncode != 0 or rendered.stderr:
            fail(f"groff warns about {manual}: {rendered.stderr}")
    helped = subprocess.run([tool, "--help"], capture_output=True, text=True, env=env).stdout
    options = sorted(set(re.findall(r"^\s+(?:-h, )?(--[a-z-]+)", helped, re.MULTILINE)))
    missing = [o for o in options if o.replace("-", "\\-") not in page]
    if not options or missing:
        fail(f"{manual} lacks {missing or 'every option'} of --help")


def check(prefix):
    files = installed_files(prefix)
    if files != EXPECTED_FILES:
        fail(f"installed {files}, expected {EXPECTED_FILES}")

    for name in ("bin/Orvalen2022", TOOL):
        program = os.path.join(prefix, name)
        if not os.stat(program).st_mode & stat.S_IXOTH:
            fail(f"{program} is not executable by everyone")
    check_tool(prefix)

    entry_path = os.path.join(prefix, DESKTOP_ENTRY)
    entry = desktop_entry(entry_path)
    wanted = {"Type": "Application", "Name": "Orvalen", "Exec": "Orvalen2022", "Icon": "orvalen",
              "Terminal": "false"}
    for key, value in wanted.items():
        if entry.get(key) != value:
            fail(f"{DESKTOP_ENTRY}: {key}={entry.get(key)!r}, expected {value!r}")
    if "Graphics" not in entry.get("Categories", "").split(";"):
        fail(f"{DESKTOP_ENTRY}: Categories={entry.get('Categories')!r} lacks Graphics")
    validator = shutil.which("desktop-file-validate")
    if not validator:
        fail("desktop-file-validate (Debian package desktop-file-utils) is missing")
    checked = subprocess.run([validator, entry_path], capture_output=True, text=True)
    if checked.returncode != 0 or checked.stdout.strip():
        fail(f"desktop-file-validate: {checked.stdout.strip()} {checked.stderr.strip()}")

    for size in ICON_SIZES:
        path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/orvalen.png")
        if png_size(path) != (size, size):
            fail(f"{path} is {png_size(path)}, not {size} x {size}")
    svg = os.path.join(prefix, "share/icons/hicolor/scalable/apps/orvalen.svg")
    if ElementTree.parse(svg).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        fail(f"{svg} is not an SVG picture")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--prefix", required=True, help="a folder for the install, emptied")
    args = parser.parse_args()
    try:
        shutil.rmtree(args.prefix, ignore_errors=True)
        done = subprocess.run([args.cmake, "--install", args.build, "--prefix", args.prefix],
                              capture_output=True, text=True)
        if done.returncode != 0:
            fail(f"cmake --install failed:\n{done.stdout}{done.stderr}")
        check(args.prefix)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print(f"installed into {args.prefix}: {', '.join(EXPECTED_FILES)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
