#!/usr/bin/env python3
"""The game on a handheld's console, as it runs there: a QEMU guest under
plain emulation (see guest.py) with the game's handheld bundle in it, the
screen read with QEMU's screendump and keys typed with sendkey, a uinput pad
inside. Every wait polls what the screen, the game's recording or the guest
shows, with a generous time-out; none is a fixed sleep.
  handheld_test.py --arch x86_64|aarch64 --tree TREE --sim TENLANES_SIM --source SOURCE_DIR [--work DIR]
TREE holds the game built for the guest's architecture; its bundle is made
with tools/handheld-bundle.sh. Prints the guest's boot time and the time to
the game's first picture.
"""

import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest  # noqa: E402
import picture  # noqa: E402
from guest import Failure, log  # noqa: E402

TIMEOUT = 180  # seconds, for anything the game is waited for
SEED = 7
CONSOLE_TEXT = "Ten Lanes handheld guest: the console"
SCREEN, SMALL_SCREEN = (640, 480), (320, 240)


class Test:
    def __init__(self, g, frames, work):
        self.g = g
        self.frames = frames
        self.work = work
        self.console = None
        self.failures = []
        self.game = None  # the pid of the game running

    def run(self, command, **options):
        return self.g.agent.run(command, **options)

    def wait_for(self, what, check, timeout=TIMEOUT, gpu=0):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            result, last = check()
            if result is not None:
                return result
            time.sleep(0.1)
        dump = self.g.screendump(gpu)
        path = os.path.join(self.work, f"failed-{len(self.failures)}.png")
        guest.write_png(path, *dump)
        raise Failure(f"waited {timeout} s for {what} ({last}); the screen is in {path}")

    def picture(self, gpu=0, size=SCREEN, frames=None):
        """Waits for the screen to show one of the simulator's pictures at
        size; gives the picture's index and cells' geometry."""
        frames = frames or self.frames

        def shows():
            dump = self.g.screendump(gpu)
            if (dump[0], dump[1]) != size:
                return None, f"the screen is {dump[0]} x {dump[1]}"
            index, geometry = picture.find_frame(dump, frames)
            return ((index, geometry) if index is not None else None), geometry
        return self.wait_for(f"a picture of tenlanes-sim's at {size[0]} x {size[1]}", shows, gpu=gpu)

    def start(self, command, name):
        """Starts the game in the guest, in a session of its own; its pid."""
        self.game = self.run(f"cd /tmp && setsid {command} >/tmp/{name}.err 2>&1 & echo $!").strip()
        return self.game

    def keys(self, name):
        """The key lines of the game's recording: (read, code) pairs."""
        text = self.run(f"cat /tmp/{name}.keys 2>/dev/null || true")
        return [tuple(map(int, line.split())) for line in text.split("\n") if re.fullmatch(r"\d+ -?\d+", line)]

    def wait_for_code(self, name, code, count, what):
        def arrived():
            codes = [c for _, c in self.keys(name)]
            return (True if codes.count(code) >= count else None), f"codes so far {codes}"
        self.wait_for(what, arrived)

    def ended(self, pid, status):
        """Waits for the game to end (a child of the guest's shell, it stays
        until the shell waits for it), and holds its exit status to status."""
        def gone():
            state = self.run(f"cat /proc/{pid}/stat 2>/dev/null || true").split(") ")[-1][:1]
            return (True if state in ("Z", "") else None), "still running"
        self.wait_for("the game to end", gone)
        ended = self.run(f"wait {pid}; echo $?", check=False).strip()
        self.game = None
        if ended != str(status):
            raise Failure(f"the game ended with status {ended}, not {status}")

    def console_back(self, what):
        def back():
            dump = self.g.screendump()
            return (True if dump == self.console else None), "the console's picture is not back"
        self.wait_for(f"the console after {what}", back)

    def pad(self, command):
        before = self.run("cat /tmp/pad.out").count("\n")
        self.run(f"echo '{command}' >/tmp/pad.in")

        def answered():
            lines = self.run("cat /tmp/pad.out").split("\n")
            return (lines[before] if len(lines) > before and lines[before] else None), "no answer"
        answer = self.wait_for(f"the pad to answer '{command}'", answered, 60)
        if answer != "ok":
            raise Failure(f"the pad's '{command}': {answer}")

    def check(self, name, function):
        started = time.monotonic()
        try:
            function()
            log(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        except Failure as failure:
            log(f"FAIL {name}: {failure}")
            self.failures.append(name)
            # What the game said, for the failure's report; the game ended,
            # so that the next check has the display.
            log(self.run("for f in /tmp/*.err; do echo \"--- $f\"; cat \"$f\"; done", check=False))
        if self.game:
            self.run(f"kill -KILL {self.game} 2>/dev/null; wait {self.game}", check=False)
            self.game = None


# What the firmware gives, and the bundle must not bring: glibc's libraries,
# SDL2, and the GL/EGL/GBM/DRM stack.
FIRMWARE = re.compile(r"(ld-linux.*|lib(c|m|pthread|dl|rt|resolv|util|anl|mvec)\.so\..*|libSDL2-2\.0\.so\..*|"
                      r"libEGL.*|libGL.*|libgbm\.so\..*|libdrm.*|libudev\.so\..*)")


def check_bundle(root, source, readme):
    """The bundle brings no library of the firmware's, and the oldest C
    library it says it needs is the README's (which speaks of the arm64 one)."""
    brought = [name for name in os.listdir(os.path.join(root, "lib")) if FIRMWARE.fullmatch(name)]
    if brought:
        raise Failure(f"the bundle brings the firmware's own {brought}")
    with open(os.path.join(root, "GLIBC")) as f:
        glibc = f.read().strip()
    if readme:
        with open(os.path.join(source, "README.md")) as f:
            text = f.read()
        if f"**glibc {glibc} or later**" not in text:
            raise Failure(f"the bundle needs glibc {glibc}, which the README's handheld section does not say")
    log(f"the bundle needs glibc {glibc} at least")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=sorted(guest.ARCHES))
    parser.add_argument("--tree", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix=f"handheld-{args.arch}-")
    os.makedirs(work, exist_ok=True)
    debian_arch, triplet, _ = guest.ARCHES[args.arch]
    began = time.monotonic()

    # The bundle, as tools/package.sh --handheld makes it, unpacked for the guest.
    bundle = subprocess.run([os.path.join(args.source, "tools/handheld-bundle.sh"), args.tree, debian_arch,
                             os.path.join(work, "bundle.tar.gz")], check=True, stdout=subprocess.PIPE,
                            text=True).stdout.strip()
    shutil.rmtree(os.path.join(work, "bundle"), ignore_errors=True)
    os.makedirs(os.path.join(work, "bundle"))
    subprocess.run(["tar", "-xzf", bundle, "-C", os.path.join(work, "bundle")], check=True)
    check_bundle(os.path.join(work, "bundle/tenlanes-handheld"), args.source, args.arch == "aarch64")
    # The pad, static for the guest's architecture.
    compiler = "cc" if args.arch == "x86_64" else f"{triplet}-gcc"
    subprocess.run([compiler, "-std=c11", "-O2", "-static", "-o", os.path.join(work, "uinput_pad"),
                    os.path.join(args.source, "tests/handheld/uinput_pad.c")], check=True)
    # Debian's kernel, and busybox for the guest's architecture.
    packages = os.path.join(work, "packages")
    shutil.rmtree(packages, ignore_errors=True)
    if args.arch == "x86_64":
        kernel_root, = guest.download_packages(lambda: [guest.kernel_package(debian_arch)], packages)
        busybox = "/bin/busybox"
    else:
        kernel_root, busybox_root = guest.download_packages(
            lambda: [guest.kernel_package(debian_arch), f"busybox-static:{debian_arch}"], packages)
        busybox = os.path.join(busybox_root, "bin/busybox")
    kernel = os.path.join(kernel_root, "boot", next(f for f in os.listdir(os.path.join(kernel_root, "boot"))
                                                      if f.startswith("vmlinuz")))
    initrd = os.path.join(work, "initrd.cpio")
    release = guest.build_initramfs(initrd, args.arch, kernel_root, busybox, {
        "opt/tenlanes-handheld": os.path.join(work, "bundle/tenlanes-handheld"),
        "bin/uinput_pad": os.path.join(work, "uinput_pad")})
    frames = picture.sim_frames(args.sim, SEED, 3000)
    prepared = time.monotonic() - began
    log(f"{args.arch}: kernel {release}, initramfs {os.path.getsize(initrd) / 1e6:.0f} MB, "
        f"ready in {prepared:.1f} s")

    g = guest.Guest(args.arch, work, kernel, initrd, release, [SCREEN, SMALL_SCREEN])
    t = Test(g, frames, work)
    try:
        log(f"{args.arch}: the guest booted in {g.boot_seconds:.1f} s")
        # The game is installed as the bundle is: on the PATH, its libraries found.
        t.run("export PATH=/opt/tenlanes-handheld:$PATH LD_LIBRARY_PATH=/opt/tenlanes-handheld/lib")
        t.run(f"printf '\\033[2J\\033[H\\033[?25l{CONSOLE_TEXT}' >/dev/tty1")

        def console_shown():
            first = g.screendump()
            return (first if any(first[2]) and g.screendump() == first else None), "the console is blank"
        t.console = t.wait_for("the console's text", console_shown)
        times = {}

        def readme_command():
            started = time.monotonic()
            pid = t.start("env SDL_VIDEODRIVER=kmsdrm tenlanes --window --fullscreen", "readme")
            index, geometry = t.picture()
            times["first picture"] = time.monotonic() - started
            log(f"{args.arch}: the first picture, {geometry[0]} x {geometry[1]} cells, "
                f"{times['first picture']:.1f} s after the start")
            # F11 twice: the picture stays at the display's mode, whole.
            for _ in range(2):
                g.sendkey("f11")
                after = index + 20  # 20 ticks on, the key has been read

                def on(index=index):
                    dump = g.screendump()
                    if (dump[0], dump[1]) != SCREEN:
                        raise Failure(f"after F11 the display's mode is {dump[0]} x {dump[1]}")
                    found, _ = picture.find_frame(dump, frames)
                    return (found if found is not None and found >= after else None), "the picture"
                index = t.wait_for("the picture after F11", on)
            g.sendkey("q")
            t.ended(pid, 0)
            t.console_back("q")

        t.check("the README's command draws the first picture cell for cell, keeps the mode after F11 twice, "
                "and q gives the console back", readme_command)

        def pad_before_and_keys():
            t.run("mkfifo /tmp/pad.in && (uinput_pad </tmp/pad.in >/tmp/pad.out 2>&1 &) && "
                  "(sleep 100000 >/tmp/pad.in &) && touch /tmp/pad.out")
            t.pad("plug hat")
            pid = t.start(f"env TENLANES_SCREENSHOT=/tmp/first.png /opt/tenlanes-handheld/tenlanes.sh --seed {SEED} "
                          "--record /tmp/b.keys", "b")
            _, geometry = t.picture()
            # The game's own readback of its first picture: the simulator's
            # first, in the cells the screen shows.
            def written():
                data = base64.b64decode(t.run("base64 /tmp/first.png 2>/dev/null || true"))
                # Whole once it ends with its IEND chunk.
                return (data if data.endswith(b"IEND\xaeB`\x82") else None), f"{len(data)} bytes so far"
            shot = guest.read_png(t.wait_for("the game's screenshot of its first picture", written))
            if (shot[0], shot[1]) != SCREEN:
                raise Failure(f"the game's first picture is {shot[0]} x {shot[1]}")
            first, shot_geometry = picture.find_frame(shot, frames)
            if first != 0 or shot_geometry != geometry:
                raise Failure(f"the game's own first picture is not tenlanes-sim's first ({first}, {shot_geometry})")
            # Keys typed from outside: the next unit, and the picture shows it.
            g.sendkey("right")
            t.wait_for_code("b", 6, 1, "the key typed from outside")
            t.run("cp /tmp/b.keys /tmp/b-copy.keys")
            local = os.path.join(work, "b.keys")
            with open(local, "w") as f:
                f.write(t.run("cat /tmp/b-copy.keys") + "\n")
            read = next(r for r, c in t.keys("b") if c == 6)
            keyed = picture.sim_frames(args.sim, SEED, 3000, local)
            t.picture(frames=picture.Frames(f for f in keyed if f[2] >= read))
            # The pad: its d-pad (a hat), A, B, and Start.
            for button, code, count in (("left", 2, 1), ("right", 6, 2), ("left", 2, 2), ("down", 4, 1),
                                        ("up", 0, 1), ("a", 13, 1), ("b", 9, 1)):
                t.pad(f"tap {button}")
                t.wait_for_code("b", code, count, f"the pad's {button}")
            # Start pauses: what is pressed meanwhile never reaches the game.
            t.pad("tap start")
            t.pad("tap right")
            t.pad("tap start")
            t.pad("tap left")
            t.wait_for_code("b", 2, 3, "the pad's left after the pause")
            if [c for _, c in t.keys("b")].count(6) != 2:
                raise Failure("a button pressed while paused reached the game")
            t.run(f"kill -TERM {pid}")
            t.ended(pid, 143)
            t.console_back("SIGTERM")

        t.check("the game's own first picture is tenlanes-sim's first; keys from outside change the picture; a pad "
                "plugged in before the start: d-pad as a hat, A, B, Start; SIGTERM gives the console back",
                pad_before_and_keys)

        def pad_after():
            t.pad("unplug")
            pid = t.start(f"/opt/tenlanes-handheld/tenlanes.sh --seed {SEED} --record /tmp/c.keys", "c")
            t.picture()
            t.pad("plug buttons")

            def pad_seen():
                t.pad("tap right")
                deadline = time.monotonic() + 2
                while time.monotonic() < deadline:
                    if 6 in [c for _, c in t.keys("c")]:
                        return True, ""
                    time.sleep(0.1)
                return None, "no key from the pad"
            t.wait_for("the pad plugged in while the game runs", pad_seen)
            for button, code in (("left", 2), ("down", 4), ("a", 13), ("b", 9)):
                t.pad(f"tap {button}")
                t.wait_for_code("c", code, 1, f"the pad's {button}")
            rights = [c for _, c in t.keys("c")].count(6)
            t.pad("tap start")
            t.pad("tap right")
            t.pad("tap start")
            t.pad("tap up")
            t.wait_for_code("c", 0, 1, "the pad's up after the pause")
            if [c for _, c in t.keys("c")].count(6) != rights:
                raise Failure("a button pressed while paused reached the game")
            t.run(f"kill -KILL {pid}")
            t.ended(pid, 137)
            t.console_back("SIGKILL")

        t.check("a pad plugged in while the game runs: d-pad as buttons, A, B, Start; SIGKILL gives the console back",
                pad_after)

        def small_screen():
            pid = t.start(f"env SDL_KMSDRM_DEVICE_INDEX=1 /opt/tenlanes-handheld/tenlanes.sh --seed {SEED} "
                          "--no-record", "small")
            _, geometry = t.picture(gpu=1, size=SMALL_SCREEN)
            log(f"{args.arch}: at 320 x 240, cells of {geometry[0]} x {geometry[1]}")
            t.run(f"kill -TERM {pid}")
            t.ended(pid, 143)

        t.check("the whole picture at 320 x 240", small_screen)
        log(f"{args.arch}: boot {g.boot_seconds:.1f} s, first picture {times.get('first picture', 0):.1f} s, "
            f"{g.dumps} screendumps, all in {time.monotonic() - began:.0f} s")
    finally:
        g.stop()
        serial = g.serial()
        if t.failures and serial:
            log("--- the guest's serial console\n" + serial[-3000:])
    if t.failures:
        log(f"{len(t.failures)} of 4 checks failed on {args.arch}")
        return 1
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        log(f"FAIL: {failure}")
        sys.exit(1)
