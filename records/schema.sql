-- Yes/no columns hold -1 or 0, other flags 1 or 0. Dates and times are ISO text in the server's local time.
-- AUTOINCREMENT keeps a key from being used twice, so an old link never leads to another row.

-- One row per document. The long columns come last, so that a list never has to read past them.
CREATE TABLE news (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  标题     TEXT NOT NULL COLLATE NOCASE,
  标题颜色 TEXT NOT NULL COLLATE NOCASE DEFAULT '',
  涉密     INTEGER NOT NULL DEFAULT 0,
  类型     TEXT NOT NULL COLLATE NOCASE,
  类别     TEXT NOT NULL COLLATE NOCASE,
  反馈     INTEGER NOT NULL DEFAULT 0,
  签收方式 INTEGER NOT NULL DEFAULT 0,
  签收     INTEGER NOT NULL DEFAULT 0,
  发文日期 TEXT NOT NULL,
  发文时间 TEXT NOT NULL,
  发文者   TEXT NOT NULL COLLATE NOCASE,
  附件     TEXT NOT NULL COLLATE NOCASE DEFAULT '　',
  签收状态 INTEGER NOT NULL DEFAULT 0 CHECK (签收状态 IN (-1, 0)),
  置顶     INTEGER NOT NULL DEFAULT 0,
  接收者   TEXT NOT NULL COLLATE NOCASE DEFAULT '',
  内容     TEXT NOT NULL COLLATE NOCASE
) STRICT;
CREATE INDEX news_listed ON news (置顶);
CREATE INDEX news_by_type ON news (类别, 置顶);
CREATE INDEX news_by_sender ON news (发文者 COLLATE BINARY, 置顶);
CREATE INDEX news_by_sender_and_type ON news (发文者 COLLATE BINARY, 类别, 置顶);
CREATE INDEX news_open ON news (签收状态) WHERE 签收状态 = 0;
CREATE INDEX news_titles ON news (发文日期, ID, 标题);
CREATE INDEX news_by_attachment ON news (附件);

-- One row per document and receiving unit: the receipt.
CREATE TABLE qsnews (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  reid     INTEGER NOT NULL,
  单位     TEXT NOT NULL COLLATE NOCASE,
  用户名   TEXT NOT NULL COLLATE NOCASE,
  密码     TEXT NOT NULL COLLATE NOCASE,
  序号     INTEGER NOT NULL,
  发文日期 TEXT NOT NULL,
  发文时间 TEXT NOT NULL,
  签收状态 INTEGER NOT NULL DEFAULT 0,
  签收时间 TEXT,
  签收人   TEXT COLLATE NOCASE,
  ip       TEXT COLLATE NOCASE,
  反馈状态 INTEGER NOT NULL DEFAULT 0,
  反馈时间 TEXT,
  反馈人   TEXT COLLATE NOCASE,
  反馈IP   TEXT COLLATE NOCASE,
  审核状态 INTEGER NOT NULL DEFAULT 0,
  审核屏蔽 INTEGER NOT NULL DEFAULT 0,
  是否反馈 INTEGER NOT NULL DEFAULT 0,
  反馈时限 TEXT NOT NULL DEFAULT '',
  签收超时 INTEGER NOT NULL DEFAULT 0,
  超时时间 INTEGER NOT NULL DEFAULT 9,
  Tindrel  INTEGER NOT NULL DEFAULT 0,
  反馈内容 TEXT COLLATE NOCASE
) STRICT;
CREATE UNIQUE INDEX qsnews_of_document ON qsnews (reid, 用户名);
-- These two hold only what is still to be done, so they do not grow with the years.
CREATE INDEX qsnews_waiting ON qsnews (单位, reid) WHERE 签收状态 = 0 AND Tindrel = 0;
CREATE INDEX qsnews_unreviewed ON qsnews (反馈时间) WHERE 审核状态 = 0 AND 审核屏蔽 = 0 AND 反馈内容 <> '';

CREATE TABLE user (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  用户类别 TEXT NOT NULL,
  用户名   TEXT NOT NULL COLLATE NOCASE UNIQUE,
  密码     TEXT NOT NULL COLLATE NOCASE,
  单位     TEXT NOT NULL COLLATE NOCASE UNIQUE,
  部门     TEXT NOT NULL COLLATE NOCASE DEFAULT '',
  序号     INTEGER NOT NULL
) STRICT;

CREATE TABLE bumeng (id INTEGER PRIMARY KEY AUTOINCREMENT, 部门 TEXT NOT NULL COLLATE NOCASE UNIQUE) STRICT;
CREATE TABLE leixing (ID INTEGER PRIMARY KEY AUTOINCREMENT, 类型 TEXT NOT NULL COLLATE NOCASE UNIQUE) STRICT;
CREATE TABLE yxfw (id INTEGER PRIMARY KEY AUTOINCREMENT, 允许访问 TEXT NOT NULL COLLATE NOCASE UNIQUE) STRICT;

-- The picture code and the address gate start off, the two rankings on.
CREATE TABLE config (ID INTEGER PRIMARY KEY, 开关 INTEGER NOT NULL CHECK (开关 IN (-1, 0))) STRICT;
INSERT INTO config VALUES (1, 0), (2, 0), (3, -1), (4, -1);

-- The sums of qsnews per unit, for the rankings and the waiting count. Like an index it holds nothing of its
-- own: only the triggers below write it, in the transaction that changes the receipts.
CREATE TABLE unit_totals (
  单位    TEXT PRIMARY KEY COLLATE NOCASE,
  qsyes   INTEGER NOT NULL,
  qsno    INTEGER NOT NULL,
  fkyes   INTEGER NOT NULL,
  fkno    INTEGER NOT NULL,
  waiting INTEGER NOT NULL
) STRICT, WITHOUT ROWID;

-- Inserting into this view counts one receipt in (weight 1) or out (weight -1).
CREATE VIEW unit_totals_change (weight, 单位, 签收状态, 是否反馈, 反馈状态, Tindrel) AS SELECT 0, '', 0, 0, 0, 0 WHERE 0;
CREATE TRIGGER unit_totals_apply INSTEAD OF INSERT ON unit_totals_change BEGIN
  INSERT INTO unit_totals VALUES (
    new.单位,
    new.weight * (new.签收状态 = 1),
    new.weight * (new.签收状态 = 0),
    new.weight * (new.是否反馈 = 1 AND new.反馈状态 = 1),
    new.weight * (new.是否反馈 = 1 AND new.反馈状态 = 0),
    new.weight * (new.签收状态 = 0 AND new.Tindrel = 0))
  ON CONFLICT DO UPDATE SET
    qsyes = qsyes + excluded.qsyes, qsno = qsno + excluded.qsno,
    fkyes = fkyes + excluded.fkyes, fkno = fkno + excluded.fkno, waiting = waiting + excluded.waiting;
  DELETE FROM unit_totals WHERE 单位 = new.单位 AND qsyes = 0 AND qsno = 0;
END;

CREATE TRIGGER qsnews_inserted AFTER INSERT ON qsnews BEGIN
  INSERT INTO unit_totals_change VALUES (1, new.单位, new.签收状态, new.是否反馈, new.反馈状态, new.Tindrel);
END;
CREATE TRIGGER qsnews_deleted AFTER DELETE ON qsnews BEGIN
  INSERT INTO unit_totals_change VALUES (-1, old.单位, old.签收状态, old.是否反馈, old.反馈状态, old.Tindrel);
END;
CREATE TRIGGER qsnews_updated AFTER UPDATE OF 单位, 签收状态, 是否反馈, 反馈状态, Tindrel ON qsnews BEGIN
  INSERT INTO unit_totals_change VALUES (1, new.单位, new.签收状态, new.是否反馈, new.反馈状态, new.Tindrel);
  INSERT INTO unit_totals_change VALUES (-1, old.单位, old.签收状态, old.是否反馈, old.反馈状态, old.Tindrel);
END;

-- How many documents each list holds, kept in the same way, since counting them would take longer every year.
-- A column that the list is not narrowed by holds the empty text.
CREATE TABLE list_lengths (
  list   TEXT NOT NULL,
  发文者 TEXT NOT NULL,
  类别   TEXT NOT NULL COLLATE NOCASE,
  length INTEGER NOT NULL,
  PRIMARY KEY (list, 发文者, 类别)
) STRICT, WITHOUT ROWID;

CREATE VIEW list_lengths_change (weight, 发文者, 类别, 签收状态) AS SELECT 0, '', '', 0 WHERE 0;
CREATE TRIGGER list_lengths_apply INSTEAD OF INSERT ON list_lengths_change BEGIN
  INSERT INTO list_lengths VALUES
    ('all', '', '', new.weight),
    ('open', '', '', new.weight * (new.签收状态 = 0)),
    ('type', '', new.类别, new.weight),
    ('sender', new.发文者, '', new.weight),
    ('sender and type', new.发文者, new.类别, new.weight)
  ON CONFLICT DO UPDATE SET length = length + excluded.length;
END;

CREATE TRIGGER news_inserted AFTER INSERT ON news BEGIN
  INSERT INTO list_lengths_change VALUES (1, new.发文者, new.类别, new.签收状态);
END;
CREATE TRIGGER news_deleted AFTER DELETE ON news BEGIN
  INSERT INTO list_lengths_change VALUES (-1, old.发文者, old.类别, old.签收状态);
END;
CREATE TRIGGER news_updated AFTER UPDATE OF 发文者, 类别, 签收状态 ON news BEGIN
  INSERT INTO list_lengths_change VALUES (1, new.发文者, new.类别, new.签收状态);
  INSERT INTO list_lengths_change VALUES (-1, old.发文者, old.类别, old.签收状态);
END;

PRAGMA user_version = 1;
