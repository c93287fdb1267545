"""A desktop of its own, the site and Tindrel, as the end-to-end test drives them.

Every process is tied to an ExitStack, which ends it together with its children.
"""

import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import time
import urllib.parse
import urllib.request
from pathlib import Path

PATIENCE = 60  # Seconds. Only a failing test waits so long.
ADMIN_PASSWORD = "admin-secret"


def wait_for(what, condition):
    """Returns the first true value of condition()."""
    deadline = time.monotonic() + PATIENCE
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"waited in vain for {what}")
        time.sleep(0.05)
    return value


def start(stack, command, **options):
    process = stack.enter_context(subprocess.Popen(command, start_new_session=True, bufsize=0, **options))
    stack.callback(stop, process)
    return process


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)


def read_line(process):
    ready, _, _ = select.select([process.stdout], [], [], PATIENCE)
    line = process.stdout.readline() if ready else b""
    if not line:
        raise AssertionError(f"{process.args[0]} does not answer (exit status {process.poll()})")
    return line.decode()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Site:
    """The real server on a fresh data folder, and its administrator."""

    def __init__(self, stack, server, data, settings=""):
        if settings:
            data.mkdir(mode=0o700)
            (data / "vardello.ini").write_text(f"DatabasePath = Database/site.asp\n{settings}")
        self._stack, self._command = stack, [server, "--data", data]
        self._start("127.0.0.1:0")
        self.address = wait_for("the site", lambda: re.search(r"http://127\S+/", read_line(self._process)))[0]
        self.sign_in_as_admin()

    def _start(self, listen):
        self._process = start(self._stack, [*self._command, "--listen", listen], stdout=subprocess.PIPE,
                              env={**os.environ, "VARDELLO_ADMIN_PASSWORD": ADMIN_PASSWORD})

    def stop(self):
        stop(self._process)

    def restart(self):
        """Starts the server again at the same address, on the same data. Every session has ended."""
        self._start(urllib.parse.urlsplit(self.address).netloc)
        wait_for("the site again", lambda: self.address in read_line(self._process))
        self.sign_in_as_admin()

    def sign_in_as_admin(self):
        self._client = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                                   urllib.request.HTTPCookieProcessor())
        self.post("admin.asp", user="admin", password=ADMIN_PASSWORD)

    def post(self, page, **fields):
        self.request(page, urllib.parse.urlencode(fields, encoding="gbk").encode())

    def upload(self, name, content):
        """Uploads the attachment of the next document."""
        form = (f'--part\r\nContent-Disposition: form-data; name="file1"; filename="{name}"\r\n\r\n'
                f"{content}\r\n--part--\r\n")
        self.request("upfile.asp?file_name=20240102030405", form.encode(),
                     {"Content-Type": "multipart/form-data; boundary=part"})

    def request(self, page, body=None, headers=()):
        # The site makes a change only for a request that names one of its pages and asks for a page.
        sent = {"Referer": self.address + "index.asp", "Accept": "text/html", **dict(headers)}
        request = urllib.request.Request(self.address + page, body, sent)
        with self._client.open(request, timeout=PATIENCE) as answer:
            return answer.read()


def make_private_authority(folder):
    """An organisation's own CA in folder, and a certificate from it for a site at 127.0.0.1."""
    folder.mkdir()
    subprocess.run([Path(__file__).parent / "make_private_ca.sh", folder], check=True, timeout=PATIENCE)
    return folder


class TlsFront:
    """nginx on a loopback port of its own in front of the site, set up as the operators' guide shows."""

    SETTINGS = """
daemon off;
worker_processes 1;
pid nginx.pid;
error_log stderr;
events {{ worker_connections 64; }}
http {{
  access_log off;
  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {authority}/site.pem;
    ssl_certificate_key {authority}/site.key;
    location / {{
      proxy_pass {site};
      proxy_set_header Host $http_host;
      proxy_set_header X-Forwarded-Proto $scheme;
      proxy_set_header X-Forwarded-Host $http_host;
      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
      proxy_cookie_flags ~ secure;
    }}
  }}
}}
"""

    def __init__(self, stack, site, folder):
        self._stack, self._site, self._folder = stack, site, folder
        self._process = None
        self.port = free_port()
        self.address = f"https://127.0.0.1:{self.port}/"
        folder.mkdir()

    def start(self, authority):
        """Serves with the certificate that authority gave the site."""
        (self._folder / "nginx.conf").write_text(
            self.SETTINGS.format(port=self.port, authority=authority, site=self._site.address))
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self._process = start(self._stack, [nginx, "-p", f"{self._folder}/", "-c", "nginx.conf", "-e", "stderr"])
        wait_for("the TLS front", self._listens)

    def stop(self):
        stop(self._process)

    def _listens(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0


class Screen:
    """An X server on a free display, with a window manager and a notification area."""

    def __init__(self, stack, home):
        server = start(stack, ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-noreset"],
                       stdout=subprocess.PIPE)
        # Nothing is inherited that could lead to the developer's own desktop, or to a proxy.
        self.environment = {
            "DISPLAY": ":" + read_line(server).strip(),
            "PATH": os.environ["PATH"],
            "HOME": str(home),
            "XDG_RUNTIME_DIR": str(home),
            "LANG": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "QTWEBENGINE_DISABLE_SANDBOX": "1",  # The sandbox works neither for root nor in most containers.
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --disable-dev-shm-usage",
        }
        started = home / "openbox-started"
        start(stack, ["openbox", "--startup", f"touch {started}"], env=self.environment)
        wait_for("the window manager", started.exists)
        self.tray = start(stack, ["trayer", "--edge", "bottom", "--height", "32"], env=self.environment)
        self.window("panel")

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *map(str, arguments)], env=self.environment, capture_output=True,
                              text=True, timeout=PATIENCE, check=False).stdout

    def windows(self, title):
        """The visible windows with this title, in which * stands for any text."""
        visible = self.xdotool("search", "--onlyvisible", "--name", ".").split()
        pattern = ".*".join(map(re.escape, title.split("*"))) + "\n"
        return [window for window in visible if re.fullmatch(pattern, self.xdotool("getwindowname", window))]

    def window(self, title):
        return wait_for(f"the window {title}", lambda: self.windows(title))[0]

    def wait_until_gone(self, title):
        wait_for(f"{title} to go", lambda: not self.windows(title))

    def size(self, window):
        geometry = self.xdotool("getwindowgeometry", window)
        return tuple(map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups()))

    def press(self, title, key):
        self.xdotool("windowactivate", "--sync", self.window(title), "key", key)

    def click(self, title, x, y):
        window = self.window(title)
        self.xdotool("windowactivate", "--sync", window, "mousemove", "--window", window, x, y, "click", 1)

    def click_icon(self, button):
        """Clicks the icon in the notification area, as soon as it has arrived there."""
        def icons():
            tree = subprocess.check_output(["xwininfo", "-tree", "-id", self.window("panel")], env=self.environment)
            return re.findall(rb'(0x\w+) "Tindrel".* \d\d+x\d\d+', tree)

        self.xdotool("mousemove", "--window", int(wait_for("the icon", icons)[0], 16), 8, 8, "click", button)


class Tindrel:
    """A running tindrel_under_test. It is read through its pipes, and worked with mouse and keyboard."""

    def __init__(self, stack, screen, program):
        self._screen = screen
        self.process = start(stack, [program], env=screen.environment, cwd=screen.environment["HOME"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def _ask(self, question):
        self.process.stdin.write(question.encode() + b"\n")
        return json.loads(read_line(self.process))[0]

    def log_off(self):
        self.process.stdin.close()

    def take_picture(self, path):
        """Saves a picture of the whole screen."""
        assert self._ask(f"\t{path}"), f"no picture saved to {path}"

    def boxes(self):
        return self._ask("")

    def evaluate(self, title, script):
        return self._ask(f"{title.rstrip('*')}\t{script}")

    def wait_for_box(self, text):
        wait_for(f"the box {text}", lambda: any(text in box for box in self.boxes()))

    def wait_for_icon_message(self, text):
        wait_for(f"the message {text} at the icon", lambda: any(text in line for line in self._ask("icon")))

    def confirm_box(self, title, text):
        self.wait_for_box(text)
        self._screen.press(title, "Return")
        self._screen.wait_until_gone(title)

    def wait_for_text(self, title, text):
        script = "document.readyState == 'complete' ? document.body.innerText : ''"
        wait_for(f"{text} in {title}", lambda: text in (self.evaluate(title, script) or ""))

    def click(self, title, selector):
        script = (f"(e => {{ if (!e || document.readyState != 'complete') return null;"
                  f" e.scrollIntoView({{block: 'nearest'}}); const r = e.getBoundingClientRect();"
                  f" return [r.x + r.width / 2, r.y + r.height / 2].map(Math.round);"
                  f" }})(document.querySelector({json.dumps(selector)}))")
        x, y = wait_for(f"{selector} in {title}", lambda: self.evaluate(title, script))
        self._screen.click(title, x, y)

    def type(self, title, selector, text):
        field = f"document.querySelector({json.dumps(selector)})"
        self.click(title, selector)
        wait_for(f"the focus in {selector}", lambda: self.evaluate(title, f"document.activeElement == {field}"))
        self._screen.xdotool("type", text)
        wait_for(f"{text} in {selector}", lambda: self.evaluate(title, f"{field}.value") == text)
