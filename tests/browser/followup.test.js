"use strict";

const assert = require("node:assert/strict");
const test = require("node:test");
const {PASSWORD, eventually, withSite} = require("./support");

const LIMITED = {qsqy: 1, qssx: 4};

/** Waits until the page's text, with each run of blanks as one, matches. */
function shows(page, pattern) {
  return eventually(async () => assert.match((await page.innerText("body")).replace(/\s+/g, " "), pattern));
}

/** Clicks something that is answered by an alert. Returns that alert, once the browser has gone on to `next`. */
async function act(visitor, selector, next) {
  const {page} = visitor;
  await Promise.all([page.waitForEvent("load", () => page.url().includes(next)), page.click(selector)]);
  return visitor.alerts.splice(0).at(-1);
}

test("the administrator corrects, approves and screens feedback", () => withSite(async (site) => {
  await site.addAccount({user: "first", unit: "一中"});
  await site.addAccount({user: "second", unit: "二中", order: 2});
  const id = await site.publish({title: "征求意见", fields: {fk: 1, fksx: 24}});
  const unit = await site.visitor();
  for (const [用户名, 反馈内容] of [["first", "同竟"], ["second", "不宜公开的话"]]) {
    await unit.open(`qtdisp.asp?disp_id=${id}`);
    await unit.page.click("#t2");
    for (const [name, value] of Object.entries({用户名, 密码: PASSWORD, 反馈人: "李四", 反馈内容})) {
      await unit.page.fill(`[name=formfk] [name=${name}]`, value);
    }
    await act(unit, "[name=formfk] [name=btnEnter]", "qtdisp.asp");
  }

  const {admin} = site;
  await admin.follow('a[href="fkshlist.asp"]');
  await admin.screenshot("review-list");
  await admin.follow('tr.unnamed12:has-text("同竟") a[href^="fkedit.asp"]');
  await admin.fill({nr: "同意"});
  assert.equal(await act(admin, "[name=Submit]", "fkedit.asp?ID="), "修改成功！");
  assert.equal(await admin.page.inputValue("[name=nr]"), "同意");
  await admin.screenshot("review");

  admin.answerNext(false);
  await admin.page.click('[src="images/pb.gif"]');
  assert.equal(await admin.nextAlert(), "确定要屏蔽本反馈吗？\n\n屏蔽请按确定，否则取消！");
  assert.equal(await act(admin, '[src="images/tg.gif"]', "fkshlist.asp"), "操作成功！");
  await admin.follow('a[href^="fkedit.asp"]');
  assert.equal(await act(admin, '[src="images/pb.gif"]', "fkshlist.asp"), "操作成功！");
  await shows(admin.page, /没 有 反 馈 需 要 审 核/);

  await unit.page.reload();
  await unit.page.click("#t2");
  await shows(unit.page, /反馈内容：同意 二中 .*已被管理员屏蔽！ 现在时间/);
  await unit.screenshot("reviewed-feedback");
}));

test("the panel rises into the corner, stays there, and closes", () => withSite(async (site) => {
  await site.addAccount({user: "first", unit: "一中"});
  await site.publish({title: "通知"});
  const unit = await site.signIn("first");
  const {page} = unit;
  const panel = page.locator("#eMeng");
  const gapsToCorner = () => panel.evaluate((element) => {
    const {bottom, right} = element.getBoundingClientRect();
    return [document.body.clientHeight - Math.round(bottom), document.body.clientWidth - Math.round(right)];
  });

  await page.setViewportSize({width: 900, height: 300});
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 3600_000);
  await unit.open("list.asp");
  await page.clock.runFor(700);
  const [below] = await gapsToCorner();
  assert.ok(below < 0 && below > -125, `half risen, not ${below}`);
  await page.clock.runFor(1000);
  assert.deepEqual(await gapsToCorner(), [0, 0]);

  await page.evaluate(() => scrollTo(50, 100));
  await page.clock.runFor(100);
  assert.deepEqual([await page.evaluate(() => scrollY), ...await gapsToCorner()], [100, 0, 0]);
  assert.ok(await panel.isVisible());
  await page.clock.runFor(5000);
  assert.ok(await panel.isHidden());

  await unit.open("list.asp");
  await page.clock.runFor(700);
  await page.click('[src="images/Close.gif"]');
  await page.clock.runFor(1000);
  assert.ok(await panel.isHidden());
  await eventually(async () => assert.ok(await page.locator("audio").evaluate((chime) => chime.duration > 0)));
}));

test("a unit follows the panel, signs for one document and silences another", () => withSite(async (site) => {
  await site.addAccount({user: "first", unit: "一中"});
  for (const title of ["甲文", "乙文", "丙文"]) await site.publish({title, fields: LIMITED});
  const unit = await site.signIn("first");
  const {page} = unit;
  const followPanel = async (count) => {
    await page.clock.runFor(2000);
    await shows(page, new RegExp(`一中，您好！ 现有\\[${count}\\]篇公文`));
    await unit.screenshot("panel");
    await unit.follow('#eMeng a');
  };
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 3600_000);

  await unit.open("list.asp");
  await followPanel(3);
  await unit.screenshot("waiting-list");
  await unit.follow('tr:has-text("丙文") >> text=现在签收');
  await unit.fill({用户名: "first", 密码: PASSWORD, 签收人: "张三"});
  assert.equal(await act(unit, "[name=btnEnter]", "qtlooker.asp"), "您已成功签收本公文！");

  await unit.open("list.asp");
  await followPanel(2);
  assert.equal(await act(unit, 'tr:has-text("乙文") >> text=取消提示', "qsnolist.asp"), "本公文[Tindrel]提示，取消成功！");
  await unit.follow("[name=Return]");
  await followPanel(1);
  assert.deepEqual(await page.locator('a[href^="qtdisp.asp"]').allInnerTexts(), ["甲文"]);
}));

test("the notifier's pages fit its window", () => withSite(async (site) => {
  const name = "某某市经济技术开发区现有教育资源管理中心第二实验学校";
  await site.addAccount({user: "first", unit: name});
  for (let i = 1; i <= 6; i++) await site.publish({title: `关于进一步加强中小学校园安全管理工作的通知${i}`, fields: LIMITED});
  const unit = await site.visitor();
  const {page} = unit;
  await page.setViewportSize({width: 273, height: 227});
  const fits = async (picture) => {
    await unit.screenshot(picture);
    assert.deepEqual(await page.evaluate(() => [document.body.scrollWidth, document.body.scrollHeight]), [273, 227], picture);
  };
  await page.clock.install();

  await unit.open("zxPLOVA.asp");
  await fits("compact-sign-in");
  await unit.fill({user: "first", password: PASSWORD});
  await unit.follow("[name=btnEnter]");
  await shows(page, new RegExp(`${name}，您好！ 现有\\[6\\]篇公文`));
  // As the slowed timers of a hidden window leave it: the time has gone on, but no tick has come.
  await page.clock.setSystemTime(await page.evaluate(() => Date.now()) + 100_000);
  await page.clock.runFor(1000);
  assert.match(await page.innerText("#c1"), /^19[89]$/);
  await page.clock.runFor(200_000);
  assert.equal(await page.innerText("#c1"), "0");
  await fits("compact-status");

  await unit.follow('a[href="zxqsno.asp"]');
  await fits("compact-list");
  assert.equal(await act(unit, "text=取消提示 >> nth=0", "zxqsno.asp"), "本公文[Tindrel]提示，取消成功！");
  await unit.follow("text=[返回]");
  await shows(page, /现有\[5\]篇公文/);

  await site.admin.open("config.asp");
  await site.admin.fill({yzm: "True"});
  await site.admin.follow("[name=Submit]");
  await unit.open("zxadmin.asp");
  assert.ok(await page.isVisible("[name=CheckCode]"));
  await fits("compact-sign-in-with-code");
}));
