"""Fills a new database with what an organisation gathers over the years.

Every database ends with the same recent documents, so that the pages of a small and of a large one show
the same things and differ only in the history behind them.
"""

import hashlib
import random
import sqlite3
from contextlib import closing
from dataclasses import dataclass
from datetime import datetime, timedelta

UNIT_COUNT = 300
RECEIVERS = 100
BODY_BYTES = 4096
PASSWORD = "bench-password"
DIGEST = hashlib.md5(PASSWORD.encode()).hexdigest().upper()

BETWEEN_DOCUMENTS = timedelta(seconds=3650 * 86400 // 20_000)  # ten years hold 20,000
# The newest documents are still being signed for. Of all before them, this share of receipts is signed.
RECENT = 100
SIGNED_IN_THE_END = 0.995

DISTRICTS = "东城 西城 南湖 北山 新港 青云 临江 长安 永宁 金桥 白沙 龙泉".split()
SCHOOLS = [f"第{number}{kind}" for kind in ("中学", "小学") for number in "一二三四五六七八九十"]
SCHOOLS += ["实验学校", "职业高中", "中心幼儿园", "特殊教育学校", "教师进修学校"]
OFFICES = "办公室 人事科 财务科 基础教育科 安全科 督导室".split()
TYPES = "通知 通报 决定 意见 函 会议纪要".split()
ACTIONS = "做好 开展 进一步加强 组织实施 规范 报送 认真落实 全面推进".split()
SUBJECTS = """校园安全检查 教师资格认定 义务教育招生 防汛抗旱 食品卫生管理 经费预算编制 职称评审 学籍管理
    师德师风建设 消防应急演练 课后服务 体质健康测试 档案整理 信息化设备采购 困难学生资助 教学质量监测
    传染病防控 固定资产清查 暑期值班 语言文字规范""".split()
SENTENCES = [
    "各单位要高度重视，明确分管领导和具体责任人，确保各项要求落到实处。",
    "请对照本文所列事项逐条自查，发现问题立即整改，并建立工作台账。",
    "有关材料须经主要负责人签字并加盖公章，于本月25日前报送。",
    "届时将组织人员随机抽查，抽查结果纳入年度考核。",
    "工作中如遇问题，请及时与相关科室联系。",
]
PEOPLE = "王芳 李建国 张敏 刘志强 陈静 杨晓东 赵丽华 黄磊".split()


@dataclass(frozen=True)
class Account:
    name: str
    unit: str
    department: str
    order: int


UNITS = [
    Account(f"unit{index}", district + school, district, index + 10)
    for index, (district, school) in enumerate((d, s) for d in DISTRICTS for s in SCHOOLS)
]
PUBLISHERS = [Account(f"office{index}", office, "机关", index + 2) for index, office in enumerate(OFFICES)]
assert len(UNITS) == UNIT_COUNT


def body(chance):
    """Markup as the editor makes it: headings, indented paragraphs and some emphasis."""
    markup = ""
    while len(markup.encode()) < BODY_BYTES:
        first, second, third = chance.sample(SENTENCES, 3)
        markup += (
            f'<p><b><font face="黑体" size="4">{chance.choice(SUBJECTS)}</font></b></p>'
            f'<p style="text-indent: 2em;"><font face="仿宋" size="4">{first}{second}'
            f'<font color="#ff0000">{third}</font></font></p>'
        )
    return markup


class Document:
    """The document that has `age` newer ones after it. Its age decides all but its number."""

    def __init__(self, number, age, now):
        self.chance = chance = random.Random(age)
        self.number, self.age = number, age
        self.published = now - timedelta(hours=1) - age * BETWEEN_DOCUMENTS
        self.type = chance.choices(range(len(TYPES)), weights=[10, 3, 1, 2, 2, 2])[0]
        self.title = (
            f"关于{chance.choice(ACTIONS)}{self.published.year}年{chance.choice(SUBJECTS)}"
            f"工作的{TYPES[self.type]}"
        )
        self.sender = chance.choices(OFFICES, weights=[8, 3, 2, 4, 2, 1])[0]
        self.asks_feedback = age % 5 == 1
        self.limits_sign_for = age % 4 == 3
        self.receivers = sorted(chance.sample(UNITS, RECEIVERS), key=lambda unit: unit.order)
        signed_share = 0.3 + 0.6 * age / RECENT if age < RECENT else SIGNED_IN_THE_END
        self.receipts = [self._receipt(unit, chance.random() < signed_share) for unit in self.receivers]

    def _receipt(self, unit, signed):
        chance = self.chance
        gave_feedback = signed and self.asks_feedback and chance.random() < 0.8
        time = str(self.published + timedelta(seconds=chance.randrange(3600)))
        signature = (time, chance.choice(PEOPLE), f"10.8.{unit.order // 200}.{unit.order % 200 + 1}")
        return {
            "reid": self.number,
            "单位": unit.unit,
            "用户名": unit.name,
            "密码": DIGEST,
            "序号": unit.order,
            "发文日期": str(self.published.date()),
            "发文时间": str(self.published.time()),
            "签收状态": signed,
            **dict(zip(("签收时间", "签收人", "ip"), signature if signed else (None,) * 3)),
            "反馈状态": gave_feedback,
            **dict(zip(("反馈时间", "反馈人", "反馈IP"), signature if gave_feedback else (None,) * 3)),
            "反馈内容": "已收悉，我单位已安排专人负责，将按要求落实。" if gave_feedback else None,
            "审核状态": gave_feedback and self.age >= RECENT // 4,
            "是否反馈": self.asks_feedback,
            "反馈时限": "72" if self.asks_feedback else "",
            "签收超时": self.limits_sign_for,
        }

    def row(self):
        return {
            "ID": self.number,
            "标题": self.title,
            "标题颜色": "#FF0000" if self.age % 9 == 2 else "",
            "涉密": self.age % 25 == 7,
            "类型": TYPES[self.type],
            "类别": str(self.type + 1),
            "反馈": self.asks_feedback,
            "签收": self.limits_sign_for,
            "发文日期": str(self.published.date()),
            "发文时间": str(self.published.time()),
            "发文者": self.sender,
            "附件": f"upfile/{self.published:%Y%m%d%H%M%S}.doc" if self.age % 3 == 0 else "　",
            "签收状态": -1 if all(receipt["签收状态"] for receipt in self.receipts) else 0,
            "置顶": self.age in (40, 150),
            "接收者": "".join(unit.unit + "|" for unit in self.receivers),
            "内容": body(self.chance),
        }


def insert(db, table, rows):
    columns = list(rows[0])
    db.executemany(
        f"INSERT INTO {table} ({', '.join(columns)}) VALUES ({', '.join('?' * len(columns))})",
        [list(row.values()) for row in rows],
    )


def fill(file, documents):
    """Adds the accounts, and that many documents, to a database that the server has just created."""
    now = datetime.now().replace(minute=0, second=0, microsecond=0)
    with closing(sqlite3.connect(file)) as db, db:
        # For this connection only; the server goes back to its log when it opens the file.
        db.executescript("PRAGMA journal_mode = OFF; PRAGMA cache_size = -65536")
        insert(db, "leixing", [{"类型": name} for name in TYPES])
        insert(db, "bumeng", [{"部门": name} for name in ["机关", *DISTRICTS]])
        db.executemany(
            "INSERT INTO user (用户类别, 用户名, 密码, 单位, 部门, 序号) VALUES (?, ?, ?, ?, ?, ?)",
            [
                ("2" if one in PUBLISHERS else "1", one.name, DIGEST, one.unit, one.department, one.order)
                for one in PUBLISHERS + UNITS
            ],
        )
        for number in range(1, documents + 1):
            document = Document(number, documents - number, now)
            insert(db, "news", [document.row()])
            insert(db, "qsnews", document.receipts)
