"""Measures the server on a database of 200 documents and on one of 20,000, and prints a Markdown table.

Ends with status 1 when a target is missed, and with 2 when an answer was not the real page.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
from functools import partial
from pathlib import Path

from bench import BenchError, crowds, reading, table, writing
from bench.servers import Site

# Those that change the databases come last.
MEASUREMENTS = [
    *((page.path.split(".")[0], partial(reading.measure_page, page)) for page in reading.PAGES),
    ("search", reading.measure_search),
    ("sign-for", writing.measure_sign_for),
    ("publishing", writing.measure_publishing),
    ("memory", crowds.measure_memory),
    ("crowd", crowds.measure_crowd),
]


def say(text):
    print(text, file=sys.stderr, flush=True)


def measure(kept, working, only):
    """Measures copies of the kept databases: those that change them would otherwise change the next run's."""
    say("Building the databases")
    sites = []
    for name, documents in (("small", 200), ("large", 20_000)):
        site = Site((kept or working) / name, documents)
        if kept:
            shutil.copytree(site.folder, working / name)
            site = Site(working / name, documents)
        sites.append(site)
    small, large = sites
    rows = []
    for name, measurement in MEASUREMENTS:
        if not only or name in only:
            for row in measurement(small, large):
                say(f"{row.subject}: {row.figure} ({row.measured})")
                rows.append(row)
    return rows


def main():
    names = list(dict(MEASUREMENTS))
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("--only", nargs="+", choices=names, metavar="ROW", help=f"any of: {', '.join(names)}")
    parser.add_argument("--keep", type=Path, metavar="DIR", help="keep the databases here as built, and reuse them")
    options = parser.parse_args()

    signal.signal(signal.SIGTERM, signal.default_int_handler)  # so that servers and files are cleared away
    say(f"{os.cpu_count()} cores, with a load of {os.getloadavg()[0]:.1f} before the run")
    # Not in /tmp, which may be held in memory, where a write is never waited for.
    with tempfile.TemporaryDirectory(prefix="vardello-bench-", dir="/var/tmp") as temporary:
        # nginx's workers may run as another user.
        os.umask(0o022)
        os.chmod(temporary, 0o755)
        try:
            rows = measure(options.keep and options.keep.resolve(), Path(temporary), options.only)
        except BenchError as error:
            say(f"bench: {error}")
            return 2
    print(table.markdown(rows))
    return 0 if all(row.met for row in rows) else 1


sys.exit(main())
