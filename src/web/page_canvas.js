// What the page's canvas does for the game (web_front_end.cpp).
//
// Through WebGL 2, where the browser has it, SDL's OpenGL ES 2 renderer
// draws on the canvas itself; here the canvas's backing store is kept at
// its shown size in device pixels, so that the game draws at the screen's
// density: a ResizeObserver gives that size, exactly where the browser
// counts device pixels (devicePixelContentBoxSize) and rounded from CSS
// pixels where it does not (WebKit). A resize, a zoom or a turned phone is
// only noted here; the game sizes the backing store just before the next
// frame it shows, as sizing it clears it. A context lost (a phone's GPU
// reset, say) is asked back, and its return noted likewise.
//
// Without WebGL 2, through a 2D canvas's putImageData of the game's frame,
// a pixel to each logical pixel, straight from the game's memory; it shows
// the frame's alpha, which the game makes opaque first. The canvas is
// desynchronized, so that the browser shows it with less work on the main
// thread.
mergeInto(LibraryManager.library, {
  $pageCanvas: {
    // What the game has to follow, counted: see page_canvas_changes.
    changes: 0,
    // The canvas's shown size in device pixels, at first the game's logical
    // size, which the build writes in (src/web/CMakeLists.txt).
    wanted: [@MOWLARK_LOGICAL_WIDTH@, @MOWLARK_LOGICAL_HEIGHT@],
    restored: false,
    // Set by page_canvas_open_2d: puts the frame at `pixels` on the canvas.
    put: null,

    // The shown size in device pixels of a ResizeObserver's entry: the
    // browser's own count, unless it is not within a pixel of the CSS size
    // times devicePixelRatio (as where Chromium emulates a denser screen and
    // counts the device's own pixels), and the CSS size rounded otherwise.
    devicePixels: function(entry) {
      const box = entry.contentBoxSize ? entry.contentBoxSize[0] : null;
      const width = (box ? box.inlineSize : entry.contentRect.width) * devicePixelRatio;
      const height = (box ? box.blockSize : entry.contentRect.height) * devicePixelRatio;
      const exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (exact && Math.abs(exact.inlineSize - width) <= 1 && Math.abs(exact.blockSize - height) <= 1) {
        return [exact.inlineSize, exact.blockSize];
      }
      return [Math.round(width), Math.round(height)];
    },

    noteSize: function(size) {
      const [width, height] = [Math.max(1, size[0]), Math.max(1, size[1])];
      if (width === pageCanvas.wanted[0] && height === pageCanvas.wanted[1]) return;
      pageCanvas.wanted = [width, height];
      ++pageCanvas.changes;
    },
  },

  // The page tells the game that a picture set has come.
  $pageCanvas__postset: 'Module["pictureSetCame"] = function() { ++pageCanvas.changes; };',

  // Makes the canvas's WebGL 2 context, which SDL's renderer then finds on
  // it, with what SDL cannot ask for: desynchronized, so that Chromium
  // without a GPU to composite with does not wait on the main thread for
  // its read-back of the canvas every frame. Returns 0 without WebGL 2.
  page_canvas_open_webgl: function() {
    const gl = Module["canvas"].getContext("webgl2", {
      alpha: false, antialias: false, depth: false, stencil: false, desynchronized: true,
    });
    return gl ? 1 : 0;
  },

  // The name of what draws the page's WebGL, unmasked where the browser
  // tells it, into `out` of `size` bytes.
  page_canvas_renderer_name: function(out, size) {
    const gl = Module["canvas"].getContext("webgl2");
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const name = gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : "";
    stringToUTF8(String(name), out, size);
  },

  page_canvas_watch__deps: ["$pageCanvas"],
  page_canvas_watch: function() {
    const canvas = Module["canvas"];
    const observer = new ResizeObserver((entries) => pageCanvas.noteSize(pageCanvas.devicePixels(entries[0])));
    try {
      observer.observe(canvas, { box: "device-pixel-content-box" });
    } catch (error) {
      observer.observe(canvas);
    }
    // Where device pixels are not observed, a new devicePixelRatio at the
    // same CSS size (a window moved to another screen) is seen here.
    const watchRatio = () => {
      matchMedia("(resolution: " + devicePixelRatio + "dppx)").addEventListener("change", () => {
        const box = canvas.getBoundingClientRect();
        pageCanvas.noteSize([Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)]);
        watchRatio();
      }, { once: true });
    };
    watchRatio();
    canvas.addEventListener("webglcontextlost", (event) => event.preventDefault());  // asks for it back
    canvas.addEventListener("webglcontextrestored", () => {
      pageCanvas.restored = true;
      ++pageCanvas.changes;
    });
  },

  // The screen's density, which the page's picture set follows.
  page_canvas_density: function() {
    return devicePixelRatio;
  },

  page_canvas_changes__deps: ["$pageCanvas"],
  page_canvas_changes: function() {
    return pageCanvas.changes;
  },

  page_canvas_wanted_width__deps: ["$pageCanvas"],
  page_canvas_wanted_width: function() {
    return pageCanvas.wanted[0];
  },

  page_canvas_wanted_height__deps: ["$pageCanvas"],
  page_canvas_wanted_height: function() {
    return pageCanvas.wanted[1];
  },

  page_canvas_take_restored__deps: ["$pageCanvas"],
  page_canvas_take_restored: function() {
    const restored = pageCanvas.restored;
    pageCanvas.restored = false;
    return restored ? 1 : 0;
  },

  // One putImageData of a view of the game's memory, the view made again
  // only when that memory has grown.
  page_canvas_open_2d__deps: ["$pageCanvas"],
  page_canvas_open_2d: function(width, height) {
    const context = Module["canvas"].getContext("2d", { alpha: false, desynchronized: true });
    if (!context) return 0;
    let shown = null;
    pageCanvas.put = (pixels) => {
      if (!shown || shown.memory !== HEAPU8.buffer || shown.pixels !== pixels) {
        const view = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
        shown = { memory: HEAPU8.buffer, pixels, image: new ImageData(view, width, height) };
      }
      context.putImageData(shown.image, 0, 0);
    };
    return 1;
  },

  page_canvas_put__deps: ["$pageCanvas"],
  page_canvas_put: function(pixels) {
    pageCanvas.put(pixels);
  },
});
