"""The program on a screen scaled by two (QT_SCALE_FACTOR=2) under Xvfb, against the same
program unscaled: the same layout in device-independent units, no caption cut off, the About
picture and the window icon drawn from images with enough pixels rather than blown up."""

import os
import subprocess
import sys
import tempfile

from desktop_session import DesktopSession, fail, run_window_test
from orvalen_driver import ABOUT_TITLE, ABOUT_WINDOW, CONVERT_TAB, OPTIONS_TAB, Orvalen
from pixels import Grey

SCALE = 2
# Twice the designed 640 x 602 window fits with room to spare.
SCREEN = (2560, 1600)


class Look:
    """What one run of the program shows: each window's screenshot, its factor from
    device-independent units to pixels, and each control's box in those units."""

    def __init__(self):
        self.shots = {}  # window -> (png, factor)
        self.boxes = {}  # (window, role, name) -> (x, y, w, h) relative to the window
        self.icon = None


def native_width(session, window):
    info = session.run(["xwininfo", "-id", window]).decode()
    return int(info.split("Width:")[1].split()[0])


def record(look, session, orvalen, window_name, window_id, root, controls, png):
    wx, wy, ww, _ = orvalen.a.extents(root)
    session.screenshot(window_id, png)
    look.shots[window_name] = (png, native_width(session, window_id) / ww)
    for (role, name), node in orvalen.controls(controls, root).items():
        x, y, w, h = orvalen.a.extents(node)
        look.boxes[(window_name, role, name)] = (x - wx, y - wy, w, h)


def window_icons(session, window):
    """The images of _NET_WM_ICON by size, each a list of ARGB values."""
    raw = session.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+",
                       "_NET_WM_ICON"]).decode()
    values = [int(v) for v in raw.split("=", 1)[1].replace("\n", "").split(",")]
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        icons.setdefault((w, h), values[i + 2:i + 2 + w * h])
        i += 2 + w * h
    return icons


def look_at(session, program, sample, scale, shots, prefix):
    env = dict(session.env, QT_SCALE_FACTOR=str(scale))
    with tempfile.TemporaryDirectory(prefix="orvalen-hidpi-") as work:
        orvalen = Orvalen(session, program, cwd=work, env=env)
        a = orvalen.a
        look = Look()
        a.set_text(orvalen.control("text", "Source Visemes:"), sample)
        record(look, session, orvalen, "Convert", orvalen.window, orvalen.main, CONVERT_TAB,
               os.path.join(shots, f"{prefix}convert-tab.png"))
        orvalen.show_tab("Options")
        record(look, session, orvalen, "Options", orvalen.window, orvalen.main, OPTIONS_TAB,
               os.path.join(shots, f"{prefix}options-tab.png"))
        look.icon = window_icons(session, orvalen.window)
        about = orvalen.open_about()
        record(look, session, orvalen, "About", session.window_id(ABOUT_TITLE), about,
               ABOUT_WINDOW, os.path.join(shots, f"{prefix}about.png"))
        orvalen.close_about(about)
        orvalen.exit()
    return look


def pixel_box(look, window, box):
    png, factor = look.shots[window]
    return png, tuple(round(v * factor) for v in box)


def check_same_layout(plain, scaled):
    for key, box in plain.boxes.items():
        if scaled.boxes.get(key) != box:
            fail(f"{key[1]} \"{key[2]}\" on {key[0]} is at {scaled.boxes.get(key)} when scaled, "
                 f"at {box} unscaled (device-independent units)")
    for window, (_, factor) in scaled.shots.items():
        if abs(factor - SCALE) > 0.01:
            fail(f"the {window} window is drawn {factor:.2f} times its size, not {SCALE}")


def check_captions_whole(look, scale):
    for (window, role, name), box in look.boxes.items():
        if role != "label":
            continue
        grey = Grey(*pixel_box(look, window, box))
        if not grey.has_ink():
            fail(f'the label "{name}" shows nothing at scale {scale}')
        cut = grey.ink_at_edge()
        if cut:
            fail(f'the label "{name}" runs into its {" and ".join(cut)} edge at scale {scale}: '
                 f"its text is cut off")


def check_picture_sharp(plain, scaled):
    key = ("About", "frame", "Orvalen face picture")
    x, y, w, h = plain.boxes[key]
    inside = (x + 2, y + 2, w - 4, h - 4)  # the picture, without the frame around it
    soft_plain = Grey(*pixel_box(plain, "About", inside)).softness()
    soft_scaled = Grey(*pixel_box(scaled, "About", inside)).softness()
    # Drawn from twice the pixels, its edges take about half the share they take unscaled;
    # blown up from the unscaled image they would take the same.
    if soft_scaled > 0.75 * soft_plain:
        fail(f"the About picture is blurred at scale {SCALE}: {soft_scaled:.2f} of its pixels "
             f"are edge pixels against {soft_plain:.2f} unscaled")


def check_icon(scaled, icon_png):
    """At scale 2 a 16 pixel title bar icon takes 32 pixels: that image must be the 32 pixel
    design, not the 16 pixel one blown up."""
    sizes = sorted(scaled.icon)
    if (32, 32) not in scaled.icon or max(sizes)[0] < 128:
        fail(f"the window icon comes in {sizes}; 32 x 32 and 128 x 128 are wanted")
    rgba = subprocess.run(["/usr/bin/convert", icon_png, "-depth", "8", "rgba:-"],
                          capture_output=True, check=True).stdout
    for i, argb in enumerate(scaled.icon[(32, 32)]):
        r, g, b, alpha = rgba[4 * i:4 * i + 4]
        shown = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
        if abs(shown[3] - alpha) > 2 or (alpha and max(
                abs(s - d) for s, d in zip(shown[:3], (r, g, b))) > 2):
            fail(f"the 32 x 32 window icon differs from {icon_png} at pixel {i}: "
                 f"{shown} against {(r, g, b, alpha)}")


def run(args):
    with open(args.sample, "rb") as f:
        sample = f.read().decode().replace("\r\n", "\n")
    prefix = os.path.dirname(os.path.dirname(os.path.abspath(args.program)))
    icon_png = os.path.join(prefix, "share/icons/hicolor/32x32/apps/orvalen.png")
    with tempfile.TemporaryDirectory(prefix="orvalen-plain-") as plain_shots, \
            DesktopSession(*SCREEN) as session:
        plain = look_at(session, args.program, sample, 1, plain_shots, "")
        scaled = look_at(session, args.program, sample, SCALE, args.shots, "hidpi-")
        check_same_layout(plain, scaled)
        check_captions_whole(plain, 1)
        check_captions_whole(scaled, SCALE)
        check_picture_sharp(plain, scaled)
        check_icon(scaled, icon_png)
    print(f"scale {SCALE}: same layout, captions whole, picture and icon sharp; "
          f"screenshots in {args.shots}")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "Orvalen2022 in an install prefix"),
            ("sample", "keyframe text to show in the memo"),
            ("shots", "folder for the scaled screenshots"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
