// A document's body is its author's HTML, and its readers open it with all their cookies. Whatever the body makes
// the browser load by itself, on whichever page of the site shows it, acts for nobody: it changes nothing, signs
// nobody out and spoils no picture code. Tried in Chromium and in Firefox ESR, under the site's name over plain HTTP,
// where neither browser says what it fetches. And what Firefox sends when it is set to send no Referer.
"use strict";

const assert = require("node:assert/strict");
const {test} = require("node:test");
const {setTimeout: sleep} = require("node:timers/promises");
const {BROWSERS, PATIENCE, pictureCodeOf, pictureRows, signInOnPage, withSite} = require("./support");

/** Every way of loading an address by itself that a body may try, each aimed at a change or at the session. */
function hostileBody(deletion) {
  const gateOn = "config.asp?qj=yes&amp;yzm=False&amp;fw=True&amp;qs=True&amp;fk=True";
  return `
<p>各单位：请查收。</p>
<svg width="1" height="1"><use href="${deletion}#x"/></svg>
<div style="filter:url(${gateOn}#f)">.</div>
<div style="mask:url(${deletion}#m);clip-path:url(${deletion}#c)">.</div>
<svg width="4" height="4"><path d="M0 0L4 4" marker-start="url(${deletion}#k)" fill="url(${deletion}#p)"/>
<image href="${deletion}" width="1" height="1"/><filter id="g"><feImage href="${deletion}"/></filter></svg>
<div style="background:url(quit.asp);list-style-image:url(${deletion});cursor:url(${deletion}),auto">.</div>
<style>@import url(quit.asp); @font-face{font-family:x;src:url(${deletion})} p{font-family:x}</style>
<img src="quit.asp"><img src="images/GetCode.asp"><img srcset="${deletion} 1x"><input type="image" src="${deletion}">
<video poster="${deletion}"></video><audio src="${deletion}"></audio>
<link rel="stylesheet" href="quit.asp"><link rel="prefetch" href="${deletion}"><link rel="next" href="quit.asp">
<iframe src="${deletion}"></iframe><object data="${deletion}"></object><embed src="quit.asp">
<meta http-equiv="refresh" content="1;url=quit.asp">`;
}

/**
 * Opens the address, and waits until all that its page loads by itself has been loaded: until no request has been
 * under way for a while. Chromium leaves the favicon of a new private window unfinished, so that one is not waited for.
 */
async function openAndSettle(page, address) {
  const pending = new Set();
  const begun = (request) => request.url().endsWith("/favicon.ico") || pending.add(request);
  const ended = (request) => pending.delete(request);
  page.on("request", begun).on("requestfinished", ended).on("requestfailed", ended);
  try {
    await page.goto(address, {waitUntil: "load"});
    const deadline = Date.now() + PATIENCE;
    for (let quietSince = Date.now(); Date.now() - quietSince < 1500; await sleep(100)) {
      if (pending.size > 0) quietSince = Date.now();
      assert.ok(Date.now() < deadline, `still loading ${[...pending].map((request) => request.url())}`);
    }
  } finally {
    page.off("request", begun).off("requestfinished", ended).off("requestfailed", ended);
  }
}

for (const [name, launch] of Object.entries(BROWSERS)) {
  test(`in ${name}, what a body loads by itself in the editor, the document and its print acts for nobody`, () => withSite(async (site) => {
    const office = site.url.replace("127.0.0.1", "office.test");
    await site.addAccount({user: "yizhong", unit: "一中"});
    const id = await site.publish({title: "通知", body: hostileBody("dele_user_doing.asp?del_id=2")});

    const browser = await launch();
    try {
      const fetched = [];
      // Under the name browsers say nothing of what they fetch; at the loopback address they say it in Sec-Fetch-Dest,
      // as they do over HTTPS.
      for (const origin of [office, site.url]) {
        const page = await (await browser.createBrowserContext()).newPage();
        page.on("request", (request) => fetched.push(request.url()));
        await page.goto(`${origin}admin.asp`);
        assert.match(await signInOnPage(page), /list\.asp$/);
        for (const shown of [`edit.asp?ID=${id}`, `qtdisp.asp?disp_id=${id}`, `Print.asp?disp_id=${id}`]) {
          await openAndSettle(page, `${origin}${shown}`);
          if (process.env.VARDELLO_SCREENSHOTS) {
            const file = `bodies-${name}-${new URL(origin).hostname}-${shown.split(".")[0]}.png`;
            await page.screenshot({path: `${process.env.VARDELLO_SCREENSHOTS}/${file}`});
          }
          await page.goto(`${origin}list.asp`);
          assert.match(page.url(), /list\.asp$/, `signed out by ${shown} at ${origin}`);
        }
      }
      // Without that, the test would not tell anything.
      assert.ok(fetched.some((url) => url.includes("dele_user_doing.asp")), "the browser fetched no reference");
      assert.ok(fetched.some((url) => url.endsWith("quit.asp")), "the browser fetched no picture");

      await site.admin.open("delete_user.asp");
      assert.match(await site.admin.page.innerText("body"), /yizhong/);
      await site.admin.open("config.asp");
      assert.equal(await site.admin.page.isChecked('[name=fw][value="True"]'), false, "the gate was switched on");
      await site.admin.screenshot(`bodies-${name}`);

      // A visitor reads the picture code in one tab while the document is open in another.
      await site.admin.fill({yzm: "True"});
      await site.admin.follow('[src$="qrxg.gif"]');
      const visitor = await browser.createBrowserContext();
      const signInPage = await visitor.newPage();
      await signInPage.goto(`${office}admin.asp`);
      const code = pictureCodeOf(await signInPage.$eval('img[src*="GetCode.asp"]', pictureRows));
      await openAndSettle(await visitor.newPage(), `${office}qtdisp.asp?disp_id=${id}`);
      await signInPage.bringToFront();
      assert.match(await signInOnPage(signInPage, code), /list\.asp$/, "the code that the visitor read was spoilt");
    } finally {
      await browser.close();
    }
  }));
}

/** Clicks, and waits for the page that the click leads to: loaded anew, or kept alive by the browser. */
async function follow(page, selector) {
  await Promise.all([page.waitForNavigation({waitUntil: "domcontentloaded"}), page.click(selector)]);
  return page.$eval("body", (body) => body.innerText);
}

for (const [name, launch] of Object.entries(BROWSERS)) {
  test(`in ${name}, a link in a document neither signs out nor changes, and says why, and a form sent after the sign-in has ended is kept`, () => withSite(async (site) => {
    const office = site.url.replace("127.0.0.1", "office.test");
    await site.addAccount({user: "yizhong", unit: "一中"});
    const id = await site.publish({
      title: "通知", body: `<a href="quit.asp?from=body">退出</a> <a href="dele_user_doing.asp?del_id=2">附件一</a>`,
    });
    const browser = await launch();
    try {
      const page = await (await browser.createBrowserContext()).newPage();
      await page.goto(`${office}admin.asp`);
      assert.match(await signInOnPage(page), /list\.asp$/);
      for (const [link, refusal] of [["quit.asp?from=body", /未 退 出 登 录[^]*您仍然登录着/], ["dele_user_doing.asp?del_id=2", /操 作 未 执 行/]]) {
        await page.goto(`${office}qtdisp.asp?disp_id=${id}`);
        const text = await follow(page, `a[href="${link}"]`);
        assert.match(text, refusal);
        assert.match(text, /来自显示用户所写内容的页面/);
        await page.screenshot({path: `${process.env.VARDELLO_SCREENSHOTS || "/dev/null"}/refused-${name}-${link.split(".")[0]}.png`}).catch(() => {});
      }
      await page.goto(`${office}list.asp`);
      assert.match(page.url(), /list\.asp$/, "signed out by a link in a document");

      await page.goto(`${office}edit_config.asp`);
      await page.type("[name=bumeng]", "写了很久的部门");
      const elsewhere = await page.browserContext().newPage();
      await elsewhere.goto(`${office}quit.asp`);
      await elsewhere.close();
      assert.match(await follow(page, "[name=Submit]"), /登 录 已 结 束[^]*您填写的内容还在原来的页面上/);
      await page.screenshot({path: `${process.env.VARDELLO_SCREENSHOTS || "/dev/null"}/sign-in-ended-${name}.png`}).catch(() => {});
      // As the box says: sign in in another window, and only then go back. Firefox asks for the page again, which
      // before that would be the sign-in page.
      const signInAgain = await page.browserContext().newPage();
      await signInAgain.goto(`${office}admin.asp`);
      assert.match(await signInOnPage(signInAgain), /list\.asp$/);
      await signInAgain.close();
      await page.bringToFront();
      await follow(page, "#gb");
      await page.waitForFunction(() => document.querySelector("[name=bumeng]")?.value === "写了很久的部门");
    } finally {
      await browser.close();
    }
    await site.admin.open("delete_user.asp");
    assert.match(await site.admin.page.innerText("body"), /yizhong/);
  }));
}

// Set to send no Referer at all, Firefox names the origin of a form as "null", as a page that hides its address does.
// Such a sign-in cannot be told from a forged one, so it is refused, but the box says why.
test("in Firefox ESR sending no Referer, a sign-in is refused with the box that says why", () => withSite(async (site) => {
  const browser = await BROWSERS["Firefox ESR"]({"network.http.referer.defaultPolicy": 0});
  try {
    const page = await browser.newPage();
    await page.goto(`${site.url.replace("127.0.0.1", "office.test")}admin.asp`);
    assert.match(await signInOnPage(page), /admin\.asp$/);
    const text = await page.$eval("body", (body) => body.innerText);
    assert.match(text, /操 作 未 执 行[^]*来源（Origin）写成了“null”/);
    if (process.env.VARDELLO_SCREENSHOTS) await page.screenshot({path: `${process.env.VARDELLO_SCREENSHOTS}/refused-sign-in-null.png`});
  } finally {
    await browser.close();
  }
}));
