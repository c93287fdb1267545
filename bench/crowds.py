"""What many connections and large files cost. Each figure is the peak of a newly started server."""

import math
import os
import random
import resource
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from contextlib import contextmanager
from pathlib import Path

from bench import BenchError, dataset, table
from bench.client import Client
from bench.load import CONNECTIONS, THREADS, Target
from bench.reading import PAGES, PUBLISHER, UNIT
from bench.writing import BODY, TITLE

CROWD = 5000
CROWD_SECONDS = 15
SIGNERS = 10
# Units each have an address of their own, and the server holds each address to a share of its connections.
ADDRESSES = 8
LARGE_READERS = 100
# 12 MB as it is stored, and within the largest form as it is sent.
LARGE_BODY = "<p>" + "一段文字 the same again and again and again\n" * (12_000_000 // 48) + "</p>"


def open_sockets(server):
    """Counts what the server has accepted; wrk also takes a connection in the backlog for open."""
    count = 0
    for descriptor in Path(f"/proc/{server.pid}/fd").iterdir():
        try:
            count += os.readlink(descriptor).startswith("socket:")
        except FileNotFoundError:
            pass  # closed meanwhile
    return count


def publish_and_sign(site, server, account, until):
    """Publishes a document and signs it for some units, over and over. Returns how many it published."""
    publisher, signer = Client(server.port, account.name), Client(server.port)
    published = 0
    while not until():
        publisher.publish(TITLE, BODY)
        published += 1
        document = site.value("SELECT max(ID) FROM news WHERE 发文者 = ? COLLATE BINARY", account.unit)
        for unit in dataset.UNITS[:SIGNERS]:
            signer.sign_for(document, unit.name)
    return published


@contextmanager
def loopback_addresses(count):
    """Yields, for each of so many loopback addresses, what makes wrk connect from it."""
    with tempfile.TemporaryDirectory(prefix="vardello-bench-") as folder:
        library = Path(folder) / "source_address.so"
        source = Path(__file__).with_name("source_address.c")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"], check=True)
        yield [{"LD_PRELOAD": str(library), "SOURCE_ADDRESS": f"127.0.0.{2 + index}"} for index in range(count)]


def measure_crowd(_small, large):
    """Half the connections poll as notifiers do and half read the list, all without a pause."""
    most_files = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_files, most_files))
    workers = ADDRESSES + len(dataset.PUBLISHERS)
    with loopback_addresses(ADDRESSES) as addresses, large.serve() as server, ThreadPoolExecutor(workers) as pool:
        targets = [
            Target(server.port, "zxPLOVA.asp", [UNIT.unit, "本次查询时间"], UNIT.name),
            Target(server.port, "qtlist.asp", ["签收详情", "页次", "</html>"]),
        ]
        # About as many threads in all as one wrk for each page would have.
        threads = math.ceil(THREADS * len(targets) / ADDRESSES)
        loads = [
            pool.submit(targets[index % len(targets)].run, CROWD_SECONDS, CROWD // ADDRESSES, True, threads, address)
            for index, address in enumerate(addresses)
        ]
        writers = [
            pool.submit(publish_and_sign, large, server, account, lambda: all(load.done() for load in loads))
            for account in dataset.PUBLISHERS
        ]
        time.sleep(CROWD_SECONDS * 0.8)
        connections = open_sockets(server)
        runs = [load.result() for load in loads]
        published = sum(writer.result() for writer in writers)
        megabytes = server.peak_megabytes()

    subject = f"{CROWD:,} connections, with publishing and signing"
    failed = sum(run.failed for run in runs)
    requests, slowest = sum(run.requests for run in runs), max(run.slowest for run in runs)
    measured = (
        f"{requests:,} requests, the slowest {slowest:.1f} s; "
        f"{published} documents, {published * SIGNERS} sign-fors"
    )
    yield table.Row(subject, measured, f"{failed} failed", "none", failed == 0 and connections >= CROWD)
    yield table.memory(subject, f"{connections:,} sockets open", megabytes, 250)


def measure_memory(_small, large):
    with large.serve() as server:
        for page in PAGES:
            page.target(large, server).check_under_load()
        megabytes = server.peak_megabytes()
    yield table.memory(f"{CONNECTIONS} connections", "every page above in turn", megabytes, 80)

    content = random.randbytes(50 << 20)
    with large.serve() as server:
        publisher = Client(server.port, PUBLISHER.name)
        publisher.upload(content)
        publisher.publish(TITLE, BODY)
        attachment = large.value("SELECT 附件 FROM news ORDER BY ID DESC LIMIT 1")
        if Client(server.port).send("GET", attachment) != content:
            raise BenchError("the download differs from the upload")
        megabytes = server.peak_megabytes()
    yield table.memory("a 50 MB upload and its download", "the same bytes came back", megabytes, 80)

    with large.serve() as server:
        Client(server.port, PUBLISHER.name).publish(TITLE, LARGE_BODY)
        document = large.value("SELECT max(ID) FROM news")
        path = f"qtdisp.asp?disp_id={document}"
        # Each at an address of its own, as units are.
        def read(index):
            reader = Client(server.port, source=f"127.0.1.{1 + index}")
            return len(reader.get(path, ["the same again", "</html>"]))

        with ThreadPoolExecutor(LARGE_READERS) as pool:
            sizes = list(pool.map(read, range(LARGE_READERS)))
        megabytes = server.peak_megabytes()
    yield table.memory(
        f"a 12 MB document opened by {LARGE_READERS} readers at once",
        f"{len(sizes)} served whole, {min(sizes) / 1e6:.1f} MB each",
        megabytes,
        200,
    )
