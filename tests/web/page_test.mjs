// The browser tests: the web page as built, served on 127.0.0.1 and played
// in one browser engine (engines.mjs: Chromium, Firefox or WebKit), looked
// at through screenshots of the canvas. The frame-rate and hidden-page cases
// use the test build of the page (the same page on a game that can set its
// score), which is never shipped.
//
// node page_test.mjs --engine chromium|firefox|webkit --browser PATH --page DIR --seam DIR
//                    --modules NODE_MODULES --shots DIR [--xvfb XVFB] [--webdriver PATH] [--cases REGEX]
// With --xvfb the browser runs in an Xvfb of its own; WebKit's is driven
// through the WebDriver program given (WebKitWebDriver); with --cases, only
// the cases whose names match run. Prints one line per case, a case the
// engine cannot do skipped with why, and a closing "N passed, N failed,
// N skipped"; leaves a picture of the page at each size in the shots folder.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { serve } from "../../scripts/serve-page.mjs";
import { DESKTOP, ENGINES, pageRecorder, startEngine, startXvfb } from "./engines.mjs";

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["engine", "browser", "page", "seam", "modules", "shots"]) {
  if (!options[name] || (name === "engine" && !ENGINES.includes(options.engine))) {
    console.error("usage: node page_test.mjs --engine chromium|firefox|webkit --browser PATH --page DIR --seam DIR " +
      `--modules NODE_MODULES --shots DIR [--xvfb XVFB] [--webdriver PATH] [--cases REGEX] (no --${name})`);
    process.exit(2);
  }
}

const WIDTH = 600;
const HEIGHT = 750;
const STRIP_WIDTH = 85;
const MOWER_LEFTMOST = 95; // the centre of the mower's box at its left bound
const MOWER_RIGHTMOST = 535; // and at its right bound
const FIRST_FRAME_TIMEOUT = 30_000;

// ---- reading a screenshot ----

// Decodes the 8-bit RGB or RGBA, non-interlaced PNG that the browsers write.
function decodePng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unexpected PNG depth or interlace");
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`unexpected PNG colour type ${body[9]}`);
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let guess = 0;
      if (filter === 1) guess = left;
      else if (filter === 2) guess = up;
      else if (filter === 3) guess = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        guess = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + guess) & 0xff;
    }
    for (let x = 0; x < width; ++x) line.copy(pixels, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

// An element as shown, in device pixels: cut from a picture of the whole
// page, the same way in every engine (WebKit's own picture of an element
// misses part of one that is fixed on the page).
async function shotOf(tab, selector) {
  const page = decodePng(await tab.pageShot());
  const { box, shown } = await tab.evaluate((query) => {
    const { x, y, width, height } = document.querySelector(query).getBoundingClientRect();
    return { box: { x, y, width, height }, shown: innerWidth };
  }, selector);
  const scale = page.width / shown;
  const [left, top] = [Math.round(box.x * scale), Math.round(box.y * scale)];
  return {
    width: Math.round(box.width * scale),
    height: Math.round(box.height * scale),
    pixel: (x, y) => page.pixel(left + x, top + y),
  };
}

// The pixels in a box that pass a test, and their mean x.
function spread(frame, box, test) {
  let count = 0;
  let sumX = 0;
  for (let y = box.y; y < box.y + box.height; ++y) {
    for (let x = box.x; x < box.x + box.width; ++x) {
      if (test(frame.pixel(x, y))) {
        ++count;
        sumX += x;
      }
    }
  }
  return { count, meanX: count ? sumX / count : NaN };
}

const isMowerRed = ([r, g, b]) => r >= 150 && r >= g + 100 && r >= b + 100;
const isArrowGold = ([r, g, b]) => r >= 200 && g >= 120 && g <= 230 && b <= 110;
const isStripGrey = ([r, g, b]) => Math.max(Math.abs(r - 50), Math.abs(g - 50), Math.abs(b - 50)) <= 2;
const isGrass = ([r, g, b]) => g > r + 20 && g > b + 20;
const isScoreWhite = ([r, g, b]) => Math.min(r, g, b) >= 235;

// What is missing from a frame that fills the canvas, if anything: the
// field's grass, the strip's grey and the score's white letters, each where
// it belongs.
function wholeFrameFault(frame) {
  const field = spread(frame, { x: STRIP_WIDTH + 10, y: 100, width: 490, height: 450 }, isGrass);
  if (field.count <= 490 * 450 * 0.8) return `only ${field.count} grass pixels on the field`;
  const strip = spread(frame, { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isStripGrey);
  if (strip.count <= STRIP_WIDTH * HEIGHT * 0.85) return `only ${strip.count} pixels of the strip's grey`;
  const score = spread(frame, { x: 200, y: 15, width: 200, height: 45 }, isScoreWhite);
  if (score.count <= 300) return `only ${score.count} white pixels where the score is written`;
  return "";
}

// ---- one page in a fresh context ----

let engine;

async function stopServing(server) {
  if (!server.listening) return;
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// A script put first in the page's HTML, for an engine that cannot run one
// before the page's own: the recorder of its console, then `prepare`.
const withScripts = (prepare) => (bytes) => bytes.toString("utf8").replace("<head>",
  `<head><script>(${pageRecorder})();${prepare ? `(${prepare})();` : ""}</script>`);

// Serving as `serving` says, with the engine's scripts in the page if need be.
function serveFor(how, serving) {
  if (engine.preparesInPage) return serve(how.folder, serving);
  const spoil = { ...serving.spoil };
  const own = spoil["mowlark.html"] ?? ((bytes) => bytes);
  spoil["mowlark.html"] = (bytes) => withScripts(how.prepare)(own(bytes));
  return serve(how.folder, { ...serving, spoil });
}

// Opens the page as `how` says (see the cases below).
async function openPage(how) {
  const server = await serveFor(how, how.serving ?? {});
  const tab = await engine.open({ ...(how.screen ?? DESKTOP), persistent: how.persistent });
  if (how.prepare && engine.preparesInPage) await tab.addScript(how.prepare);
  const opened = { tab, server, how };
  opened.address = `http://127.0.0.1:${server.address().port}/mowlark.html`;
  await tab.goto(opened.address);
  opened.close = async () => {
    await tab.close();
    await stopServing(server);
  };
  return opened;
}

// Checks a script in the page until it says true.
async function until(what, check, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check().catch(() => false); // a page between two documents answers nothing
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} after ${timeout} ms`);
    await pause(100);
  }
}

// When the page's first frame was drawn, once the browser has put it on the
// screen too (Firefox may show it an animation frame later).
async function firstFrame(tab) {
  await until("no first frame", () => tab.evaluate(() => performance.getEntriesByName("mowlark-first-frame").length > 0),
    FIRST_FRAME_TIMEOUT);
  await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return tab.evaluate(() => performance.getEntriesByName("mowlark-first-frame")[0].startTime);
}

// Whether an element is shown on the page, with a box of its own.
const isShown = (tab, selector) => tab.evaluate((query) => {
  const element = document.querySelector(query);
  const box = element?.getBoundingClientRect();
  return Boolean(box && box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== "hidden");
}, selector);

// Where an element is on the page, in CSS pixels.
const boxOf = async (tab, selector) => {
  const box = await tab.evaluate((query) => {
    const { x, y, width, height } = document.querySelector(query).getBoundingClientRect();
    return { x, y, width, height };
  }, selector);
  return { ...box, right: box.x + box.width, bottom: box.y + box.height };
};

// The page as shown, kept in the shots folder as ENGINE-NAME.png.
async function keepShot(tab, name) {
  fs.mkdirSync(options.shots, { recursive: true });
  fs.writeFileSync(path.join(options.shots, `${engine.name}-${name}.png`), await tab.pageShot());
}

// The canvas as shown, read in its own 600 x 750 pixels whatever its shown size.
async function grab(tab) {
  const shot = await shotOf(tab, "#canvas");
  const at = (value, shown, own) => Math.min(shown - 1, Math.floor(((value + 0.5) * shown) / own));
  return { width: WIDTH, height: HEIGHT, pixel: (x, y) => shot.pixel(at(x, shot.width, WIDTH), at(y, shot.height, HEIGHT)) };
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames shown and the page's clock, read through the test build's seam.
const sample = (tab) => tab.evaluate(() => ({ frames: Module._seam_frames_presented(), at: performance.now() }));

async function frameRate(tab, span) {
  const before = await sample(tab);
  await pause(span);
  const after = await sample(tab);
  return ((after.frames - before.frames) * 1000) / (after.at - before.at);
}

// The frame rate the frame limiter's rule gives: a period of 1000 / fps whole ms.
const ruleRate = (fps) => 1000 / Math.floor(1000 / fps);

// ---- the cases ----

// A case runs on a page of its own, opened from `folder` and served with
// `serving`, after the page's own script `prepare` if there is one, on a
// desktop window or on the `screen` given (with `touch`, a phone's); unless
// it is `failing`, any error on the page fails it. It `needs` what only some
// engines can give (engines.mjs); a touch screen needs a coarse pointer.
const cases = [];
const test = (name, how, body) => cases.push({ name, how, body });
const expect = (ok, what) => {
  if (!ok) throw new Error(what);
};

test("the page loads with no page error and writes its start-up lines",
  { folder: options.page }, async (opened, report) => {
  const at = await firstFrame(opened.tab);
  report(`first frame ${Math.round(at)} ms after the page was asked for`);
  await pause(500);
  const lines = await opened.tab.lines();
  expect(lines.length >= 2 && lines[0] === "/" && lines[1] === "/", `start-up lines: ${JSON.stringify(lines)}`);
  expect(!(await isShown(opened.tab, "#loading")), "the loading bar still shows");
});

test("the canvas's backing store fits it, and it shows the field, the strip and the score; frames change",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.tab);
  await keepShot(opened.tab, `${DESKTOP.width}x${DESKTOP.height}`);
  await refitted(opened.tab, "at the start");
  const frame = await grab(opened.tab);
  const fault = wholeFrameFault(frame);
  expect(!fault, fault);
  await pause(100);
  const next = await grab(opened.tab);
  let differing = 0;
  for (let y = 100; y < 550; ++y) {
    for (let x = STRIP_WIDTH; x < WIDTH; ++x) {
      if (frame.pixel(x, y).some((value, i) => value !== next.pixel(x, y)[i])) ++differing;
    }
  }
  expect(differing > 1000, `only ${differing} field pixels changed between two frames`);
});

// The mower's red pixels, and where they are.
const mowerAt = async (tab) =>
  spread(await grab(tab), { x: STRIP_WIDTH, y: 560, width: WIDTH - STRIP_WIDTH, height: HEIGHT - 560 }, isMowerRed);

test("holding Right moves the mower to its right bound",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.tab);
  // A refit clears the canvas: the mower is looked for once it is drawn at
  // its size.
  await refitted(opened.tab, "at the start");
  await afterTwoFrames(opened.tab);
  const start = await mowerAt(opened.tab);
  expect(Math.abs(start.meanX - WIDTH / 2) <= 6, `the mower starts at x ${start.meanX}`);
  await opened.tab.keyDown("ArrowRight");
  await pause(2500);
  // Released, it goes straight again: tilted, its picture is wider than its box.
  await opened.tab.keyUp("ArrowRight");
  await pause(100);
  const held = await mowerAt(opened.tab);
  expect(held.count > 300 && Math.abs(held.meanX - MOWER_RIGHTMOST) <= 6, `the mower is at x ${held.meanX}`);
});

test("A, S, D and W print the bottom arrow's direction and the matching key clears it",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.tab);
  await pause(300);
  const startLines = (await opened.tab.lines()).length;
  // The stack holds one arrow; each press prints its direction until the
  // press of its own key clears it, after which the empty stack is silent.
  for (const key of ["a", "s", "d", "w"]) {
    await opened.tab.press(key);
    await pause(150);
  }
  const printed = (await opened.tab.lines()).slice(startLines);
  const direction = printed.length;
  expect(direction >= 1 && direction <= 4 && printed.every((line) => line === String(direction)),
    `printed ${JSON.stringify(printed)}`);
  const strip = spread(await grab(opened.tab), { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isArrowGold);
  expect(strip.count === 0, `${strip.count} arrow pixels are left in the strip`);
});

test("frames per second follow the rule at fps 60, 260, 510 and 1000",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  const failures = [];
  for (const [score, fps] of [[0, 60], [20, 260], [45, 510], [94, 1000]]) {
    await opened.tab.evaluate((value) => Module._seam_set_score(value), score);
    await pause(500);
    const rate = await frameRate(opened.tab, 3000);
    const set = await opened.tab.evaluate(() => Module._seam_fps());
    const wanted = ruleRate(fps);
    report(`fps ${fps}: ${rate.toFixed(1)} frames/s, the rule ${wanted.toFixed(1)}`);
    if (set !== fps || Math.abs(rate - wanted) > wanted * 0.03) failures.push(`fps ${set}: ${rate.toFixed(1)}`);
  }
  expect(failures.length === 0, failures.join(", "));
});

// The frames shown and the page's time at each change of its visibility,
// kept in the page itself: a loaded machine's round trips are no hidden time.
function recordVisibility() {
  window.visibilityChanges = [];
  document.addEventListener("visibilitychange", () => window.visibilityChanges.push({
    hidden: document.hidden, frames: Module._seam_frames_presented(), at: performance.now(),
  }));
}

test("a page hidden for seconds holds still, then goes on at the rule's rate",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => Module._seam_set_score(0));
  await opened.tab.evaluate(recordVisibility);
  await pause(500);
  await opened.tab.hide();
  await pause(4000);
  await opened.tab.show();
  const changes = await until("the page was not told it was hidden and shown again", () => opened.tab.evaluate(() =>
    window.visibilityChanges.length >= 2 && window.visibilityChanges), 5000);
  const [hidden, shown] = [changes[0], changes.at(-1)];
  expect(hidden.hidden && !shown.hidden, `the page was told ${JSON.stringify(changes)}`);
  const ran = shown.frames - hidden.frames;
  report(`${ran} frames over ${Math.round(shown.at - hidden.at)} ms hidden`);
  // At most what the game may owe as it is hidden (100 ms, at 16 ms a frame)
  // and the frame running then.
  const mostOwed = Math.ceil(100 / 16) + 1;
  expect(ran <= mostOwed, `${ran} frames ran over the hidden time`);
  const rate = await frameRate(opened.tab, 2000);
  expect(Math.abs(rate - ruleRate(60)) <= ruleRate(60) * 0.03, `then ${rate.toFixed(1)} frames/s`);
});

test("an overflowing stack ends the game; the page says so and plays again",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => Module._seam_fill_stack());
  const text = await pageMessage(opened.tab, 10_000);
  expect(/GAME OVER/.test(text), `the page says "${text}"`);
  await opened.tab.evaluate(() => { window.beforeAgain = true; });
  await opened.tab.click("#again");
  await until("the page did not load again", () => opened.tab.evaluate(() =>
    !window.beforeAgain && document.readyState === "complete"), 10_000);
  await firstFrame(opened.tab);
  expect(!(await isShown(opened.tab, "#message")), "the message still shows after playing again");
});

// What the page says once it has given up.
async function pageMessage(tab, timeout) {
  await until("the page says nothing", () => isShown(tab, "#message"), timeout);
  return tab.evaluate(() => document.querySelector("#message-text").textContent);
}

test("a missing .data file shows the error in the page",
  { folder: options.page, serving: { missing: new Set(["mowlark.data"]) }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, 10_000);
  expect(/mowlark\.data/.test(text) && /404/.test(text), `the page says "${text}"`);
});

// The .data with the field's picture zeroed from its start: no PNG signature,
// no header. The loader names each packed file with its place in the .data
// (its keys quoted by Debian 12's emscripten, bare in Debian 13's).
function withSpoiltField(data) {
  const loader = fs.readFileSync(path.join(options.page, "mowlark.js"), "utf8");
  const entry = loader.match(/"?filename"?:\s*"\/Assets\/Field\.png",\s*"?start"?:\s*(\d+)/);
  if (!entry) throw new Error("mowlark.js does not list /Assets/Field.png");
  const spoilt = Buffer.from(data);
  spoilt.fill(0, Number(entry[1]), Number(entry[1]) + 64);
  return spoilt;
}

test("an unreadable picture in the .data shows the game's error in the page",
  { folder: options.page, serving: { spoil: { "mowlark.data": withSpoiltField } }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, FIRST_FRAME_TIMEOUT);
  expect(/Assets\/Field\.png/.test(text), `the page says "${text}"`);
  const errors = await opened.tab.errors();
  expect(errors.some((line) => line.startsWith("mowlark: Assets/Field.png")), `the console has ${JSON.stringify(errors)}`);
});

test("a browser without WebAssembly is told so in the page",
  { folder: options.page, prepare: () => delete window.WebAssembly, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, 10_000);
  expect(/WebAssembly/.test(text), `the page says "${text}"`);
});

// A browser that has no WebGL 2 to give the page.
function withoutWebGL() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    return type === "webgl2" ? null : getContext.call(this, type, ...rest);
  };
}

// A WebGL context lost, as a phone's GPU may lose it, and given back; then
// a few frames shown on it.
async function loseWebGL(tab) {
  await tab.evaluate(() => new Promise((resolve) => {
    const losing = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    canvas.addEventListener("webglcontextlost", () => setTimeout(() => losing.restoreContext(), 100), { once: true });
    canvas.addEventListener("webglcontextrestored", resolve, { once: true });
    losing.loseContext();
  }));
  const shown = await tab.evaluate(() => Module._seam_frames_presented());
  await until("no frame shown on the context given back",
    () => tab.evaluate((before) => Module._seam_frames_presented() > before + 2, shown), 10_000);
}

// The game held still, its last frame shown, and that frame in RGBA bytes,
// read through the test build's seam.
async function holdAndReadFrame(tab) {
  const text = await tab.evaluate(([width, height]) => {
    Module.pauseMainLoop();
    const at = Module._seam_read_frame();
    const bytes = Module.HEAPU8.subarray(at, at + width * height * 4);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, [WIDTH, HEIGHT]);
  return Buffer.from(text, "base64");
}

for (const { through, context, prepare, before, needs } of [
  { through: "WebGL", context: "webgl2", needs: ["webgl"] },
  { through: "WebGL, its context lost and given back", context: "webgl2", before: loseWebGL, needs: ["webgl"] },
  { through: "a 2D canvas where there is no WebGL", context: "2d", prepare: withoutWebGL },
]) {
  test(`the canvas shows the frame the game drew, pixel for pixel, through ${through}`,
    { folder: options.seam, prepare, needs }, async (opened) => {
    const { tab } = opened;
    await firstFrame(tab);
    if (before) await before(tab);
    // The canvas shown at 600 x 750 on whole pixels, its backing store
    // refitted to that, then the game held still: a screenshot's pixel is
    // the canvas's.
    await tab.evaluate(() => {
      Object.assign(canvas.style, { position: "fixed", left: "0", top: "0", width: "600px", height: "750px" });
    });
    await until("the backing store was not refitted to 600 x 750",
      () => tab.evaluate(() => canvas.width === 600 && canvas.height === 750), 5000);
    await pause(100);
    const drawn = await holdAndReadFrame(tab);
    await pause(200);
    const shown = await shotOf(tab, "#canvas");
    expect(shown.width === WIDTH && shown.height === HEIGHT, `the screenshot is ${shown.width} x ${shown.height}`);
    const used = await tab.evaluate(() => (canvas.getContext("2d") ? "2d" : "webgl2"));
    expect(used === context, `the canvas has a ${used} context`);
    let differing = 0;
    let first = "";
    for (let y = 0; y < HEIGHT; ++y) {
      for (let x = 0; x < WIDTH; ++x) {
        const own = [...drawn.subarray((y * WIDTH + x) * 4, (y * WIDTH + x) * 4 + 3)];
        const seen = shown.pixel(x, y);
        if (own.some((value, i) => value !== seen[i])) {
          if (!differing++) first = `at (${x}, ${y}) drawn ${own}, shown ${seen}`;
        }
      }
    }
    expect(differing === 0, `${differing} pixels differ, the first ${first}`);
  });
}

// ---- on a phone ----

const UPRIGHT = { width: 390, height: 844, touch: true };
const STEERING = ["Steer left", "Steer right"];
// The arrow controls by the direction they clear: 1 left, 2 down, 3 right, 4 up.
const ARROWS = ["Clear a left arrow", "Clear a down arrow", "Clear a right arrow", "Clear an up arrow"];
const KEYS_OF_ARROWS = ["a", "s", "d", "w"];

const control = (name) => `button[aria-label="${name}"]`;

async function centreOf(tab, name) {
  const box = await boxOf(tab, control(name));
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Fingers on the screen, each [id, point].
const touch = (opened, type, fingers) => opened.tab.touch(type, fingers);

async function tap(opened, name) {
  const at = await centreOf(opened.tab, name);
  await touch(opened, "touchStart", [[1, at]]);
  await touch(opened, "touchEnd", []);
}

// The page's own record of the key events that reach the window.
function recordKeys() {
  window.keysSeen = [];
  for (const type of ["keydown", "keyup"]) {
    window.addEventListener(type, (event) => window.keysSeen.push({
      type, key: event.key, code: event.code, keyCode: event.keyCode, which: event.which,
      bubbles: event.bubbles, target: event.target.id,
    }));
  }
}
const keysSeen = (tab) => tab.evaluate(() => window.keysSeen.splice(0));

const round = (value) => Math.round(value * 10) / 10;
const overlaps = (a, b) => a.x < b.right - 0.5 && b.x < a.right - 0.5 && a.y < b.bottom - 0.5 && b.y < a.bottom - 0.5;
const within = (box, screen) => box.x >= -0.5 && box.y >= -0.5 && box.right <= screen.width + 0.5 && box.bottom <= screen.height + 0.5;

// Where the canvas and the controls are on a screen, and what is wrong with it.
async function layoutFaults(tab, screen) {
  const faults = [];
  const view = await tab.evaluate(() => ({
    width: innerWidth, height: innerHeight, scale: visualViewport.scale,
    scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
    own: [canvas.width, canvas.height], ratio: devicePixelRatio,
  }));
  if (view.width !== screen.width || view.height !== screen.height || view.scale !== 1) {
    faults.push(`the page is laid out at ${view.width} x ${view.height}, scale ${view.scale}`);
  }
  if (view.scrollWidth > view.width || view.scrollHeight > view.height) faults.push(`it scrolls to ${view.scrollWidth} x ${view.scrollHeight}`);
  const canvas = await boxOf(tab, "#canvas");
  const store = await refitted(tab, "the backing store").then(() => "", (error) => error.message);
  if (store) faults.push(store);
  if (!within(canvas, screen)) faults.push(`the canvas is cut off at ${JSON.stringify(canvas)}`);
  if (Math.abs(canvas.width / canvas.height - WIDTH / HEIGHT) > 0.005) faults.push(`the canvas shows at ${canvas.width} x ${canvas.height}`);
  const controls = {};
  for (const name of [...STEERING, ...ARROWS]) {
    if (await isShown(tab, control(name))) controls[name] = await boxOf(tab, control(name));
  }
  const shown = Object.keys(controls);
  if (shown.length !== (screen.touch ? 6 : 0)) faults.push(`controls shown: ${JSON.stringify(shown)}`);
  const upright = screen.height > screen.width;
  for (const [name, box] of Object.entries(controls)) {
    const placed = upright ? box.y >= canvas.bottom - 0.5
      : STEERING.includes(name) ? box.right <= canvas.x + 0.5 : box.x >= canvas.right - 0.5;
    if (box.width < 48 || box.height < 48 || !within(box, screen) || overlaps(box, canvas) || !placed) {
      faults.push(`"${name}" at ${JSON.stringify(box)}`);
    }
  }
  return { faults, canvas, controls };
}

// What is wrong with the canvas's backing store, if anything: drawn through
// WebGL it is the canvas's shown size in device pixels (within a pixel where
// the engine counts none and CSS pixels are rounded); through a 2D canvas it
// is the frame's own 600 x 750, which the browser stretches.
async function backingFaults(tab) {
  const seen = await tab.evaluate(() => {
    const box = canvas.getBoundingClientRect();
    return {
      own: [canvas.width, canvas.height], shown: [box.width * devicePixelRatio, box.height * devicePixelRatio],
      twoD: Boolean(canvas.getContext("2d")),
    };
  });
  const wanted = seen.twoD ? [WIDTH, HEIGHT] : seen.shown;
  if (seen.own.every((side, i) => Math.abs(side - wanted[i]) <= 1)) return "";
  return `the backing store is ${seen.own.join(" x ")}, not ${wanted.map(round).join(" x ")}` +
    (seen.twoD ? " (a 2D canvas)" : " (the shown size in device pixels)");
}

const afterTwoFrames = (tab) =>
  tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// The backing store refitted, and how long that took.
async function refitted(tab, what) {
  const start = Date.now();
  let fault = "";
  await until(`${what}: ${fault}`, async () => (fault = await backingFaults(tab)) === "", 5000)
    .catch(() => { throw new Error(`${what}: ${fault}`); });
  return Date.now() - start;
}

// At 1 x, 2 x and 3 x: the backing store, the picture set, the download of
// the denser set by the screens that draw denser alone, and a refit at once.
for (const scale of [1, 2, 3]) {
  const asked = [];
  const screen = { width: 1366, height: 768, scale };
  test(`at ${scale} x the canvas's backing store is its shown size in device pixels, with the pictures for that ` +
    `density; a resize refits it at once while the game goes on`,
  { folder: options.seam, screen, serving: { asked }, needs: scale === 1 ? [] : [`scale ${scale}`] }, async (opened, report) => {
    const { tab } = opened;
    await firstFrame(tab);
    // Held at 60 frames a second: nothing is released to score.
    await tab.evaluate(() => { window.notReloaded = true; Module._seam_set_score(0); });
    // The screen's own density, not 1 x under another name: the backing
    // store is measured by it.
    const ratio = await tab.evaluate(() => devicePixelRatio);
    expect(ratio === scale, `the page's devicePixelRatio is ${ratio}`);
    const first = await refitted(tab, "at the start");
    const twoD = await tab.evaluate(() => Boolean(canvas.getContext("2d")));
    const shownScale = await tab.evaluate(() => (canvas.getBoundingClientRect().width * devicePixelRatio) / 600);
    // The denser set for a scale above 1, once it has come, on the GPU,
    // unless Mesa's rasterizer draws the WebGL on the CPU.
    const onCpu = await tab.evaluate(() => {
      const gl = canvas.getContext("webgl2");
      const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
      return Boolean(gl) && /llvmpipe|softpipe|software rasterizer/i.test(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    });
    const density = !twoD && !onCpu && shownScale > 1.001 ? 2 : 1;
    await until(`the game draws with the pictures at ${density} x`,
      () => tab.evaluate((wanted) => Module._seam_art_density() === wanted, density), 15_000);
    await pause(300);
    await keepShot(tab, `${screen.width}x${screen.height}-at-${scale}x`);
    const shown = wholeFrameFault(await grab(tab));
    expect(!shown, `at the start: ${shown}`);
    const denser = [...new Set(asked.filter((name) => name.startsWith("mowlark-2x")))];
    report(`${twoD ? "2D canvas" : `WebGL${onCpu ? " on Mesa's CPU rasterizer" : ""}`}: backing store ${await tab.evaluate(() => `${canvas.width} x ${canvas.height}`)} ` +
      `(${round(shownScale)} x the game's pixels), refitted ${first} ms after the first frame; pictures at ${density} x; ` +
      `fetched ${denser.join(", ") || "no denser pictures"}`);
    expect(density === 2 ? denser.length === 2 : denser.length === 0, `the server was asked for ${JSON.stringify(asked)}`);
    const faults = [];
    for (const [width, height] of [[1280, 720], [800, 600]]) {
      const before = await sample(tab);
      await tab.resize(width, height);
      await afterTwoFrames(tab);
      const took = await refitted(tab, `resized to ${width} x ${height}`);
      const store = await tab.evaluate(() => `${canvas.width} x ${canvas.height}`);
      // Past the frames the game owes for the refit's stall, if any.
      await pause(500);
      const rate = await frameRate(tab, 2000);
      const after = await sample(tab);
      report(`resized to ${width} x ${height}: backing store ${store} ${took} ms after two frames; ${rate.toFixed(1)} frames/s`);
      if (after.frames <= before.frames || Math.abs(rate - ruleRate(60)) > ruleRate(60) * 0.1) {
        faults.push(`at ${width} x ${height} the game ran at ${rate.toFixed(1)} frames/s, at fps ${await tab.evaluate(() => Module._seam_fps())}`);
      }
    }
    expect(await tab.evaluate(() => window.notReloaded === true), "the page was reloaded");
    expect(faults.length === 0, faults.join("; "));
  });
}

const SCREENS = [
  { width: 360, height: 640, touch: true },
  UPRIGHT,
  { width: 844, height: 390, touch: true },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];
for (const screen of SCREENS) {
  test(`at ${screen.width} x ${screen.height}${screen.touch ? " with touch" : ""} the canvas is whole and 600 : 750, ` +
    `with no scrolling or zooming out, and touch controls ${screen.touch ? "beside it, none over it" : "hidden"}`,
  { folder: options.page, screen }, async (opened, report) => {
    await firstFrame(opened.tab);
    const { faults, canvas, controls } = await layoutFaults(opened.tab, screen);
    await keepShot(opened.tab, `${screen.width}x${screen.height}`);
    const sizes = Object.entries(controls).map(([name, box]) => `${name} ${round(box.width)} x ${round(box.height)}`);
    report(`canvas ${round(canvas.width)} x ${round(canvas.height)} at (${round(canvas.x)}, ${round(canvas.y)})` +
      (sizes.length ? `; ${[sizes[0], sizes[2]].join(", ")}` : ""));
    if (screen.width >= 1920 && (canvas.width < WIDTH || canvas.height < HEIGHT)) faults.push("smaller than 600 x 750");
    expect(faults.length === 0, faults.join("; "));
  });
}

test("holding each steering control moves the mower to its bound; a thumb rolling on it holds, one slid off lets go",
  { folder: options.page, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  await firstFrame(opened.tab);
  const left = await centreOf(opened.tab, "Steer left");
  const right = await centreOf(opened.tab, "Steer right");
  const sent = async () => (await keysSeen(opened.tab)).map(({ type, key }) => `${type} ${key}`).join(", ");
  // Where the mower is once a control has been held that long, and let go.
  const holdFor = async (at, ms) => {
    await touch(opened, "touchStart", [[1, at]]);
    await pause(ms);
    await touch(opened, "touchEnd", []);
    await pause(100);
    return mowerAt(opened.tab);
  };
  // Held for a second and more, a long press.
  const atLeft = await holdFor(left, 1500);
  expect(Math.abs(atLeft.meanX - MOWER_LEFTMOST) <= 6, `held left, the mower is at x ${atLeft.meanX}`);
  expect(await sent() === "keydown ArrowLeft, keyup ArrowLeft", "holding left sent other keys");
  // A thumb that rolls about on the control is not taken for a scroll or a
  // zoom, which would let go of it.
  await touch(opened, "touchStart", [[1, right]]);
  for (let step = 1; step <= 6; ++step) {
    await touch(opened, "touchMove", [[1, { x: right.x + (step % 2 ? 15 : -15), y: right.y - 10 * step }]]);
    await pause(30);
  }
  await pause(100);
  const rolled = await sent();
  expect(rolled === "keydown ArrowRight", `a thumb rolling on "Steer right" sent ${rolled}`);
  // Slid onto the other control it steers that way; slid off onto the
  // field, the finger still down, it lets go and the mower stops there.
  await touch(opened, "touchMove", [[1, left]]);
  await pause(200);
  await touch(opened, "touchMove", [[1, { x: left.x, y: left.y - 300 }]]);
  await pause(100);
  const slidOff = await mowerAt(opened.tab);
  await pause(300);
  const later = await mowerAt(opened.tab);
  await touch(opened, "touchEnd", []);
  const slid = await sent();
  expect(slid === "keyup ArrowRight, keydown ArrowLeft, keyup ArrowLeft", `slid across and off, the controls sent ${slid}`);
  expect(Math.abs(later.meanX - slidOff.meanX) <= 1, `slid off, the mower went on from x ${slidOff.meanX} to ${later.meanX}`);
  const atRight = await holdFor(right, 2500);
  expect(Math.abs(atRight.meanX - MOWER_RIGHTMOST) <= 6, `held right, the mower is at x ${atRight.meanX}`);
  // Nothing scrolled, zoomed or selected; a long press's menu is refused.
  const still = await opened.tab.evaluate(() => ({
    selected: getSelection().toString(), scrolled: [scrollX, scrollY], scale: visualViewport.scale,
    menus: [...document.querySelectorAll("button, canvas")].filter((element) => !element.hidden &&
      element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }))).map((element) => element.id || element.ariaLabel),
  }));
  expect(still.selected === "" && still.scrolled.join() === "0,0" && still.scale === 1 && still.menus.length === 0,
    `after the presses: ${JSON.stringify(still)}`);
});

test("each arrow control clears the bottom arrow of its direction and prints its line, a wrong one only prints; " +
  "each sends the keyboard's very key event",
  { folder: options.seam, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => Module._seam_set_score(0));
  const goldInStrip = async () =>
    spread(await grab(opened.tab), { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isArrowGold).count;
  const faults = [];
  for (let direction = 1; direction <= 4; ++direction) {
    await opened.tab.evaluate((value) => Module._seam_put_arrow(value), direction);
    await pause(200);
    const wrong = ARROWS[direction % 4];
    const before = (await opened.tab.lines()).length;
    await tap(opened, wrong);
    await pause(150);
    const kept = await goldInStrip();
    await tap(opened, ARROWS[direction - 1]);
    await pause(150);
    const printed = (await opened.tab.lines()).slice(before);
    const left = await goldInStrip();
    if (printed.join() !== `${direction},${direction}` || kept < 300 || left !== 0) {
      faults.push(`arrow ${direction}: printed ${JSON.stringify(printed)}, ${kept} gold pixels after "${wrong}", ${left} after its own`);
    }
  }
  // The keyboard's presses of the same keys, with nothing left to clear.
  const fromControls = (await keysSeen(opened.tab)).filter(({ type }) => type === "keydown");
  for (const key of KEYS_OF_ARROWS) await opened.tab.press(key);
  const fromKeyboard = (await keysSeen(opened.tab)).filter(({ type }) => type === "keydown");
  const sorted = (events) => JSON.stringify(events.map((event) => JSON.stringify(event)).sort());
  const tapped = fromControls.filter((_, index) => index % 2 === 1); // each direction's own control
  if (sorted(tapped) !== sorted(fromKeyboard)) {
    faults.push(`the controls sent ${JSON.stringify(tapped)}, the keyboard ${JSON.stringify(fromKeyboard)}`);
  }
  expect(faults.length === 0, faults.join("; "));
});

test("two fingers at once both act: steering held while an arrow is tapped; a control held by two lets go with the last",
  { folder: options.seam, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => { Module._seam_set_score(0); Module._seam_put_arrow(3); });
  const steer = await centreOf(opened.tab, "Steer right");
  const arrow = await centreOf(opened.tab, ARROWS[2]);
  const rightKeys = async () => (await keysSeen(opened.tab)).filter(({ key }) => key === "ArrowRight").map(({ type }) => type).join();
  const start = await mowerAt(opened.tab);
  const before = (await opened.tab.lines()).length;
  await touch(opened, "touchStart", [[1, steer]]);
  await pause(200);
  await touch(opened, "touchStart", [[1, steer], [2, arrow]]);
  await touch(opened, "touchEnd", [[2, arrow]]);
  await pause(150);
  const moved = await mowerAt(opened.tab);
  const gold = spread(await grab(opened.tab), { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isArrowGold).count;
  const held = await rightKeys();
  const printed = (await opened.tab.lines()).slice(before);
  expect(printed.join() === "3" && gold === 0, `the arrow: printed ${JSON.stringify(printed)}, ${gold} gold pixels left`);
  expect(moved.meanX > start.meanX + 30 && held === "keydown",
    `steering held, the mower went from x ${start.meanX} to ${moved.meanX}, Right went "${held}"`);
  // A second finger on the held control, then the first lifted: still held.
  await touch(opened, "touchStart", [[1, steer], [3, { x: steer.x, y: steer.y + 40 }]]);
  await touch(opened, "touchEnd", [[1, steer]]);
  await pause(100);
  const stillHeld = await rightKeys();
  await touch(opened, "touchEnd", []);
  await pause(100);
  const lastLifted = await rightKeys();
  expect(stillHeld === "" && lastLifted === "keyup", `Right went "${stillHeld}" with a finger left, then "${lastLifted}"`);
});

test("turning the phone refits the page at once while the game goes on",
  { folder: options.seam, screen: UPRIGHT }, async (opened, report) => {
  await firstFrame(opened.tab);
  // Held at 60 frames a second: nothing is released to score, whatever the
  // turns cost a loaded machine.
  await opened.tab.evaluate(() => { window.notReloaded = true; Module._seam_set_score(0); });
  const faults = [];
  for (const screen of [{ width: 844, height: 390, touch: true }, UPRIGHT]) {
    const before = await sample(opened.tab);
    await opened.tab.resize(screen.width, screen.height);
    await opened.tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const { faults: wrong, canvas } = await layoutFaults(opened.tab, screen);
    faults.push(...wrong.map((fault) => `at ${screen.width} x ${screen.height}: ${fault}`));
    report(`turned to ${screen.width} x ${screen.height}: canvas ${round(canvas.width)} x ${round(canvas.height)}`);
    await pause(300);
    const rate = await frameRate(opened.tab, 500);
    const after = await sample(opened.tab);
    if (after.frames <= before.frames || Math.abs(rate - ruleRate(60)) > ruleRate(60) * 0.1) {
      faults.push(`at ${screen.width} x ${screen.height} the game ran at ${rate.toFixed(1)} frames/s`);
    }
  }
  expect(await opened.tab.evaluate(() => window.notReloaded === true), "the page was reloaded");
  expect(faults.length === 0, faults.join("; "));
});

// ---- installed and offline ----

// A PNG's own width and height, from its header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test("the page is installable, and its icons have their stated sizes",
  { folder: options.page, persistent: true, needs: ["install"] }, async (opened, report) => {
  await firstFrame(opened.tab);
  const manifest = await opened.tab.manifest();
  const { installabilityErrors } = manifest;
  expect(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
  const data = JSON.parse(manifest.data);
  report(`"${data.name}" ("${data.short_name}"), display ${data.display}, theme ${data.theme_color}`);
  expect(data.name && data.short_name && ["standalone", "fullscreen"].includes(data.display) && data.theme_color,
    `the manifest says ${manifest.data}`);
  const sizes = [];
  for (const icon of data.icons) {
    const bytes = Buffer.from(await (await fetch(new URL(icon.src, manifest.url))).arrayBuffer());
    const [width, height] = pngSize(bytes);
    expect(icon.sizes === `${width}x${height}`, `${icon.src} says ${icon.sizes} and is ${width} x ${height}`);
    sizes.push(icon.sizes);
  }
  expect(sizes.includes("192x192") && sizes.includes("512x512"), `icons of ${sizes}`);
});

// The page's own build, as the build wrote it in.
const buildOf = (tab) => tab.evaluate(() => document.querySelector('meta[name="mowlark-build"]').content);

// Each cache of the page's origin, with the files it keeps; and whether a
// worker answers for the page.
const cachesOf = (tab) => tab.evaluate(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    kept[name] = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname.slice(1));
  }
  return { controlled: navigator.serviceWorker.controller !== null, kept };
});

// Another tab of the same browser on the page, its errors counted with the first's.
async function openTab(opened) {
  const tab = await opened.tab.newTab();
  await tab.goto(opened.address);
  return tab;
}

const asked = [];
test("a page opened once starts again with the server stopped, and a new build replaces the cached one",
  { folder: options.page, serving: { asked } }, async (opened, report) => {
  await firstFrame(opened.tab);
  const build = await buildOf(opened.tab);
  const cacheName = `mowlark-${build}`;
  const first = await until("the worker kept no copy of the page's files", async () => {
    const now = await cachesOf(opened.tab);
    const pageFiles = asked.filter((name) => name !== "mowlark-worker.js");
    return now.controlled && pageFiles.every((name) => now.kept[cacheName]?.includes(name)) && now;
  }, 15_000);
  const times = (name) => asked.filter((each) => each === name).length;
  report(`kept in ${cacheName}: ${first.kept[cacheName].join(", ")}`);
  expect(times("mowlark.wasm") === 1 && times("mowlark.data") === 1,
    `on a first visit the server was asked for ${JSON.stringify(asked)}`);

  const port = opened.server.address().port;
  // What the build keeps once the page has fetched all it wants: the
  // pictures at 2 x too where the game asked for them (it draws denser than
  // 1 x, on a GPU), which it does within a few frames of the first.
  await pause(1000);
  const denser = asked.includes("mowlark-2x.data");
  const kept = await until("the build kept no pictures at 2 x", async () => {
    const now = (await cachesOf(opened.tab)).kept[cacheName];
    return (!denser || now.includes("mowlark-2x.data")) && now;
  }, 15_000);
  await stopServing(opened.server);
  const offline = await openTab(opened);
  const started = await firstFrame(offline);
  report(`with the server stopped, the first frame ${Math.round(started)} ms after the page was asked for`);
  // Played offline a while: the browser's own look for a new worker, which
  // WebKit makes a moment after the page opens, finds no server.
  await pause(2000);

  // The next build: the same game, a page and a worker of another name.
  const next = [...build].reverse().join("");
  const renamed = (bytes) => Buffer.from(bytes.toString("utf8").replaceAll(build, next));
  const nextServer = await serveFor(opened.how, { port, spoil: { "mowlark.html": renamed, "mowlark-worker.js": renamed } });
  try {
    // Opened again, the page is the build it has kept, which learns of the next.
    const stale = await openTab(opened);
    expect(await buildOf(stale) === build, "the page came from the server, not the cache");
    await firstFrame(stale);
    // Each browser looks for a new worker in its own time after an opening
    // (Chromium on two cores once not within 30 s): asked to at once.
    await stale.evaluate(async () => {
      await (await navigator.serviceWorker.getRegistration()).update();
    });
    const replaced = await until("the next build never replaced the cache", async () => {
      const now = await cachesOf(stale);
      return Object.keys(now.kept).join() === `mowlark-${next}` && now;
    }, 30_000);
    expect(replaced.kept[`mowlark-${next}`].length === kept.length,
      `the build kept ${JSON.stringify(kept)}, the next ${JSON.stringify(replaced.kept)}`);
    const fresh = await openTab(opened);
    await firstFrame(fresh);
    expect(await buildOf(fresh) === next, `opened after the update, the page is build ${await buildOf(fresh)}`);
  } finally {
    await stopServing(nextServer);
  }
});

test("without service workers (no HTTPS, or turned off) the page plays all the same",
  { folder: options.page, prepare: () => { delete Navigator.prototype.serviceWorker; delete window.caches; } },
  async (opened) => {
  await firstFrame(opened.tab);
  expect(await opened.tab.evaluate(() => !("serviceWorker" in navigator) && typeof caches === "undefined"),
    "service workers are still there");
  await refitted(opened.tab, "at the start");
  await pause(300);
  await keepShot(opened.tab, "without-service-workers");
  const shown = spread(await grab(opened.tab), { x: STRIP_WIDTH + 10, y: 100, width: 490, height: 450 }, isGrass);
  expect(shown.count > 490 * 450 * 0.8, `only ${shown.count} grass pixels on the field`);
});

// ---- running them ----

// What a case needs of the engine, its screen's included.
function needsOf(how) {
  const needs = [...(how.needs ?? [])];
  if (how.screen?.touch) needs.push("coarse");
  if (how.screen && how.screen.width < (engine.narrowest ?? 0)) needs.push("narrow");
  return needs;
}

// The X screen, in its own pixels, that holds the largest window the cases
// ask for with room for the window's own bars: WebKit's window at 3 x is
// three times its CSS size. At least a large desktop's 2560 x 1600.
const WINDOW_BARS = 100;
function xScreenFor(chosen) {
  const sides = chosen.map(({ how }) => ({ scale: 1, ...(how.screen ?? DESKTOP) }));
  const most = (side) => Math.max(...sides.map((screen) => (screen[side] + WINDOW_BARS) * screen.scale));
  return { width: Math.max(2560, most("width")), height: Math.max(1600, most("height")) };
}

let passed = 0;
let failed = 0;
let skipped = 0;
const chosen = cases.filter((each) => new RegExp(options.cases ?? "").test(each.name));
const xScreen = xScreenFor(chosen);
const xvfb = options.xvfb ? await startXvfb(options.xvfb, xScreen) : null;
try {
  engine = await startEngine(options.engine, { modules: options.modules, executable: options.browser, webdriver: options.webdriver });
  console.log(`${engine.name} ${engine.version}${xvfb ? ` in Xvfb on ${process.env.DISPLAY} at ${xScreen.width} x ${xScreen.height}` : ""}`);
  for (const { name, how, body } of chosen) {
    const cannot = needsOf(how).filter((need) => engine.cannot[need]).map((need) => engine.cannot[need]);
    if (cannot.length) {
      ++skipped;
      console.log(`skipped: ${name}: ${cannot.join("; ")}`);
      continue;
    }
    const notes = [];
    try {
      const opened = await openPage(how);
      try {
        await body(opened, (line) => notes.push(line));
        const errors = await opened.tab.errors();
        expect(how.failing || errors.length === 0, `errors on the page: ${errors.join(" | ")}`);
      } catch (error) {
        const errors = await opened.tab.errors().catch(() => []);
        if (errors.length > 0 && !error.message.startsWith("errors on the page")) notes.push(`the page's errors: ${errors.join(" | ")}`);
        throw error;
      } finally {
        await opened.close();
      }
      ++passed;
      console.log(`ok: ${name}`);
    } catch (error) {
      ++failed;
      console.log(`FAILED: ${name}: ${error.message}`);
    }
    for (const note of notes) console.log(`    ${note}`);
  }
} finally {
  await engine?.stop();
  xvfb?.stop();
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
