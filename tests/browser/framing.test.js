// Pages of other origins, showing the site's pages in frames of their own.
"use strict";

const assert = require("node:assert/strict");
const {test} = require("node:test");
const {PASSWORD, serveElsewhere, withSite} = require("./support");

/** Serves a page that lays the address in its query, all but transparent, over a button of its own. */
async function framingServer(t) {
  const server = await serveElsewhere(t, (request, response) => {
    const framed = new URL(request.url, "http://x").searchParams.get("framed");
    response.writeHead(200, {"Content-Type": "text/html; charset=utf-8"});
    response.end(`<button style="position: absolute; top: 300px; left: 300px">领取奖品</button>
      <iframe src="${framed}" style="opacity: 0.3; position: absolute; top: 0; left: 0; width: 1100px; height: 900px"
        onload="document.title = 'loaded'"></iframe>`);
  });
  return server.address().port;
}

test("no page of another origin shows one of the site's pages in a frame, but the embeddable list", (t) => withSite(async (site) => {
  const port = await framingServer(t);
  const office = site.url.replace("127.0.0.1", "office.test");
  const title = "关于放假的通知";
  const id = await site.publish({title});
  const victim = await site.visitor();
  victim.tolerate(/ERR_BLOCKED_BY_RESPONSE/);
  await victim.open(`${office}admin.asp`);
  await victim.fill({user: "admin", password: PASSWORD});
  await victim.follow("[name=btnEnter]");
  site.admin.tolerate(/ERR_BLOCKED_BY_RESPONSE/);

  const framing = [
    // Another port of the site's host, and a sister host, to which the session's cookies go along.
    [victim, office, `http://office.test:${port}/`],
    [victim, office, `http://www.office.test:${port}/`],
    // The site by its address, framed from another port of that address.
    [site.admin, site.url, `http://127.0.0.1:${port}/`],
  ];
  for (const [visitor, siteAt, origin] of framing) {
    for (const [address, shown] of [["editlist.asp", false], [`qtdisp.asp?disp_id=${id}`, false], ["dy.asp", true]]) {
      await visitor.open(`${origin}?framed=${encodeURIComponent(siteAt + address)}`);
      await visitor.page.waitForFunction(() => document.title === "loaded");
      const frame = visitor.page.frameLocator("iframe");
      const listed = await frame.getByText(title).count();
      const pins = await frame.locator('a[href*="zhiding.asp"]').count();
      assert.deepEqual([listed > 0, pins], [shown, 0], `${address} in a frame of ${origin}`);
      await visitor.screenshot(`framed-${address.replace(/\W/g, "_")}-${new URL(origin).hostname}`);
    }
  }

  // The site's own pages still frame each other: the form, its editor, and the editor's dialog.
  await victim.open(`${office}add.asp`);
  const {toolbar} = await victim.editor();
  await toolbar.locator("[name=switchMode]").check();
  await toolbar.locator("#sourceEditor").fill("文");
  await toolbar.locator("[name=switchMode]").uncheck();
  await victim.page.keyboard.press("Control+A");
  await toolbar.getByTitle("字号", {exact: true}).click({button: "right"});
  await toolbar.frameLocator("dialog iframe").getByText("极大").click();
  await toolbar.locator("dialog").waitFor({state: "detached"});
  assert.match(await victim.page.locator("textarea#text_all").inputValue(), /size="7"/);
}));
