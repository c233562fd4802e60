// The page's fetch of the game's pictures: the picture sets built, one for
// each density (written into the page by the build), and the one for this
// screen, as the game's door chooses it: the nearest at least as dense, or
// the densest there is. The set follows the screen, so that a resized
// window fetches nothing.

export const pictureSets = document.querySelector('meta[name="mowlark-picture-sets"]').content.split(" ").map(Number);
export const setFor = (ratio) => pictureSets.find((density) => density >= ratio - 1e-3) ?? pictureSets.at(-1);
// A set's package and its loader.
export const setFiles = (density) => [`mowlark-${density}x.data`, `mowlark-${density}x.js`];

// The set for this screen, or where that cannot be had (offline, with only
// another set kept) the nearest that can: the game draws with the set it
// has, and asks for the one it wants once it plays.
export async function downloadPictureSet(density, download) {
  const nearest = [...pictureSets].sort((a, b) => Math.abs(a - density) - Math.abs(b - density) || b - a);
  let failure;
  for (const each of nearest) {
    try {
      const [data, loader] = await Promise.all(setFiles(each).map(download));
      return { density: each, data, loader };
    } catch (error) {
      failure ??= error;
    }
  }
  throw failure;
}

// Another picture set, asked for by the game once the screen's density is
// another (the window moved to another monitor, say): fetched once, in the
// background, while the game plays on with the set it has, then handed to
// `arrive` (its package, its loader and the package's name) and to `keep`
// (`[name, bytes]` of both), to be kept for offline play as the page's
// other files are.
export class PictureSetFetch {
  constructor(arrive, keep) {
    this.arrive = arrive;
    this.keep = keep;
    this.asked = new Set();
  }

  // The set the game starts with, which is never fetched again.
  startedWith(density) {
    this.asked.add(density);
  }

  async fetch(density) {
    if (this.asked.has(density)) return;
    this.asked.add(density);
    const names = setFiles(density);
    try {
      const responses = await Promise.all(names.map((name) => fetch(name, { cache: "no-cache" })));
      const failed = responses.find((response) => !response.ok);
      if (failed) throw new Error(failed.url + ": " + failed.status + " " + failed.statusText);
      const [data, loader] = await Promise.all(responses.map((response) => response.arrayBuffer()));
      this.arrive(data, loader, names[0]);
      await this.keep([[names[0], data], [names[1], loader]]);
    } catch (error) {
      console.warn("mowlark: the pictures at " + density + " x did not come: " + error.message);
    }
  }
}
