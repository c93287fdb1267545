"""The two servers, each on a free loopback port for as long as its `with` block lasts."""

import os
import re
import shutil
import socket
import sqlite3
import subprocess
import time
from contextlib import closing, contextmanager
from dataclasses import dataclass
from pathlib import Path

from bench import BenchError, dataset

PROGRAM = Path(__file__).resolve().parent.parent / "build/vardello"

# Debian's own settings, made faster: no access log, files kept open, no limit on the requests of a
# connection, and connections spread evenly over a worker for each core.
NGINX_SETTINGS = """
daemon off;
worker_processes auto;
pid nginx.pid;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  open_file_cache max=16;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000000;
  default_type text/html;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  server {{ listen 127.0.0.1:{port} reuseport; root pages; }}
}}
"""


@contextmanager
def running(command, **options):
    with subprocess.Popen(command, **options) as process:
        try:
            yield process
        finally:
            process.terminate()


@dataclass
class Server:
    port: int
    pid: int

    def peak_megabytes(self):
        """The most memory that the process has had resident, mapped files included."""
        status = Path(f"/proc/{self.pid}/status").read_text()
        return int(re.search(r"VmHWM:\s*(\d+) kB", status)[1]) * 1024 / 1e6


class Site:
    """A data folder. One that is there already is used as it is."""

    def __init__(self, folder, documents):
        self.folder = folder
        if not folder.exists():
            with self.serve():
                pass  # the first start creates the database
            dataset.fill(self.database(), documents)

    def database(self):
        return next((self.folder / "Database").glob("*.asp"))

    def connect(self):
        return closing(sqlite3.connect(self.database(), isolation_level=None))

    def query(self, sql, *values):
        with self.connect() as db:
            return db.execute(sql, values).fetchall()

    def value(self, sql, *values):
        return self.query(sql, *values)[0][0]

    def show_rankings(self, shown):
        self.query("UPDATE config SET 开关 = ? WHERE ID IN (3, 4)", -1 if shown else 0)

    @contextmanager
    def serve(self):
        command = [PROGRAM, "--data", self.folder, "--listen", "127.0.0.1:0"]
        environment = os.environ | {"VARDELLO_ADMIN_PASSWORD": dataset.PASSWORD}
        with running(command, env=environment, stdout=subprocess.PIPE, text=True) as process:
            serving = next((line for line in process.stdout if "is serving" in line), None)
            if not serving:
                raise BenchError("the server did not start")
            yield Server(int(re.search(r":(\d+)/", serving)[1]), process.pid)


@contextmanager
def nginx(folder, path, content):
    """Serves the content as a static file at that path, and yields the port."""
    with socket.create_server(("127.0.0.1", 0)) as free:
        port = free.getsockname()[1]
    (folder / "pages").mkdir(parents=True, exist_ok=True)
    (folder / "pages" / path.split("?")[0]).write_bytes(content)
    (folder / "nginx.conf").write_text(NGINX_SETTINGS.format(port=port))

    program = shutil.which("nginx") or "/usr/sbin/nginx"
    with running([program, "-p", folder, "-c", "nginx.conf", "-e", "stderr"]) as process:
        while not accepts_connections(port):
            if process.poll() is not None:
                raise BenchError("nginx did not start")
            time.sleep(0.02)
        yield port


def accepts_connections(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0
