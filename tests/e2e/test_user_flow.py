"""The program as a user meets it, in a real X window: paste keyframes, export them through the
menu and the save dialog, meet the two error boxes, look at the About window, quit. Every
control is found by its role and accessible name on the accessibility bus."""

import os
import subprocess
import sys
import tempfile

from desktop_session import DesktopSession, Failure, fail, run_window_test, wait_until
from orvalen_driver import ABOUT_TITLE, ABOUT_WINDOW, CONVERT_TAB, OPTIONS_TAB, Orvalen

START_FRAME = "10"
BAD_ROW_SOURCE = "Time Remap\n\tFrame\tseconds\t\n\t0\t0\t\n\tten\t6\t\n\t5\t1\t\n"


def shifted(expected, offset):
    """The expected switch file with every record's frame number raised by offset."""
    lines = expected.split(b"\r\n")
    if lines[-1] != b"":
        fail("the expected file must end each line with CR LF")
    records = [b"%d %s" % (int(frame) + offset, viseme)
               for frame, viseme in (line.split(b" ", 1) for line in lines[1:-1])]
    return b"\r\n".join([lines[0]] + records + [b""])


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class User:
    def __init__(self, session, args, work):
        self.session, self.args, self.work = session, args, work
        self.orvalen = Orvalen(session, args.program, cwd=work)
        self.a = self.orvalen.a

    def paste_sample(self):
        """Copies the sample to the clipboard elsewhere and pastes it with Ctrl+V."""
        with open(self.args.sample, "rb") as f:
            sample = f.read().decode()
        owner = self.session.spawn([self.args.clipboard, self.args.sample],
                                   stdout=subprocess.PIPE, log="clipboard.log")
        self.session.wait_for_line(owner, b"ready", "the clipboard to hold the sample")
        memo = self.orvalen.control("text", "Source Visemes:")
        # Without a window manager no window has the keyboard until it is given it.
        self.session.run(["xdotool", "windowfocus", "--sync", self.orvalen.window])
        self.a.act(memo, "SetFocus")
        wait_until("the Source memo to take the focus",
                   lambda: memo.getState().contains(self.a.pyatspi.STATE_FOCUSED))
        self.session.run(["xdotool", "key", "--clearmodifiers", "ctrl+v"])
        pasted = sample.replace("\r\n", "\n")
        wait_until("the pasted sample in the Source memo", lambda: self.a.text_of(memo) == pasted)

    def set_text(self, name, text):
        edit = self.orvalen.control("text", name)
        self.a.set_text(edit, text)
        wait_until(f'"{name}" to hold {text!r}', lambda: self.a.text_of(edit) == text)

    def export_to(self, path, menu_shot=None, format_item="Moho for Blender"):
        """File > Export > Moho for Blender (or format_item), the path typed into the save
        dialog, Save."""
        item = self.orvalen.menu_item("File", "Export", format_item)
        if menu_shot:
            self.session.screenshot(None, menu_shot, area=self.a.extents(self.orvalen.main))
        self.a.act_opening_modal(item, "Press")
        dialog = wait_until("the save dialog", self.save_dialog)
        self.a.set_text(self.orvalen.control("text", "File name:", dialog), path)
        self.a.act_opening_modal(self.orvalen.control("push button", "Save", dialog), "Press")
        wait_until("the save dialog to close", lambda: self.save_dialog() is None)

    def save_dialog(self):
        for window in self.orvalen.app:
            if window is not None and window.getRoleName() == "dialog" \
                    and window.getState().contains(self.a.pyatspi.STATE_SHOWING) \
                    and self.a.find(window, "text", "File name:"):
                return window
        return None

    def wait_for_file(self, path, expected):
        def probe():
            self.no_error_box()
            return read(path) == expected
        try:
            wait_until(f"{path} with the expected bytes", probe)
        except Failure:
            got = read(path)
            if got is None:
                raise
            fail(f"{path} differs from the expected file:\n  got      {got!r}\n"
                 f"  expected {expected!r}")

    def no_error_box(self):
        if not self.orvalen.no_window("alert"):
            fail("an unexpected message box: " + repr(
                [self.a.labels_of(w) for w in self.orvalen.app
                 if w is not None and w.getRoleName() == "alert"]))

    def dismiss_error(self, expected_text):
        box = self.orvalen.window_named("alert", "Error")
        texts = self.a.labels_of(box)
        if expected_text not in texts:
            fail(f'the Error box says {texts}, not "{expected_text}"')
        self.a.act(self.orvalen.control("push button", "OK", box), "Press")
        wait_until("the Error box to close", lambda: self.orvalen.no_window("alert"))


def run(args):
    with tempfile.TemporaryDirectory(prefix="orvalen-user-") as work, \
            DesktopSession() as session:
        user = User(session, args, work)
        orvalen = user.orvalen
        orvalen.controls(CONVERT_TAB)
        orvalen.menu_items_reachable()

        user.paste_sample()
        user.set_text("Start Frame:", START_FRAME)
        # Keyboard focus elsewhere stops the text cursor blinking in the picture.
        root = session.run(["xwininfo", "-root"]).decode().split("Window id:")[1].split()[0]
        session.run(["xdotool", "windowfocus", root])
        session.screenshot(orvalen.window, os.path.join(args.shots, "convert-tab.png"))

        orvalen.show_tab("Options")
        orvalen.controls(OPTIONS_TAB)
        session.screenshot(orvalen.window, os.path.join(args.shots, "options-tab.png"))
        orvalen.show_tab("Convert")

        # The sample's keyframes, each frame moved by the start frame.
        with open(args.expected, "rb") as f:
            expected = shifted(f.read(), int(START_FRAME) - 1)
        target = os.path.join(work, "take1")
        user.export_to(target, os.path.join(args.shots, "export-menu.png"))  # no extension
        user.wait_for_file(target + ".dat", expected)
        user.no_error_box()

        # A start frame that is not an integer: the Error box, and no file.
        user.set_text("Start Frame:", "abc")
        rejected = os.path.join(work, "rejected.dat")
        user.export_to(rejected)
        user.dismiss_error("'abc' is not a valid integer value.")
        if os.path.exists(rejected):
            fail("a rejected start frame still wrote " + rejected)

        # A row whose frame is not a number: "Error Source!", and no file.
        user.set_text("Start Frame:", "1")
        user.set_text("Source Visemes:", BAD_ROW_SOURCE)
        bad = os.path.join(work, "bad-row.dat")
        user.export_to(bad)
        user.dismiss_error("Error Source!")
        if os.path.exists(bad):
            fail("an unreadable row still wrote " + bad)
        if sorted(os.listdir(work)) != ["take1.dat"]:
            fail(f"files besides take1.dat were written: {sorted(os.listdir(work))}")

        about = orvalen.open_about()
        orvalen.controls(ABOUT_WINDOW, about)
        session.screenshot(session.window_id(ABOUT_TITLE), os.path.join(args.shots, "about.png"))
        orvalen.close_about(about)

        orvalen.exit()
    print(f"end-to-end flow passed on a real X display; screenshots in {args.shots}")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "the installed Orvalen2022"),
            ("clipboard", "the e2e_clipboard helper"),
            ("sample", "keyframe text to paste"),
            ("expected", "its export with start frame 1"),
            ("shots", "folder for the screenshots"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
