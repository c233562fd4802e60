// The browser tests: the web page as built, served on 127.0.0.1 and played
// in Debian's headless Chromium, looked at through screenshots of the canvas.
// The frame-rate and hidden-page cases use the test build of the page (the
// same page on a game that can set its score), which is never shipped.
//
// node page_test.mjs --page DIR --seam DIR --modules NODE_MODULES --chromium PATH
// Prints one line per case and a closing "N passed, N failed".
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import zlib from "node:zlib";

import { serve } from "../../scripts/serve-page.mjs";

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["page", "seam", "modules", "chromium"]) {
  if (!options[name]) {
    console.error(`usage: node page_test.mjs --page DIR --seam DIR --modules NODE_MODULES --chromium PATH (no --${name})`);
    process.exit(2);
  }
}
const { chromium } = createRequire(path.resolve(options.modules, "playwright-core", "package.json"))("playwright-core");

const WIDTH = 600;
const HEIGHT = 750;
const STRIP_WIDTH = 85;
const MOWER_RIGHTMOST = 535; // the centre of the mower's box at its right bound
const FIRST_FRAME_TIMEOUT = 30_000;

// ---- reading a screenshot ----

// Decodes the 8-bit RGB or RGBA, non-interlaced PNG that Chromium writes.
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

// ---- one page in a fresh context ----

let browser;

async function openPage(root, serving = {}, prepare = null) {
  const server = await serve(root, serving);
  const context = await browser.newContext({ viewport: { width: 800, height: 950 } });
  const page = await context.newPage();
  if (prepare) await page.addInitScript(prepare);
  const opened = { page, lines: [], errors: [], server, context };
  page.on("console", (message) => {
    if (message.type() === "log") opened.lines.push(message.text());
    if (message.type() === "error") opened.errors.push(message.text());
  });
  page.on("pageerror", (error) => opened.errors.push(`page error: ${error.message}`));
  await page.goto(`http://127.0.0.1:${server.address().port}/mowlark.html`);
  opened.close = async () => {
    await context.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  };
  return opened;
}

async function firstFrame(page) {
  await page.waitForFunction(() => performance.getEntriesByName("mowlark-first-frame").length > 0, null, {
    timeout: FIRST_FRAME_TIMEOUT,
  });
  return page.evaluate(() => performance.getEntriesByName("mowlark-first-frame")[0].startTime);
}

async function grab(page) {
  return decodePng(await page.locator("#canvas").screenshot());
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames shown and the page's clock, read through the test build's seam.
const sample = (page) => page.evaluate(() => ({ frames: Module._seam_frames_presented(), at: performance.now() }));

async function frameRate(page, span) {
  const before = await sample(page);
  await pause(span);
  const after = await sample(page);
  return ((after.frames - before.frames) * 1000) / (after.at - before.at);
}

// The frame rate the frame limiter's rule gives: a period of 1000 / fps whole ms.
const ruleRate = (fps) => 1000 / Math.floor(1000 / fps);

// ---- the cases ----

// A case runs on a page of its own, opened from `folder` and served with
// `serving`, after the page's own script `prepare` if there is one; unless
// it is `failing`, any error on the page fails it.
const cases = [];
const test = (name, how, body) => cases.push({ name, how, body });
const expect = (ok, what) => {
  if (!ok) throw new Error(what);
};

test("the page loads with no page error and writes its start-up lines",
  { folder: options.page }, async (opened, report) => {
  const at = await firstFrame(opened.page);
  report(`first frame ${Math.round(at)} ms after the page was asked for`);
  await pause(500);
  expect(opened.lines.length >= 2 && opened.lines[0] === "/" && opened.lines[1] === "/",
    `start-up lines: ${JSON.stringify(opened.lines)}`);
  expect(await opened.page.locator("#loading").isHidden(), "the loading bar still shows");
});

test("the canvas is 600 x 750 and shows the field, the strip and the score; frames change",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.page);
  const box = await opened.page.locator("#canvas").boundingBox();
  expect(box.width === WIDTH && box.height === HEIGHT, `canvas shows at ${box.width} x ${box.height}`);
  const size = await opened.page.evaluate(() => [canvas.width, canvas.height]);
  expect(size[0] === WIDTH && size[1] === HEIGHT, `canvas is ${size}`);
  const frame = await grab(opened.page);
  const field = spread(frame, { x: STRIP_WIDTH + 10, y: 100, width: 490, height: 450 }, isGrass);
  expect(field.count > 490 * 450 * 0.8, `only ${field.count} grass pixels on the field`);
  const strip = spread(frame, { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isStripGrey);
  expect(strip.count > STRIP_WIDTH * HEIGHT * 0.85, `only ${strip.count} pixels of the strip's grey`);
  const score = spread(frame, { x: 200, y: 15, width: 200, height: 45 }, isScoreWhite);
  expect(score.count > 300, `only ${score.count} white pixels where the score is written`);
  await pause(100);
  const next = await grab(opened.page);
  let differing = 0;
  for (let y = 100; y < 550; ++y) {
    for (let x = STRIP_WIDTH; x < WIDTH; ++x) {
      if (frame.pixel(x, y).some((value, i) => value !== next.pixel(x, y)[i])) ++differing;
    }
  }
  expect(differing > 1000, `only ${differing} field pixels changed between two frames`);
});

test("holding Right moves the mower to its right bound",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.page);
  const mowerBox = { x: STRIP_WIDTH, y: 560, width: WIDTH - STRIP_WIDTH, height: HEIGHT - 560 };
  const start = spread(await grab(opened.page), mowerBox, isMowerRed);
  expect(Math.abs(start.meanX - WIDTH / 2) <= 6, `the mower starts at x ${start.meanX}`);
  await opened.page.keyboard.down("ArrowRight");
  await pause(2500);
  // Released, it goes straight again: tilted, its picture is wider than its box.
  await opened.page.keyboard.up("ArrowRight");
  await pause(100);
  const held = spread(await grab(opened.page), mowerBox, isMowerRed);
  expect(held.count > 300 && Math.abs(held.meanX - MOWER_RIGHTMOST) <= 6, `the mower is at x ${held.meanX}`);
});

test("A, S, D and W print the bottom arrow's direction and the matching key clears it",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.page);
  await pause(300);
  const startLines = opened.lines.length;
  // The stack holds one arrow; each press prints its direction until the
  // press of its own key clears it, after which the empty stack is silent.
  for (const key of ["a", "s", "d", "w"]) {
    await opened.page.keyboard.press(key);
    await pause(150);
  }
  const printed = opened.lines.slice(startLines);
  const direction = printed.length;
  expect(direction >= 1 && direction <= 4 && printed.every((line) => line === String(direction)),
    `printed ${JSON.stringify(printed)}`);
  const strip = spread(await grab(opened.page), { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isArrowGold);
  expect(strip.count === 0, `${strip.count} arrow pixels are left in the strip`);
});

test("frames per second follow the rule at fps 60, 260, 510 and 1000",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.page);
  const failures = [];
  for (const [score, fps] of [[0, 60], [20, 260], [45, 510], [94, 1000]]) {
    await opened.page.evaluate((value) => Module._seam_set_score(value), score);
    await pause(500);
    const rate = await frameRate(opened.page, 3000);
    const set = await opened.page.evaluate(() => Module._seam_fps());
    const wanted = ruleRate(fps);
    report(`fps ${fps}: ${rate.toFixed(1)} frames/s, the rule ${wanted.toFixed(1)}`);
    if (set !== fps || Math.abs(rate - wanted) > wanted * 0.03) failures.push(`fps ${set}: ${rate.toFixed(1)}`);
  }
  expect(failures.length === 0, failures.join(", "));
});

// Headless Chromium shows every page, so hiding is what a browser does to a
// background tab: the page is told it is hidden, and then it is frozen.
async function setHidden(page, hidden) {
  await page.evaluate((value) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (value ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

test("a page hidden for seconds holds still, then goes on at the rule's rate",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.page);
  await opened.page.evaluate(() => Module._seam_set_score(0));
  await pause(500);
  const session = await opened.context.newCDPSession(opened.page);
  const before = await sample(opened.page);
  await setHidden(opened.page, true);
  await session.send("Page.setWebLifecycleState", { state: "frozen" });
  await pause(4000);
  await session.send("Page.setWebLifecycleState", { state: "active" });
  await setHidden(opened.page, false);
  await pause(50);
  const after = await sample(opened.page);
  const owed = after.frames - before.frames;
  report(`${owed} frames over ${Math.round(after.at - before.at)} ms hidden`);
  expect(owed <= 5, `${owed} frames ran over the hidden time`);
  const rate = await frameRate(opened.page, 2000);
  expect(Math.abs(rate - ruleRate(60)) <= ruleRate(60) * 0.03, `then ${rate.toFixed(1)} frames/s`);
});

test("an overflowing stack ends the game; the page says so and plays again",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.page);
  await opened.page.evaluate(() => Module._seam_fill_stack());
  const message = opened.page.locator("#message");
  await message.waitFor({ state: "visible", timeout: 10_000 });
  const text = await opened.page.locator("#message-text").textContent();
  expect(/GAME OVER/.test(text), `the page says "${text}"`);
  await opened.page.locator("#again").click();
  await opened.page.waitForLoadState("load");
  await firstFrame(opened.page);
  expect(await message.isHidden(), "the message still shows after playing again");
});

// What the page says once it has given up.
async function pageMessage(page, timeout) {
  await page.locator("#message").waitFor({ state: "visible", timeout });
  return page.locator("#message-text").textContent();
}

test("a missing .data file shows the error in the page",
  { folder: options.page, serving: { missing: new Set(["mowlark.data"]) }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.page, 10_000);
  expect(/mowlark\.data/.test(text) && /404/.test(text), `the page says "${text}"`);
});

// The .data with the field's picture zeroed from its start: no PNG signature,
// no header. The loader names each packed file with its place in the .data.
function withSpoiltField(data) {
  const loader = fs.readFileSync(path.join(options.page, "mowlark.js"), "utf8");
  const entry = loader.match(/"filename":\s*"\/Assets\/Field\.png",\s*"start":\s*(\d+)/);
  if (!entry) throw new Error("mowlark.js does not list /Assets/Field.png");
  const spoilt = Buffer.from(data);
  spoilt.fill(0, Number(entry[1]), Number(entry[1]) + 64);
  return spoilt;
}

test("an unreadable picture in the .data shows the game's error in the page",
  { folder: options.page, serving: { spoil: { "mowlark.data": withSpoiltField } }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.page, FIRST_FRAME_TIMEOUT);
  expect(/Assets\/Field\.png/.test(text), `the page says "${text}"`);
  expect(opened.errors.some((line) => line.startsWith("mowlark: Assets/Field.png")),
    `the console has ${JSON.stringify(opened.errors)}`);
});

test("a browser without WebAssembly is told so in the page",
  { folder: options.page, prepare: () => delete window.WebAssembly, failing: true }, async (opened) => {
  const text = await pageMessage(opened.page, 10_000);
  expect(/WebAssembly/.test(text), `the page says "${text}"`);
});

// ---- running them ----

let passed = 0;
let failed = 0;
try {
  browser = await chromium.launch({
    executablePath: options.chromium,
    args: [
      "--disable-gpu", // WebGL on SwiftShader, the same on every machine
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ], // and playwright's own fresh profile in a temporary folder

  });
  for (const { name, how, body } of cases) {
    const notes = [];
    try {
      const opened = await openPage(how.folder, how.serving, how.prepare);
      try {
        await body(opened, (line) => notes.push(line));
        expect(how.failing || opened.errors.length === 0, `errors on the page: ${opened.errors.join(" | ")}`);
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
  await browser?.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
