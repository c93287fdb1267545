"""How fast pages are read: against nginx, against the small database, and against a plain scan."""

import statistics
import time
from contextlib import ExitStack
from dataclasses import dataclass
from typing import Callable
from urllib.parse import quote

from bench import dataset, servers, table
from bench.client import CHARSET, Client
from bench.load import Target

ROUNDS = 3
SECONDS = 2
UNIT = dataset.UNITS[0]
PUBLISHER = dataset.PUBLISHERS[0]

# The documents that wait for the unit, and those of the publisher.
WAITING = f"ID IN (SELECT reid FROM qsnews WHERE 单位 = '{UNIT.unit}' AND 签收状态 = 0 AND Tindrel = 0)"
OWN = f"发文者 = '{PUBLISHER.unit}'"


def newest(site, condition="1"):
    """What a list of these documents shows: the newest title, and how many there are."""
    return [
        site.value(f"SELECT 标题 FROM news WHERE {condition} ORDER BY ID DESC LIMIT 1"),
        f"<b>{site.value(f'SELECT count(*) FROM news WHERE {condition}')}</b>",
    ]


def waiting_count(site):
    return [UNIT.unit, f"[{site.value(f'SELECT count(*) FROM news WHERE {WAITING}')}]"]


def rankings(site):
    most = site.value("SELECT count(*) FROM qsnews WHERE 签收状态 = 1 GROUP BY 单位 ORDER BY 1 DESC LIMIT 1")
    return ["签 收 排 行 榜", "反 馈 排 行 榜", f">{most}<"]


def newest_document(site):
    units = site.query("SELECT 单位 FROM qsnews WHERE reid = (SELECT max(ID) FROM news) ORDER BY 序号")
    return [newest(site)[0], units[0][0], units[-1][0], dataset.SENTENCES[0], "未签收单位共"]


def awaiting_review(site):
    return [f"<b>{site.value('SELECT count(*) FROM qsnews WHERE 审核状态 = 0 AND 反馈状态 = 1')}</b>", "已收悉"]


@dataclass
class Page:
    name: str
    path: str  # "{newest}" stands for the number of the newest document
    texts: Callable  # what the real page of a site holds, worked out from its database
    account: str | None = None
    share_of_nginx: float | None = None
    with_rankings: bool = False

    def target(self, site, server):
        site.show_rankings(self.with_rankings)
        path = self.path.format(newest=site.value("SELECT max(ID) FROM news"))
        return Target(server.port, path, self.texts(site), self.account)


PAGES = [
    Page("`zxPLOVA.asp`, signed in", "zxPLOVA.asp", waiting_count, UNIT.name, 0.6),
    Page("`qtlist.asp`", "qtlist.asp", newest, None, 0.35),
    Page("`list.asp`", "list.asp", lambda site: newest(site) + waiting_count(site), UNIT.name, 0.35),
    Page("`index.asp`, rankings off", "index.asp", newest, None, 0.35),
    Page("`index.asp`, both rankings", "index.asp", rankings, None, 0.08, with_rankings=True),
    Page("`qtdisp.asp`, 100 receivers", "qtdisp.asp?disp_id={newest}", newest_document, None, 0.08),
    Page("`qsing.asp`", "qsing.asp", lambda site: newest(site, "签收状态 = 0")),
    Page("`qsnolist.asp`", "qsnolist.asp", lambda site: newest(site, WAITING), UNIT.name),
    Page("`editlist.asp`", "editlist.asp", lambda site: newest(site, OWN), PUBLISHER.name),
    Page("`fkshlist.asp`", "fkshlist.asp", awaiting_review, "admin"),
]


def rates(targets):
    """The median rate of each. They take turns, so that a busy moment of the machine hits all alike."""
    rounds = [[target.rate(SECONDS) for target in targets] for _ in range(ROUNDS)]
    return [statistics.median(column) for column in zip(*rounds)]


def measure_page(page, small, large):
    with ExitStack() as stack:
        targets = [page.target(site, stack.enter_context(site.serve())) for site in (small, large)]
        if page.share_of_nginx:
            path, answer = targets[1].path, targets[1].answer
            port = stack.enter_context(servers.nginx(large.folder.with_name("nginx"), path, answer))
            targets.append(Target(port, path, page.texts(large)))
        on_small, on_large, *of_nginx = rates(targets)

    if of_nginx:
        measured = f"{on_large:,.0f}/s; nginx {of_nginx[0]:,.0f}/s; {len(answer) / 1000:.0f} kB"
        share = on_large / of_nginx[0]
        yield table.at_least(page.name, measured, share, page.share_of_nginx, "of nginx's rate")
    measured = f"{on_large:,.0f}/s; small {on_small:,.0f}/s"
    yield table.at_most(page.name, measured, on_small / on_large, 1.5, "× the small one's time")


def seconds_for(action, *arguments):
    start = time.perf_counter()
    action(*arguments)
    return time.perf_counter() - start


def measure_search(_small, large):
    """The whole request, against no more than the query of the scan."""
    key = dataset.SUBJECTS[1]
    path = f"search_to.asp?leixing=bt&btkey={quote(key, encoding=CHARSET)}"
    scan = f"SELECT count(*) FROM news NOT INDEXED WHERE 标题 LIKE '%{key}%'"
    texts = newest(large, f"标题 LIKE '%{key}%'")
    with large.serve() as server, large.connect() as db:
        client = Client(server.port)
        rounds = [(seconds_for(client.get, path, texts), seconds_for(db.execute, scan)) for _ in range(50)]
    search, plain = map(statistics.median, zip(*rounds))
    measured = f"{search * 1000:.1f} ms; scan {plain * 1000:.1f} ms"
    yield table.at_most("a title search", measured, search / plain, 0.25, "of a plain scan's time")
