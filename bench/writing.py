"""How long changes take, each on the disk before it is answered.

The figures are means, not medians: the occasional request that empties SQLite's log belongs to the cost.
"""

import random
import statistics

from bench import BenchError, dataset, table
from bench.client import Client
from bench.reading import PUBLISHER, seconds_for

BODY = dataset.body(random.Random(0))
TITLE = "关于做好本学期期末工作的通知"


def unsigned_receipts(site, count):
    """The document and sign-in name of the newest receipts that can be signed at any time."""
    return site.query(
        "SELECT reid, 用户名 FROM qsnews WHERE 签收状态 = 0 AND 签收超时 = 0 ORDER BY ID DESC LIMIT ?", count
    )


def compare(subject, most, rounds):
    on_small, on_large = map(statistics.mean, zip(*rounds))
    measured = f"{on_large * 1000:.2f} ms; small {on_small * 1000:.2f} ms"
    return table.at_most(subject, measured, on_large / on_small, most, "× the small one's time")


def measure_sign_for(small, large):
    with small.serve() as first, large.serve() as second:
        clients = [Client(first.port), Client(second.port)]
        rounds = [
            [seconds_for(client.sign_for, *receipt) for client, receipt in zip(clients, receipts)]
            for receipts in zip(unsigned_receipts(small, 1000), unsigned_receipts(large, 1000))
        ]
    yield compare("a sign-for", 1.5, rounds)


def measure_publishing(small, large):
    count = 40
    before = large.value("SELECT max(ID) FROM news")
    with small.serve() as first, large.serve() as second:
        clients = [Client(server.port, PUBLISHER.name) for server in (first, second)]
        rounds = [[seconds_for(client.publish, TITLE, BODY) for client in clients] for _ in range(count)]
    if large.value("SELECT count(*) FROM qsnews WHERE reid > ?", before) != count * dataset.UNIT_COUNT:
        raise BenchError("the documents did not reach every unit")
    yield compare("publishing to 300 units", 3, rounds)
