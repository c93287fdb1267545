"""Puts a page under load with wrk, which shares the machine's cores with whichever server it asks."""

import json
import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

from bench import BenchError
from bench.client import CHARSET, Client

CONNECTIONS = 64
THREADS = max(1, os.cpu_count() // 2)


@dataclass
class Run:
    requests: int
    bytes: int
    seconds: float
    failed: int
    slowest: float


class Target:
    """One page of one server, as one visitor gets it. `texts` are what the real page holds."""

    def __init__(self, port, path, texts, account=None):
        client = Client(port, account)
        client.get(path)  # may begin a session
        self.answer = client.get(path, texts)
        self.path = path
        self._texts = [text.encode(CHARSET).hex() for text in texts]
        self._request = [f"--header={name}: {value}" for name, value in client.headers().items()]
        self._request.append(f"http://127.0.0.1:{port}/{path}")
        self._bytes_each = None

    def run(self, seconds, connections=CONNECTIONS, checked=True, threads=THREADS, environment=None):
        """`environment` is added to wrk's own."""
        command = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--timeout=10s"]
        command += ["-s", Path(__file__).with_name("report.lua"), *self._request]
        environment = os.environ | (environment or {})
        output = subprocess.check_output(command + (self._texts if checked else []), text=True, env=environment)
        return Run(**json.loads(output.splitlines()[-1]))

    def check_under_load(self):
        """Reads every answer for a second, which also warms the server up."""
        run = self._without_failure(self.run(1))
        self._bytes_each = run.bytes / run.requests

    def rate(self, seconds):
        """Requests a second. The answers must be as long as those that were read."""
        if self._bytes_each is None:
            self.check_under_load()
        run = self._without_failure(self.run(seconds, checked=False))
        if abs(run.bytes / run.requests / self._bytes_each - 1) > 0.01:
            raise BenchError(f"{self.path} changed its length under load")
        return run.requests / run.seconds

    def _without_failure(self, run):
        if run.failed or not run.requests:
            raise BenchError(f"{self.path}: {run.failed} of {run.requests} requests failed under load")
        return run
