"use strict";

const assert = require("node:assert/strict");
const test = require("node:test");
const {eventually, withSite} = require("./support");

/** Opens a form, and returns its editor with the moves that these tests make on it. */
async function openEditor(visitor, address = "add.asp") {
  await visitor.open(address);
  const {toolbar, body} = await visitor.editor();
  const {keyboard} = visitor.page;
  const field = visitor.page.locator("textarea#text_all, textarea#nr");
  return {
    toolbar,
    body,
    keyboard,
    source: toolbar.locator("#sourceEditor"),
    sourceSwitch: toolbar.locator("[name=switchMode]"),
    dialog: toolbar.frameLocator("dialog iframe"),
    press: (title, options) => toolbar.getByTitle(title, {exact: true}).click(options),
    /** What the form would post. */
    value: () => field.inputValue(),
    /** Replaces the body with plain text, and selects it. */
    async write(text) {
      await this.sourceSwitch.check();
      await this.source.fill(text);
      await this.sourceSwitch.uncheck();
      await keyboard.press("Control+A");
    },
  };
}

test("the editor's pages are for those who may publish", () => withSite(async (site) => {
  await site.addAccount({user: "reader", unit: "一中"});
  await site.addAccount({user: "writer", unit: "二中", accountClass: 2});
  const [stranger, reader, writer] = [await site.visitor(), await site.signIn("reader"), await site.signIn("writer")];

  for (const name of ["Editor", "blankpage", "colorselect", "fontfacesel", "fontsizesel"]) {
    const fetchAs = (visitor, query = "") => visitor.page.request.get(`Editor/${name}.asp${query}`, {maxRedirects: 0});
    for (const refused of [await fetchAs(stranger), await fetchAs(reader)]) {
      assert.equal(refused.headers().location, "../admin.asp", name);
      assert.doesNotMatch(await refused.text(), /<title>/, name);
    }
    const page = await (await fetchAs(writer)).text();
    assert.match(page, /<title>Vardello >> /, name);
    assert.equal(await (await fetchAs(writer, "?ID=%3Cb%3E")).text(), page, name);
  }
}));

test("the field follows typing, the clipboard, the source view and the reset button", () => withSite(async ({admin}) => {
  const editor = await openEditor(admin);
  const overflow = await editor.toolbar.locator("body").evaluate(
      (page) => [page.scrollWidth - innerWidth, page.scrollHeight - innerHeight]);
  assert.deepEqual(overflow, [0, 0], "the editor fits its frame");

  await editor.body.click();
  await editor.keyboard.type("通知<1>");
  assert.equal(await editor.value(), "通知&lt;1&gt;");
  assert.equal(await editor.source.inputValue(), "");

  await editor.keyboard.press("Control+A");
  await editor.press("剪切");
  assert.equal(await editor.value(), "", "the line break left for the caret is no body");
  await editor.press("粘贴");
  assert.match(await admin.nextAlert(), /Ctrl\+V/);
  await editor.keyboard.press("Control+V");
  assert.match(await editor.value(), /通知&lt;1&gt;/);

  await editor.write("甲");
  await editor.press("复制");
  await editor.keyboard.press("End");
  await editor.keyboard.press("Control+V");
  assert.equal(await editor.body.innerText(), "甲甲");

  await editor.sourceSwitch.check();
  assert.equal(await editor.source.inputValue(), await editor.value());
  await editor.source.fill("<B>乙</B>");
  assert.equal(await editor.value(), "<B>乙</B>");
  await editor.press("斜体");
  assert.match(await admin.nextAlert(), /编码模式/);
  await editor.sourceSwitch.uncheck();
  assert.equal(await editor.body.innerHTML(), "<b>乙</b>");

  await admin.page.click("[name=Submit2]");
  assert.deepEqual([await editor.value(), await editor.body.innerText()], ["", ""]);
}));

test("every command formats the selection", () => withSite(async ({admin}) => {
  const editor = await openEditor(admin);
  const historyLength = await admin.page.evaluate(() => history.length);
  const entry = (text) => editor.toolbar.getByText(text, {exact: true}).click();
  const swatch = (colour) => editor.toolbar.locator(`button[title="${colour}"]:visible`).click();

  for (const {press, choose, answer, expected} of [
    {press: ["加粗"], expected: /^<b>文<\/b>$/},
    {press: ["斜体"], expected: /^<i>文<\/i>$/},
    {press: ["下划线"], expected: /^<u>文<\/u>$/},
    {press: ["中间对齐"], expected: /text-align: center/},
    {press: ["右对齐"], expected: /text-align: right/},
    {press: ["右对齐", "左对齐"], expected: /text-align: left/},
    {press: ["数字编号"], expected: /<ol><li>文/},
    {press: ["项目编号"], expected: /<ul><li>文/},
    {press: ["增加缩进"], expected: /^<blockquote/},
    {press: ["增加缩进", "减少缩进"], expected: /^(?!.*blockquote).*文/},
    {press: ["字体"], choose: () => entry("楷体_GB2312"), expected: /^<font face="楷体_GB2312">文/},
    {press: ["字号"], choose: () => entry("中"), expected: /^<font size="4">文/},
    {press: ["字体颜色"], choose: () => swatch("#FF0000"), expected: /^<font color="#ff0000">文/},
    {press: ["背景颜色"], choose: () => swatch("#FFFF00"), expected: /background-color: rgb\(255, 255, 0\);">文/},
    {press: ["增加链接"], answer: "https://example.org/", expected: /^<a href="https:\/\/example.org\/">文<\/a>$/},
    {press: ["增加链接"], answer: "java\tscript:alert(1)", expected: /^文$/},
    {press: ["增加链接"], answer: false, expected: /^文$/},
    {press: ["增加图片"], answer: "Editor/place.gif", expected: /^<img src="Editor\/place.gif">$/},
  ]) {
    await editor.write("文");
    if (answer !== undefined) admin.answerNext(answer);
    for (const title of press) await editor.press(title);
    if (choose) {
      await admin.screenshot(`editor-${press}`);
      await choose();
    }
    assert.match(await editor.value(), expected, press.join());
    assert.equal(await editor.toolbar.locator(":is(#fontface, #fontsize, #dvForeColor):visible").count(), 0);
  }
  assert.equal(await admin.page.evaluate(() => history.length), historyLength);
}));

test("the dialogs hand back their value and close", () => withSite(async ({admin}) => {
  const editor = await openEditor(admin);
  const closed = () => editor.toolbar.locator("dialog").waitFor({state: "detached"});
  await editor.write("文");

  await editor.press("字体颜色");
  await editor.toolbar.getByText("更多颜色").click();
  const cells = editor.dialog.locator("td[onclick]");
  const cell = cells.nth(36 + 2 * 6 + 4);  // Second panel, third row, fifth column.
  await cell.hover();
  assert.equal(await editor.dialog.locator("#VALUE").textContent(), "#9933CC");
  assert.equal(new Set(await cells.evaluateAll((all) => all.map((each) => each.bgColor))).size, 216);
  await admin.screenshot("editor-colour-dialog");
  await cell.click();
  await closed();
  assert.equal(await editor.value(), '<font color="#9933cc">文</font>');

  for (const [title, entry, expected] of [["字体", "仿宋_GB2312", /face="仿宋_GB2312"/], ["字号", "极大", /size="7"/]]) {
    const before = await editor.value();
    await editor.press(title, {button: "right"});
    await editor.toolbar.getByText("取消").click();
    await closed();
    assert.equal(await editor.value(), before);

    await editor.press(title, {button: "right"});
    await editor.dialog.getByText(entry).hover();
    await admin.screenshot(`editor-${title}-dialog`);
    await editor.dialog.getByText(entry).click();
    await closed();
    assert.match(await editor.value(), expected);
  }
}));

for (const backForwardCache of [false, true]) {
  const name = `the body survives a refused post ${backForwardCache ? "with" : "without"} the back-forward cache`;
  test(name, () => withSite(async (site) => {
    const {admin} = site;
    await site.addType("通知");
    const editor = await openEditor(admin);
    await admin.fill({userall: true, LX: "通知"});
    await editor.write("正文");
    await editor.press("加粗");

    // Posted past the form's own checks, so that it is the server that refuses.
    await admin.page.evaluate(() => {
      window.isSamePage = true;
      document.forms.myform.submit();
    });
    assert.equal(await admin.nextAlert(), "请输入公文标题！");
    // Playwright loses track of the frames of a page that comes back from the cache, so the page looks for itself.
    await eventually(async () => assert.deepEqual(await admin.page.evaluate(() => [
      window.isSamePage === true,
      document.querySelector("textarea#text_all").value,
      document.querySelector("iframe#text_all").contentWindow.frames.HtmlEditor.document.body.innerHTML,
    ]), [backForwardCache, "<b>正文</b>", "<b>正文</b>"]));

    await admin.open("list.asp");
    assert.equal(await (await openEditor(admin)).value(), "", "a new visit starts empty");
  }, {backForwardCache}));
}

test("a stored body is kept to the letter until it is changed", () => withSite(async (site) => {
  const {admin} = site;
  const stored = "\n<P ALIGN=center>甲&#20057;<BR/>\n</textarea><img src=Editor/place.gif>";
  const address = `edit.asp?ID=${await site.publish({title: "通知", body: stored, needsSigning: false})}`;

  let editor = await openEditor(admin, address);
  assert.match(await editor.body.innerText(), /甲乙/);
  await eventually(async () => assert.ok(await editor.body.locator("img").evaluate((picture) => picture.naturalWidth)));
  await editor.body.click();
  await editor.sourceSwitch.check();
  await editor.sourceSwitch.uncheck();
  await admin.follow("[name=Submit]");

  editor = await openEditor(admin, address);
  assert.equal(await editor.value(), stored);
  await editor.body.click();
  await editor.keyboard.type("丙");
  await admin.follow("[name=Submit]");

  editor = await openEditor(admin, address);
  assert.match(await editor.body.innerText(), /甲乙\s*丙/);
}));

test("nothing in a stored body runs or fetches", () => withSite(async (site) => {
  const hostile = `
    <img name="body"><img name="execCommand"><img name="createElement">
    <script>alert("script")</script><script src="/trap/script"></script>
    <img src="Editor/place.gif" onload="alert('load')"><svg onload="alert('svg')"></svg>
    <div contenteditable="false">
      <a class="bait" href="javascript:alert('link')">甲</a> <a class="bait" href="/trap/link">乙</a>
      <a class="bait" href="/trap/top" target="_top" onmouseover="alert('hover')">丙</a>
      <form action="/trap/form"><button class="bait">丁</button></form>
    </div>
    <iframe src="/trap/frame"></iframe><iframe srcdoc="<script>alert('frame')</script><link rel=prefetch href=/trap/inner>"></iframe>
    <object data="/trap/object"></object><embed src="/trap/embed">
    <video src="/trap/video" autoplay></video><audio src="/trap/audio" autoplay></audio>
    <link rel="stylesheet" href="/trap/sheet"><link rel="prefetch" href="/trap/prefetch">
    <style>@import "/trap/import"; @font-face {font-family: f; src: url(/trap/font)} body {font-family: f}</style>
    <meta http-equiv="refresh" content="0;url=/trap/refresh"><base href="/trap/base/">正文`;
  const id = await site.publish({title: "通知", body: hostile, needsSigning: false});

  // Nothing lies under /trap, so a request that gets out comes back as a 404, which fails the test.
  const admin = await site.signIn("admin");
  admin.tolerate(/^failed request: .*\(csp\)$/);
  const editor = await openEditor(admin, `edit.asp?ID=${id}`);
  const takeEveryBait = async () => {
    const baits = await editor.body.locator(".bait").all();
    assert.equal(baits.length, 4);
    for (const bait of baits) await bait.click();
  };
  await takeEveryBait();
  assert.equal(await editor.value(), hostile);

  await editor.sourceSwitch.check();
  await editor.source.fill(`${hostile}二`);
  await editor.sourceSwitch.uncheck();
  await takeEveryBait();

  await editor.keyboard.press("Control+A");
  await editor.press("加粗");
  assert.match(await editor.value(), /<b>[^]*正文二/, "names in the body do not disturb the editor");
  assert.deepEqual(admin.alerts, []);

  // Pictures do load, with the user's cookies, so a page that changes something must not serve as one.
  const deletion = `dele_gongwen.asp?dele_id=${id}`;
  admin.tolerate(/^(broken picture|status 4..|failed request): .*dele_gongwen/);
  await editor.write(`<img src="${deletion}">`);
  await eventually(async () => assert.ok(await editor.body.locator("img").evaluate((picture) => picture.complete)));
  assert.equal(await (await openEditor(admin, `edit.asp?ID=${id}`)).value(), hostile);
}));
