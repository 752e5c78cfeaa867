"""The window keeps the user's text, tried in a real X window as a new user would: Clear and
File > New taken back with Ctrl+Z, the failing line shown after "Error Source!", and a keyframe
file dragged from another program onto Source Visemes, taken back with Ctrl+Z too. Every
control is found by its role and accessible name; the drag is a real one between two X
clients."""

import os
import subprocess
import sys
import tempfile
import time

from desktop_session import DesktopSession, Failure, fail, run_window_test, wait_until
from test_preview import PreviewUser, caret_line

# Line 4 holds a frame that is no number.
BAD_ROW_SOURCE = "Time Remap\n\tFrame\tseconds\t\n\t0\t0\t\n\tten\t6\t\n\t5\t1\t\n"
FAILING_LINE = 4


def selection(memo):
    text = memo.queryText()
    if text.getNSelections() != 1:
        return None
    start, end = text.getSelection(0)
    return text.getText(start, end)


def run(args):
    with tempfile.TemporaryDirectory(prefix="orvalen-keeps-") as work, \
            DesktopSession() as session:
        user = PreviewUser(session, args, work)
        orvalen, a = user.orvalen, user.a
        with open(args.sample, "rb") as f:
            sample = f.read()
        pasted = sample.decode().replace("\r\n", "\n")
        user.paste_sample()
        memo = orvalen.control("text", "Source Visemes:")

        # Clear and File > New wipe the memo; Ctrl+Z in it brings the text back.
        for command, act in [
                ("Clear", lambda: a.act(orvalen.control("push button", "Clear"), "Press")),
                # By its shortcut: a menu opened over the bus may keep the keyboard.
                ("File > New", lambda: user.press_keys(orvalen.window, "ctrl+n"))]:
            act()
            wait_until(f"{command} to empty Source Visemes", lambda: a.text_of(memo) == "")
            a.act(memo, "SetFocus")
            user.press_keys(orvalen.window, "ctrl+z")
            try:
                wait_until(f"Ctrl+Z after {command} to bring the pasted text back",
                           lambda: a.text_of(memo) == pasted)
            except Failure:
                fail(f"after {command} and Ctrl+Z Source Visemes holds {a.text_of(memo)[:200]!r}")

        # A row that fails, exported from the Options tab: after "Error Source!" the Convert
        # tab shows the line selected.
        user.set_text("Source Visemes:", BAD_ROW_SOURCE)
        orvalen.show_tab("Options")
        user.export_to(os.path.join(work, "bad.dat"))
        user.dismiss_error("Error Source!")
        wait_until("the Convert tab", lambda: a.find(orvalen.main, "filler", "Convert"))
        failing = BAD_ROW_SOURCE.split("\n")[FAILING_LINE - 1]
        wait_until(f"line {FAILING_LINE} selected in Source Visemes",
                   lambda: selection(memo) == failing)
        if caret_line(memo) != FAILING_LINE:
            fail(f"the caret is on line {caret_line(memo)}, not {FAILING_LINE}")

        # A keyframe file saved by an editor (a signature, CR LF) dragged from another program.
        dropped = os.path.join(work, "take 2.txt")
        with open(dropped, "wb") as f:
            f.write(b"\xef\xbb\xbf" + sample)
        drag = session.spawn([args.drag, dropped], stdout=subprocess.PIPE, log="drag.log")
        session.wait_for_line(drag, b"ready", "the drag source")
        session.window_id("Drag source")
        x, y, width, height = a.extents(memo)
        start, end = (1180, 920), (x + width // 2, y + height // 2)
        session.run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]),
                     "mousedown", "1"])
        for step in range(1, 21):
            session.run(["xdotool", "mousemove", "--sync",
                         str(start[0] + (end[0] - start[0]) * step // 20),
                         str(start[1] + (end[1] - start[1]) * step // 20)])
            time.sleep(0.02)
        session.run(["xdotool", "mouseup", "1"])
        session.wait_for_line(drag, b"copy", "the memo to take the drop as a copy")
        try:
            wait_until("the dropped file's text in Source Visemes",
                       lambda: a.text_of(memo) == pasted)
        except Failure:
            user.no_error_box()
            fail(f"after the drop Source Visemes holds {a.text_of(memo)[:200]!r}")
        with open(dropped, "rb") as f:
            if f.read() != b"\xef\xbb\xbf" + sample:
                fail(f"the drop changed {dropped}")
        user.no_error_box()
        a.act(memo, "SetFocus")
        user.press_keys(orvalen.window, "ctrl+z")
        wait_until("Ctrl+Z after the drop to bring the earlier text back",
                   lambda: a.text_of(memo) == BAD_ROW_SOURCE)

        orvalen.exit()
    print("the window kept the user's text on a real X display")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "the installed Orvalen2022"),
            ("clipboard", "the e2e_clipboard helper"),
            ("drag", "the e2e_drag helper"),
            ("sample", "keyframe text to paste and to drop"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
