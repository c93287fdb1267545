// What the browser tests share: a server of their own, Chromium, and visitors that notice what a user would; the
// browsers that puppeteer drives, Firefox ESR among them; and nginx with TLS in front, as the operators' guide has it.
//
//   test("a unit finds its document", () => withSite(async (site) => {
//     await site.addAccount({user: "yizhong", unit: "一中"});
//     const id = await site.publish({title: "通知"});
//     const unit = await site.signIn("yizhong");
//     await unit.open(`qtdisp.asp?disp_id=${id}`);
//     assert.match(await unit.page.innerText("body"), /通知/);
//   }));
//
// VARDELLO_BUILD names the build folder (default: build). VARDELLO_SCREENSHOTS names a folder for screenshots.
"use strict";

const assert = require("node:assert/strict");
const {execFileSync, spawn} = require("node:child_process");
const {once} = require("node:events");
const fs = require("node:fs");
const http = require("node:http");
const https = require("node:https");
const os = require("node:os");
const path = require("node:path");
const {setTimeout: sleep} = require("node:timers/promises");
const net = require("node:net");
const {chromium} = require("playwright-core");
const puppeteer = require("puppeteer-core");

const BUILD = path.resolve(__dirname, "../..", process.env.VARDELLO_BUILD || "build");

/** The password of "admin", and of every account that is not given another. */
const PASSWORD = "Browser-test-1";

/** The milliseconds after which waiting for anything counts as a failure. */
const PATIENCE = 30000;

const ERROR_LINE = / Error .* LINE.* Routine : .*/;

/** Waits until check() stops throwing, and fails with its last complaint if it never does. */
async function eventually(check) {
  for (const deadline = Date.now() + PATIENCE; Date.now() < deadline; await sleep(25)) {
    try {
      return await check();
    } catch {
      // Not yet.
    }
  }
  return check();
}

/**
 * One person at a browser, with cookies of their own. `page` is their Playwright page.
 *
 * Every alert, question and prompt is accepted. A script error, a failed request, a broken picture or an error line in
 * any of their windows and frames fails the test when it ends.
 */
class Visitor {
  /** The messages of the alerts, questions and prompts that nextAlert() has not taken yet. */
  alerts = [];
  #answers = [];
  #problems = [];
  #tolerated = [];
  #pendingChecks = [];

  static async create(browser, url) {
    const context = await browser.newContext({baseURL: url, locale: "zh-CN", viewport: {width: 1280, height: 1000}});
    context.setDefaultTimeout(PATIENCE);
    const visitor = new Visitor();
    await visitor.#watch(context);
    visitor.page = await context.newPage();
    return visitor;
  }

  /** Opens an address relative to the site's root. */
  open(address) {
    return this.page.goto(address);
  }

  /** Clicks, and waits for the page that the click leads to. */
  async follow(selector) {
    await Promise.all([this.page.waitForEvent("load"), this.page.click(selector)]);
  }

  /** Clicks a link that opens a new window, and returns that window's page. */
  async openInNewWindow(selector) {
    const [opened] = await Promise.all([this.page.context().waitForEvent("page"), this.page.click(selector)]);
    await opened.waitForLoadState();
    return opened;
  }

  /** Fills in form fields by name: text, the value of a radio button or of an option, or true or false for a box. */
  async fill(fields) {
    for (const [name, value] of Object.entries(fields)) {
      const selector = `[name="${name}"]`;
      const field = this.page.locator(selector).first();
      const type = await field.evaluate((element) => element.type);
      if (type === "radio") await this.page.check(`${selector}[value="${value}"]`);
      else if (type === "checkbox") await field.setChecked(value);
      else if (type.startsWith("select")) await field.selectOption(String(value));
      else await field.fill(String(value));
    }
  }

  /** The editor of the open form, once it takes input: its own page as `toolbar`, and the editable `body`. */
  async editor() {
    const toolbar = this.page.frameLocator('iframe[src^="Editor/Editor.asp"]');
    const body = toolbar.frameLocator("#HtmlEditor").locator("body");
    await eventually(async () => assert.ok(await body.evaluate((element) => element.isContentEditable)));
    return {toolbar, body};
  }

  /** Waits for the next alert, question or prompt and returns its message. */
  async nextAlert() {
    await eventually(() => assert.ok(this.alerts.length > 0, "no alert was shown"));
    return this.alerts.shift();
  }

  /** Sets the answer to the next question or prompt: the text to enter, or false to cancel it. */
  answerNext(answer) {
    this.#answers.push(answer);
  }

  /** Lets problems that match the pattern pass, for a test that provokes them. */
  tolerate(pattern) {
    this.#tolerated.push(pattern);
  }

  /** Saves NAME.png when screenshots are asked for. */
  async screenshot(name, page = this.page) {
    const folder = process.env.VARDELLO_SCREENSHOTS;
    if (folder) await page.screenshot({path: path.join(folder, `${name}.png`), fullPage: true});
  }

  async problems() {
    await Promise.all(this.#pendingChecks);
    return this.#problems.filter((problem) => !this.#tolerated.some((pattern) => pattern.test(problem)));
  }

  async #watch(context) {
    const report = (problem) => this.#problems.push(problem);

    context.on("dialog", (dialog) => {
      this.alerts.push(dialog.message());
      const answer = dialog.type() === "alert" ? undefined : this.#answers.shift();
      // The window may close before it is answered.
      (answer === false ? dialog.dismiss() : dialog.accept(answer)).catch(() => {});
    });
    context.on("weberror", (event) => report(`script error: ${event.error().stack || event.error()}`));
    context.on("requestfailed", (request) => {
      // Leaving a page, and turning a request into a download, both abort it.
      const reason = request.failure().errorText;
      if (reason !== "net::ERR_ABORTED") report(`failed request: ${request.url()} (${reason})`);
    });
    context.on("response", (response) => {
      if (response.status() >= 400) report(`status ${response.status()}: ${response.url()}`);
    });
    // Not on "response": the body of a page that is left while it loads is waited for without end.
    context.on("requestfinished", (request) => {
      const response = request.existingResponse();
      if (!response?.headers()["content-type"]?.startsWith("text/html")) return;
      const findErrorLine = (text) => {
        const line = text.match(ERROR_LINE);
        if (line) report(`error line in ${response.url()}:${line[0]}`);
      };
      // A redirect, or a page that has been left already, has no body to read.
      this.#pendingChecks.push(response.text().then(findErrorLine, () => {}));
    });

    await context.exposeFunction("reportBrokenPicture", (address) => report(`broken picture: ${address}`));
    await context.addInitScript(() => addEventListener("error", ({target}) => {
      if (target.matches?.("img, input[type=image]")) window.reportBrokenPicture(target.src);
    }, true));
  }
}

/**
 * A running server on a new database. `url` is its address, `data` its data folder, and `admin` a visitor signed in as
 * the super administrator, whose page the helpers below use.
 */
class Site {
  #server;
  #browser;
  #visitors = [];
  #types = new Set();

  async start({backForwardCache = false, settings = ""}) {
    this.data = fs.mkdtempSync(path.join(os.tmpdir(), "vardello-browser-"));
    // The tests also reach the site as office.test, the name under which its units would.
    fs.writeFileSync(path.join(this.data, "vardello.ini"), `DatabasePath = vardello.asp\nHostNames = office.test\n${settings}`);
    this.#server = spawn(path.join(BUILD, "vardello"), ["--data", this.data, "--listen", "127.0.0.1:0"], {
      env: {...process.env, VARDELLO_ADMIN_PASSWORD: PASSWORD},
      stdio: ["ignore", "pipe", "inherit"],
    });
    this.url = await announcedAddress(this.#server);
    this.#browser = await chromium.launch({
      executablePath: findChromium(),
      // Under a name like office.test a browser treats the site as one on an office network, without HTTPS.
      args: ["--host-resolver-rules=MAP *.test 127.0.0.1", "--no-proxy-server"],
      ignoreDefaultArgs: backForwardCache ? ["--disable-back-forward-cache"] : [],
    });
    this.admin = await this.signIn("admin");
  }

  async stop() {
    await this.#browser?.close();
    if (this.#server?.kill()) await once(this.#server, "exit");
    fs.rmSync(this.data, {recursive: true, force: true});
  }

  /** A new visitor who is not signed in. */
  async visitor() {
    const visitor = await Visitor.create(this.#browser, this.url);
    this.#visitors.push(visitor);
    return visitor;
  }

  /** A new visitor, signed in and looking at the document list. */
  async signIn(user, password = PASSWORD) {
    const visitor = await this.visitor();
    await visitor.open("admin.asp");
    await visitor.fill({user, password});
    await visitor.page.click("[name=btnEnter]");
    await visitor.page.waitForURL("**/list.asp");
    return visitor;
  }

  addDepartment(name) {
    return this.#submit("edit_config.asp", {bumeng: name});
  }

  addType(name) {
    this.#types.add(name);
    return this.#submit("edit_type.asp", {leixing: name});
  }

  /** accountClass: 1 receives documents, 2 also publishes them, 3 administers. A department must have been added. */
  addAccount({user, unit, accountClass = 1, department, password = PASSWORD, order = 1}) {
    const fields = {user, user_name: unit, pass1: password, pass2: password, no: order, user_class: accountClass};
    return this.#submit("insert_user.asp", department ? {...fields, bumeng: department} : fields);
  }

  /**
   * Publishes a document as the visitor `by` and returns its id. `body` is HTML. `to` lists units; without it the
   * document goes to all. `fields` sets further fields of the form, such as {sm: 1}. A missing type is added.
   */
  async publish({title, body = "正文", type = "通知", to, needsSigning = true, fields = {}, by = this.admin}) {
    if (!this.#types.has(type)) await this.addType(type);
    await by.open(needsSigning ? "add.asp" : "add.asp?jsf=1");
    for (const unit of to ?? []) {
      await by.fill({yuanshi: unit});
      await by.page.click("[name=ti]");
    }
    if (needsSigning && !to) await by.fill({userall: true});
    await by.fill({LX: type, title, ...fields});

    const {toolbar} = await by.editor();
    await toolbar.locator("[name=switchMode]").check();
    await toolbar.locator("#sourceEditor").fill(body);
    await by.follow("[name=Submit]");
    assert.match(by.page.url(), /list\.asp$/, `"${title}" was refused: ${by.alerts}`);

    const links = await by.page.locator('a[href*="disp_id="]').evaluateAll((all) => all.map((link) => link.href));
    return Math.max(...links.map((link) => Number(new URL(link).searchParams.get("disp_id"))));
  }

  async problems() {
    const problems = (await Promise.all(this.#visitors.map((visitor) => visitor.problems()))).flat();
    const ended = this.#server.exitCode ?? this.#server.signalCode;
    return ended === null ? problems : [...problems, `the server ended (${ended})`];
  }

  async #submit(address, fields) {
    await this.admin.open(address);
    await this.admin.fill(fields);
    await this.admin.follow("[name=Submit]");
  }
}

function announcedAddress(server) {
  return new Promise((resolve, reject) => {
    let output = "";
    server.stdout.on("data", (chunk) => {
      output += chunk;
      const address = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (address) resolve(address[0]);
    });
    server.on("error", reject);
    server.on("exit", (status) => reject(new Error(`the server ended with ${status} before it listened: ${output}`)));
  });
}

/** Starts a server of another origin on loopback, answering with `handler`, and closes it when the test `t` ends. */
async function serveElsewhere(t, handler) {
  const server = http.createServer(handler).listen(0, "127.0.0.1");
  t.after(() => {
    server.close();
    server.closeAllConnections();
  });
  await once(server, "listening");
  return server;
}

/**
 * The browsers that puppeteer drives, each launched with further preferences of Firefox's, if any. Both take a
 * certificate that nobody vouches for, as the TLS front's.
 */
const BROWSERS = {
  "Chromium": () => puppeteer.launch({
    executablePath: findChromium(),
    acceptInsecureCerts: true,
    // Its sandbox does not start for root, as in CI.
    args: ["--host-resolver-rules=MAP *.test 127.0.0.1", "--no-proxy-server", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
  }),
  "Firefox ESR": (prefs = {}) => puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    acceptInsecureCerts: true,
    extraPrefsFirefox: {"network.dns.localDomains": "office.test", "network.proxy.type": 0, ...prefs},
  }),
};

// Debian's nginx.conf with nginx's folders in the test's own, including the guide's file for nginx.
const FRONT_MAIN_SETTINGS = `
daemon off;
worker_processes 1;
pid nginx.pid;
error_log stderr;
events { worker_connections 768; }
http {
  access_log off;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  include vardello.conf;
}
`;

/** The operators' guide's /etc/nginx/conf.d/vardello.conf, on a loopback port with the test's own certificate. */
function guidesFrontSettings(port, sitePort) {
  const guide = fs.readFileSync(path.join(__dirname, "../../docs/operating.md"), "utf8");
  const settings = guide.match(/cat > \/etc\/nginx\/conf\.d\/vardello\.conf <<'EOF'\n([^]*?\n)EOF\n/);
  assert.ok(settings, "the guide no longer shows nginx's settings");
  let text = settings[1];
  for (const [what, replacement] of [
    ["listen 443 ssl;", `listen 127.0.0.1:${port} ssl;`],
    ["/etc/ssl/vardello.crt", "site.crt"],
    ["/etc/ssl/private/vardello.key", "site.key"],
    ["proxy_pass http://127.0.0.1:8080;", `proxy_pass http://127.0.0.1:${sitePort};`],
  ]) {
    assert.ok(text.includes(what), `the guide no longer says ${what}`);
    text = text.replace(what, replacement);
  }
  return text;
}

/**
 * Starts nginx with TLS in front of the site, as the operators' guide sets it up, on a free loopback port, and ends
 * it when the test `t` ends. Returns its address under the site's name. The site must list 127.0.0.1 in
 * ProxyAddresses.
 */
async function startTlsFront(t, site) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vardello-front-"));
  // Its workers may run as another user, and keep the bodies that they pass on there.
  fs.mkdirSync(path.join(folder, "temp"));
  fs.chmodSync(path.join(folder, "temp"), 0o777);
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=office.test",
    "-addext", "subjectAltName=DNS:office.test", "-keyout", path.join(folder, "site.key"), "-out", path.join(folder, "site.crt"),
  ], {stdio: "ignore"});
  const port = await freePort();
  fs.writeFileSync(path.join(folder, "nginx.conf"), FRONT_MAIN_SETTINGS);
  fs.writeFileSync(path.join(folder, "vardello.conf"), guidesFrontSettings(port, new URL(site.url).port));
  const nginx = spawn(fs.existsSync("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx",
    ["-p", `${folder}/`, "-c", "nginx.conf", "-e", "stderr"], {stdio: ["ignore", "ignore", "inherit"]});
  t.after(async () => {
    if (nginx.kill()) await once(nginx, "exit");
    fs.rmSync(folder, {recursive: true, force: true});
  });
  await eventually(() => new Promise((resolve, reject) => {
    const request = https.get({host: "127.0.0.1", port, servername: "office.test", path: "/images/top.jpg", rejectUnauthorized: false,
      headers: {Host: `office.test:${port}`}}, (response) => {
      response.resume();
      if (response.statusCode === 200) resolve();
      else reject(new Error(`the front answered ${response.statusCode}`));
    });
    request.on("error", reject);
  }));
  return `https://office.test:${port}/`;
}

async function freePort() {
  const probe = net.createServer().listen(0, "127.0.0.1");
  await once(probe, "listening");
  const {port} = probe.address();
  probe.close();
  await once(probe, "close");
  return port;
}

function findChromium() {
  const program = process.env.PATH.split(path.delimiter).map((folder) => path.join(folder, "chromium")).find(fs.existsSync);
  assert.ok(program, "chromium is not on PATH");
  return program;
}

/** Sets switches of the page 全局配置 as the administrator `admin`, by their fields: {yzm: "True"} for the picture code. */
async function setSwitches(admin, switches) {
  await admin.open("config.asp");
  await admin.fill(switches);
  await admin.follow('[src$="qrxg.gif"]');
}

/**
 * Signs in as the administrator on the sign-in page that is open in puppeteer's `page`, and returns the address that
 * the answer is shown at.
 */
async function signInOnPage(page, code, password = PASSWORD) {
  await page.type("[name=user]", "admin");
  await page.type("[name=password]", password);
  if (code !== undefined) await page.type("[name=CheckCode]", code);
  await Promise.all([page.waitForNavigation(), page.click("[name=btnEnter]")]);
  return page.url();
}

/** The rows of the picture code's picture as the browser has drawn it, "#" for ink; run in the page on the <img>. */
async function pictureRows(picture) {
  await picture.decode();
  const canvas = new OffscreenCanvas(picture.width, picture.height).getContext("2d");
  canvas.drawImage(picture, 0, 0);
  const red = (x, y) => canvas.getImageData(x, y, 1, 1).data[0];
  const row = (y) => Array.from({length: picture.width}, (_, x) => (red(x, y) === red(0, 0) ? " " : "#")).join("");
  return Array.from({length: picture.height}, (_, y) => row(y));
}

/** Reads the picture code from its rows, by finding each character's shape among the glyphs. */
function pictureCodeOf(rows) {
  // Without its margins, so that it does not matter where a shape stands.
  const shapeOf = (lines) => {
    const left = Math.min(...lines.map((line) => line.indexOf("#")).filter((x) => x >= 0));
    return lines.map((line) => line.slice(left).trimEnd()).join("\n");
  };
  const glyphs = fs.readFileSync(path.join(__dirname, "../../site/images/body.Fix"));
  const glyphRow = (start) => Array.from(glyphs.subarray(start, start + 30), (ink) => (ink ? "#" : " ")).join("");
  const shapes = Array.from({length: 36}, (_, letter) =>
    shapeOf(rows.map((_, y) => " ".repeat(30 - 2 * y) + glyphRow(480 * (35 - letter) + 32 * y))));
  return [0, 30, 60, 90].map((x) => shapes.indexOf(shapeOf(rows.map((row) => row.slice(x, x + 30)))).toString(36)).join("");
}

/**
 * Runs story(site) against a new site, and fails if one of its visitors met a problem.
 * With the option backForwardCache the browser keeps left pages alive, as it does outside tests.
 */
async function withSite(story, options = {}) {
  const site = new Site();
  try {
    await site.start(options);
    await story(site);
    assert.deepEqual(await site.problems(), []);
  } finally {
    await site.stop();
  }
}

module.exports = {
  BROWSERS, PASSWORD, PATIENCE, eventually, findChromium, pictureCodeOf, pictureRows, serveElsewhere, setSwitches,
  signInOnPage, startTlsFront, withSite,
};
