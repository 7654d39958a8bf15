"""A handheld console as a QEMU guest: Debian's kernel, an initramfs made of
this machine's packages (busybox, SDL2 with Mesa's EGL, GBM and DRI, the
kernel's virtio and input modules), a virtio GPU giving the DRM device the
game draws on, a keyboard QEMU types on, and a shell inside on a virtio
serial port that the tests drive.

Nothing here comes from outside Debian's archive: the kernel (and, for a
guest of another architecture, busybox) is fetched with `apt-get download`,
everything else is copied from the installed multiarch packages.
"""

import json
import os
import re
import shutil
import socket
import struct
import subprocess
import time

ARCHES = {
    # guest name: (Debian architecture, multiarch triplet, dynamic loader)
    "x86_64": ("amd64", "x86_64-linux-gnu", "/lib64/ld-linux-x86-64.so.2"),
    "aarch64": ("arm64", "aarch64-linux-gnu", "/lib/ld-linux-aarch64.so.1"),
}

# The kernel modules the guest loads, with what they depend on: PCI virtio,
# the GPU, the serial port the tests talk on, the keyboard (virtio on ARM,
# the PC's own on x86), evdev for SDL's input and uinput for the test pad.
MODULES = ["virtio_pci", "virtio_console", "virtio_input", "virtio_gpu", "evdev", "uinput"]

# What a handheld's firmware gives the game: the C library (all of glibc's
# libraries), SDL2, the GL/EGL/GBM/DRM stack it draws through, udev's library.
FIRMWARE_LIBRARIES = ["libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1", "libresolv.so.2",
                      "libutil.so.1", "libanl.so.1",
                      "libSDL2-2.0.so.0", "libEGL.so.1", "libEGL_mesa.so.0", "libGLESv2.so.2", "libGL.so.1",
                      "libgbm.so.1", "libdrm.so.2", "libudev.so.1"]
# Mesa's DRI drivers, one file under several names: virtio_gpu's for the
# device and kms_swrast, which draws with the processor where the device has
# no 3D.
DRI_DRIVERS = ["virtio_gpu_dri.so", "kms_swrast_dri.so", "swrast_dri.so"]

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mkdir -p /dev/pts /dev/shm /run
mount -t devpts devpts /dev/pts
for m in $(cat /modules.order); do insmod /modules/$m; done
# The console: no blinking cursor and nothing of the kernel's, so that its
# picture stays the same until something else draws.
echo 0 > /sys/class/graphics/fbcon/cursor_blink 2>/dev/null
dmesg -n 1
for port in /sys/class/virtio-ports/*; do
    [ "$(cat $port/name 2>/dev/null)" = agent ] && agent=/dev/${port##*/}
done
for _ in $(seq 100); do [ -n "$agent" ] && [ -e "$agent" ] && break; sleep 0.1; done
export HOME=/tmp XDG_STATE_HOME=/tmp/state XDG_RUNTIME_DIR=/tmp/run
mkdir -p /tmp/run && chmod 700 /tmp/run
exec /bin/sh /agent.sh "$agent"
"""

# The shell the tests drive: one command a line, its output, then a line
# "@@@ STATUS".
AGENT = r"""exec 3<>"$1"
echo "@@@ ready" >&3
while read -r line <&3; do
    eval "$line" </dev/null >/tmp/agent.out 2>&1
    status=$?
    cat /tmp/agent.out >&3
    echo "@@@ $status" >&3
done
"""


def log(message):
    print(message, flush=True)


class Failure(Exception):
    pass


def run(*command, **options):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, **options).stdout


def download_package(name, folder):
    """A package of Debian's archive, with apt-get download, unpacked into folder."""
    os.makedirs(folder, exist_ok=True)
    before = set(os.listdir(folder))
    subprocess.run(["apt-get", "download", "-qq", name], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    debs = [f for f in set(os.listdir(folder)) - before if f.endswith(".deb")]
    if len(debs) != 1:
        raise Failure(f"apt-get download {name} gave {debs}")
    root = os.path.join(folder, "root-" + debs[0][:-4])
    os.makedirs(root)
    subprocess.run(f"dpkg-deb --fsys-tarfile '{debs[0]}' | tar -x -C '{root}'", shell=True, cwd=folder, check=True)
    return root


def download_packages(names, folder):
    """Each of Debian's packages names (a callable, so that they are looked
    up again) unpacked into folder; the package lists are brought up to date
    once (as root) if the archive no longer has what they name."""
    try:
        return [download_package(name, folder) for name in names()]
    except (Failure, subprocess.CalledProcessError):
        if os.geteuid() != 0:
            raise
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=300", "update", "-qq"], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
        return [download_package(name, folder) for name in names()]


def kernel_package(arch):
    """The versioned kernel package Debian's linux-image-ARCH names."""
    meta = f"linux-image-{arch}" if arch == "amd64" else f"linux-image-{arch}:{arch}"
    out = run("apt-cache", "depends", meta)
    found = re.search(r"Depends: (linux-image-\S+)", out)
    if not found:
        raise Failure(f"apt-cache depends {meta} names no kernel")
    name = found.group(1)
    return name if ":" in name or arch == "amd64" else f"{name}:{arch}"


def module_names(modules_root):
    """Module name -> file, for every module of the kernel."""
    files = {}
    for folder, _, names in os.walk(modules_root):
        for name in names:
            if name.endswith(".ko"):
                files[name[:-3].replace("-", "_")] = os.path.join(folder, name)
    return files


def module_depends(path):
    with open(path, "rb") as f:
        data = f.read()
    found = re.search(rb"\0depends=([^\0]*)\0", data)
    return [d.decode() for d in found.group(1).split(b",") if d] if found else []


def modules_in_order(modules_root, wanted, builtin):
    files = module_names(modules_root)
    order = []

    def add(name):
        name = name.replace("-", "_")
        if name in order or name in builtin:
            return
        if name not in files:
            raise Failure(f"the kernel has no module {name}")
        for dep in module_depends(files[name]):
            add(dep)
        order.append(name)

    for name in wanted:
        add(name)
    return [(name, files[name]) for name in order]


def needed(path):
    """The libraries an ELF file names, and the folders its run path adds."""
    out = run("readelf", "-d", path)
    folders = []
    for runpath in re.findall(r"\((?:RUNPATH|RPATH)\).*\[(.*)\]", out):
        folders += [f.replace("$ORIGIN", os.path.dirname(path)) for f in runpath.split(":")]
    return re.findall(r"\(NEEDED\).*\[(.*)\]", out), folders


def library_path(name, triplet, folders=()):
    for folder in (*folders, f"/lib/{triplet}", f"/usr/lib/{triplet}", "/lib", "/usr/lib"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise Failure(f"{name} is not installed for {triplet}")


class Cpio:
    """An uncompressed initramfs (newc), which the kernel unpacks fastest."""

    def __init__(self, path):
        self.file = open(path, "wb")
        self.inode = 1
        self.seen = set()

    def _entry(self, name, mode, data=b"", nlink=1):
        self.inode += 1
        header = "070701" + "".join(f"{v:08x}" for v in (self.inode, mode, 0, 0, nlink, 0, len(data), 0, 0, 0, 0,
                                                          len(name) + 1, 0))
        block = header.encode() + name.encode() + b"\0"
        block += b"\0" * (-len(block) % 4)
        self.file.write(block)
        self.file.write(data)
        self.file.write(b"\0" * (-len(data) % 4))

    def folder(self, name):
        parts = name.strip("/").split("/")
        for i in range(1, len(parts) + 1):
            sub = "/".join(parts[:i])
            if sub and sub not in self.seen:
                self.seen.add(sub)
                self._entry(sub, 0o040755, nlink=2)

    def add(self, name, data, mode=0o100644):
        name = name.strip("/")
        if name in self.seen:
            return
        self.folder(os.path.dirname(name))
        self.seen.add(name)
        self._entry(name, mode, data)

    def add_file(self, name, source, mode=None):
        with open(source, "rb") as f:
            data = f.read()
        if mode is None:
            mode = 0o100755 if os.access(source, os.X_OK) else 0o100644
        self.add(name, data, mode)

    def link(self, name, target):
        self.add(name, target.encode(), 0o120777)

    def close(self):
        self._entry("TRAILER!!!", 0)
        self.file.close()


def build_initramfs(path, arch, kernel_root, busybox, extra_files):
    """The guest's initramfs: busybox, the modules, the firmware's libraries
    and extra_files (guest path -> host file)."""
    debian_arch, triplet, loader = ARCHES[arch]
    release = os.listdir(os.path.join(kernel_root, "lib/modules"))[0]
    modules_root = os.path.join(kernel_root, "lib/modules", release)
    builtin = set()
    with open(os.path.join(modules_root, "modules.builtin")) as f:
        for line in f:
            builtin.add(os.path.basename(line.strip())[:-3].replace("-", "_"))
    cpio = Cpio(path)
    for folder in ("bin", "sbin", "usr/bin", "proc", "sys", "dev", "tmp", "etc", "modules", f"usr/lib/{triplet}"):
        cpio.folder(folder)
    cpio.link("lib", "usr/lib")
    if arch == "x86_64":
        cpio.link("lib64", "usr/lib")
    cpio.add("init", INIT.encode(), 0o100755)
    cpio.add("agent.sh", AGENT.encode(), 0o100755)
    cpio.add_file("bin/busybox", busybox, 0o100755)
    order = []
    for name, source in modules_in_order(modules_root, MODULES, builtin):
        cpio.add_file(f"modules/{name}.ko", source, 0o100644)
        order.append(f"{name}.ko")
    cpio.add("modules.order", ("\n".join(order) + "\n").encode())

    # The firmware's libraries and all they need, the C library among them.
    libdir = f"usr/lib/{triplet}"
    queue = [library_path(name, triplet) for name in FIRMWARE_LIBRARIES]
    dri = library_path(f"dri/{DRI_DRIVERS[0]}", triplet)
    queue.append(dri)
    cpio.add_file(f"{libdir}/dri/{DRI_DRIVERS[0]}", dri)
    for name in DRI_DRIVERS[1:]:
        cpio.link(f"{libdir}/dri/{name}", DRI_DRIVERS[0])
    done = set()
    while queue:
        source = queue.pop()
        names, folders = needed(source)
        for name in names:
            if name in done:
                continue
            done.add(name)
            lib = library_path(name, triplet, folders)
            # Where the host has it (under /usr: the guest's /lib is a link).
            folder = os.path.dirname(lib)
            folder = "/usr" + folder if folder.startswith("/lib") else folder
            cpio.add_file(f"{folder}/{name}", lib)
            queue.append(lib)
    for name in FIRMWARE_LIBRARIES:
        if name not in done:
            done.add(name)
            cpio.add_file(f"{libdir}/{name}", library_path(name, triplet))
    cpio.add_file(loader, library_path(os.path.basename(loader), triplet), 0o100755)
    cpio.add_file("usr/share/glvnd/egl_vendor.d/50_mesa.json", "/usr/share/glvnd/egl_vendor.d/50_mesa.json")
    # fontconfig's settings and the font it finds, for the game started
    # without --font.
    for folder in ("/etc/fonts", "/usr/share/fonts/truetype/dejavu"):
        for sub, _, names in os.walk(folder):
            for name in names:
                source = os.path.join(sub, name)
                if os.path.exists(source):
                    cpio.add_file(source, os.path.realpath(source), 0o100644)
    for guest_path, source in extra_files.items():
        if os.path.isdir(source):
            for sub, _, names in os.walk(source):
                for name in sorted(names):
                    path = os.path.join(sub, name)
                    cpio.add_file(os.path.join(guest_path, os.path.relpath(path, source)), path)
        else:
            cpio.add_file(guest_path, source)
    cpio.close()
    return release


class Qmp:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        self.buffer = b""
        self._read()  # the greeting
        self.execute("qmp_capabilities")

    def _read(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("QEMU closed its monitor")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def execute(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            answer = self._read()
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise Failure(f"QEMU's {command}: {answer['error']}")

    def hmp(self, line):
        return self.execute("human-monitor-command", **{"command-line": line})


class Agent:
    """The shell inside the guest, on its virtio serial port."""

    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise Failure("the guest's serial port never opened")
                time.sleep(0.05)
        self.buffer = b""

    def read_until_status(self, deadline):
        lines = []
        while True:
            while b"\n" not in self.buffer:
                self.sock.settimeout(max(0.1, deadline - time.monotonic()))
                try:
                    chunk = self.sock.recv(65536)
                except socket.timeout:
                    raise Failure("the guest's shell did not answer in time")
                if not chunk:
                    raise Failure("the guest's shell went away")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            text = line.decode(errors="replace")
            if text.startswith("@@@ "):
                return text[4:], "\n".join(lines)
            lines.append(text)

    def run(self, command, timeout=120, check=True):
        self.sock.sendall(command.encode() + b"\n")
        status, out = self.read_until_status(time.monotonic() + timeout)
        if check and status != "0":
            raise Failure(f"in the guest, '{command}' ended with status {status}: {out}")
        return out


def die_with_parent():
    """QEMU ends with the test that started it, however the test ends (a
    time-out's kill too): PR_SET_PDEATHSIG, SIGKILL."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, 9, 0, 0, 0)


class Guest:
    def __init__(self, arch, work, kernel, initrd, release, gpus):
        self.arch = arch
        self.work = work
        self.serial_log = os.path.join(work, "serial.log")
        qmp_path = os.path.join(work, "qmp.sock")
        agent_path = os.path.join(work, "agent.sock")
        common = ["-m", "1536", "-smp", "1", "-nodefaults", "-no-user-config", "-display", "none",
                  "-kernel", kernel, "-initrd", initrd,
                  "-qmp", f"unix:{qmp_path},server=on,wait=off",
                  "-chardev", f"socket,id=agent,path={agent_path},server=on,wait=off",
                  "-device", "virtio-serial-pci", "-device", "virtserialport,chardev=agent,name=agent",
                  "-serial", f"file:{self.serial_log}"]
        for i, (width, height) in enumerate(gpus):
            common += ["-device", f"virtio-gpu-pci,id=gpu{i},xres={width},yres={height}"]
        if arch == "x86_64":
            # The PC's own keyboard controller, which comes with the machine,
            # takes QEMU's keys.
            command = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-cpu", "qemu64",
                       "-append", "console=ttyS0 quiet rdinit=/init"] + common
        else:
            command = ["qemu-system-aarch64", "-machine", "virt", "-accel", "tcg", "-cpu", "cortex-a57",
                       "-append", "console=ttyAMA0 quiet rdinit=/init",
                       "-device", "virtio-keyboard-pci"] + common
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(work, "qemu.err"), "w"), preexec_fn=die_with_parent)
        deadline = self.started + 60
        while not os.path.exists(qmp_path):
            if self.process.poll() is not None:
                raise Failure(f"QEMU ended at once: {open(os.path.join(work, 'qemu.err')).read()}")
            if time.monotonic() > deadline:
                raise Failure("QEMU's monitor never opened")
            time.sleep(0.05)
        self.qmp = Qmp(qmp_path)
        self.agent = Agent(agent_path, deadline)
        status, _ = self.agent.read_until_status(self.started + 300)
        if status != "ready":
            raise Failure(f"the guest said {status} instead of ready")
        self.boot_seconds = time.monotonic() - self.started
        self.dumps = 0

    def screendump(self, gpu=0):
        self.dumps += 1
        path = os.path.join(self.work, "screen.ppm")
        self.qmp.execute("screendump", filename=path, device=f"gpu{gpu}")
        return read_ppm(path)

    def sendkey(self, key):
        self.qmp.hmp(f"sendkey {key}")

    def stop(self):
        if self.process.poll() is None:
            try:
                self.qmp.execute("quit")
            except Exception:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def serial(self):
        try:
            with open(self.serial_log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    found = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not found:
        raise Failure("the screendump is not a PPM picture")
    width, height = int(found.group(1)), int(found.group(2))
    pixels = data[found.end():found.end() + width * height * 3]
    return width, height, pixels


def write_png(path, width, height, pixels):
    """A screendump as PNG, to look at when a check fails."""
    import zlib
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def read_png(data):
    """An 8-bit RGB or RGBA PNG (the game's own screenshot) as (width, height, RGB pixels)."""
    import zlib
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG picture")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up = previous[x]
            corner = previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if size == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels
