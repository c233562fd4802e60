// The page's loader: downloads what the game needs before its first frame,
// with one bar for all of it, puts the packages where the game's loaders
// find them, and starts the game.

export class Loader {
  constructor(progress, status) {
    this.progress = progress;
    this.status = status;
    this.received = new Map();  // bytes by file, and each one's size once known
    this.sizes = new Map();
    // The packages the game's loaders find here, by name, in place of
    // fetching them.
    this.packages = {};
  }

  showProgress() {
    const total = [...this.sizes.values()].reduce((a, b) => a + b, 0);
    const got = [...this.received.values()].reduce((a, b) => a + b, 0);
    if (total > 0 && [...this.sizes.values()].every((size) => size > 0)) this.progress.value = Math.min(got / total, 1);
    this.status.textContent = "Loading… " + (got / 1048576).toFixed(1) + " MB";
  }

  // A file's bytes; one that cannot be had counts no more on the bar.
  async download(name) {
    this.sizes.set(name, 0);
    this.received.set(name, 0);
    try {
      return await this.downloadCounted(name);
    } catch (error) {
      this.sizes.delete(name);
      this.received.delete(name);
      throw error;
    }
  }

  async downloadCounted(name) {
    let response;
    try {
      // Asked anew of the host, so that a new build never meets an old file.
      response = await fetch(name, { cache: "no-cache" });
    } catch (error) {
      throw new Error("Could not load " + name + ": " + error.message + ".");
    }
    if (!response.ok) throw new Error("Could not load " + name + " (" + response.status + " " + response.statusText + ").");
    this.sizes.set(name, Number(response.headers.get("Content-Length")) || 0);
    if (!response.body) return response.arrayBuffer();
    const reader = response.body.getReader();
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      this.received.set(name, this.received.get(name) + value.length);
      this.showProgress();
    }
    const whole = new Uint8Array(this.received.get(name));
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole.buffer;
  }

  // Puts a picture set among the game's files: its loader, run now, finds
  // the package here. Before the game starts, it does so as the game starts.
  runLoader(data, loader, name) {
    this.packages[name] = data;
    const script = document.createElement("script");
    script.textContent = new TextDecoder().decode(loader);
    document.body.appendChild(script);
  }

  forget(name) {
    delete this.packages[name];
  }

  forgetAll() {
    for (const name of Object.keys(this.packages)) this.forget(name);
  }

  // Starts the game from its downloaded `wasm` and `data` (the font) and the
  // picture `set` it starts with, whose package is named `setPackage`; the
  // page's hooks and settings are in `module`.
  start({ wasm, data, set, setPackage, module, fail }) {
    this.status.textContent = "Starting…";
    this.packages["mowlark.data"] = data;
    window.Module = {
      ...module,
      wasmBinary: wasm,
      getPreloadedPackage: (name) => this.packages[name],
      // The set the game starts with.
      pictureSet: set.density,
      // The game decodes its pictures itself: the browser need not.
      noImageDecoding: true,
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
      onAbort: (what) => fail("The game stopped: " + what + "."),
    };
    this.runLoader(set.data, set.loader, setPackage);
    const script = document.createElement("script");
    script.src = "mowlark.js";
    script.onerror = () => fail("Could not load mowlark.js.");
    document.body.appendChild(script);
  }
}
