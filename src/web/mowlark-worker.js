// Mowlark's service worker: keeps one build's files in a cache named for the
// build, and answers the page's requests from it, so that a page opened once
// plays again with no network. The build writes its name in below, so every
// new build is a new worker: the browser installs it in the background, it
// takes over at once and deletes the old build's files, and the next opening
// of the page is the new build. Once it runs, the worker alone writes its
// cache: a tab of an older build still open must not put that build's files
// back after the new worker deleted them, where nothing would delete them.
"use strict";

const build = "@MOWLARK_BUILD@";
const cacheName = "mowlark-" + build;
// The page's files, those whose digest names the build (written in by the
// build, stamp_page.cmake): those every screen needs, and the picture sets,
// one for each density (written in too), a package and its loader each, of
// which a screen fetches the one for its density. A set is kept once the
// page has fetched it, and a new build keeps the sets the old one had.
const files = [@MOWLARK_PAGE_FILES@];
const pictureSets = "@MOWLARK_PICTURE_SETS@".split(" ").map((density) => [`mowlark-${density}x.data`, `mowlark-${density}x.js`]);
const address = (name) => new URL(name, self.location).href;
const addresses = new Set([...files, ...pictureSets.flat()].map(address));
const setAddresses = new Set(pictureSets.flat().map(address));

// The picture sets this device has drawn: those a build's cache holds.
async function setsUsed() {
  const names = (await caches.keys()).filter((name) => name.startsWith("mowlark-"));
  const used = [];
  for (const set of pictureSets) {
    for (const name of names) {
      if (await (await caches.open(name)).match(address(set[0]))) {
        used.push(...set);
        break;
      }
    }
  }
  return used;
}
// Opening the folder itself, or a copy of the page as its index, is the page.
const pageAddresses = new Set([address("./"), address("index.html")]);

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    const kept = [...files, ...await setsUsed()];
    // The page has already handed over what it downloaded on a first visit.
    await Promise.all(kept.map(async (name) => {
      if (await cache.match(address(name))) return;
      const response = await fetch(address(name), { cache: "no-cache" });
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      await cache.put(address(name), response);
    }));
    await self.skipWaiting();
  })());
});

// Deletes every build's cache but this one's.
async function sweep() {
  for (const name of await caches.keys()) {
    if (name.startsWith("mowlark-") && name !== cacheName) await caches.delete(name);
  }
}

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    await sweep();
    await self.clients.claim();
  })());
});

// What a page of this build fetched without the worker, to keep: a picture
// set, fetched before the worker took the page over. A page of
// another build is not this build's to keep. Told by a page, the worker in
// charge also sweeps again: a page opened before it hands its first
// download to its own build's cache, and that may land after the sweep
// above. A worker still to take over leaves that to its own activation.
self.addEventListener("message", (event) => {
  const { build: from, keep = [] } = event.data ?? {};
  event.waitUntil((async () => {
    if (from === build && keep.length > 0) {
      const cache = await caches.open(cacheName);
      await Promise.all(keep.map(([name, bytes, type]) => cache.put(address(name),
        new Response(bytes, { headers: { "Content-Type": type, "Content-Length": String(bytes.byteLength) } }))));
    }
    if (!self.registration.installing && !self.registration.waiting) await sweep();
  })());
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  url.search = "";
  url.hash = "";
  let wanted = url.href;
  if (event.request.mode === "navigate" && pageAddresses.has(wanted)) wanted = address("mowlark.html");
  if (!addresses.has(wanted)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(wanted);
    if (cached) return cached;
    const response = await fetch(event.request);
    if (setAddresses.has(wanted) && response.ok) await cache.put(wanted, response.clone());
    return response;
  })());
});
