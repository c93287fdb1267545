// The code that a sign-in takes is the one that the picture on its own form shows, whatever the browser sends of the
// Referer: Chromium as it comes, and Firefox ESR set to send none for pictures, or none at all; at the loopback
// address, where browsers say in Sec-Fetch-Site where a request comes from, under the site's name over plain HTTP,
// where they do not, and through the TLS front.
"use strict";

const assert = require("node:assert/strict");
const {test} = require("node:test");
const {BROWSERS, pictureCodeOf, pictureRows, setSwitches, signInOnPage, startTlsFront, withSite} = require("./support");

const PICTURE = 'img[src*="GetCode.asp"]';

// Without any Referer a browser names a form's origin as "null", which over plain HTTP under a name cannot be told
// from another site's form; that sign-in is refused, as stored_bodies.test.js shows.
const SETUPS = [
  {browser: "Chromium", setups: ["loopback", "name", "front"]},
  {browser: "Firefox ESR", prefs: {"network.http.sendRefererHeader": 1}, setups: ["loopback", "name", "front"]},
  {browser: "Firefox ESR", prefs: {"network.http.referer.defaultPolicy": 0}, setups: ["loopback", "front"]},
];

const readCode = async (page) => pictureCodeOf(await page.$eval(PICTURE, pictureRows));

for (const {browser, prefs = {}, setups} of SETUPS) {
  const setting = Object.entries(prefs).map(([name, value]) => `${name} = ${value}`).join("") || "its defaults";
  test(`in ${browser} with ${setting}, a sign-in takes the code of its own form's picture, also after a click on it`, (t) => withSite(async (site) => {
    await setSwitches(site.admin, {yzm: "True"});
    const origins = {
      loopback: site.url,
      name: site.url.replace("127.0.0.1", "office.test"),
      front: setups.includes("front") ? await startTlsFront(t, site) : undefined,
    };
    const launched = await BROWSERS[browser](prefs);
    try {
      for (const setup of setups) {
        const page = await (await launched.createBrowserContext()).newPage();
        const alerts = [];
        page.on("dialog", (dialog) => {
          alerts.push(dialog.message());
          dialog.accept().catch(() => {});
        });
        await page.goto(`${origins[setup]}admin.asp`);
        if (process.env.VARDELLO_SCREENSHOTS) {
          const file = `picture-code-${browser}-${Object.keys(prefs).join("") || "defaults"}-${setup}.png`;
          await page.screenshot({path: `${process.env.VARDELLO_SCREENSHOTS}/${file}`});
        }

        // The code is taken, and it is right: the password is what fails. The alert leads back to a new form.
        await signInOnPage(page, await readCode(page), "wrong");
        await page.waitForSelector(PICTURE);
        assert.deepEqual(alerts, ["您输入的用户名或密码错误，请核实后重新登录！"], `${setup}: the form's own code was refused`);

        // Clicked until it shows another code, which is then the one that holds.
        const shown = await readCode(page);
        let redrawn = shown;
        for (let clicks = 0; redrawn === shown && clicks < 5; clicks++) {
          await Promise.all([page.waitForResponse((response) => response.url().includes("GetCode.asp")), page.click(PICTURE)]);
          redrawn = await readCode(page);
        }
        assert.notEqual(redrawn, shown, `${setup}: a click drew no new picture`);
        assert.match(await signInOnPage(page, redrawn), /list\.asp$/, `${setup}: refused after a click (${alerts})`);
      }
    } finally {
      await launched.close();
    }
  }, {settings: "ProxyAddresses = 127.0.0.1\n"}));
}
