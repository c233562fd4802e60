// The browser engines the page's tests drive, each behind the same small
// interface, so that the cases are written once:
//
//   engine = await startEngine(name, options)
//   engine.name, engine.version       what runs
//   engine.cannot[need]               why this engine cannot do a case that needs it
//   engine.open(screen)               a new tab in a context of its own, of the screen's size
//                                     in CSS pixels, at its `scale` device pixels to one (1
//                                     unless `touch`)
//   engine.preparesInPage             whether tab.addScript runs a script before the page's
//                                     own; where not, the script must come in the page's HTML
//   engine.stop()
//
// A tab: goto(address), evaluate(fn, arg), pageShot() (a PNG of what the page
// shows), keyDown, keyUp and press (DOM key names), click(selector),
// resize(width, height), newTab() (in the same context), hide() and show()
// (as a background tab is hidden), lines() and errors() (what the page wrote
// to its console), close(); where the engine can, touch(type, fingers) and
// manifest().
//
// Every call to an engine or a tab has a time limit: one that gets no answer
// within it fails with EngineStalled, which names the call, and
// engine.log() keeps the end of what the browser and its driver wrote. A
// call on a page the engine crashed fails with EngineCrashed.
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";

export const ENGINES = ["chromium", "firefox", "webkit"];

// An engine or its driver that gave no answer to a call in time.
export class EngineStalled extends Error {}
// A tab whose page the engine itself crashed (WebKitGTK's web process, on
// a loaded machine): the engine is stopped as one that stalled.
export class EngineCrashed extends EngineStalled {}

// What the drivers say of a page the engine crashed: WebKitWebDriver, and
// playwright for Chromium.
const CRASHED = /page crash|target crashed|page crashed/i;

// The longest any one call may take: the longest waits a case asks of a page
// in one call are a few seconds, and a page's load on a loaded machine some
// ten (ctest allows the whole test 600 s).
const CALL_LIMIT_MS = 45_000;

function within(what, promise, limit = CALL_LIMIT_MS) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new EngineStalled(`${what} had no answer within ${limit / 1000} s`)), limit);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The object with each of its methods under the time limit, named `label`
// and the method's; a tab it returns is guarded the same way.
function guarded(label, object) {
  const guardedObject = {};
  for (const [name, value] of Object.entries(object)) {
    guardedObject[name] = typeof value !== "function" ? value : async (...args) => {
      const result = await within(`${label}.${name}`, value.apply(object, args)).catch((error) => {
        throw CRASHED.test(error.message) ? new EngineCrashed(`${label}.${name}: ${error.message}`) : error;
      });
      return name === "open" || name === "newTab" ? guarded("tab", result) : result;
    };
  }
  return guardedObject;
}

// The last lines a browser or its driver wrote, for engine.log().
function outputKeeper(most = 400) {
  const lines = [];
  return {
    add(text) {
      for (const line of String(text).split("\n")) if (line) lines.push(line);
      lines.splice(0, Math.max(0, lines.length - most));
    },
    text: () => lines.join("\n"),
  };
}

// The desktop window a case has when it names no screen.
export const DESKTOP = { width: 800, height: 950 };

// What only some engines can give a case, and why the others cannot.
const NO_TOUCH_INPUT = "several fingers at once are sent through Chromium's DevTools protocol, which this engine has not";
const NO_INSTALL = "installability is asked of Chromium's DevTools protocol; this engine installs no web app";

// ---- Chromium, through playwright ----

const CHROMIUM_ARGS = [
  "--disable-gpu", // WebGL on SwiftShader, the same on every machine
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

function listenTo(page, log) {
  page.on("console", (message) => {
    if (message.type() === "log") log.lines.push(message.text());
    if (message.type() === "error") log.errors.push(message.text());
  });
  page.on("pageerror", (error) => log.errors.push(`page error: ${error.message}`));
}

async function startChromium({ modules, executable }) {
  const { chromium } = createRequire(path.resolve(modules, "playwright-core", "package.json"))("playwright-core");
  // What each browser writes goes to a file of its own, read by log().
  const logFolder = fs.mkdtempSync(path.join(os.tmpdir(), "mowlark-chromium-log-"));
  const logFiles = [];
  const logTo = () => {
    logFiles.push(path.join(logFolder, `${logFiles.length}.log`));
    return [...CHROMIUM_ARGS, "--enable-logging", `--log-file=${logFiles.at(-1)}`];
  };
  // With playwright's own fresh profile in a temporary folder.
  const browser = await chromium.launch({ executablePath: executable, args: logTo() });

  // A context: a desktop window, or a phone's touch screen, or with
  // `persistent` a browser of its own on a profile of its own, which is what
  // Chromium asks of a page it would install.
  async function newContext(screen) {
    const viewport = { width: screen.width, height: screen.height };
    const phone = screen.touch ? { deviceScaleFactor: 3, isMobile: true, hasTouch: true } : {};
    if (screen.scale) phone.deviceScaleFactor = screen.scale;
    if (!screen.persistent) return { context: await browser.newContext({ viewport, ...phone }), done: () => {} };
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mowlark-profile-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: executable, args: logTo(), viewport, ...phone,
    });
    return { context, done: () => fs.rmSync(profile, { recursive: true, force: true }) };
  }

  function tabOf(page, context, log, session) {
    const tab = {
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      addScript: (fn) => page.addInitScript(fn),
      goto: (address) => page.goto(address),
      pageShot: () => page.screenshot(),
      keyDown: (key) => page.keyboard.down(key),
      keyUp: (key) => page.keyboard.up(key),
      press: (key) => page.keyboard.press(key),
      click: (selector) => page.locator(selector).click(),
      resize: (width, height) => page.setViewportSize({ width, height }),
      lines: async () => log.lines,
      errors: async () => log.errors,
      async newTab() {
        const next = await context.newPage();
        const nextLog = { lines: [], errors: log.errors };
        listenTo(next, nextLog);
        return tabOf(next, context, nextLog, null);
      },
      // Headless Chromium shows every page, so hiding is what a browser does
      // to a background tab: the page is told it is hidden, then it is frozen.
      async hide() {
        await tellHidden(tab, true);
        await (await context.newCDPSession(page)).send("Page.setWebLifecycleState", { state: "frozen" });
      },
      async show() {
        await (await context.newCDPSession(page)).send("Page.setWebLifecycleState", { state: "active" });
        await tellHidden(tab, false);
      },
      // Fingers on the screen, each [id, {x, y}], through Chromium's own touch input.
      touch: (type, fingers) => session.send("Input.dispatchTouchEvent", {
        type, touchPoints: fingers.map(([id, at]) => ({ id, x: at.x, y: at.y })),
      }),
      async manifest() {
        const cdp = await context.newCDPSession(page);
        const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
        const { url, data } = await cdp.send("Page.getAppManifest");
        return { installabilityErrors, url, data };
      },
    };
    return tab;
  }

  return {
    name: "chromium",
    version: browser.version(),
    cannot: {},
    preparesInPage: true,
    async open(screen = DESKTOP) {
      const { context, done } = await newContext(screen);
      const page = await context.newPage();
      const log = { lines: [], errors: [] };
      listenTo(page, log);
      let session = null;
      if (screen.touch) {
        // Several fingers at once, as on a phone.
        session = await context.newCDPSession(page);
        await session.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
      }
      const tab = tabOf(page, context, log, session);
      tab.close = async () => {
        await context.close();
        done();
      };
      return tab;
    },
    async stop() {
      await browser.close();
      fs.rmSync(logFolder, { recursive: true, force: true });
    },
    log() {
      const output = outputKeeper();
      for (const file of logFiles.filter((each) => fs.existsSync(each))) output.add(fs.readFileSync(file, "utf8"));
      return output.text();
    },
  };
}

// A page told that it is hidden or shown, as a browser tells a background tab.
function tellHidden(tab, hidden) {
  return tab.evaluate((value) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (value ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// ---- Firefox, through puppeteer over WebDriver BiDi ----

// Firefox with a display (Xvfb's) has WebGL 2 on Mesa's llvmpipe; headless,
// with none, it has no WebGL and the page takes its 2D canvas.
async function startFirefox({ modules, executable }) {
  const puppeteer = createRequire(path.resolve(modules, "puppeteer-core", "package.json"))("puppeteer-core");
  const withDisplay = Boolean(process.env.DISPLAY);
  // A browser with a fine pointer, or with a coarse one as a touch screen's,
  // at a density: Firefox takes both from its preferences, for the whole
  // browser. One at a time, as a second browser's window over the first's
  // would hide its page.
  let browser = null;
  let browserKind = "";
  const output = outputKeeper();
  const browserFor = async (coarse, scale = 1) => {
    const kind = `${coarse} ${scale}`;
    if (browser && browserKind === kind) return browser;
    await browser?.close();
    // Nothing is left to stop of a browser closed, should the next not start.
    browser = null;
    try {
      browser = await puppeteer.launch({
        browser: "firefox",
        executablePath: executable,
        headless: !withDisplay,
        extraPrefsFirefox: {
          ...(coarse ? { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1 } : {}),
          ...(scale !== 1 ? { "layout.css.devPixelsPerPx": String(scale) } : {}),
        },
      });
    } catch (error) {
      // A browser that dies as it starts (seen on a loaded machine) is a
      // crashed engine: the case runs again on a new one.
      throw new EngineCrashed(`Firefox did not start: ${error.message}`);
    }
    browserKind = kind;
    for (const stream of [browser.process()?.stdout, browser.process()?.stderr]) stream?.on("data", output.add);
    return browser;
  };
  const version = (await (await browserFor(false)).version()).replace(/^firefox\//, "");

  function tabOf(page, context, log) {
    return {
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      addScript: (fn) => page.evaluateOnNewDocument(fn),
      goto: (address) => page.goto(address),
      pageShot: async () => Buffer.from(await page.screenshot()),
      keyDown: (key) => page.keyboard.down(key),
      keyUp: (key) => page.keyboard.up(key),
      press: (key) => page.keyboard.press(key),
      click: (selector) => page.click(selector),
      resize: (width, height) => page.setViewport({ width, height }),
      lines: async () => log.lines,
      errors: async () => log.errors,
      async newTab() {
        const next = await context.newPage();
        await next.setViewport(page.viewport());
        const nextLog = { lines: [], errors: log.errors };
        listenTo(next, nextLog);
        return tabOf(next, context, nextLog);
      },
      // Hidden for real: another tab brought to the front, and closed again.
      async hide() {
        this.cover = await context.newPage();
        await this.cover.bringToFront();
      },
      async show() {
        await page.bringToFront();
        await this.cover.close();
      },
    };
  }

  return {
    name: withDisplay ? "firefox" : "firefox-headless",
    version,
    cannot: {
      touch: NO_TOUCH_INPUT,
      install: NO_INSTALL,
      ...(withDisplay ? {} : { webgl: "headless, with no display, Firefox has no WebGL" }),
      denser: withDisplay ? "its WebGL is Mesa's CPU rasterizer, on which the game keeps to the pictures at 1 x"
        : "with no WebGL the game keeps to the pictures at 1 x",
    },
    preparesInPage: true,
    async open(screen = DESKTOP) {
      const context = await (await browserFor(Boolean(screen.touch), screen.scale ?? 1)).createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: screen.width, height: screen.height });
      const log = { lines: [], errors: [] };
      listenTo(page, log);
      const tab = tabOf(page, context, log);
      tab.close = () => context.close();
      return tab;
    },
    stop: async () => browser?.close(),
    kill: () => browser?.process()?.kill("SIGKILL"),
    log: () => output.text(),
  };
}

// ---- WebKit, through WebKitGTK's WebDriver and its MiniBrowser ----

const WEBKIT_NARROWEST = 447; // MiniBrowser's window goes no narrower

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on("error", reject);
  server.listen(0, "127.0.0.1", () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// A WebKitWebDriver on a port of its own, and so the MiniBrowsers it starts,
// at `scale` device pixels to one: WebKitGTK takes its scale from GTK's
// GDK_SCALE, one whole number for the whole process.
// What the driver and its browsers write goes to `output`. The driver leads
// a process group, its browsers in it, to be ended whole if it stalls.
async function startWebKitDriver(webdriver, scale, output) {
  const port = await freePort();
  const env = scale === 1 ? process.env : { ...process.env, GDK_SCALE: String(scale) };
  const driverProcess = spawn(webdriver, [`--port=${port}`, "--host=127.0.0.1"],
    { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  let driverLog = "";
  for (const stream of [driverProcess.stdout, driverProcess.stderr]) {
    stream.on("data", (chunk) => {
      driverLog += chunk;
      output.add(chunk);
    });
  }
  const exited = new Promise((resolve) => driverProcess.on("exit", resolve));
  const kill = () => {
    try {
      process.kill(-driverProcess.pid, "SIGKILL");
    } catch {
      // the group has ended already
    }
  };
  // Detached, the group outlives this program unless ended with it.
  process.on("exit", kill);
  const server = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; ++tries) {
    try {
      await fetch(`${server}/status`);
      break;
    } catch (error) {
      if (tries > 100 || driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${driverLog}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return {
    server,
    async stop() {
      driverProcess.kill();
      await exited;
    },
    kill,
  };
}

async function startWebKit({ modules, executable, webdriver = "WebKitWebDriver" }, say) {
  const need = createRequire(path.resolve(modules, "selenium-webdriver", "package.json"));
  const { Builder, By, Key } = need("selenium-webdriver");
  // A driver for each scale a case asks for, started when first asked for
  // and kept: with no session it runs no browser.
  const drivers = new Map();
  const output = outputKeeper();
  const driverFor = (scale) => {
    if (!drivers.has(scale)) drivers.set(scale, startWebKitDriver(webdriver, scale, output));
    return drivers.get(scale);
  };
  const capabilities = {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": { binary: executable, args: ["--automation"] },
  };
  const sessions = new Set();
  let version = "";
  const keys = { ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT };

  // A script run in the page and its promise waited for.
  const inPage = (fn) => `const done = arguments[arguments.length - 1];
    Promise.resolve().then(() => (${fn})(arguments[0])).then((value) => done({ value }), (error) => done({ error: String(error) }));`;

  function tabOf(driver, handle, log) {
    const on = async () => {
      if ((await driver.getWindowHandle()) !== handle) await driver.switchTo().window(handle);
      return driver;
    };
    // The page's console as the script put in it keeps it (see pageRecorder).
    const drain = async () => {
      const kept = await tab.evaluate(() => (window.mowlarkConsole ? window.mowlarkConsole.splice(0) : []));
      for (const [kind, text] of kept) (kind === "log" ? log.lines : log.errors).push(text);
    };
    const tab = {
      async evaluate(fn, arg) {
        const { value, error } = await (await on()).executeAsyncScript(inPage(fn), arg ?? null);
        if (error !== undefined) throw new Error(error);
        return value;
      },
      goto: async (address) => (await on()).get(address),
      pageShot: async () => Buffer.from(await (await on()).takeScreenshot(), "base64"),
      keyDown: async (key) => (await on()).actions().keyDown(keys[key] ?? key).perform(),
      keyUp: async (key) => (await on()).actions().keyUp(keys[key] ?? key).perform(),
      press: async (key) => (await on()).actions().sendKeys(keys[key] ?? key).perform(),
      click: async (selector) => (await on()).findElement(By.css(selector)).click(),
      // The window sized so that the page is laid out at this size: the
      // window's own bars take the rest.
      async resize(width, height) {
        const window = (await on()).manage().window();
        await window.setRect({ width, height });
        const inner = await tab.evaluate(() => [innerWidth, innerHeight]);
        await window.setRect({ width: 2 * width - inner[0], height: 2 * height - inner[1] });
        // The page is laid out anew a moment later, on a loaded machine
        // even after the next page has loaded: waited for here.
        for (const end = Date.now() + 10_000; ;) {
          const now = await tab.evaluate(() => [innerWidth, innerHeight]);
          if (now[0] === width && now[1] === height) break;
          if (Date.now() > end) throw new Error(`the page is laid out at ${now.join(" x ")}, not ${width} x ${height}`);
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        // A window past the screen's edge is still drawn whole in WebKit's
        // own pictures of it, but no screen would show it so.
        const { outer, screen } = await tab.evaluate(() => ({
          outer: [screenX + outerWidth, screenY + outerHeight], screen: [screen.width, screen.height],
        }));
        if (outer[0] > screen[0] || outer[1] > screen[1]) {
          throw new Error(`the window reaches ${outer.join(" x ")}, past the X screen's ${screen.join(" x ")} CSS pixels`);
        }
      },
      async lines() {
        await drain();
        return log.lines;
      },
      async errors() {
        await drain().catch(() => {});
        return log.errors;
      },
      async newTab() {
        // A window, not a tab: MiniBrowser opens a tab behind the one shown, hidden.
        await (await on()).switchTo().newWindow("window");
        const next = tabOf(driver, await driver.getWindowHandle(), { lines: [], errors: log.errors });
        next.close = async () => {
          await (await next.on()).close();
          await driver.switchTo().window(handle);
        };
        return next;
      },
      // MiniBrowser under WebDriver shows each tab it opens in a window of
      // its own, so no tab of it is ever hidden: the page is told so alone.
      hide: async () => (await on()).manage().window().minimize(),
      show: async () => (await on()).manage().window().setRect({ x: 0, y: 0 }),
      on,
    };
    return tab;
  }

  return {
    name: "webkit",
    get version() {
      return version;
    },
    cannot: {
      touch: NO_TOUCH_INPUT,
      install: NO_INSTALL,
      coarse: "WebKitGTK's WebDriver cannot give the page a coarse pointer",
      "scale 3": "at 3 x WebKitGTK composites the page's device pixels on the CPU: resized to 1280 x 720 CSS pixels " +
        "(3840 x 2160 of them) it held the game to 35 to 45 frames a second on two cores, where the rule asks 62.5",
      narrow: `MiniBrowser's window goes no narrower than ${WEBKIT_NARROWEST} CSS pixels`,
    },
    narrowest: WEBKIT_NARROWEST,
    preparesInPage: false,
    async open(screen = DESKTOP) {
      const scale = screen.scale ?? 1;
      // A MiniBrowser that cannot start (once: it could not open its X
      // display) leaves the driver's new session unanswered for good: that
      // driver is ended, and the browser started once more under a new one.
      const session = async () => within("WebKitWebDriver's new session",
        new Builder().usingServer((await driverFor(scale)).server).withCapabilities(capabilities).build(), 15_000);
      let driver;
      try {
        driver = await session();
      } catch (error) {
        say(`MiniBrowser did not start (${error.message}); starting it once more`);
        (await drivers.get(scale)).kill();
        drivers.delete(scale);
        driver = await session();
      }
      sessions.add(driver);
      version ||= (await driver.getCapabilities()).get("browserVersion");
      const tab = tabOf(driver, await driver.getWindowHandle(), { lines: [], errors: [] });
      const goto = tab.goto;
      // Sized once the page has a document to measure the window's bars by.
      tab.goto = async (address) => {
        await driver.get("about:blank");
        await tab.resize(screen.width, screen.height);
        await goto(address);
      };
      tab.close = async () => {
        sessions.delete(driver);
        await driver.quit();
      };
      return tab;
    },
    // Opened to learn the version before the first case.
    async ready() {
      const tab = await this.open();
      await tab.close();
    },
    async stop() {
      for (const driver of sessions) await driver.quit().catch(() => {});
      for (const driver of drivers.values()) await (await driver).stop();
    },
    async kill() {
      for (const driver of drivers.values()) (await driver).kill();
    },
    log: () => output.text(),
  };
}

// What a page needs where its engine cannot run a script before the page's
// own: this, put first in the page's HTML, keeps what the page writes to
// its console and its uncaught errors, for the tab's lines() and errors().
export function pageRecorder() {
  window.mowlarkConsole = [];
  for (const kind of ["log", "error"]) {
    const original = console[kind].bind(console);
    console[kind] = (...values) => {
      window.mowlarkConsole.push([kind, values.map(String).join(" ")]);
      original(...values);
    };
  }
  window.addEventListener("error", (event) => window.mowlarkConsole.push(["error", `page error: ${event.message}`]));
  window.addEventListener("unhandledrejection", (event) => window.mowlarkConsole.push(["error", `page error: ${event.reason}`]));
}

// An X server of the test's own, for a browser that shows a window, with a
// screen of `width` x `height` pixels. Sets DISPLAY for the browsers started
// after it.
export async function startXvfb(program, { width, height }) {
  const server = spawn(program, ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let said = "";
  server.stderr.on("data", (chunk) => { said += chunk; });
  const display = await new Promise((resolve, reject) => {
    let number = "";
    server.stdio[3].on("data", (chunk) => {
      number += chunk;
      if (number.includes("\n")) resolve(number.trim());
    });
    server.on("exit", () => reject(new Error(`Xvfb ended: ${said}`)));
  });
  process.env.DISPLAY = `:${display}`;
  return { stop: () => server.kill() };
}

const starters = { chromium: startChromium, firefox: startFirefox, webkit: startWebKit };

// The engine, its calls under the time limit. One that fails to start is
// started once more, and `say` told why.
export async function startEngine(name, options, say) {
  const start = async () => {
    const engine = await within(`starting ${name}`, starters[name](options, say));
    await within(`${name}'s first session`, engine.ready?.());
    return engine;
  };
  let engine;
  try {
    engine = await start();
  } catch (error) {
    say(`${name} did not start (${error.message}); starting it once more`);
    engine = await start();
  }
  return guarded(name, engine);
}
