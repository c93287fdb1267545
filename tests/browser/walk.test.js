// Follows every link, button and form of the site as each class of account. The harness fails the test on a failed
// request, a script error, a broken picture or an error line anywhere on the way.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const {PASSWORD, withSite} = require("./support");

const ROUTES = [...fs.readFileSync(path.join(__dirname, "../../pages/routes.cpp"), "utf8").matchAll(/\{"([^"]+)", run</g)]
    .map(([, route]) => route);

/** Pages to which no page links. */
const ENTRANCES = ["", "dy.asp", "zxadmin.asp"];
const DIALOGS = ["Editor/colorselect.asp", "Editor/fontfacesel.asp", "Editor/fontsizesel.asp", "load.asp?bm=no"];

/** These take away what other links lead to, so they are followed last, in this order. */
const REMOVALS = [/editfj\.asp/, /PLOVA_no\.asp/, /dele_gongwen\.asp/, /del_id=/, /quit\.asp/];

const pathOf = (address) => new URL(address).pathname.slice(1);
const isFile = (address) => /^(upfile\/|TNDRL\.RAR)/.test(pathOf(address));

/** Addresses that differ only in their numbers and names lead to the same kind of page. */
function kindOf(address) {
  const {searchParams} = new URL(address);
  return [pathOf(address), ...[...searchParams].map(([name, value]) => (/^(doing|jsf)$/.test(name) ? value : name))].join("-");
}

/** Runs in the page. */
function addressesOnPage() {
  const loaded = [...document.querySelectorAll("[onclick]")]
      .map((button) => button.getAttribute("onclick").match(/^location\.href='([^']*)'/)?.[1].replaceAll("\\u0026", "&"));
  const chosen = [...document.querySelectorAll("select[onchange*=location] option")].map((option) => option.value);
  // A link that asks first goes, once answered, to an address of its own.
  const linked = [...document.links].map((link) => link.dataset.answered ?? link.getAttribute("href"));
  return [...linked, ...loaded, ...chosen]
      .filter((address) => address && !/^(#|javascript:)/.test(address))
      .map((address) => new URL(address, location.href).href);
}

/**
 * Runs in a page: the files that the markup of each page names for the browser to load with it, and the elements that
 * hold a plugin's content, for which a browser may ask only to give up on it. Scripts may name more; those the
 * browser asks for, and the harness sees.
 */
function namedInMarkup(pages) {
  const files = new Set();
  const plugins = [];
  for (const {address, html} of pages) {
    const markup = new DOMParser().parseFromString(html, "text/html");
    for (const element of markup.querySelectorAll("[src], [background], object[data], link[href], param[name=movie i]")) {
      for (const name of ["src", "background", "data", "href", "value"]) {
        const value = element.getAttribute(name);
        if (value && !/^(javascript|data|about):/.test(value)) files.add(new URL(value, address).href);
      }
    }
    plugins.push(...[...markup.querySelectorAll("object, embed, applet")].map((element) => `${address}: <${element.localName}>`));
  }
  return {files: [...files], plugins};
}

/**
 * A window of its own for each step, since a reply may lead on or back, or close it. An address found on a page is
 * followed from that page, as a click would, so that the site sees which of its pages the request comes from.
 */
async function inNewWindow(visitor, {address, from}, steps) {
  const page = await visitor.page.context().newPage();
  // An answer that is only an alert moves the browser on before it has loaded.
  if (from) {
    await page.goto(from);
    const committed = page.waitForEvent("framenavigated", (frame) => frame === page.mainFrame());
    await page.evaluate((target) => setTimeout(() => (location.href = target)), address);
    await committed;
  } else {
    await page.goto(address, {waitUntil: "commit"});
  }
  await page.waitForLoadState();
  await steps(page);
  await page.close();
}

/** Returns the removals that it came across and has not followed. */
async function walk(visitor, who, waiting, reached) {
  const seen = new Set();
  const removals = [];
  for (const found of waiting) {
    const {address} = found;
    const kind = kindOf(address);
    if (seen.has(kind)) continue;
    seen.add(kind);

    if (isFile(address)) {
      assert.equal((await visitor.page.request.get(address)).status(), 200, address);
      reached.add(pathOf(address).replace(/\/.*/, "/"));
    } else if (REMOVALS.some((pattern) => pattern.test(address))) {
      removals.push({visitor, found});
    } else {
      await inNewWindow(visitor, found, async (page) => {
        // The sign-in page sends on whoever is signed in already, and a decision leads back to its list.
        if (/^(admin|fksh)\.asp/.test(kind) && who !== "anonymous") return page.waitForURL(/list\.asp/);
        await visitor.screenshot(`walk-${who}-${kind.replace(/\W/g, "_")}`, page);
        const from = page.url();
        waiting.push(...(await page.evaluate(addressesOnPage)).map((linked) => ({address: linked, from})));
        await sendForms(visitor, page, seen);
      });
    }
  }
  return removals;
}

/** Sends each form as it stands, past the browser's own checks. */
async function sendForms(visitor, page, seen) {
  const actions = await page.evaluate(() => [...document.forms].map((form) => form.action));
  for (const [index, action] of actions.entries()) {
    const kind = `post-${kindOf(action)}`;
    if (seen.has(kind)) continue;
    seen.add(kind);
    await inNewWindow(visitor, {address: page.url()}, async (copy) => {
      // The answer, or the page to which it leads.
      await Promise.all([copy.waitForEvent("load"), copy.evaluate((number) => document.forms[number].submit(), index)]);
    });
  }
}

/** Enough for every kind of link to appear: a second page, an attachment, feedback to review, a reminder. */
async function furnish(site) {
  const {admin} = site;
  await site.addDepartment("学校");
  await site.addAccount({user: "unit", unit: "一中"});
  await site.addAccount({user: "office", unit: "办公室", accountClass: 2, order: 2});
  const office = await site.signIn("office");
  for (let number = 1; number <= 10; ++number) await site.publish({title: `关于${number}月份工作安排的通知`});

  await office.open("in_file.asp");
  await office.page.setInputFiles("[name=file1]", {name: "议程.doc", mimeType: "text/plain", buffer: Buffer.from("议程")});
  await office.follow("[name=Submit]");
  const id = await site.publish({title: "关于召开安全工作会议的通知", by: office, fields: {qsqy: 1, qssx: 2, fk: 1, fksx: 24}});
  await admin.open(`qtdisp.asp?disp_id=${id}`);
  await admin.page.click("#t2");
  for (const [name, value] of Object.entries({用户名: "unit", 密码: PASSWORD, 反馈人: "李四", 反馈内容: "准时参加。"})) {
    await admin.page.fill(`[name=formfk] [name=${name}]`, value);
  }
  const back = admin.page.waitForEvent("load", (page) => page.url().includes("qtdisp.asp"));
  await admin.page.click("[name=formfk] [name=btnEnter]");
  await back;
  assert.equal(await admin.nextAlert(), "您的反馈已经成功记录，请等待审核！");
}

test("every page works for each class of account", () => withSite(async (site) => {
  await furnish(site);
  await site.admin.open("config.asp");
  const [unit, office] = [await site.signIn("unit"), await site.signIn("office")];
  await site.admin.fill({yzm: "True"});
  await site.admin.follow("[name=Submit]");

  const reached = new Set();
  const removals = [];
  const pages = [];
  for (const [who, visitor, entrances] of [
    ["anonymous", await site.visitor(), ENTRANCES],
    ["unit", unit, ["list.asp", "zxPLOVA.asp"]],
    ["office", office, ["list.asp", ...DIALOGS]],
    ["admin", site.admin, ["list.asp"]],
  ]) {
    visitor.page.context().on("request", (request) => reached.add(pathOf(request.url())));
    visitor.page.context().on("requestfinished", (request) => {
      const response = request.existingResponse();
      if (request.resourceType() !== "document" || !response?.headers()["content-type"]?.startsWith("text/html")) return;
      pages.push(response.text().then((html) => ({address: response.url(), html}), () => null));
    });
    removals.push(...await walk(visitor, who, entrances.map((entrance) => ({address: site.url + entrance})), reached));
  }

  // Each address once, since the same document cannot be deleted twice.
  const last = [...new Map(removals.map((removal) => [removal.found.address, removal])).values()];
  for (const pattern of REMOVALS) {
    for (const {visitor, found} of last.filter(({found}) => pattern.test(found.address))) {
      await inNewWindow(visitor, found, () => {});
    }
  }
  assert.deepEqual(ROUTES.filter((route) => !reached.has(route)), [], "pages that were never reached");

  const {files, plugins} = await site.admin.page.evaluate(namedInMarkup, (await Promise.all(pages)).filter(Boolean));
  assert.deepEqual(plugins, [], "pages that hold a plugin's content");
  const isPage = (address) => ROUTES.some((route) => route.toLowerCase() === pathOf(address).toLowerCase());
  for (const file of files.filter((address) => !isPage(address))) {
    assert.equal((await site.admin.page.request.get(file)).status(), 200, file);
  }
}));
