"""A block whose values are times at 24 frames per second, made into a file that OpenToonz
reads, as a user does it in a real X window: paste the block, Mapping > Presets > Preston Blair,
turn on "Values are times at" 24 frames per second, see the preview show the mouths, check for
OpenToonz, export, and save the mapping for later. Every control is found by its role and
accessible name on the accessibility bus."""

import os
import sys
import tempfile

from desktop_session import DesktopSession, fail, run_window_test, wait_until
from orvalen_driver import MAIN_TITLE, VALUE_TIMES
from test_preview import PreviewUser, cells
from test_user_flow import read

PRESET = "Preston Blair (0=rest to 9=etc)"
PREVIEW_TITLE = "Preview - " + MAIN_TITLE
PRESET_LINES = ["0=rest", "1=AI", "2=E", "3=O", "4=U", "5=FV", "6=L", "7=MBP", "8=WQ", "9=etc"]


def save_mapping_to(user, path):
    """Mapping > Save Mapping As..., the path typed into the save dialog, Save."""
    orvalen, a = user.orvalen, user.a
    a.act_opening_modal(orvalen.menu_item("Mapping", "Save Mapping As\u2026"), "Press")
    dialog = wait_until("the Save Mapping As dialog", user.save_dialog)
    a.set_text(orvalen.control("text", "File name:", dialog), path)
    a.act_opening_modal(orvalen.control("push button", "Save", dialog), "Press")
    wait_until("the dialog to close", lambda: user.save_dialog() is None)


def run(args):
    with tempfile.TemporaryDirectory(prefix="orvalen-times-") as work, \
            DesktopSession() as session:
        user = PreviewUser(session, args, work)
        orvalen, a = user.orvalen, user.a
        user.paste_sample()

        orvalen.a.act(orvalen.menu_item("Mapping", "Presets", PRESET), "Press")
        orvalen.show_tab("Options")
        memo = orvalen.control("text", "Visemes Match:")
        wait_until("the Preston Blair rows in Visemes Match",
                   lambda: a.text_of(memo) == "\n".join(PRESET_LINES))

        controls = orvalen.controls(VALUE_TIMES)
        times = controls[("check box", "Values are times at")]
        fps = controls[("spin button", "Frames per second")]
        if times.getState().contains(a.pyatspi.STATE_CHECKED):
            fail('"Values are times at" is on at start')
        if fps.getState().contains(a.pyatspi.STATE_ENABLED):
            fail('"Frames per second" takes input while "Values are times at" is off')
        a.act(times, "Toggle")
        wait_until('"Values are times at" to be on',
                   lambda: times.getState().contains(a.pyatspi.STATE_CHECKED))
        wait_until('"Frames per second" to take input',
                   lambda: fps.getState().contains(a.pyatspi.STATE_ENABLED))
        if fps.queryValue().currentValue != 24:
            fail(f'"Frames per second" holds {fps.queryValue().currentValue}, not 24')

        # Keyboard focus elsewhere stops the text cursor blinking in the picture.
        root = session.run(["xwininfo", "-root"]).decode().split("Window id:")[1].split()[0]
        session.run(["xdotool", "windowfocus", root])
        session.screenshot(orvalen.window, os.path.join(args.shots, "options-value-times.png"))

        # The preview: every record with its mouth, as the export will write it.
        with open(args.expected, "rb") as f:
            expected = f.read()
        records = expected.decode("utf-8-sig").split("\r\n")[1:-1]
        preview, summary = user.open_preview()
        wait_until('the summary "20 records, 1 warning, 0 failures, 1 note"',
                   lambda: summary.name == "20 records, 1 warning, 0 failures, 1 note")
        written = orvalen.control("table", "File as written", preview)
        shown = [record for _line, record in cells(written, 2)[1:]]
        if shown != records:
            fail(f"the preview shows the records {shown}, not {records}")

        # Checked for OpenToonz, chosen by keyboard: its label's Alt+I, then Down twice. The
        # default mouths are then mostly names that OpenToonz does not know.
        preview_window = session.window_id(PREVIEW_TITLE)
        user.press_keys(preview_window, "alt+i", "Down", "Down")
        wait_until('"OpenToonz" chosen as the importing program',
                   lambda: orvalen.control("combo box", "OpenToonz", preview))
        # Mapping > Presets by keyboard in the main window: Alt+M, P, the first preset.
        user.press_keys(orvalen.window, "alt+m", "p", "Return")
        wait_until('the summary "20 records, 10 warnings, 0 failures, 1 note"',
                   lambda: summary.name == "20 records, 10 warnings, 0 failures, 1 note")
        problems = orvalen.control("table", "Problems", preview)
        # Row 0 is the note of the frame rate that the text gives, row 1 the frame below 1.
        rate = problems.queryTable().getAccessibleAt(0, 2).name
        if rate != 'Times in seconds at 24 frames per second, from line 3 ("Units Per Second").':
            fail(f"the preview's first problem reads {rate!r}, not the text's frame rate")
        message = problems.queryTable().getAccessibleAt(2, 2).name
        if not message.startswith("Viseme 'AH' is none of the ten Preston Blair mouths"):
            fail(f"the first problem for OpenToonz reads {message!r}")
        session.run(["xdotool", "windowfocus", "--sync", preview_window])
        session.screenshot(preview_window, os.path.join(args.shots, "preview-opentoonz.png"))
        user.press_keys(orvalen.window, "alt+m", "p", "Down", "Return")
        wait_until('the summary "20 records, 1 warning, 0 failures, 1 note"',
                   lambda: summary.name == "20 records, 1 warning, 0 failures, 1 note")

        target = os.path.join(work, "take.dat")
        user.export_to(target)
        user.wait_for_file(target, expected)
        user.no_error_box()

        mapping = os.path.join(work, "preston-blair.txt")
        save_mapping_to(user, mapping)
        expected = "".join(line + "\r\n" for line in PRESET_LINES).encode()
        wait_until(f"{mapping} with the preset's lines", lambda: read(mapping) == expected)
        user.no_error_box()

        orvalen.exit()
    print(f"values as times: exported and saved on a real X display; screenshot in {args.shots}")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "the installed Orvalen2022"),
            ("clipboard", "the e2e_clipboard helper"),
            ("sample", "keyframe text whose values are times"),
            ("expected", "its export with the Preston Blair preset at 24 frames per second"),
            ("shots", "folder for the screenshot"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
