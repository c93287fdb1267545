// Signing in, the settings and the accounts, as a new administrator meets them.
"use strict";

const assert = require("node:assert/strict");
const {once} = require("node:events");
const http = require("node:http");
const {test} = require("node:test");
const {PASSWORD, eventually, pictureCodeOf, pictureRows, serveElsewhere, setSwitches, withSite} = require("./support");

const AWKWARD = `"甲" <b>&amp;'镕𠮷`;

const textOf = (visitor) => visitor.page.innerText("body");

async function openMenuEntry(visitor, page) {
  await visitor.follow(`a[href="${page}.asp"]`);
  await visitor.screenshot(page);
}

async function readPictureCode(page) {
  return pictureCodeOf(await page.locator('img[src*="GetCode.asp"]').evaluate(pictureRows));
}

test("an administrator sets up departments, types and accounts, and names come back as typed", () => withSite(async (site) => {
  const {admin} = site;
  for (const [page, field] of [["edit_config", "bumeng"], ["edit_type", "leixing"]]) {
    await openMenuEntry(admin, page);
    await admin.fill({[field]: AWKWARD});
    await admin.follow("[name=Submit]");
    assert.ok((await textOf(admin)).includes(AWKWARD));
    assert.equal(await admin.page.inputValue(`[name=${field}]`), AWKWARD);
    await admin.screenshot(page);
  }
  await openMenuEntry(admin, "insert_user");
  await site.addAccount({user: "yizhong", unit: AWKWARD, department: AWKWARD, accountClass: 2});

  await openMenuEntry(admin, "edit_user");
  await admin.follow("text=全部显示");
  await admin.screenshot("edit_user-all");
  await admin.follow('a[href*="edit_name="]:has-text("甲")');
  assert.equal(await admin.page.inputValue("[name=edit_bumeng]"), AWKWARD);
  await admin.fill({user_pass: "第一 pass"});
  await admin.follow("[name=Submit4]");
  await admin.screenshot("edit_user-found");

  const unit = await site.signIn("yizhong", "第一 pass");
  await openMenuEntry(unit, "edit_massage");
  assert.ok((await textOf(unit)).includes(`用户单位：${AWKWARD}`));
  await unit.fill({old_pass: "第一 pass", pass1: "second", pass2: "second"});
  await unit.follow("[name=Submit3]");
  await unit.follow('a[href="quit.asp"]');
  await site.signIn("yizhong", "second");

  await openMenuEntry(admin, "delete_user");
  const deleteLink = 'tr.unnamed12:has-text("yizhong") a';
  admin.answerNext(false);
  await admin.page.click(deleteLink);
  assert.equal(await admin.nextAlert(), "确定要删除该用户吗？\n\n删除请按确定，否则取消！");
  await admin.page.reload();
  await admin.follow(deleteLink);
  assert.doesNotMatch(await textOf(admin), /yizhong/);
}));

test("the banner shows its picture, and a visitor signs in with the picture code", () => withSite(async (site) => {
  await setSwitches(site.admin, {yzm: "True"});
  const visitor = await site.visitor();
  const requested = [];
  visitor.page.on("request", (request) => requested.push(request.url()));
  await visitor.open("admin.asp");
  await visitor.screenshot("admin");
  assert.equal(await visitor.page.locator("object:visible, embed:visible").count(), 0);
  assert.ok(requested.some((url) => url.endsWith("top.jpg")));
  assert.ok(!requested.some((url) => url.endsWith(".swf")));

  for (const [message, fields] of [["请输入用户名！", {user: "admin"}], ["请输入密码！", {password: PASSWORD}], ["请输入验证码！", {}]]) {
    await visitor.page.click("[name=btnEnter]");
    assert.equal(await visitor.nextAlert(), message);
    await visitor.fill(fields);
  }
  await Promise.all([visitor.page.waitForResponse(/GetCode/), visitor.page.click('img[src*="GetCode.asp"]')]);
  await visitor.fill({CheckCode: await readPictureCode(visitor.page)});
  await visitor.follow("[name=btnEnter]");
  assert.match(visitor.page.url(), /list\.asp$/);
}));

test("pictures that a page of a sister host or another port loads keep nobody from signing in with the code", (t) => withSite(async (site) => {
  await setSwitches(site.admin, {yzm: "True"});
  const office = site.url.replace("127.0.0.1", "office.test");
  const bait = await serveElsewhere(t, (request, response) => {
    const policy = request.url === "/quiet" ? "no-referrer" : "strict-origin-when-cross-origin";
    response.writeHead(200, {"Content-Type": "text/html", "Referrer-Policy": policy});
    response.end(`<img id="code"><script>setInterval(() => { code.src = "${office}images/GetCode.asp?" + Date.now(); }, 100);</script>`);
  });
  const {port} = bait.address();

  for (const elsewhere of [`http://www.office.test:${port}/`, `http://office.test:${port}/quiet`]) {
    const visitor = await site.visitor();
    await visitor.open(`${office}admin.asp`);
    const other = await visitor.page.context().newPage();
    let drawn = 0;
    other.on("response", (response) => (drawn += response.url().includes("GetCode.asp")));
    await other.goto(elsewhere);
    await eventually(() => assert.ok(drawn >= 5));
    await visitor.fill({user: "admin", password: PASSWORD, CheckCode: await readPictureCode(visitor.page)});
    await visitor.follow("[name=btnEnter]");
    assert.match(visitor.page.url(), /list\.asp$/, `kept out by ${elsewhere}: ${visitor.alerts}`);
    await other.close();
  }
}));

test("the gate refuses an address until its prefix is listed", () => withSite(async (site) => {
  const {admin} = site;
  await setSwitches(admin, {fw: "True"});
  const visitor = await site.visitor();
  await visitor.open("index.asp");
  assert.match(await textOf(visitor), /您的IP \[ 127\.0\.0\.1 \] 已被禁止访问/);
  await visitor.screenshot("gate");
  // A tab of the visitor's own, which the browser will not let a script close: 确定 still leaves the refusal.
  visitor.tolerate(/Scripts may close only the windows that were opened by them/);
  await Promise.all([visitor.page.waitForURL("about:blank"), visitor.page.click("#gb")]);

  await admin.fill({ayxip: 127, byxip: 0, cyxip: 0});
  await admin.follow('[src$="zj.gif"]');
  await admin.screenshot("config");
  await visitor.open("index.asp");
  assert.doesNotMatch(await textOf(visitor), /禁止访问/);
}));

test("number fields take digits only, typed or pasted", () => withSite(async ({admin}) => {
  const {page} = admin;
  await setSwitches(admin, {fw: "True"});
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  for (const [address, field, typed] of [["config.asp", "#ayxip", "010"], ["insert_user.asp", "#no", "102"]]) {
    await admin.open(address);
    await page.locator(field).pressSequentially("0a1-中02");
    assert.equal(await page.inputValue(field), typed);
    for (const [pasted, value] of [["7x", typed], ["00345", "345"]]) {
      await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
      await page.press(field, "Control+v");
      assert.equal(await page.inputValue(field), value);
    }
  }
}));

test("neither another site nor a document makes the administrator delete an account", (t) => withSite(async (site) => {
  // Without HTTPS a browser tells a server least about where a request comes from.
  const office = site.url.replace("127.0.0.1", "office.test");
  const deletion = `${office}dele_user_doing.asp?del_id=2`;
  const other = await serveElsewhere(t, (request, response) => {
    if (request.url === "/back") response.writeHead(302, {"Location": deletion, "Referrer-Policy": "no-referrer"});
    // A page named like one of the site's, which hands its whole address to whatever it calls.
    else response.writeHead(200, {"Content-Type": "text/html", "Referrer-Policy": "unsafe-url"});
    response.end(`<img src="${deletion}"><iframe src="${deletion}"></iframe><a href="${deletion}">link</a>
      <form method="post" action="${deletion}"><button>form</button></form><a href="${office}list.asp">list</a>
      <form method="post" action="${office}edit_config.asp"><input name="bumeng" value="伪造"><button>department</button></form>`);
  });
  const elsewhere = `http://elsewhere.test:${other.address().port}/`;
  const otherPort = `http://office.test:${other.address().port}/`;
  const sister = `http://www.office.test:${other.address().port}/`;

  await site.addAccount({user: "yizhong", unit: "一中"});
  const body = `<img src="${deletion}"><a href="${deletion}">link</a> <a href="${elsewhere}back">detour</a>`;
  const document = `${office}qtdisp.asp?disp_id=${await site.publish({title: "通知", body})}`;
  const victim = await site.visitor();
  victim.tolerate(/dele_user_doing|edit_config|admin\.asp.*BLOCKED/); // the baits, and the sign-in page in place of a picture
  await victim.open(`${office}admin.asp`);
  await victim.fill({user: "admin", password: PASSWORD});
  await victim.follow("[name=btnEnter]");

  const baits = [[elsewhere, "link"], [elsewhere, "form"], [document, "link"], [document, "detour"], [otherPort, "link"]];
  for (const page of [`${otherPort}list.asp`, `${sister}list.asp`]) baits.push([page, "link"], [page, "form"], [page, "department"]);
  for (const [page, bait] of baits) {
    await victim.open(page);
    await victim.follow(`text="${bait}"`);
    await site.admin.open("delete_user.asp");
    assert.match(await textOf(site.admin), /yizhong/, `deleted by the ${bait} on ${page}`);
  }
  await victim.screenshot("forged");
  await site.admin.open("edit_config.asp");
  assert.doesNotMatch(await textOf(site.admin), /伪造/);

  await victim.open(elsewhere);
  await victim.follow("text=list");
  await victim.follow('a[href="delete_user.asp"]');
  await victim.follow('a[data-answered$="del_id=2"]');
  assert.match(await textOf(victim), /系统管理员/);
  assert.doesNotMatch(await textOf(victim), /yizhong/);
}));

/** Starts a front that passes every request on to the site and gives each answer the referrer policy `policy`, as an
 *  operator's proxy may. Returns its port. */
async function front(t, site, policy) {
  const {port} = new URL(site.url);
  const server = await serveElsewhere(t, (request, response) => {
    const onward = http.request({host: "127.0.0.1", port, path: request.url, method: request.method, headers: request.headers}, (answer) => {
      response.writeHead(answer.statusCode, {...answer.headers, "referrer-policy": policy});
      answer.pipe(response);
    });
    request.pipe(onward);
  });
  return server.address().port;
}

test("a change refused for want of a Referer says what to do, and its button leads back to the form as it was left", (t) => withSite(async (site) => {
  const frontPort = await front(t, site, "no-referrer");
  const office = `http://office.test:${new URL(site.url).port}/`;
  const clerk = await site.visitor();
  clerk.tolerate(/status 403: .*edit_config\.asp/);
  await clerk.open(`${office}admin.asp`);
  await clerk.fill({user: "admin", password: PASSWORD});
  await clerk.follow("[name=btnEnter]");

  await clerk.open(`http://office.test:${frontPort}/edit_config.asp`);
  await clerk.fill({bumeng: "写了很久的部门名称"});
  await clerk.follow("[name=Submit]");
  // Under that policy Chromium names the form's origin "null", and the box says so, and what causes it.
  assert.match(await textOf(clerk), /操 作 未 执 行[^]*按“确定”回到原来的页面[^]*“null”[^]*请告诉系统管理员[^]*Referrer-Policy/);
  await clerk.screenshot("refused-change");
  await clerk.follow("#gb");
  assert.match(clerk.page.url(), /edit_config\.asp$/);
  assert.equal(await clerk.page.inputValue("[name=bumeng]"), "写了很久的部门名称");
  assert.doesNotMatch(await textOf(site.admin), /写了很久的部门名称/);
}));

test("under a stricter referrer policy a link in a document changes nothing, and signing out still signs out", (t) => withSite(async (site) => {
  await site.addAccount({user: "yizhong", unit: "一中"});
  const id = await site.publish({title: "通知", body: `<a href="dele_user_doing.asp?del_id=2">附件一</a>`});
  const sitePort = new URL(site.url).port;
  for (const policy of ["no-referrer", "strict-origin"]) {
    const frontPort = await front(t, site, policy);
    // At an address the browser says in Sec-Fetch-Site where a request comes from, as it does over HTTPS; under a
    // name it does not.
    for (const host of ["127.0.0.1", "office.test"]) {
      const where = `under ${policy} at ${host}`;
      const victim = await site.visitor();
      victim.tolerate(/dele_user_doing/);
      // Signing in needs the Origin, which no-referrer takes from a form; the cookies are the host's, whatever its port.
      await victim.open(`http://${host}:${sitePort}/admin.asp`);
      await victim.fill({user: "admin", password: PASSWORD});
      await victim.follow("[name=btnEnter]");

      const address = `http://${host}:${frontPort}/`;
      await victim.open(`${address}qtdisp.asp?disp_id=${id}`);
      await victim.follow("text=附件一");
      assert.match(await textOf(victim), /操 作 未 执 行[^]*请告诉系统管理员[^]*来源网址/, where);
      await site.admin.open("delete_user.asp");
      assert.match(await textOf(site.admin), /yizhong/, `deleted ${where}`);

      await victim.open(`${address}list.asp`);
      await victim.follow('a[href="quit.asp"]');
      await victim.open(`${address}list.asp`);
      assert.match(victim.page.url(), /admin\.asp$/, `still signed in after signing out ${where}`);
    }
  }
  await site.admin.screenshot("refused-without-referrer");
}));

test("a link that asks first, opened in a new tab, changes nothing until it is clicked and answered", () => withSite(async (site) => {
  const {admin} = site;
  await site.addDepartment("学校");
  await site.addAccount({user: "yizhong", unit: "一中"});
  const id = await site.publish({title: "关于开会的通知"});
  admin.tolerate(/dele_user_doing|dele_gongwen|edit_config/);
  const lists = [
    ["delete_user.asp", 'a[data-answered$="del_id=2"]', /yizhong/],
    ["editlist.asp", `a[data-answered$="dele_id=${id}"]`, /关于开会的通知/],
    ["edit_config.asp", 'a[data-answered^="edit_config.asp?del_id=1&"]', /学校/],
  ];
  for (const [list, link, name] of lists) {
    await admin.open(list);
    admin.alerts.splice(0);
    const [opened] = await Promise.all([admin.page.context().waitForEvent("page"), admin.page.click(link, {button: "middle"})]);
    await opened.waitForLoadState();
    assert.match(await opened.innerText("body"), /这个链接要先回答提问才会执行/, list);
    await admin.screenshot(`opened-in-a-new-tab-${list}`, opened);
    await opened.close();
    assert.deepEqual(admin.alerts, []);
    await admin.open(list);
    assert.match(await textOf(admin), name, `deleted from ${list} by a link opened in a new tab`);

    await admin.follow(link);
    assert.match(await admin.nextAlert(), /^确定要删除/);
    await admin.open(list);
    assert.doesNotMatch(await textOf(admin), name, `not deleted from ${list} by a click`);
  }
}));

/** Serves pages of another origin whose every request names no page: one for each way in which a page can make the
 *  browser fetch `change` with the visitor's cookies, and one that posts a sign-in. `done()` marks the fetch over. */
function baitServer(change, signIn) {
  const ways = {
    script: `<script src="${change}" onload="done()" onerror="done()"></script>`,
    "style sheet": `<link rel="stylesheet" href="${change}" onload="done()" onerror="done()">`,
    "style import": `<style>@import url("${change}");</style><script>addEventListener("load", done)</script>`,
    audio: `<audio src="${change}" preload="auto" onloadeddata="done()" onerror="done()"></audio>`,
    video: `<video src="${change}" preload="auto" onloadeddata="done()" onerror="done()"></video>`,
    preload: `<link rel="preload" as="script" href="${change}" onload="done()" onerror="done()">`,
    fetch: `<script>fetch("${change}", {mode: "no-cors", credentials: "include"}).finally(done)</script>`,
    worker: `<script>
      const source = 'try { importScripts("${change}") } finally { postMessage(0) }';
      const worker = new Worker(URL.createObjectURL(new Blob([source], {type: "text/javascript"})));
      worker.onmessage = worker.onerror = done;
    </script>`,
    "redirected script": `<script src="/redirect" onload="done()" onerror="done()"></script>`,
    "sign-in": `<form method="post" action="${signIn}"><input name="user" value="yizhong">
      <input name="password" value="${PASSWORD}"></form><script>document.forms[0].submit()</script>`,
  };
  const server = http.createServer((request, response) => {
    if (request.url === "/redirect") {
      response.writeHead(307, {"Location": change});
      return response.end();
    }
    const way = decodeURIComponent(request.url.slice(1));
    response.writeHead(ways[way] ? 200 : 404, {"Content-Type": "text/html; charset=utf-8", "Referrer-Policy": "no-referrer"});
    response.end(`<script>function done() { document.title = "done"; }</script>${ways[way] ?? ""}`);
  }).listen(0, "127.0.0.1");
  return {server, ways: Object.keys(ways).filter((way) => way !== "sign-in")};
}

test("what another page makes the browser fetch, naming no page, changes nothing", (t) => withSite(async (site) => {
  const office = site.url.replace("127.0.0.1", "office.test");
  const deletion = `${office}dele_user_doing.asp?del_id=2`;
  const {server, ways} = baitServer(deletion, `${office}admin.asp`);
  t.after(() => {
    server.close();
    server.closeAllConnections();
  });
  await once(server, "listening");
  const port = server.address().port;

  await site.addAccount({user: "yizhong", unit: "一中"});
  const stillListed = async (how) => {
    await site.admin.open("delete_user.asp");
    assert.match(await textOf(site.admin), /yizhong/, `deleted by ${how}`);
  };
  const victim = await site.visitor();
  // A sign-in that another page sends is refused, with a box that says why.
  victim.tolerate(/dele_user_doing|script error|NetworkError|status 403: .*admin\.asp/);
  await victim.open(`${office}admin.asp`);
  await victim.fill({user: "admin", password: PASSWORD});
  await victim.follow("[name=btnEnter]");

  // Another port of the site's host, and a sister host name: to a cookie both are the site itself.
  for (const origin of [`http://office.test:${port}/`, `http://www.office.test:${port}/`]) {
    for (const way of ways) {
      await victim.open(`${origin}${encodeURIComponent(way)}`);
      await victim.page.waitForFunction(() => document.title === "done");
      await stillListed(`a ${way} of ${origin}`);
    }
    // Signing in there would make the visitor publish as the bait's account.
    await victim.open(`${origin}sign-in`);
    await victim.page.waitForURL((address) => address.href.startsWith(office));
    assert.match(await textOf(victim), /操 作 未 执 行/, `a form of ${origin}`);
    await victim.open(`${office}list.asp`);
    assert.match(await textOf(victim), /系统管理员/, `signed in by a form of ${origin}`);
  }
  await victim.screenshot("fetched-by-others");

  // On its address the browser says where a request comes from: here, from no page, as a link in a mail would.
  site.admin.tolerate(/dele_user_doing/);
  await site.admin.open(`${site.url}dele_user_doing.asp?del_id=2`);
  assert.match(await textOf(site.admin), /操 作 未 执 行/);
  await stillListed("a link opened from outside the browser");

  // From the site's own page the same change is made.
  await victim.open(`${office}delete_user.asp`);
  await victim.follow('a[data-answered$="del_id=2"]');
  await victim.open(`${office}delete_user.asp`);
  assert.doesNotMatch(await textOf(victim), /yizhong/);
}));


test("cookies that a sister host plants neither keep the user out nor make them another account", (t) => withSite(async (site) => {
  const office = site.url.replace("127.0.0.1", "office.test");
  // A page of www.office.test, which may give the browser cookies for all of office.test.
  const sister = await serveElsewhere(t, (request, response) => {
    const cookies = new URL(request.url, "http://x").searchParams.getAll("cookie");
    response.writeHead(200, {"Content-Type": "text/html; charset=utf-8"});
    response.end(`<script>for (const cookie of ${JSON.stringify(cookies)}) document.cookie = cookie;</script>`);
  });
  const plant = (victim, cookies) =>
    victim.open(`http://www.office.test:${sister.address().port}/?${cookies.map((cookie) => `cookie=${encodeURIComponent(`${cookie}; domain=office.test`)}`).join("&")}`);
  const signIn = async (visitor) => {
    await visitor.open(`${office}admin.asp`);
    await visitor.fill({user: "admin", password: PASSWORD});
    await visitor.follow("[name=btnEnter]");
    assert.match(visitor.page.url(), /list\.asp$/);
  };

  await site.addAccount({user: "yizhong", unit: "一中"});
  const attacker = await site.signIn("yizhong");
  const pair = (await attacker.page.context().cookies()).map(({name, value}) => `${name}=${value}`);

  const victim = await site.visitor();
  await plant(victim, ["VardelloSession=planted; path=/", "VardelloConfirm=planted; path=/edit_config.asp"]);
  await signIn(victim);
  await victim.open(`${office}edit_config.asp`);
  await victim.fill({bumeng: "教育科"});
  await victim.follow("[name=Submit]");
  await victim.open(`${office}edit_config.asp`);
  assert.match(await textOf(victim), /教育科/);

  // The attacker's own pair, where the user would change a password.
  await plant(victim, pair.map((cookie) => `${cookie}; path=/edit_massage.asp`));
  await victim.open(`${office}edit_massage.asp`);
  assert.doesNotMatch(await textOf(victim), /一中/);
  await signIn(victim);
  await victim.open(`${office}edit_massage.asp`);
  await victim.screenshot("after-planted-pair");
  assert.match(await textOf(victim), /系统管理员/);
  assert.doesNotMatch(await textOf(victim), /一中/);
}));
