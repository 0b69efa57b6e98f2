"""Drives the real program on a virtual display with a window manager, as an operator would.

Keys and mouse clicks go through the display (xdotool); what the program shows is read from its
window probe (TARNWICK_PROBE, a local socket answering with a JSON description of its windows).
Every wait is bounded and waits for a condition; none waits for time alone.
"""

import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time


class Failure(AssertionError):
    pass


# Under the sanitizers the program works several times slower: every bound on a wait grows with it
# (the build's test settings give the factor).
WAIT_FACTOR = float(os.environ.get("TNK_WAIT_FACTOR") or 1)


def load_factor():
    """How many times over the machine is busy (1 when it has a core to spare for each runnable task).

    A parallel build beside the walk slows the program as much as the sanitizers do; the bounds on
    waits grow with the load seen while waiting, so that only a program that stopped answering fails.
    """
    try:
        return max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))
    except OSError:
        return 1.0


def need_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Failure("missing tools (scripts/setup installs them): " + ", ".join(missing))


class Display:
    """Xvfb on a free display number, with openbox managing its windows."""

    def __init__(self, width=1600, height=1000):
        need_tools("Xvfb", "openbox", "xdotool", "xdpyinfo", "xprop", "import")
        if not os.path.exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
            raise Failure("fonts-dejavu-core is missing (scripts/setup installs it)")
        self.runtime = tempfile.mkdtemp(prefix="tnk-e2e-x-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            # Xvfb writes the number once it accepts clients; a dead server closes the pipe.
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        # The program and the window manager see the fonts scripts/setup installs and no others, as the
        # unit tests do, so that what fits on a page or in a window does not change from machine to machine.
        self.env["FONTCONFIG_FILE"] = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                                   "fonts.conf")
        self.env.pop("QT_QPA_PLATFORM", None)
        # Settings and caches the program and the window manager keep in the user's folder (Qt's file
        # dialog remembers its last folder) stay with this display: nothing of one walk meets the next.
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.env[name] = os.path.join(self.runtime, name.lower())
            os.makedirs(self.env[name])
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._wm_running, 20, "openbox manages the display")

    def _wm_running(self):
        r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                           capture_output=True, text=True)
        return r.returncode == 0 and "window id" in r.stdout

    def run(self, *args):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise Failure(f"{' '.join(args)}: {r.stderr.strip()}")
        return r.stdout

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "40", text)

    def click(self, x, y, button=1, double=False):
        args = ["xdotool", "mousemove", "--sync", str(x), str(y), "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self.run(*args, str(button))

    def shot(self, path):
        self.run("import", "-window", "root", path)

    def close(self):
        for p in (self.wm, self.xvfb):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def wait_until(condition, timeout, what, on_timeout=None):
    """Polls the condition until it gives a true value (returned) or the time is up.

    The time allowed is the timeout on an idle machine, stretched by the highest load seen meanwhile.
    """
    start = time.monotonic()
    stretch = load_factor()
    while True:
        value = condition()
        if value:
            return value
        stretch = max(stretch, load_factor())
        allowed = timeout * WAIT_FACTOR * stretch
        if time.monotonic() - start > allowed:
            detail = on_timeout() if on_timeout else ""
            raise Failure(f"waited {allowed:.1f}s for: {what} (load factor {stretch:.1f}){detail}")
        time.sleep(0.05)


# ---- reading the probe's description ----------------------------------------------------------

def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


def menu_texts(items):
    for item in items:
        yield item
        yield from menu_texts(item.get("items", []))


def centre(place):
    x, y, w, h = place
    return x + w // 2, y + h // 2


class State:
    def __init__(self, data):
        self.data = data
        self.windows = data.get("windows", [])

    def window(self, title=None, form=None, cls=None):
        """The first visible window whose title matches (regular expression), form or class."""
        for w in self.windows:
            if title is not None and not re.search(title, w.get("title", "")):
                continue
            if form is not None and w.get("form") != form and w.get("name") != form:
                continue
            if cls is not None and w.get("class") != cls:
                continue
            return w
        return None

    def widget(self, name, window=None):
        for w in ([window] if window else self.windows):
            for node in walk(w):
                if node.get("name") == name:
                    return node
        return None

    def widgets(self, window, cls=None):
        return [n for n in walk(window) if cls is None or n.get("class") == cls]

    @property
    def focus(self):
        return self.data.get("focus") or {}

    @property
    def modal(self):
        return self.data.get("modal") or {}

    @property
    def popup(self):
        return self.data.get("popup") or {}

    def texts(self, window):
        """Every text the window shows: labels, buttons, group titles, tabs, column heads, menus."""
        out = []
        for node in walk(window):
            cls = node.get("class", "")
            if cls in ("QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QGroupBox", "QToolButton"):
                out.append(node.get("text", ""))
            out += node.get("tabs", [])
            out += node.get("headers", [])
            out += [i["text"] for i in menu_texts(node.get("menus", []))]
        out += [i["text"] for i in menu_texts(window.get("items", []))]
        out.append(window.get("title", ""))
        return [t for t in out if t]


class Program:
    """The program started on a program folder, with its probe."""

    def __init__(self, display, executable, home, log_path):
        self.display = display
        self.probe_path = os.path.join(display.runtime, f"probe-{os.getpid()}-{time.monotonic_ns()}")
        # A temporary folder of its own: the single-instance lock lives there, so that copies of the
        # program that run elsewhere on this machine do not count.
        private_tmp = os.path.join(display.runtime, "tmp")
        os.makedirs(private_tmp, exist_ok=True)
        env = dict(display.env, TARNWICK_HOME=home, TARNWICK_PROBE=self.probe_path, TMPDIR=private_tmp,
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   # each line of the log says its kind, so that notes are told from warnings
                   QT_MESSAGE_PATTERN="%{type}: %{if-category}%{category}: %{endif}%{message}")
        # Nothing of the desktop the test runs from: no platform theme (a desktop's own file dialog),
        # no style or scale of its own.
        for key in ("TARNWICK_CLOSE_AFTER_START", "TARNWICK_TEST_ANSWERS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
                    "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
                    "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI"):
            env.pop(key, None)
        # its own runtime folder (made private by mkdtemp), not the shared fallback in /tmp
        env["XDG_RUNTIME_DIR"] = display.runtime
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen([executable], env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def read(self):
        """What the program shows now, or None while it does not answer."""
        if self.process.poll() is not None:
            raise Failure(f"the program ended with code {self.process.returncode}")
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(20 * WAIT_FACTOR * load_factor())
                s.connect(self.probe_path)
                chunks = []
                while True:
                    chunk = s.recv(1 << 16)
                    if not chunk:
                        break
                    chunks.append(chunk)
        except (FileNotFoundError, ConnectionRefusedError, socket.timeout):
            # not (yet) answering: the caller's wait is bounded
            return None
        return State(json.loads(b"".join(chunks).decode("utf-8")))

    def wait(self, condition, what, timeout=30):
        """Waits until condition(state) gives a true value, and returns it."""
        last = {}

        def check():
            state = self.read()
            if state is None:
                return None
            last["state"] = state
            return condition(state)

        def detail():
            state = last.get("state")
            if not state:
                return " (the program never answered)"
            titles = [w.get("title") for w in state.windows]
            return f"\n  windows: {titles}\n  focus: {state.focus}\n  modal: {state.modal}"

        return wait_until(check, timeout, what, detail)

    def wait_window(self, what, timeout=30, **match):
        return self.wait(lambda s: s.window(**match), what, timeout)

    def wait_end(self, timeout=60):
        try:
            return self.process.wait(timeout * WAIT_FACTOR * load_factor())
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout}s")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def open_menu(program, path):
    """Chooses a main-menu command with the mouse: path holds the object names, outermost first."""
    state = program.read()
    main = state.window(cls="TMainForm")
    bar = next(n for n in walk(main) if n.get("class") == "QMenuBar")
    items = bar["menus"]
    for depth, name in enumerate(path):
        item = next((i for i in items if i["name"] == name), None)
        if item is None:
            raise Failure(f"no menu item {name} in {[i['name'] for i in items]}")
        if "place" not in item:
            raise Failure(f"menu item {name} is not shown")
        program.display.click(*centre(item["place"]))
        if depth + 1 == len(path):
            return
        texts = [i["text"] for i in item.get("items", [])]

        def shown_menu(s):
            for w in s.windows:
                if w.get("class") == "QMenu" and [i["text"] for i in w.get("items", [])] == texts and all(
                        "place" in i for i in w.get("items", [])):
                    return w
            return None

        items = program.wait(shown_menu, f"the menu of {name}", 10)["items"]


def find_window(state, **match):
    return state.window(**match)


def click_widget(program, name, what=None, **match):
    """Clicks the middle of the named control once it is shown, enabled and stands still."""
    last = {}

    def ready(state):
        window = state.window(**match) if match else None
        node = state.widget(name, window)
        if not node or not node.get("enabled", True):
            last.clear()
            return None
        place = node["place"]
        # A window the window manager is still placing moves between two looks.
        if last.get("place") != place:
            last["place"] = place
            return None
        return place

    place = program.wait(ready, what or f"{name} to be clickable", 20)
    program.display.click(*centre(place))


def click_tab(program, text, **match):
    """Clicks the tab whose text (without its shortcut mark) is given."""

    def find(state):
        window = state.window(**match) if match else None
        for w in [window] if window else state.windows:
            for node in walk(w or {}):
                if node.get("class") != "QTabBar":
                    continue
                for tab, place in zip(node.get("tabs", []), node.get("tabPlaces", [])):
                    if tab.replace("&", "") == text and place:
                        return place
        return None

    place = program.wait(find, f"the tab {text}", 20)
    program.display.click(*centre(place))


def type_into(program, name, text, **match):
    """Gives the named field the focus with a click, replaces its text by typing."""
    click_widget(program, name, **match)
    program.wait(lambda s: s.focus.get("name") == name, f"the focus in {name}", 10)
    program.display.key("ctrl+a")
    program.display.type(text)


def stays(program, condition, what, seconds=0.6, timeout=20):
    """Waits until the condition has held for the given time without a break (bounded)."""
    since = {}

    def held(state):
        if not condition(state):
            since.clear()
            return None
        start = since.setdefault("t", time.monotonic())
        return state if time.monotonic() - start >= seconds else None

    return program.wait(held, what, timeout)


def crop_shot(display, path, place):
    x, y, w, h = place
    display.run("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)
