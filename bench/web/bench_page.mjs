// The web page's benchmark (docs/performance.md, docs/web.md): the built page
// in Debian's headless Chromium, measured through Chromium's DevTools
// protocol. Prints:
// - the main thread's busy share (Chromium's TaskDuration over the span)
//   while the game plays at a score of 0, in the test build with the score
//   held and nothing released and on the shipped page left untouched,
//   beside that of a bare page that only runs an empty animation-frame
//   loop, in the same run, with the CPU as it is and slowed 4 x, on three
//   screens: an 800 x 950 window and a 1366 x 768 desktop at 1 x, and a
//   390 x 844 phone at 3 x (where the game draws 1170 x 1462 pixels);
// - the frames a second at fps 1000 with the CPU slowed 4 x;
// - what a first visit transfers, file by file, from a plain server and from
//   one that gzips, and the time from the page being asked for to its first
//   frame on a phone's profile (150 ms round trip, 1.6 Mbit/s down, 750
//   kbit/s up, the CPU slowed 4 x), plain and gzipped: on the phone at 3 x
//   and in the 800 x 950 window at 1 x;
// - where the main thread's time goes, from Chromium's profiler.
// No figure is asserted: timing is the benchmark's business. With
// BENCH_WASM_NAMES=1 the profile names WebAssembly's functions one by one,
// for a page linked with --profiling-funcs.
//
// node bench_page.mjs --page DIR --seam DIR --modules NODE_MODULES --chromium PATH [--quick 1] [--parts busy,rate,visit,profile]
import { createRequire } from "node:module";
import path from "node:path";

import { serve } from "../../scripts/serve-page.mjs";

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const name of ["page", "seam", "modules", "chromium"]) {
  if (!options[name]) {
    console.error(`usage: node bench_page.mjs --page DIR --seam DIR --modules NODE_MODULES --chromium PATH [--quick 1] (no --${name})`);
    process.exit(2);
  }
}
const { chromium } = createRequire(path.resolve(options.modules, "playwright-core", "package.json"))("playwright-core");

const quick = Boolean(options.quick);
const parts = new Set((options.parts ?? "busy,rate,visit,profile").split(","));
const repeats = quick ? 1 : 3;         // runs of each figure; the median is printed
const busySpan = quick ? 3000 : 5000;  // ms of play a busy share is read over
const phone = {
  latency: 150,
  downloadThroughput: (1.6 * 1024 * 1024) / 8,
  uploadThroughput: (750 * 1024) / 8,
  cpu: 4,
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const percent = (share) => `${(share * 100).toFixed(1)} %`;
const bytes = (count) => count.toLocaleString("en-GB");

let browser;

// The screens the busy share is read on; the first is the one of every other
// figure but the first visits.
const screens = [
  { name: "800 x 950 at 1 x", viewport: { width: 800, height: 950 } },
  { name: "1366 x 768 at 1 x", viewport: { width: 1366, height: 768 } },
  { name: "phone 390 x 844 at 3 x", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
];

// A fresh context and page on a screen, its DevTools session, and the server it is served from.
async function open(folder, { gzip = false, cpu = 1, network = null, screen = screens[0] } = {}) {
  const server = await serve(folder, { gzip });
  const { name, ...shape } = screen;
  const context = await browser.newContext(shape);
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  await session.send("Emulation.setCPUThrottlingRate", { rate: cpu });
  const received = new Map();  // URL: [requests, bytes on the wire]
  const urls = new Map();
  await session.send("Network.enable");
  session.on("Network.requestWillBeSent", ({ requestId, request }) => urls.set(requestId, request.url));
  session.on("Network.loadingFinished", ({ requestId, encodedDataLength }) => {
    const name = path.basename(new URL(urls.get(requestId)).pathname);
    const [count, total] = received.get(name) ?? [0, 0];
    received.set(name, [count + 1, total + encodedDataLength]);
  });
  if (network) await session.send("Network.emulateNetworkConditions", { offline: false, ...network });
  const address = `http://127.0.0.1:${server.address().port}/mowlark.html`;
  const close = async () => {
    await context.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  };
  return { page, session, received, address, close };
}

async function firstFrame(page) {
  await page.waitForFunction(() => performance.getEntriesByName("mowlark-first-frame").length > 0, null, {
    timeout: 120_000,
  });
  return page.evaluate(() => performance.getEntriesByName("mowlark-first-frame")[0].startTime);
}

// The share of the span the renderer's main thread spent in tasks, and in script.
async function busyShare(session, span) {
  const metrics = async () =>
    Object.fromEntries((await session.send("Performance.getMetrics")).metrics.map(({ name, value }) => [name, value]));
  await session.send("Performance.enable");
  const before = await metrics();
  await pause(span);
  const after = await metrics();
  const wall = after.Timestamp - before.Timestamp;
  return { busy: (after.TaskDuration - before.TaskDuration) / wall, script: (after.ScriptDuration - before.ScriptDuration) / wall };
}

const bare = `<!doctype html><canvas width="600" height="750"></canvas>
<script>requestAnimationFrame(function tick() { requestAnimationFrame(tick); });</script>`;

// "held": the test build, its score held at 0 and nothing released; "page":
// the page as shipped, left untouched from its start, where logs fall and
// get away (or now and then hit the mower) and the stack shows GAME OVER.
const pages = {
  held: "the game, score held at 0",
  page: "the page as shipped, untouched",
  bare: "a bare page",
};

async function busyOf(which, cpu, screen) {
  const opened = await open(which === "page" ? options.page : options.seam, { cpu, screen });
  try {
    if (which === "bare") {
      await opened.page.setContent(bare);
    } else {
      await opened.page.goto(opened.address);
      await firstFrame(opened.page);
      if (which === "held") await opened.page.evaluate(() => Module._seam_set_score(0));
    }
    await pause(1000);
    return await busyShare(opened.session, busySpan);
  } finally {
    await opened.close();
  }
}

async function rateAt(score, cpu) {
  const opened = await open(options.seam, { cpu });
  try {
    await opened.page.goto(opened.address);
    await firstFrame(opened.page);
    await opened.page.evaluate((value) => Module._seam_set_score(value), score);
    await pause(1000);
    const sample = () => opened.page.evaluate(() => ({ frames: Module._seam_frames_presented(), at: performance.now() }));
    const before = await sample();
    await pause(3000);
    const after = await sample();
    const fps = await opened.page.evaluate(() => Module._seam_fps());
    return { fps, rate: ((after.frames - before.frames) * 1000) / (after.at - before.at) };
  } finally {
    await opened.close();
  }
}

async function firstVisit(gzip, screen, network = phone) {
  const opened = await open(options.page, { gzip, cpu: phone.cpu, network, screen });
  try {
    await opened.page.goto(opened.address);
    const at = await firstFrame(opened.page);
    return { at, received: opened.received };
  } finally {
    await opened.close();
  }
}

async function printBusy() {
  console.log(`== main thread busy at a score of 0, ${busySpan / 1000} s of play each, median of ${repeats}`);
  console.log("| screen | page | CPU | busy | of which script |");
  console.log("| --- | --- | --- | ---: | ---: |");
  for (const cpu of [1, 4]) {
    const runs = new Map();
    const key = (screen, which) => `${screen.name}|${which}`;
    // Interleaved, so that the machine's load falls on all alike.
    for (let run = 0; run < repeats; ++run) {
      for (const screen of screens) {
        for (const which of Object.keys(pages)) {
          if (!runs.has(key(screen, which))) runs.set(key(screen, which), []);
          runs.get(key(screen, which)).push(await busyOf(which, cpu, screen));
        }
      }
    }
    for (const screen of screens) {
      for (const [which, name] of Object.entries(pages)) {
        const measured = runs.get(key(screen, which));
        const busy = median(measured.map((r) => r.busy));
        const script = median(measured.map((r) => r.script));
        console.log(`| ${screen.name} | ${name} | ${cpu === 1 ? "as it is" : `${cpu} x slower`} | ${percent(busy)} | ${percent(script)} |`);
      }
    }
  }
}

async function printRates() {
  console.log("\n== frames a second with the CPU 4 x slower, 3 s each");
  for (const score of [45, 94]) {
    const { fps, rate } = await rateAt(score, 4);
    console.log(`fps ${fps}: ${rate.toFixed(1)} frames/s, the rule ${(1000 / Math.floor(1000 / fps)).toFixed(1)}`);
  }
}

// A first visit from each screen that fetches a picture set of its own:
// the phone (the set at 2 x) and the desktop at 1 x (the set at 1 x).
const visitors = [screens[2], screens[0]];

async function printVisits() {
  console.log(`\n== a first visit on the phone profile (${phone.latency} ms round trip, 1.6 Mbit/s down, CPU ${phone.cpu} x slower), median of ${repeats}`);
  for (const screen of visitors) {
    for (const gzip of [false, true]) {
      const runs = [];
      for (let run = 0; run < repeats; ++run) runs.push(await firstVisit(gzip, screen));
      const { received } = runs[0];
      const files = [...received].map(([name, [count, total]]) => `${name} ${bytes(total)}${count > 1 ? ` (${count} requests)` : ""}`);
      const total = [...received.values()].reduce((sum, [, size]) => sum + size, 0);
      const times = runs.map((r) => r.at);
      const server = `${screen.name}, ${gzip ? "gzipping server" : "plain server"}`;
      console.log(`${server}: ${bytes(total)} bytes transferred: ${files.join(", ")}`);
      console.log(`${server}: first frame ${(median(times) / 1000).toFixed(1)} s after the page was asked for` +
                  (times.length > 1 ? ` (${times.map((t) => (t / 1000).toFixed(1)).join(", ")})` : ""));
    }
  }
  // What the start costs the phone's CPU alone: the same with no network to wait for.
  const local = [];
  for (let run = 0; run < repeats; ++run) local.push((await firstVisit(false, visitors[0], null)).at);
  console.log(`${visitors[0].name}, no network to wait for, CPU ${phone.cpu} x slower: first frame ${Math.round(median(local))} ms` +
              (local.length > 1 ? ` (${local.map((t) => Math.round(t)).join(", ")})` : ""));
}

// Where the main thread's time goes while the game plays at a score of 0:
// Chromium's sampling profiler, each function's own time as a share of the
// span, WebAssembly's functions summed as one (a release build keeps no
// names).
async function printProfile() {
  const opened = await open(options.seam);
  try {
    await opened.page.goto(opened.address);
    await firstFrame(opened.page);
    await opened.page.evaluate(() => Module._seam_set_score(0));
    await pause(1000);
    await opened.session.send("Profiler.enable");
    await opened.session.send("Profiler.setSamplingInterval", { interval: 100 });
    await opened.session.send("Profiler.start");
    await pause(busySpan);
    const { profile } = await opened.session.send("Profiler.stop");
    const own = new Map();
    const byId = new Map(profile.nodes.map((node) => [node.id, node]));
    profile.samples.forEach((id, i) => {
      const { functionName, url } = byId.get(id).callFrame;
      const name = url.startsWith("wasm://") && process.env.BENCH_WASM_NAMES !== "1" ? "(WebAssembly)" : `${functionName || "(anonymous)"} ${path.basename(url)}`.trim();
      own.set(name, (own.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0));
    });
    const span = profile.endTime - profile.startTime;
    console.log(`\n== where the main thread's time goes at a score of 0 (own time, ${busySpan / 1000} s sampled)`);
    for (const [name, us] of [...own].filter(([name]) => name !== "(idle)").sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      console.log(`${percent(us / span).padStart(7)}  ${name}`);
    }
  } finally {
    await opened.close();
  }
}

try {
  browser = await chromium.launch({
    executablePath: options.chromium,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  if (parts.has("busy")) await printBusy();
  if (parts.has("rate")) await printRates();
  if (parts.has("visit")) await printVisits();
  if (parts.has("profile")) await printProfile();
} finally {
  await browser?.close();
}
