// The page's offline hand-over, where the browser has service workers: the
// worker keeps this build's files in a cache named for the build, and alone
// writes it once it runs (see mowlark-worker.js).

export const offline = "serviceWorker" in navigator && typeof caches === "object";

const types = { wasm: "application/wasm", data: "application/octet-stream", js: "text/javascript" };
const typeOf = (name) => types[name.split(".").pop()];
const copyOf = (bytes, type) =>
  new Response(bytes, { headers: { "Content-Type": type, "Content-Length": String(bytes.byteLength) } });

export class OfflineHandOver {
  constructor(build) {
    this.build = build;
    this.cacheName = "mowlark-" + build;
    this.handOver = [];
    this.registration = new Promise((resolve) => { this.registered = resolve; });
  }

  // On a first visit the page has downloaded the big files itself: it hands
  // them to the cache before the worker starts, so the worker need not
  // download them again.
  keepCopy(name, bytes) {
    if (!offline || navigator.serviceWorker.controller) return;
    this.handOver.push([name, copyOf(bytes, typeOf(name))]);
  }

  // Hands the copies over and starts the worker; then tells it, which sweeps
  // the copies away if a newer build's worker is the one in charge by then.
  async start() {
    if (!offline) return;
    try {
      if (this.handOver.length > 0) {
        const cache = await caches.open(this.cacheName);
        await Promise.all(this.handOver.map(([name, response]) => cache.put(name, response)));
      }
      this.registered(await navigator.serviceWorker.register("mowlark-worker.js"));
      await this.tellWorker([]);
    } catch (error) {
      console.warn("mowlark: no offline play: " + error.message);
    }
  }

  // Files fetched after the first frame, `[name, bytes]` each. The worker
  // keeps what it answered; fetched before it took the page over, they are
  // handed to it.
  async keepLater(files) {
    if (offline) await this.tellWorker(files.map(([name, bytes]) => [name, bytes, typeOf(name)]));
  }

  // Gives the newest worker files of this build to keep: it keeps them if
  // it is of this build.
  async tellWorker(keep) {
    const { installing, waiting, active } = await this.registration;
    (installing ?? waiting ?? active)?.postMessage({ build: this.build, keep });
  }
}
