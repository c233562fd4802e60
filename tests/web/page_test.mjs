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
// the cases whose names match run. Each case is a test of node:test, run
// one after another in the file's order, a case the engine cannot do
// skipped with why: node:test prints each one's result and the counts, and
// the exit status is non-zero if a case failed or none passed. Leaves a
// picture of the page at each size in the shots folder.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";

import { serve } from "../../scripts/serve-page.mjs";
import { DESKTOP, ENGINES, EngineCrashed, EngineStalled, pageRecorder, startEngine, startXvfb } from "./engines.mjs";

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["engine", "browser", "page", "seam", "modules", "shots"]) {
  if (!options[name] || (name === "engine" && !ENGINES.includes(options.engine))) {
    console.error("usage: node page_test.mjs --engine chromium|firefox|webkit --browser PATH --page DIR --seam DIR " +
      `--modules NODE_MODULES --shots DIR [--xvfb XVFB] [--webdriver PATH] [--cases REGEX] (no --${name})`);
    process.exit(2);
  }
}
const { PNG } = createRequire(path.resolve(options.modules, "pngjs", "package.json"))("pngjs");

// The game's rule figures (and the frame limiter's below), written apart from its code as the tests' own oracle.
const WIDTH = 600;
const HEIGHT = 750;
const STRIP_WIDTH = 85;
const MOWER_LEFTMOST = 95; // the centre of the mower's box at its left bound
const MOWER_RIGHTMOST = 535; // and at its right bound
const FIRST_FRAME_TIMEOUT = 30_000;

// ---- reading a screenshot ----

// Decodes a browser's picture of the page with pngjs, which reads any PNG
// as RGBA.
function decodePng(buffer) {
  const { width, height, data } = PNG.sync.read(buffer);
  return {
    width, height,
    pixel: (x, y) => {
      const at = (y * width + x) * 4;
      return [data[at], data[at + 1], data[at + 2]];
    },
  };
}

// An element as shown, in device pixels: cut from a picture of the whole
// page, the same way in every engine (WebKit's own picture of an element
// misses part of one that is fixed on the page).
// The element's box is read before and after the picture, and the picture
// taken again until the two agree: a window still settling into its size
// (WebKit's, on a loaded machine) would have the element elsewhere.
async function shotOf(tab, selector) {
  const layout = () => tab.evaluate((query) => {
    const { x, y, width, height } = document.querySelector(query).getBoundingClientRect();
    return { box: { x, y, width, height }, shown: innerWidth, tall: innerHeight };
  }, selector);
  let png;
  const { box, shown } = await until(`a picture of the page laid out as before and after it`, async () => {
    const before = JSON.stringify(await layout());
    png = await tab.pageShot();
    const after = await layout();
    return { ...after, same: JSON.stringify(after) === before };
  }, 10_000, ({ same }) => same);
  const page = decodePng(png);
  const scale = page.width / shown;
  const [left, top] = [Math.round(box.x * scale), Math.round(box.y * scale)];
  return {
    width: Math.round(box.width * scale),
    height: Math.round(box.height * scale),
    pixel: (x, y) => page.pixel(left + x, top + y),
    png,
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

// Reads `read` until `done` says its value is the state waited for, and
// returns that value; past the deadline, fails naming what it waited for
// and the last value read. A page between two documents answers nothing:
// read again, unless the engine itself did not answer (engines.mjs).
async function until(what, read, timeout, done = Boolean) {
  const end = Date.now() + timeout;
  let last = "nothing";
  for (;;) {
    try {
      const value = await read();
      if (done(value)) return value;
      last = JSON.stringify(value);
    } catch (error) {
      if (error instanceof EngineStalled) throw error;
      last = `no answer (${error.message})`;
    }
    if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what}; last seen: ${last}`);
    await pause(50);
  }
}

// When the page's first frame was drawn, once the browser has put it on the
// screen too (Firefox may show it an animation frame later).
async function firstFrame(tab) {
  await until("the first frame", () => tab.evaluate(() => performance.getEntriesByName("mowlark-first-frame").length > 0),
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

// A picture of the page, kept in the shots folder as ENGINE-NAME.png.
function keepShot(png, name) {
  fs.mkdirSync(options.shots, { recursive: true });
  fs.writeFileSync(path.join(options.shots, `${engine.name}-${name}.png`), png);
}

// The canvas as shown, read in its own 600 x 750 pixels whatever its shown
// size, with the picture of the page it was cut from.
async function grab(tab) {
  const shot = await shotOf(tab, "#canvas");
  const at = (value, shown, own) => Math.min(shown - 1, Math.floor(((value + 0.5) * shown) / own));
  return {
    width: WIDTH, height: HEIGHT, png: shot.png,
    pixel: (x, y) => shot.pixel(at(x, shot.width, WIDTH), at(y, shot.height, HEIGHT)),
  };
}

// The first picture of the canvas that shows a whole frame, kept as `name`:
// a refit clears the canvas until the game's next frame, and a compositing
// engine shows that frame a moment later still.
async function wholeFrame(tab, name) {
  let frame = null;
  try {
    await until("a whole frame on the canvas", async () => wholeFrameFault(frame = await grab(tab)), 5000,
      (fault) => fault === "");
  } finally {
    if (frame) keepShot(frame.png, name);
  }
  return frame;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames shown and the page's clock, read through the test build's seam.
const sample = (tab) => tab.evaluate(() => ({ frames: Module._seam_frames_presented(), at: performance.now() }));

// The game's frames a second in each second of `seconds`, counted and
// timed by the page itself: a loaded machine's round trips are no part of
// them.
const frameRates = (tab, seconds) => tab.evaluate(async (count) => {
  const rates = [];
  const read = () => ({ frames: Module._seam_frames_presented(), at: performance.now(), game: Module._seam_game_time() });
  let before = read();
  while (rates.length < count) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const now = read();
    rates.push({
      real: ((now.frames - before.frames) * 1000) / (now.at - before.at),
      game: ((now.frames - before.frames) * 1000) / (now.game - before.game),
    });
    before = now;
  }
  return rates;
}, seconds);

// What is wrong with frame rates (from frameRates) under the frame
// limiter's rule at `fps`, if anything. A loaded machine makes some frames
// late, by a fraction of a millisecond or by a stall, and the game then
// runs the frames it owes (up to 100 ms of them) back to back: so the
// second nearest to the rule must be within 3 % of its period or 0.3 ms,
// whichever is more, both in the game's own time and in real time, and
// none faster than the rule by more than those owed frames. That still
// tells the rule's 62.5 a second from 60, 333 (3 ms) from 250, and 1000
// from the 500 or fewer of a period rounded up or a loop held to the
// browser's timers.
function ruleFault(rates, fps) {
  const period = Math.floor(1000 / fps);
  const leeway = Math.max(period * 0.03, 0.3);
  const faults = [];
  for (const time of ["game", "real"]) {
    const periods = rates.map((rate) => 1000 / rate[time]);
    const nearest = periods.reduce((best, each) => (Math.abs(each - period) < Math.abs(best - period) ? each : best));
    if (Math.abs(nearest - period) > leeway) faults.push(`in ${time} time a frame every ${nearest.toFixed(2)} ms at best`);
    const fastest = Math.min(...periods);
    if (fastest < period / 1.1) faults.push(`in ${time} time a frame every ${fastest.toFixed(2)} ms in one second`);
  }
  return faults.join(", ");
}

// Frame rates as the cases report them.
const described = (rates, fps) => `${rates.map(({ real }) => real.toFixed(1)).join(", ")} frames/s ` +
  `(in the game's time ${rates.map(({ game }) => game.toFixed(1)).join(", ")}), the rule ${ruleRate(fps).toFixed(1)}`;

// What is wrong with the game's frame rate over `seconds`, if anything.
async function rateFault(tab, fps, seconds) {
  const rates = await frameRates(tab, seconds);
  const fault = ruleFault(rates, fps);
  return { rates, shown: described(rates, fps), fault: fault && `${fault}: ${described(rates, fps)}` };
}

// What is wrong with the rate `after` a change where the same game ran at
// `before`: on a loaded machine the game may run short of the rule both
// before and after (WebKit at 2 x beside two busy cores: 49 frames a second
// of the rule's 62.5), but the change is not to leave it slower, and the
// game's own time keeps to the rule.
function keptUpFault(before, after, fps) {
  const best = (rates, time) => Math.max(...rates.map((rate) => rate[time]));
  const faults = [];
  if (best(after, "real") < Math.min(best(before, "real"), ruleRate(fps)) * 0.9) faults.push("slower than before");
  const game = ruleFault(after.map(({ game }) => ({ game, real: game })), fps);
  if (game) faults.push(game);
  return faults.length ? `${faults.join(", ")}: ${described(after, fps)}, before ${described(before, fps)}` : "";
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
const browserCase = (name, how, body) => cases.push({ name, how, body });

browserCase("the page loads with no page error and writes its start-up lines",
  { folder: options.page }, async (opened, report) => {
  const at = await firstFrame(opened.tab);
  report(`first frame ${Math.round(at)} ms after the page was asked for`);
  await until("the start-up lines", () => opened.tab.lines(),
    5000, (lines) => lines.length >= 2 && lines[0] === "/" && lines[1] === "/");
  assert.ok(!(await isShown(opened.tab, "#loading")), "the loading bar still shows");
});

browserCase("the canvas's backing store fits it, and it shows the field, the strip and the score; frames change",
  { folder: options.page }, async (opened, report) => {
  await firstFrame(opened.tab);
  await refitted(opened.tab, "at the start");
  const frame = await wholeFrame(opened.tab, `${DESKTOP.width}x${DESKTOP.height}`);
  await until("more than 1000 field pixels changed since that frame", async () => fieldChanges(frame, await grab(opened.tab)),
    5000, (count) => count > 1000);
});

// The mower's red pixels, and where they are.
const mowerAt = async (tab) =>
  spread(await grab(tab), { x: STRIP_WIDTH, y: 560, width: WIDTH - STRIP_WIDTH, height: HEIGHT - 560 }, isMowerRed);
// Whether the mower is drawn upright at `x`.
const mowerIsAt = (x) => (mower) => mower.count > 300 && Math.abs(mower.meanX - x) <= 6;
// Holds `steer` (a key held or a finger down) until the mower stands still
// at its bound on that side (turning, its picture is tilted and wider than
// its box, its mean some 20 px off the box's), lets go (`release`), and
// waits for it to go straight there, at `x`.
async function steerTo(tab, x, steer, release) {
  let last = NaN;
  await steer();
  try {
    await until(`the mower held still near x ${x}`, () => mowerAt(tab), 15_000, (mower) => {
      const still = Math.abs(mower.meanX - x) <= 30 && Math.abs(mower.meanX - last) <= 1;
      last = mower.meanX;
      return still;
    });
  } finally {
    await release();
  }
  return until(`the mower let go, upright at x ${x}`, () => mowerAt(tab), 5000, mowerIsAt(x));
}

browserCase("holding Right moves the mower to its right bound",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  // Nothing released: however long a loaded machine takes, nothing ends the game.
  await opened.tab.evaluate(() => Module._seam_set_score(0));
  // A refit clears the canvas: the mower is looked for once it is drawn at
  // its size.
  await refitted(opened.tab, "at the start");
  await until("the mower drawn at the middle", () => mowerAt(opened.tab), 5000, mowerIsAt(WIDTH / 2));
  await steerTo(opened.tab, MOWER_RIGHTMOST, () => opened.tab.keyDown("ArrowRight"), () => opened.tab.keyUp("ArrowRight"));
});

// The arrows' gold pixels in the strip.
const goldInStrip = async (tab) =>
  spread(await grab(tab), { x: 0, y: 0, width: STRIP_WIDTH, height: HEIGHT }, isArrowGold).count;

// The field's pixels that differ between two pictures of the canvas.
function fieldChanges(frame, next) {
  let count = 0;
  for (let y = 100; y < 550; ++y) {
    for (let x = STRIP_WIDTH; x < WIDTH; ++x) {
      if (frame.pixel(x, y).some((value, i) => value !== next.pixel(x, y)[i])) ++count;
    }
  }
  return count;
}

// A frame drawn after this call: the field changes with every frame.
async function aFrameLater(tab) {
  const before = await grab(tab);
  await until("a frame drawn since", async () => fieldChanges(before, await grab(tab)), 5000, (count) => count > 1000);
}

browserCase("A, S, D and W print the bottom arrow's direction and the matching key clears it",
  { folder: options.page }, async (opened, report) => {
  const { tab } = opened;
  await firstFrame(tab);
  const startLines = (await until("the start-up lines", () => tab.lines(), 5000, (lines) => lines.length >= 2)).length;
  await until("the arrow in the strip", () => goldInStrip(tab), 5000, (count) => count >= 300);
  // The stack holds one arrow; each press prints its direction until the
  // press of its own key clears it, after which the empty stack is silent.
  const keys = ["a", "s", "d", "w"];
  let pressed = 0;
  let printed = [];
  while (pressed < keys.length && !printed.includes(String(pressed))) {
    await tab.press(keys[pressed++]);
    printed = (await until(`a line for the press of ${keys[pressed - 1]}`, () => tab.lines(), 5000,
      (lines) => lines.length >= startLines + pressed)).slice(startLines);
  }
  const direction = printed.length;
  assert.ok(direction >= 1 && direction <= 4 && printed.every((line) => line === String(direction)),
    `printed ${JSON.stringify(printed)}`);
  await until("the arrow cleared from the strip", () => goldInStrip(tab), 5000, (count) => count === 0);
  for (const key of keys.slice(pressed)) await tab.press(key);
  await aFrameLater(tab);
  const after = (await tab.lines()).slice(startLines + direction);
  assert.ok(after.length === 0, `the empty stack printed ${JSON.stringify(after)}`);
});

browserCase("frames per second follow the rule at fps 60, 260, 510 and 1000",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  const failures = [];
  for (const [score, fps] of [[0, 60], [20, 260], [45, 510], [94, 1000]]) {
    await opened.tab.evaluate((value) => Module._seam_set_score(value), score);
    await pause(500); // past the frames owed at the change of rate: not measured
    const { shown, fault } = await rateFault(opened.tab, fps, 4);
    const set = await opened.tab.evaluate(() => Module._seam_fps());
    report(`fps ${fps}: ${shown}`);
    if (set !== fps || fault) failures.push(`fps ${set}: ${fault || shown}`);
  }
  assert.ok(failures.length === 0, failures.join(", "));
});

// The frames shown and the page's time at each change of its visibility,
// kept in the page itself: a loaded machine's round trips are no hidden time.
function recordVisibility() {
  window.visibilityChanges = [];
  document.addEventListener("visibilitychange", () => window.visibilityChanges.push({
    hidden: document.hidden, frames: Module._seam_frames_presented(), at: performance.now(),
  }));
}

browserCase("a page hidden for seconds holds still, then goes on at the rule's rate",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => Module._seam_set_score(0));
  await opened.tab.evaluate(recordVisibility);
  await pause(500); // playing a while
  await opened.tab.hide();
  await pause(4000); // the span hidden, which is measured
  await opened.tab.show();
  const changes = await until("the page told it was hidden and shown again", () => opened.tab.evaluate(() =>
    window.visibilityChanges.length >= 2 && window.visibilityChanges), 5000);
  const [hidden, shown] = [changes[0], changes.at(-1)];
  assert.ok(hidden.hidden && !shown.hidden, `the page was told ${JSON.stringify(changes)}`);
  const ran = shown.frames - hidden.frames;
  report(`${ran} frames over ${Math.round(shown.at - hidden.at)} ms hidden`);
  // At most what the game may owe as it is hidden (100 ms, at 16 ms a frame)
  // and the frame running then.
  const mostOwed = Math.ceil(100 / 16) + 1;
  assert.ok(ran <= mostOwed, `${ran} frames ran over the hidden time`);
  const { fault } = await rateFault(opened.tab, 60, 3);
  assert.ok(!fault, `then ${fault}`);
});

browserCase("an overflowing stack ends the game; the page says so and plays again",
  { folder: options.seam }, async (opened, report) => {
  await firstFrame(opened.tab);
  await opened.tab.evaluate(() => Module._seam_fill_stack());
  const text = await pageMessage(opened.tab, 10_000);
  assert.ok(/GAME OVER/.test(text), `the page says "${text}"`);
  await opened.tab.evaluate(() => { window.beforeAgain = true; });
  await opened.tab.click("#again");
  await until("the page loaded again", () => opened.tab.evaluate(() =>
    !window.beforeAgain && document.readyState === "complete"), 10_000);
  await firstFrame(opened.tab);
  assert.ok(!(await isShown(opened.tab, "#message")), "the message still shows after playing again");
});

// What the page says once it has given up.
async function pageMessage(tab, timeout) {
  await until("the page's message", () => isShown(tab, "#message"), timeout);
  return tab.evaluate(() => document.querySelector("#message-text").textContent);
}

browserCase("a missing .data file shows the error in the page",
  { folder: options.page, serving: { missing: new Set(["mowlark.data"]) }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, 10_000);
  assert.ok(/mowlark\.data/.test(text) && /404/.test(text), `the page says "${text}"`);
});

// The pictures at 1 x with the field's zeroed from its start: no PNG
// signature, no header. The loader names each packed file with its place in
// the package (its keys quoted by Debian 12's emscripten, bare in Debian 13's).
function withSpoiltField(data) {
  const loader = fs.readFileSync(path.join(options.page, "mowlark-1x.js"), "utf8");
  const entry = loader.match(/"?filename"?:\s*"\/Assets\/Field\.png",\s*"?start"?:\s*(\d+)/);
  if (!entry) throw new Error("mowlark-1x.js does not list /Assets/Field.png");
  const spoilt = Buffer.from(data);
  spoilt.fill(0, Number(entry[1]), Number(entry[1]) + 64);
  return spoilt;
}

browserCase("an unreadable picture in the .data shows the game's error in the page",
  { folder: options.page, serving: { spoil: { "mowlark-1x.data": withSpoiltField } }, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, FIRST_FRAME_TIMEOUT);
  assert.ok(/Assets\/Field\.png/.test(text), `the page says "${text}"`);
  const errors = await opened.tab.errors();
  assert.ok(errors.some((line) => line.startsWith("mowlark: Assets/Field.png")), `the console has ${JSON.stringify(errors)}`);
});

browserCase("a browser without WebAssembly is told so in the page",
  { folder: options.page, prepare: () => delete window.WebAssembly, failing: true }, async (opened) => {
  const text = await pageMessage(opened.tab, 10_000);
  assert.ok(/WebAssembly/.test(text), `the page says "${text}"`);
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
  await until("frames shown on the context given back",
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
  browserCase(`the canvas shows the frame the game drew, pixel for pixel, through ${through}`,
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
    await until("the backing store refitted to 600 x 750",
      () => tab.evaluate(() => canvas.width === 600 && canvas.height === 750), 5000);
    // Two frames drawn on it, so that the one read is at that size.
    const presented = await tab.evaluate(() => Module._seam_frames_presented());
    await until("two frames drawn since the refit",
      () => tab.evaluate((since) => Module._seam_frames_presented() >= since + 2, presented), 5000);
    const drawn = await holdAndReadFrame(tab);
    const used = await tab.evaluate(() => (canvas.getContext("2d") ? "2d" : "webgl2"));
    assert.ok(used === context, `the canvas has a ${used} context`);
    // The browser shows the held frame a moment after it is drawn.
    await until("the held frame shown, pixel for pixel", async () => {
      const shown = await shotOf(tab, "#canvas");
      if (shown.width !== WIDTH || shown.height !== HEIGHT) return `the screenshot is ${shown.width} x ${shown.height}`;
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
      return differing === 0 ? "" : `${differing} pixels differ, the first ${first}`;
    }, 5000, (fault) => fault === "");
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
  const store = await refitted(tab, "on this screen").then(() => "", (error) => {
    if (error instanceof EngineStalled) throw error;
    return error.message;
  });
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
  await until(`the backing store refitted ${what}`, () => backingFaults(tab), 5000, (fault) => fault === "");
  return Date.now() - start;
}

// How the game draws here: on a 2D canvas, or through WebGL on Mesa's CPU
// rasterizer or not; the canvas shown at `shownScale` times its 600 x 750
// in device pixels; `first`, the picture set the page fetches before the
// game starts, for the screen's density (devicePixelRatio); and the set it
// is `drawn` with, and whether that is `denser`: the set at 2 x on a denser
// screen, on a GPU alone.
const drawing = (tab) => tab.evaluate(() => {
  const twoD = Boolean(canvas.getContext("2d"));
  const shownScale = (canvas.getBoundingClientRect().width * devicePixelRatio) / 600;
  const gl = !twoD && canvas.getContext("webgl2");
  const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
  const onCpu = Boolean(gl) && /llvmpipe|softpipe|software rasterizer/i.test(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  const first = devicePixelRatio > 1.001 ? 2 : 1;
  const drawn = twoD || onCpu ? 1 : first;
  return { twoD, onCpu, shownScale, first, drawn, denser: drawn === 2 };
});
const drawsDenser = async (tab) => (await drawing(tab)).denser;

// The picture sets' files the server was asked for, in name order, each once.
const setsAsked = (asked) => [...new Set(asked.filter((name) => /^mowlark-\d+x\./.test(name)))].sort();

// At 1 x, 2 x and 3 x: the backing store, the picture set, the download of
// the set for the screen's density alone, and a refit at once.
// A small desktop window: on a CPU rasterizer with a core to spare, a page
// of 1366 x 768 at 3 x (9.4 million device pixels, the canvas 3.4 million
// of them) starved Chromium's main thread for a minute at a time, where at
// 800 x 600 the game took its pictures at 2 x within 3 s.
const DENSITY_SCREEN = { width: 800, height: 600 };
const DENSITY_RESIZES = [[760, 560], [700, 520]];
for (const scale of [1, 2, 3]) {
  const asked = [];
  const screen = { ...DENSITY_SCREEN, scale };
  browserCase(`at ${scale} x the canvas's backing store is its shown size in device pixels, with the pictures for that ` +
    `density; a resize refits it at once while the game goes on`,
  { folder: options.seam, screen, serving: { asked }, needs: scale === 1 ? [] : [`scale ${scale}`] }, async (opened, report) => {
    const { tab } = opened;
    await firstFrame(tab);
    // Held at 60 frames a second: nothing is released to score.
    await tab.evaluate(() => { window.notReloaded = true; Module._seam_set_score(0); });
    // The screen's own density, not 1 x under another name: the backing
    // store is measured by it.
    const ratio = await tab.evaluate(() => devicePixelRatio);
    assert.ok(ratio === scale, `the page's devicePixelRatio is ${ratio}`);
    const first = await refitted(tab, "at the start");
    const { twoD, onCpu, shownScale, first: firstSet, drawn: density } = await drawing(tab);
    await until(`the game drawing with the pictures at ${density} x`, async () => ({
      drawn: await tab.evaluate(() => Module._seam_art_density()), asked: setsAsked(asked),
    }), 30_000, ({ drawn }) => drawn === density);
    await wholeFrame(tab, `${screen.width}x${screen.height}-at-${scale}x`);
    const sets = setsAsked(asked);
    report(`${twoD ? "2D canvas" : `WebGL${onCpu ? " on Mesa's CPU rasterizer" : ""}`}: backing store ${await tab.evaluate(() => `${canvas.width} x ${canvas.height}`)} ` +
      `(${round(shownScale)} x the game's pixels), refitted ${first} ms after the first frame; pictures at ${density} x; ` +
      `fetched ${sets.join(", ")}`);
    // The screen's set, and the one drawn where that is another (1 x on a
    // 2D canvas or a CPU rasterizer): each package with its loader, once.
    const wanted = [...new Set([firstSet, density])].sort().flatMap((each) => [`mowlark-${each}x.data`, `mowlark-${each}x.js`]);
    assert.ok(JSON.stringify(sets) === JSON.stringify(wanted), `the server was asked for ${JSON.stringify(asked)}`);
    // The rate before the resizes, at this size, on this machine as loaded now.
    const unresized = await frameRates(tab, 2);
    report(`before the resizes: ${described(unresized, 60)}`);
    const faults = [];
    for (const [width, height] of DENSITY_RESIZES) {
      const before = await sample(tab);
      await tab.resize(width, height);
      await afterTwoFrames(tab);
      const took = await refitted(tab, `resized to ${width} x ${height}`);
      const store = await tab.evaluate(() => `${canvas.width} x ${canvas.height}`);
      // Past the frames the game owes for the refit's stall, if any.
      await pause(500);
      const rates = await frameRates(tab, 2);
      const after = await sample(tab);
      report(`resized to ${width} x ${height}: backing store ${store} ${took} ms after two frames; ${described(rates, 60)}`);
      const fault = after.frames <= before.frames ? "no frames" : keptUpFault(unresized, rates, 60);
      if (fault) faults.push(`at ${width} x ${height}, at fps ${await tab.evaluate(() => Module._seam_fps())}: ${fault}`);
    }
    assert.ok(await tab.evaluate(() => window.notReloaded === true), "the page was reloaded");
    assert.ok(faults.length === 0, faults.join("; "));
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
  browserCase(`at ${screen.width} x ${screen.height}${screen.touch ? " with touch" : ""} the canvas is whole and 600 : 750, ` +
    `with no scrolling or zooming out, and touch controls ${screen.touch ? "beside it, none over it" : "hidden"}`,
  { folder: options.page, screen }, async (opened, report) => {
    await firstFrame(opened.tab);
    const { faults, canvas, controls } = await layoutFaults(opened.tab, screen);
    keepShot(await opened.tab.pageShot(), `${screen.width}x${screen.height}`);
    const sizes = Object.entries(controls).map(([name, box]) => `${name} ${round(box.width)} x ${round(box.height)}`);
    report(`canvas ${round(canvas.width)} x ${round(canvas.height)} at (${round(canvas.x)}, ${round(canvas.y)})` +
      (sizes.length ? `; ${[sizes[0], sizes[2]].join(", ")}` : ""));
    if (screen.width >= 1920 && (canvas.width < WIDTH || canvas.height < HEIGHT)) faults.push("smaller than 600 x 750");
    assert.ok(faults.length === 0, faults.join("; "));
  });
}

// The keys the page has seen since the last call, each "type key", as
// `what` waits for them to be `wanted`.
async function keysBecome(tab, what, wanted) {
  const seen = [];
  await until(what, async () => {
    seen.push(...(await keysSeen(tab)).map(({ type, key }) => `${type} ${key}`));
    return seen.join(", ");
  }, 5000, (text) => text === wanted);
}

// The mower's place once two pictures in a row agree on it, within the
// pixel its picture jitters by.
async function mowerStill(tab, what) {
  let last = NaN;
  return until(what, () => mowerAt(tab), 10_000, (mower) => {
    const still = Math.abs(mower.meanX - last) <= 1;
    last = mower.meanX;
    return still;
  });
}

browserCase("holding each steering control moves the mower to its bound; a thumb rolling on it holds, one slid off lets go",
  { folder: options.seam, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  const { tab } = opened;
  await firstFrame(tab);
  await tab.evaluate(() => Module._seam_set_score(0));
  const left = await centreOf(tab, "Steer left");
  const right = await centreOf(tab, "Steer right");
  const hold = (at) => steerTo(tab, at === left ? MOWER_LEFTMOST : MOWER_RIGHTMOST,
    () => touch(opened, "touchStart", [[1, at]]), () => touch(opened, "touchEnd", []));
  // Held until the mower stands at its bound, a second and more: a long press.
  await hold(left);
  await keysBecome(tab, "holding left to send Left down and up alone", "keydown ArrowLeft, keyup ArrowLeft");
  // A thumb that rolls about on the control is not taken for a scroll or a
  // zoom, which would let go of it.
  await touch(opened, "touchStart", [[1, right]]);
  for (let step = 1; step <= 6; ++step) {
    await touch(opened, "touchMove", [[1, { x: right.x + (step % 2 ? 15 : -15), y: right.y - 10 * step }]]);
    await pause(30); // a thumb's pace
  }
  await keysBecome(tab, `a thumb rolling on "Steer right" to send Right down alone`, "keydown ArrowRight");
  // Slid onto the other control it steers that way; slid off onto the
  // field, the finger still down, it lets go and the mower stops there.
  await touch(opened, "touchMove", [[1, left]]);
  await pause(200); // steering left a while
  await touch(opened, "touchMove", [[1, { x: left.x, y: left.y - 300 }]]);
  await keysBecome(tab, "sliding across and off to send Right up, then Left down and up",
    "keyup ArrowRight, keydown ArrowLeft, keyup ArrowLeft");
  const slidOff = await mowerStill(tab, "the mower standing still once the finger slid off");
  await aFrameLater(tab);
  const later = await mowerAt(tab);
  await touch(opened, "touchEnd", []);
  assert.ok(Math.abs(later.meanX - slidOff.meanX) <= 1, `slid off, the mower went on from x ${slidOff.meanX} to ${later.meanX}`);
  await hold(right);
  // Nothing scrolled, zoomed or selected; a long press's menu is refused.
  const still = await tab.evaluate(() => ({
    selected: getSelection().toString(), scrolled: [scrollX, scrollY], scale: visualViewport.scale,
    menus: [...document.querySelectorAll("button, canvas")].filter((element) => !element.hidden &&
      element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }))).map((element) => element.id || element.ariaLabel),
  }));
  assert.ok(still.selected === "" && still.scrolled.join() === "0,0" && still.scale === 1 && still.menus.length === 0,
    `after the presses: ${JSON.stringify(still)}`);
});

browserCase("each arrow control clears the bottom arrow of its direction and prints its line, a wrong one only prints; " +
  "each sends the keyboard's very key event",
  { folder: options.seam, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  const { tab } = opened;
  await firstFrame(tab);
  await tab.evaluate(() => Module._seam_set_score(0));
  const faults = [];
  for (let direction = 1; direction <= 4; ++direction) {
    await tab.evaluate((value) => Module._seam_put_arrow(value), direction);
    await until(`arrow ${direction} shown in the strip`, () => goldInStrip(tab), 5000, (count) => count >= 300);
    const wrong = ARROWS[direction % 4];
    const before = (await tab.lines()).length;
    await tap(opened, wrong);
    await until(`a line for "${wrong}"`, () => tab.lines(), 5000, (lines) => lines.length > before);
    const kept = await goldInStrip(tab);
    await tap(opened, ARROWS[direction - 1]);
    const { printed, left } = await until(`a line for "${ARROWS[direction - 1]}" and the arrow cleared`, async () => ({
      printed: (await tab.lines()).slice(before), left: await goldInStrip(tab),
    }), 5000, (now) => now.printed.length >= 2 && now.left === 0).catch(async (error) => {
      if (error instanceof EngineStalled) throw error;
      return { printed: (await tab.lines()).slice(before), left: await goldInStrip(tab) };
    });
    if (printed.join() !== `${direction},${direction}` || kept < 300 || left !== 0) {
      faults.push(`arrow ${direction}: printed ${JSON.stringify(printed)}, ${kept} gold pixels after "${wrong}", ${left} after its own`);
    }
  }
  // The keyboard's presses of the same keys, with nothing left to clear.
  const fromControls = (await keysSeen(tab)).filter(({ type }) => type === "keydown");
  for (const key of KEYS_OF_ARROWS) await tab.press(key);
  const fromKeyboard = (await keysSeen(tab)).filter(({ type }) => type === "keydown");
  const sorted = (events) => JSON.stringify(events.map((event) => JSON.stringify(event)).sort());
  const tapped = fromControls.filter((_, index) => index % 2 === 1); // each direction's own control
  if (sorted(tapped) !== sorted(fromKeyboard)) {
    faults.push(`the controls sent ${JSON.stringify(tapped)}, the keyboard ${JSON.stringify(fromKeyboard)}`);
  }
  assert.ok(faults.length === 0, faults.join("; "));
});

browserCase("two fingers at once both act: steering held while an arrow is tapped; a control held by two lets go with the last",
  { folder: options.seam, screen: UPRIGHT, prepare: recordKeys, needs: ["touch"] }, async (opened) => {
  const { tab } = opened;
  await firstFrame(tab);
  await tab.evaluate(() => { Module._seam_set_score(0); Module._seam_put_arrow(3); });
  const steer = await centreOf(tab, "Steer right");
  const arrow = await centreOf(tab, ARROWS[2]);
  const start = await until("the mower drawn at the middle", () => mowerAt(tab), 5000, mowerIsAt(WIDTH / 2));
  const before = (await tab.lines()).length;
  await touch(opened, "touchStart", [[1, steer]]);
  await keysBecome(tab, "Right down", "keydown ArrowRight");
  await touch(opened, "touchStart", [[1, steer], [2, arrow]]);
  await touch(opened, "touchEnd", [[2, arrow]]);
  await until("the arrow's line and the arrow cleared, while steering", async () => ({
    printed: (await tab.lines()).slice(before).join(), gold: await goldInStrip(tab),
  }), 5000, ({ printed, gold }) => printed === "3" && gold === 0);
  await until(`the mower steered on past x ${start.meanX + 30}`, () => mowerAt(tab), 5000,
    (mower) => mower.meanX > start.meanX + 30);
  const rightSince = (await keysSeen(tab)).filter(({ key }) => key === "ArrowRight");
  assert.ok(rightSince.length === 0, `while steering, Right went ${JSON.stringify(rightSince)}`);
  // A second finger on the held control, then the first lifted: still held.
  await touch(opened, "touchStart", [[1, steer], [3, { x: steer.x, y: steer.y + 40 }]]);
  await touch(opened, "touchEnd", [[1, steer]]);
  const stillHeld = (await keysSeen(tab)).filter(({ key }) => key === "ArrowRight");
  assert.ok(stillHeld.length === 0, `with a finger left, Right went ${JSON.stringify(stillHeld)}`);
  await touch(opened, "touchEnd", []);
  await keysBecome(tab, "Right up once the last finger lifted", "keyup ArrowRight");
});

browserCase("turning the phone refits the page at once while the game goes on",
  { folder: options.seam, screen: UPRIGHT }, async (opened, report) => {
  await firstFrame(opened.tab);
  // Held at 60 frames a second: nothing is released to score, whatever the
  // turns cost a loaded machine.
  await opened.tab.evaluate(() => { window.notReloaded = true; Module._seam_set_score(0); });
  const unturned = await frameRates(opened.tab, 1);
  const faults = [];
  for (const screen of [{ width: 844, height: 390, touch: true }, UPRIGHT]) {
    const before = await sample(opened.tab);
    await opened.tab.resize(screen.width, screen.height);
    await opened.tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const { faults: wrong, canvas } = await layoutFaults(opened.tab, screen);
    faults.push(...wrong.map((fault) => `at ${screen.width} x ${screen.height}: ${fault}`));
    report(`turned to ${screen.width} x ${screen.height}: canvas ${round(canvas.width)} x ${round(canvas.height)}`);
    await pause(300);
    const rates = await frameRates(opened.tab, 1);
    const after = await sample(opened.tab);
    const fault = after.frames <= before.frames ? "no frames" : keptUpFault(unturned, rates, 60);
    if (fault) faults.push(`at ${screen.width} x ${screen.height}: ${fault}`);
  }
  assert.ok(await opened.tab.evaluate(() => window.notReloaded === true), "the page was reloaded");
  assert.ok(faults.length === 0, faults.join("; "));
});

// ---- installed and offline ----

// A PNG's own width and height, from its header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

browserCase("the page is installable, and its icons have their stated sizes",
  { folder: options.page, persistent: true, needs: ["install"] }, async (opened, report) => {
  await firstFrame(opened.tab);
  const manifest = await opened.tab.manifest();
  const { installabilityErrors } = manifest;
  assert.ok(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
  const data = JSON.parse(manifest.data);
  report(`"${data.name}" ("${data.short_name}"), display ${data.display}, theme ${data.theme_color}`);
  assert.ok(data.name && data.short_name && ["standalone", "fullscreen"].includes(data.display) && data.theme_color,
    `the manifest says ${manifest.data}`);
  const sizes = [];
  for (const icon of data.icons) {
    const bytes = Buffer.from(await (await fetch(new URL(icon.src, manifest.url))).arrayBuffer());
    const [width, height] = pngSize(bytes);
    assert.ok(icon.sizes === `${width}x${height}`, `${icon.src} says ${icon.sizes} and is ${width} x ${height}`);
    sizes.push(icon.sizes);
  }
  assert.ok(sizes.includes("192x192") && sizes.includes("512x512"), `icons of ${sizes}`);
});

// The page's own build, as the build wrote it in.
const buildOf = (tab) => tab.evaluate(() => document.querySelector('meta[name="mowlark-build"]').content);

// The caches of the page's origin by name, which of the page's files
// `name`'s cache keeps, and whether a worker answers for the page. Looked
// up with caches.match alone: caches.open makes the cache it opens, and a
// name among the keys may be deleted before it is opened.
const cachesOf = (tab, name) => tab.evaluate(async ([wanted, files]) => {
  const names = await caches.keys();
  const kept = [];
  for (const file of wanted ? files : []) {
    if (await caches.match(new URL(file, location.href).href, { cacheName: wanted })) kept.push(file);
  }
  return { controlled: navigator.serviceWorker.controller !== null, names, kept };
}, [name, pageFiles()]);

// Every file of the page's folder, by its name on the page.
const pageFiles = () => fs.readdirSync(options.page, { recursive: true })
  .filter((name) => fs.statSync(path.join(options.page, name)).isFile());

// Another tab of the same browser on the page, its errors counted with the first's.
async function openTab(opened) {
  const tab = await opened.tab.newTab();
  await tab.goto(opened.address);
  return tab;
}

const asked = [];
browserCase("a page opened once starts again with the server stopped, and a new build replaces the cached one",
  { folder: options.page, serving: { asked } }, async (opened, report) => {
  await firstFrame(opened.tab);
  const build = await buildOf(opened.tab);
  const cacheName = `mowlark-${build}`;
  // What the build keeps once the page has fetched all it wants: the
  // picture set the game draws with among them.
  const { drawn } = await drawing(opened.tab);
  const kept = await until("the worker kept the page's files", async () => {
    const now = await cachesOf(opened.tab, cacheName);
    const pageFiles = asked.filter((name) => name !== "mowlark-worker.js");
    return now.controlled && pageFiles.every((name) => now.kept.includes(name)) &&
      now.kept.includes(`mowlark-${drawn}x.data`) && now;
  }, 15_000);
  const times = (name) => asked.filter((each) => each === name).length;
  report(`kept in ${cacheName}: ${kept.kept.join(", ")}`);
  assert.ok(times("mowlark.wasm") === 1 && times("mowlark.data") === 1,
    `on a first visit the server was asked for ${JSON.stringify(asked)}`);

  const port = opened.server.address().port;
  await stopServing(opened.server);
  const offline = await openTab(opened);
  const started = await firstFrame(offline);
  report(`with the server stopped, the first frame ${Math.round(started)} ms after the page was asked for`);
  // Played offline a while: the browser's own look for a new worker, which
  // WebKit makes a moment after the page opens, finds no server.
  await pause(2000);

  const { next, server: nextServer } = await serveNextBuild(opened, build, port);
  try {
    // Opened again, the page is the build it has kept, which learns of the next.
    const stale = await openTab(opened);
    assert.ok(await buildOf(stale) === build, "the page came from the server, not the cache");
    await firstFrame(stale);
    const replaced = await updated(stale, next);
    assert.ok(JSON.stringify(replaced.kept) === JSON.stringify(kept.kept),
      `the build kept ${JSON.stringify(kept.kept)}, the next ${JSON.stringify(replaced.kept)}`);
    const fresh = await openTab(opened);
    await firstFrame(fresh);
    assert.ok(await buildOf(fresh) === next, `opened after the update, the page is build ${await buildOf(fresh)}`);
  } finally {
    await stopServing(nextServer);
  }
});

// The next build served in place of `build` on `port`: the same game, a
// page and a worker of another name.
async function serveNextBuild(opened, build, port) {
  const next = [...build].reverse().join("");
  const renamed = (bytes) => Buffer.from(bytes.toString("utf8").replaceAll(build, next));
  const server = await serveFor(opened.how, { port, spoil: { "mowlark.html": renamed, "mowlark-worker.js": renamed } });
  return { next, server };
}

// The next build's worker in charge, asked to look for it at once (each
// browser looks in its own time after an opening: Chromium on two cores
// once not within 30 s), and its cache the only one left.
async function updated(tab, next) {
  await tab.evaluate(async () => {
    await (await navigator.serviceWorker.getRegistration()).update();
  });
  return until("the next build's cache, the only one left", () => cachesOf(tab, `mowlark-${next}`), 30_000,
    (now) => now.names.join() === `mowlark-${next}`);
}

// The page's first fetch of the pictures at 2 x refused, as where only the
// set at 1 x is kept offline, so that the game starts at 1 x and asks for
// them as it plays; that fetch, and any after it, held until the test lets
// them go.
function refuseThenHoldDenserArt() {
  const fetchNow = window.fetch.bind(window);
  let letGo;
  const held = new Promise((resolve) => { letGo = resolve; });
  window.denserArt = { refused: false, asked: false, letGo };
  window.fetch = (input, init) => {
    if (!String(input).includes("mowlark-2x.data")) return fetchNow(input, init);
    if (!window.denserArt.refused) {
      window.denserArt.refused = true;
      return Promise.reject(new TypeError("refused by the test"));
    }
    window.denserArt.asked = true;
    return held.then(() => fetchNow(input, init));
  };
}

browserCase("a tab of the old build still open puts nothing back into the cache the next build deleted",
  { folder: options.seam, screen: { ...DESKTOP, scale: 2 }, prepare: refuseThenHoldDenserArt, needs: ["scale 2", "denser"] },
  async (opened) => {
  const { tab } = opened;
  await firstFrame(tab);
  const build = await buildOf(tab);
  assert.ok(await drawsDenser(tab), "the game draws at 1 x here, and asks for no pictures at 2 x");
  await until("the worker keeping the page's files, and the pictures at 2 x asked for as the game plays", async () => {
    const now = await cachesOf(tab, `mowlark-${build}`);
    return now.controlled && now.kept.includes("mowlark.wasm") && tab.evaluate(() => window.denserArt.asked);
  }, 15_000);
  assert.ok(await tab.evaluate(() => Module._seam_art_density() === 1), "the game drew at 2 x before it asked for the pictures");
  // The tab's fetch of the pictures at 2 x lands only once the next build
  // has taken over.
  const port = opened.server.address().port;
  await stopServing(opened.server);
  const { next, server } = await serveNextBuild(opened, build, port);
  try {
    await updated(tab, next);
    await tab.evaluate(() => window.denserArt.letGo());
    await until("the pictures at 2 x in the game", () => tab.evaluate(() => Module._seam_art_density() === 2), 30_000);
    const now = await cachesOf(tab, `mowlark-${next}`);
    assert.ok(now.names.join() === `mowlark-${next}` && now.kept.includes("mowlark-2x.data"),
      `the caches are ${JSON.stringify(now.names)}, the next build's keeping ${JSON.stringify(now.kept)}`);
  } finally {
    await stopServing(server);
  }
});

const askedWithout = [];
browserCase("a denser screen that cannot have the pictures at 2 x starts with those at 1 x, and asks again as it plays",
  { folder: options.seam, screen: { ...DESKTOP, scale: 2 }, serving: { missing: new Set(["mowlark-2x.data"]), asked: askedWithout },
    needs: ["scale 2", "denser"], failing: true }, async (opened, report) => {
  const { tab } = opened;
  await firstFrame(tab);
  const times = () => askedWithout.filter((name) => name === "mowlark-2x.data").length;
  await until("the pictures at 2 x asked for again", times, 10_000, (count) => count >= 2);
  assert.ok(await tab.evaluate(() => Module._seam_art_density() === 1), "the game does not draw at 1 x");
  await wholeFrame(tab, "without-the-pictures-at-2x");
  const errors = (await tab.errors()).filter((line) => !/mowlark-2x\.data|404/.test(line));
  report(`asked for ${askedWithout.join(", ")}`);
  assert.ok(errors.length === 0, `errors on the page: ${errors.join(" | ")}`);
});

browserCase("without service workers (no HTTPS, or turned off) the page plays all the same",
  { folder: options.page, prepare: () => { delete Navigator.prototype.serviceWorker; delete window.caches; } },
  async (opened) => {
  await firstFrame(opened.tab);
  assert.ok(await opened.tab.evaluate(() => !("serviceWorker" in navigator) && typeof caches === "undefined"),
    "service workers are still there");
  await refitted(opened.tab, "at the start");
  await wholeFrame(opened.tab, "without-service-workers");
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

const chosen = cases.filter((each) => new RegExp(options.cases ?? "").test(each.name));
const xScreen = xScreenFor(chosen);
const xvfb = options.xvfb ? await startXvfb(options.xvfb, xScreen) : null;
const startOptions = { modules: options.modules, executable: options.browser, webdriver: options.webdriver };
// What the engine and the runner have to say: the running case's
// diagnostics, printed with its result; between cases, the console.
let say = (line) => console.log(`# ${line}`);
const sayBetweenCases = say;
const startChosenEngine = () => startEngine(options.engine, startOptions, (line) => say(line));

// An engine that stalled in a case: what it wrote is kept in the shots
// folder and its end said, and the engine stopped for a new one.
let stalls = 0;
async function stopStalled(error) {
  const log = await engine.log().catch(() => "");
  fs.mkdirSync(options.shots, { recursive: true });
  const kept = path.join(options.shots, `${engine.name}-stall-${++stalls}.log`);
  fs.writeFileSync(kept, `${error.message}\n${log}\n`);
  say(`the engine's output, kept in ${kept}, ends:`);
  for (const line of log.split("\n").slice(-15)) say(`  ${line}`);
  await engine.stop().catch(() => {});
  await engine.kill?.().catch(() => {});
  say("a new engine for the cases left");
}

// Case `number` of the chosen as a test of node:test, on a page of its own;
// any error on the page fails it unless it is `failing`. Failed, the page as
// it was is kept in the shots folder. Whether it passed, and whether the
// engine stalled in it (then stopped, for a new one to run the cases left).
// A page the engine itself crashed is no fault of the game's: the case runs
// once more on a new engine, and a second crash fails it.
async function runCase({ name, how, body }, number) {
  const cannot = needsOf(how).filter((need) => engine.cannot[need]).map((need) => engine.cannot[need]);
  const outcome = { passed: false, stalled: false };
  const attempt = async () => {
    let stalled = null;
    outcome.stalled = false;
    try {
      const opened = await openPage(how);
      try {
        await body(opened, say);
        const errors = await opened.tab.errors();
        assert.ok(how.failing || errors.length === 0, `errors on the page: ${errors.join(" | ")}`);
      } catch (error) {
        if (error instanceof EngineStalled) throw error;
        const shot = await opened.tab.pageShot().catch(() => null);
        if (shot) keepShot(shot, `failed-${number}`);
        const errors = await opened.tab.errors().catch(() => []);
        if (errors.length > 0 && !error.message.startsWith("errors on the page")) say(`the page's errors: ${errors.join(" | ")}`);
        throw error;
      } finally {
        await opened.close().catch((error) => {
          if (error instanceof EngineStalled) stalled ??= error;
        });
      }
      if (stalled) throw stalled;
      outcome.passed = true;
    } catch (error) {
      if (error instanceof EngineStalled) stalled ??= error;
      throw error;
    } finally {
      if (stalled) {
        outcome.stalled = true;
        await stopStalled(stalled);
      }
    }
  };
  await test(name, cannot.length ? { skip: cannot.join("; ") } : {}, async (t) => {
    say = (line) => t.diagnostic(line);
    try {
      for (let tries = 1; ; ++tries) {
        try {
          return await attempt();
        } catch (error) {
          if (!(error instanceof EngineCrashed) || tries > 1) throw error;
          say(`${error.message}: the case runs again, on a new engine`);
          engine = await startChosenEngine();
        }
      }
    } finally {
      say = sayBetweenCases;
    }
  });
  return outcome;
}

let passed = 0;
try {
  engine = await startChosenEngine();
  console.log(`# ${engine.name} ${engine.version}${xvfb ? ` in Xvfb on ${process.env.DISPLAY} at ${xScreen.width} x ${xScreen.height}` : ""}`);
  for (const [index, each] of chosen.entries()) {
    const { passed: ok, stalled } = await runCase(each, index + 1);
    if (ok) ++passed;
    if (stalled) engine = await startChosenEngine();
  }
} finally {
  await engine?.stop().catch((error) => console.log(`# stopping the engine: ${error.message}`));
  await engine?.kill?.();
  xvfb?.stop();
}
// node:test fails the run for a failed case; a run with none passed fails too.
if (passed === 0) {
  console.log(`# no case passed${options.cases ? ` of those matching --cases ${options.cases}` : ""}`);
  process.exitCode = 1;
}
