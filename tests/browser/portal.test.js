"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const test = require("node:test");
const {PASSWORD, eventually, withSite} = require("./support");

const SIGNED = "您已成功签收本公文！";

async function addSchools(site) {
  await site.addAccount({user: "first", unit: "一中", order: 1});
  await site.addAccount({user: "second", unit: "二中", order: 2});
}

/** Uploads a file, which the next document that the administrator publishes takes as its attachment. */
async function attach({admin}, content) {
  await admin.open("in_file.asp");
  await admin.page.setInputFiles("[name=file1]", {name: "附件.doc", mimeType: "text/plain", buffer: Buffer.from(content)});
  await admin.follow("[name=Submit]");
}

/** Fills in and sends a form that names a unit. Returns the alert, once the page that follows it is there. */
async function send(visitor, page, form, fields) {
  for (const [name, value] of Object.entries({密码: PASSWORD, ...fields})) {
    await page.fill(`[name=${form}] [name=${name}]`, value);
  }
  const arrived = page.waitForEvent("load", () => /qtdisp|qtlooker/.test(page.url()));
  await page.click(`[name=${form}] [name=btnEnter]`);
  await arrived;
  return visitor.nextAlert();
}

const textOf = async (page, selector = "body") => (await page.innerText(selector)).replace(/\s+/g, " ");

test("units find a document, read it, sign for it and feed back", () => withSite(async (site) => {
  await addSchools(site);
  await site.publish({title: "放假安排", type: "通报", needsSigning: false});
  await attach(site, "会议议程");
  await site.publish({title: "关于召开安全工作会议的通知", body: "<p>请<b>准时</b>到会。</p>",
    fields: {qsqy: 1, qssx: 2, fk: 1, fksx: 24}});
  const unit = await site.visitor();
  const {page: home} = unit;
  const listed = () => home.locator('a[href^="qtdisp.asp"]').allInnerTexts();

  await unit.open("");
  await Promise.all([home.waitForEvent("load"), home.selectOption("select", {label: "通报"})]);
  assert.deepEqual(await listed(), ["放假安排"]);
  await home.click("[name=search]");
  assert.equal(await unit.nextAlert(), "请输入[公文名称]关键字！");
  await unit.fill({btkey: "安全"});
  await unit.follow("[name=search]");
  assert.deepEqual(await listed(), ["关于召开安全工作会议的通知"]);
  await unit.open("");
  await unit.follow('a[href="search.asp"]');
  await unit.fill({fkkey: 1});
  await unit.follow("form:has([name=fkkey]) input[type=image] >> nth=0");
  assert.deepEqual(await listed(), ["关于召开安全工作会议的通知"]);
  await unit.open("");
  await unit.follow('a[href="qsing.asp"]');
  await unit.screenshot("open-documents");

  const reading = await unit.openInNewWindow("text=安全工作会议");
  const [download] = await Promise.all([reading.waitForEvent("download"), reading.click('a[href^="upfile/"]')]);
  assert.equal(fs.readFileSync(await download.path(), "utf8"), "会议议程");

  assert.ok(await reading.isHidden("#c1"));
  await reading.click("#t1");
  assert.equal(await send(unit, reading, "form1", {用户名: "first", 签收人: "张三"}), SIGNED);

  // A mistyped password must not cost the unit its text, nor fold the form away.
  await reading.click("#t2");
  const feedback = {用户名: "first", 反馈人: "李四", 反馈内容: "我校派两人参加。"};
  assert.match(await send(unit, reading, "formfk", {...feedback, 密码: "wrong"}), /密码错误/);
  await eventually(async () => assert.equal(await reading.inputValue("[name=反馈内容]"), feedback.反馈内容));
  assert.ok(await reading.isVisible("#c2"));
  // Nor a text longer than a stranger may send.
  unit.tolerate(/status 413: .*fk\.asp/);
  assert.equal(await send(unit, reading, "formfk", {...feedback, 反馈内容: "长".repeat(200_000)}), "提交的内容过大。");
  assert.equal(await send(unit, reading, "formfk", feedback), "您的反馈已经成功记录，请等待审核！");
  await reading.click("#t1");
  await reading.click("#t2");
  assert.match(await textOf(reading, "#c1"), /一中 已签收 张三 .* 二中 未签收 .*共\[1\]个,未签收单位共\[1\]个/);
  assert.match(await textOf(reading, "#c2"), /一中 \[已反馈 反馈准时\] 李四 .*审核中… 二中 \[未反馈/);
  await unit.screenshot("document", reading);

  const status = await unit.openInNewWindow("text=签收详情");
  await unit.screenshot("status", status);
  await status.click("text=请签收");
  await status.waitForURL("**/qs.asp?*");
  await unit.screenshot("sign-for-form", status);
  assert.equal(await send(unit, status, "form1", {用户名: "second", 签收人: "王五"}), SIGNED);
  assert.match(await textOf(status), /已签收单位共\[2\]个,未签收单位共\[0\]个/);

  await unit.open("dy.asp");
  await unit.screenshot("embeddable-list");
  await unit.open("");
  await home.click("#t1");
  await home.click("#t2");
  assert.match(await textOf(home), /安全工作会议的通知 通知 .* 签收完毕/);
  assert.match(await textOf(home, "#c1"), /1 一中 1 \d 2 二中 1 \d/);
  assert.match(await textOf(home, "#c2"), /1 一中 1 0 2 二中 0 1/);
  await unit.screenshot("home");
}));

test("with two documents open, a unit signs for the one in whose window it signs", () => withSite(async (site) => {
  await addSchools(site);
  const [first, second] = [await site.publish({title: "甲文"}), await site.publish({title: "乙文"})];
  const unit = await site.visitor();
  await unit.open("");
  const window = await unit.openInNewWindow("text=甲文");
  await unit.openInNewWindow("text=乙文");

  await window.click("#t1");
  assert.equal(await send(unit, window, "form1", {用户名: "first", 签收人: "张三"}), SIGNED);
  for (const [id, state] of [[first, /一中 已签收/], [second, /一中 请签收/]]) {
    await unit.open(`qtlooker.asp?look_id=${id}`);
    assert.match(await textOf(unit.page), state);
  }
}));

for (const backForwardCache of [false, true]) {
  test(`a refused sign-for leaves its form in sight as it was filled in (page kept alive: ${backForwardCache})`, () =>
    withSite(async (site) => {
      await addSchools(site);
      await site.publish({title: "甲文"});
      const unit = await site.visitor();
      await unit.open("");
      const reading = await unit.openInNewWindow("text=甲文");
      await reading.click("#t1");
      for (const [name, value] of Object.entries({用户名: "first", 密码: "wrong", 签收人: "张三"})) {
        await reading.fill(`[name=form1] [name=${name}]`, value);
      }
      // Not by send(): a page that the browser kept alive comes back without a load.
      await reading.click("[name=form1] [name=btnEnter]");
      assert.match(await unit.nextAlert(), /密码错误/);
      await eventually(async () => assert.deepEqual(await reading.evaluate(() => [
        /qtdisp/.test(location.href) && document.readyState,
        getComputedStyle(document.getElementById("c1")).display,
        document.form1.用户名.value,
        document.form1.签收人.value,
      ]), ["complete", "block", "first", "张三"]));
      assert.equal(await send(unit, reading, "form1", {用户名: "first", 签收人: "张三"}), SIGNED);
    }, {backForwardCache}));
}

test("a signer's name is two to four Chinese characters, and an input method can spell them", () => withSite(async (site) => {
  const unit = await site.visitor();
  const {page} = unit;
  const name = page.locator("[name=签收人]");
  await unit.open("qs.asp?look_id=1");
  for (const [fields, alert] of [
    [{}, "请输入用户名！"],
    [{用户名: "first"}, "请输入密码！"],
    [{密码: "x", 签收人: "Tom 1"}, "必须填写签收人！"],
    [{签收人: "张x"}, "签收人不能少于2个汉字！"],
    [{签收人: "欧阳张三丰"}, "签收人不能超过4个汉字！"],
  ]) {
    await unit.fill(fields);
    await page.click("[name=btnEnter]");
    assert.equal(await unit.nextAlert(), alert);
  }

  await name.fill("");
  const inputMethod = await page.context().newCDPSession(page);
  for (const [spelling, chosen, value] of [["zhang", "张", "张"], ["abc", "abc", "张"], ["san", "三", "张三"]]) {
    await inputMethod.send("Input.imeSetComposition", {text: spelling, selectionStart: 1, selectionEnd: 1});
    await page.keyboard.up("a");
    assert.ok((await name.inputValue()).endsWith(spelling));
    await inputMethod.send("Input.insertText", {text: chosen});
    assert.equal(await name.inputValue(), value);
  }

  await unit.follow('[src="images/atc.gif"]');
  assert.match(page.url(), /index\.asp$/);
}));

test("a classified document and its attachment are refused to all but its units", () => withSite(async (site) => {
  await addSchools(site);
  await attach(site, "名单");
  const id = await site.publish({title: "任免", body: "不得外传", to: ["一中"], fields: {sm: 1}});

  const listed = await site.signIn("first");
  await listed.open(`qtdisp.asp?disp_id=${id}`);
  assert.match(await textOf(listed.page), /不得外传/);
  const file = await listed.page.getAttribute('a[href^="upfile/"]', "href");
  assert.equal(await (await listed.page.request.get(file)).text(), "名单");

  const [stranger, other] = [await site.visitor(), await site.signIn("second")];
  for (const [visitor, reason] of [[stranger, /您必须登录后查看/], [other, /二中，您已登录.*接收单位：\|一中\|/]]) {
    visitor.tolerate(/status 403: .*upfile/);
    for (const address of [`qtdisp.asp?disp_id=${id}`, `Print.asp?disp_id=${id}`, file]) {
      await visitor.open(address);
      assert.match(await textOf(visitor.page), reason);
    }
  }
  await other.screenshot("classified-refusal");
  await stranger.follow("[name=gb]");
  assert.equal(stranger.page.url(), `${site.url}admin.asp`);

  await other.open("list.asp");
  const refusal = await other.openInNewWindow("text=任免");
  await Promise.all([refusal.waitForEvent("close"), refusal.dispatchEvent("[name=gb]", "click").catch(() => {})]);
}));

test("a hostile body neither runs nor covers the page around it", () => withSite(async (site) => {
  await addSchools(site);
  const id = await site.publish({title: "恶意", body: `<p>正文<a href="javascript:alert(1)">链接</a></p>
    <script>alert(2)</script><img src="images/tdl.gif" onload="alert(3)"><svg onload="alert(4)"></svg>
    <style>body {display: none}</style><form name="form1" action="//elsewhere.invalid"><input name="密码"></form>
    <div id="c1" style="position:fixed;inset:0;background:red">遮挡</div></td></tr></table></table>
    <div style="height:200px;margin:-400px -400px 0;background:red"></div><table><tr><td><b><plaintext><!--`});

  const {admin} = site;
  for (const address of ["Print.asp", "qtdisp.asp"]) {
    await admin.open(`${address}?disp_id=${id}`);
    await admin.page.click("text=链接", {force: true});
    // A click fails when something else lies over its target.
    await admin.page.click("td:text-is('恶意')");
  }
  await admin.page.click("#t1");
  await admin.screenshot("hostile-body");
  assert.equal(await send(admin, admin.page, "form1", {用户名: "first", 签收人: "张三"}), SIGNED);
}));

test("printing leaves the sheet alone on the page, with all of a wide table on it", () => withSite(async (site) => {
  await addSchools(site);
  await attach(site, "议程");
  const id = await site.publish({title: "值班表", body: `<p>安排如下：</p>
    <table width="680" border="1"><tr><td width="600">星期一</td><td align="right">最右一列</td></tr></table>`});
  const reader = await site.visitor();
  const {page} = reader;
  await reader.open(`qtdisp.asp?disp_id=${id}`);
  await reader.follow('a[href^="Print.asp"]');
  await reader.screenshot("print");

  await page.evaluate(() => { window.print = () => alert(document.images.length); });
  await page.click('[src="images/Printb.gif"]');
  assert.equal(await reader.nextAlert(), "0");
  assert.match(await textOf(page), /值班表 公文类型 通知 .* 安排如下： 星期一 最右一列 公文附件 \d{14}\.doc/);
  const cutOff = await page.locator("table[width='680']").evaluate(({parentElement: box}) => box.scrollWidth - box.clientWidth);
  assert.equal(cutOff, 0);
}));
