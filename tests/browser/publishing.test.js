// Writing, publishing, finding and maintaining documents.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {test} = require("node:test");
const {PASSWORD, eventually, withSite} = require("./support");

const DEPARTMENTS = {一中: "初中+高中", 二中: "初中+高中", 三中: "马克·吐温", 四中: "其他"};

/** Adds the units and the types 通知 and 通报, and returns the publisher 办公室 at the publishing form. */
async function authorAtForm(site) {
  for (const name of new Set(Object.values(DEPARTMENTS))) await site.addDepartment(name);
  for (const [unit, department] of Object.entries(DEPARTMENTS)) await site.addAccount({user: unit, unit, department});
  await site.addAccount({user: "office", unit: "办公室", accountClass: 2, department: "其他"});
  for (const type of ["通知", "通报"]) await site.addType(type);
  const author = await site.signIn("office");
  await author.follow('a[href="add.asp"]');
  return author;
}

const unitsIn = ({page}, list) => page.locator(`[name=${list}] option`).allTextContents();
const listedTitles = ({page}) => page.locator('a[href^="qtdisp.asp"]').allTextContents();
const storedFiles = (site) => fs.readdirSync(path.join(site.data, "upfile"));

/** Asserts that the open form would post these values. */
function assertFields({page}, expected) {
  return eventually(async () => {
    const posted = await page.evaluate(() => Object.fromEntries(new FormData(document.forms[0])));
    assert.deepEqual(Object.fromEntries(Object.keys(expected).map((name) => [name, posted[name]])), expected);
  });
}

async function chooseUnit(author, unit) {
  await author.fill({yuanshi: unit});
  await author.page.click("[name=ti]");
}

async function sendFile(window, name, content) {
  await window.setInputFiles("[name=file1]", {name, mimeType: "application/octet-stream", buffer: Buffer.from(content)});
  await window.click("[name=Submit]");
  await window.waitForURL("**/upfile.asp*");
}

async function closeByButton(window) {
  // The window may be gone before the click is reported as done.
  await Promise.all([window.waitForEvent("close"), window.click("#gb").catch(() => {})]);
}

test("units are chosen by department and one by one", () => withSite(async (site) => {
  const author = await authorAtForm(site);
  for (const [bm, units] of [["马克·吐温", ["三中"]], ["no", []], ["初中+高中", ["一中", "二中"]]]) {
    await author.fill({bm});
    await eventually(async () => assert.deepEqual(await unitsIn(author, "yuanshi"), units));
  }
  for (const unit of ["一中", "二中", "一中"]) await chooseUnit(author, unit);
  await author.page.press("[name=title]", "Enter");
  assert.deepEqual(await unitsIn(author, "jieshou"), ["一中", "二中"]);
  assert.deepEqual(author.alerts, []);

  await author.fill({jieshou: "一中"});
  await author.page.click("[name=shan]");
  assert.deepEqual(await unitsIn(author, "jieshou"), ["二中"]);
  await author.page.click('[src$="delall.gif"]');
  assert.deepEqual(await unitsIn(author, "jieshou"), []);

  const members = await author.openInNewWindow("text=初中+高中");
  assert.match(await members.innerText("body"), /一中\s+二中/);
}));

test("the feedback limit takes whole hours, and the reset button empties the form and offers all units again", () => withSite(async (site) => {
  const author = await authorAtForm(site);
  const {page} = author;
  await page.locator("[name=fksx]").pressSequentially("0a4.8");
  await assertFields(author, {fksx: "48"});
  for (const text of ["0036", "7a"]) {
    await author.fill({title: text});
    for (const keys of ["Control+a", "Control+c"]) await page.press("[name=title]", keys);
    await page.press("[name=fksx]", "Control+v");
    await assertFields(author, {fksx: "36"});
  }

  const everyUnit = ["一中", "二中", "三中", "四中"];
  assert.deepEqual(await unitsIn(author, "yuanshi"), everyUnit);
  await author.fill({bm: "马克·吐温"});
  await eventually(async () => assert.deepEqual(await unitsIn(author, "yuanshi"), ["三中"]));
  await chooseUnit(author, "三中");
  await (await author.editor()).body.pressSequentially("正文");
  await page.click("[name=Submit2]");
  await assertFields(author, {title: "", fksx: "", text_all: "", bm: "no"});
  assert.deepEqual(await unitsIn(author, "jieshou"), []);
  assert.deepEqual(await unitsIn(author, "yuanshi"), everyUnit);
  await author.screenshot("reset");

  // A choice whose answer is still on its way when the form is reset does not narrow the list afterwards.
  await page.route("**/load.asp*", async (route) => setTimeout(() => route.continue().catch(() => {}), 500));
  await author.fill({bm: "初中+高中"});
  await page.click("[name=Submit2]");
  await page.waitForTimeout(1000);
  assert.deepEqual(await unitsIn(author, "yuanshi"), everyUnit);
}));

for (const backForwardCache of [false, true]) {
  test(`nothing is lost by a refusal (page kept alive: ${backForwardCache})`, () => withSite(async (site) => {
    const author = await authorAtForm(site);
    const {page} = author;
    const beRefused = async () => {
      await page.click("[name=Submit]");
      assert.equal(await author.nextAlert(), "请输入公文标题！");
    };

    const options = {LX: "通报", title_color: "#FF0000", sm: "1", qsqy: "1", qssx: "2", fk: "1", fksx: "36"};
    await author.fill({...options, bumeng2: true});
    await chooseUnit(author, "四中");
    await author.fill({bm: "初中+高中"});
    await eventually(async () => assert.deepEqual(await unitsIn(author, "yuanshi"), ["一中", "二中"]));
    await chooseUnit(author, "一中");
    await (await author.editor()).body.pressSequentially("正文");
    await beRefused();
    await assertFields(author, {...options, text_all: "正文"});
    await author.screenshot(`refused-${backForwardCache}`);
    await author.fill({title: "标题"});
    await author.follow("[name=Submit]");

    await author.open("qtlooker.asp?look_id=1");
    assert.match(await page.innerText("body"), /三中.*四中.*一中/s);
    await author.open("edit.asp?ID=1");
    await assertFields(author, {...options, LB: "2", nr: "正文"});

    const changed = {LX: "通知", title_color: "#008000", sm: "0", qssx: "4", fksx: "12"};
    await author.fill({...changed, bt: ""});
    await (await author.editor()).body.fill("新正文");
    await beRefused();
    await assertFields(author, {...changed, nr: "新正文"});
    await author.fill({bt: "新标题"});
    await page.click("[name=Submit]");
    await page.waitForURL("**/editlist.asp");
    await author.open("edit.asp?ID=1");
    await assertFields(author, {...changed, LB: "1", bt: "新标题", nr: "新正文"});
  }, {backForwardCache}));

  // A clerk who spends longer in the editor than the session lasts, or signs out in another tab, keeps the document.
  test(`a document sent after its sign-in has ended is kept to be sent again (page kept alive: ${backForwardCache})`, () => withSite(async (site) => {
    const author = await authorAtForm(site);
    const {page} = author;
    author.tolerate(/status 403: .*add_to\.asp/);
    await author.fill({LX: "通知", title: "写了很久的通知"});
    await chooseUnit(author, "一中");
    await (await author.editor()).body.fill("写了很久的正文");
    const elsewhere = await page.context().newPage();
    await elsewhere.goto("quit.asp");
    await elsewhere.close();

    await author.follow("[name=Submit]");
    assert.match(page.url(), /add_to\.asp/);
    assert.match(await page.innerText("body"), /登 录 已 结 束[^]*您填写的内容还在原来的页面上[^]*在另一个窗口重新登录/);
    await author.screenshot(`sign-in-ended-${backForwardCache}`);
    const signInWindow = await author.openInNewWindow("text=重新登录");
    await signInWindow.fill("[name=user]", "office");
    await signInWindow.fill("[name=password]", PASSWORD);
    await Promise.all([signInWindow.waitForURL("**/list.asp"), signInWindow.click("[name=btnEnter]")]);
    await signInWindow.close();

    await Promise.all([page.waitForURL("**/add.asp", {waitUntil: "commit"}), page.click("#gb")]);
    await assertFields(author, {LX: "通知", title: "写了很久的通知", text_all: "写了很久的正文"});
    await page.click("[name=Submit]");
    await page.waitForURL("**/list.asp");
    await author.open("editlist.asp");
    await author.follow('a[href^="edit.asp"]');
    assert.equal(await (await author.editor()).body.innerHTML(), "写了很久的正文");
  }, {backForwardCache}));

  test(`going back undoes a choice of page (page kept alive: ${backForwardCache})`, () => withSite(async (site) => {
    const {admin} = site;
    await site.publish({title: "通知", needsSigning: false});
    for (const [address, name] of [["add.asp", "jsf"], ["list.asp", "select"]]) {
      await admin.open(address);
      const before = await admin.page.inputValue(`[name=${name}]`);
      await Promise.all([admin.page.waitForEvent("load"), admin.page.selectOption(`[name=${name}]`, {index: 1})]);
      await admin.page.goBack({waitUntil: "commit"});
      await assertFields(admin, {[name]: before});
    }
  }, {backForwardCache}));
}

test("a document and its attachment are published, replaced, pinned and deleted", () => withSite(async (site) => {
  const author = await authorAtForm(site);
  const {page} = author;
  await author.fill({userall: true, LX: "通知", title: "关于开会的通知"});
  const {toolbar, body} = await author.editor();
  await body.pressSequentially("明天开会");
  await body.press("Control+a");
  await toolbar.locator('[onclick*="Bold"]').click();
  await author.screenshot("publishing-form");

  let window = await author.openInNewWindow('a[href^="in_file.asp"]');
  await author.screenshot("upload-form", window);
  await sendFile(window, "议程.exe", "refused");
  assert.match(await window.innerText("body"), /上 传 失 败/);
  await author.screenshot("upload-refused", window);
  await window.click("#gb");
  await sendFile(window, "议程.doc", "first");
  await author.screenshot("upload-done", window);
  await closeByButton(window);
  await author.follow("[name=Submit]");
  await author.screenshot("list");

  const attachment = async () => (await page.request.get(await page.getAttribute(".bottomcolor", "href"))).text();
  await author.follow('a[href="editlist.asp"]');
  await author.follow('a[href^="edit.asp"]');
  assert.equal(await (await author.editor()).body.innerHTML(), "<b>明天开会</b>");
  assert.equal(await attachment(), "first");
  await author.screenshot("edit-form");

  window = await author.openInNewWindow('a[href^="editfj.asp"]');
  assert.match(await author.nextAlert(), /^确定要修改附件吗/);
  await sendFile(window, "错的.pdf", "abandoned");
  await window.goBack();
  await sendFile(window, "对的.pdf", "second");
  await closeByButton(window);
  await page.click("[name=Submit]");
  assert.equal(await author.nextAlert(), "修改成功！");
  await page.waitForURL("**/editlist.asp");
  await author.follow('a[href^="edit.asp"]');
  assert.equal(await attachment(), "second");

  const {admin} = site;
  await site.publish({title: "后来的", needsSigning: false});
  await admin.follow('a[href="editlist.asp"]');
  await admin.follow('a[href^="zhiding.asp?zhiding_id=1"]');
  assert.deepEqual(await listedTitles(admin), ["关于开会的通知", "后来的"]);
  await admin.screenshot("maintenance-list");
  admin.answerNext(false);
  await admin.page.click('a[data-answered$="dele_id=2"]');
  await admin.follow('a[data-answered$="dele_id=1"]');
  assert.deepEqual(await listedTitles(admin), ["后来的"]);

  assert.equal(storedFiles(site).length, 1);
  await admin.follow('a[href="delete_fujian.asp"]');
  await admin.follow("#gb");
  await admin.screenshot("clean-up");
  assert.deepEqual(storedFiles(site), []);
}));

test("documents are found by type, by page and by both searches", () => withSite(async (site) => {
  const {admin} = site;
  for (let number = 1; number <= 11; ++number) await site.publish({title: `会议'+${number}`, needsSigning: false});
  await site.publish({title: "表扬", type: "通报", needsSigning: false});
  const assertListed = (visitor, titles) => eventually(async () => assert.deepEqual(await listedTitles(visitor), titles));

  await admin.page.selectOption("[name=select]", {label: "通报"});
  await assertListed(admin, ["表扬"]);
  await Promise.all([admin.page.waitForEvent("load"), admin.page.selectOption("[name=select]", {label: "通知"})]);
  await admin.fill({page: 2});
  await admin.follow("[name=cndok]");
  await assertListed(admin, ["会议'+1"]);

  await admin.follow('a[href="search_list.asp"]');
  await admin.fill({btkey: "议'+"});
  await admin.follow("[name=form_bt] [type=image]");
  await admin.screenshot("search-results");
  await admin.fill({page: 2});
  await admin.page.press("[name=page]", "Enter");
  await assertListed(admin, ["会议'+1"]);

  for (const [visitor, form] of [[admin, "search_list.asp"], [await site.visitor(), "search.asp"]]) {
    await visitor.open(form);
    await visitor.screenshot(form);
    await visitor.fill({lxkey: "通报", smkey: 1, kskey: "2000-01-01", jskey: "2999-12-31"});
    await visitor.page.click("[name=form_gj] [type=image]");
    assert.match(await visitor.nextAlert(), /是否涉密：是\n\n\[×\]发文日期：2000-01-01 至 2999-12-31$/);
    await visitor.fill({smkey: 0});
    await visitor.follow("[name=form_gj] [type=image]");
    await assertListed(visitor, ["表扬"]);
    await visitor.screenshot(`results-${form}`);
  }
}));
