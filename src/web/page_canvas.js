// How the page shows the game's frame on its canvas (web_front_end.cpp).
//
// Through WebGL 2 where the browser has it: the frame goes up as a texture
// straight from the game's memory, byte for byte, and a shader copies each
// texel to its pixel with the alpha dropped. The main thread then neither
// converts nor blends a pixel; with the CPU slowed, that is about a third of
// its time less than a 2D canvas. Without WebGL 2, through a 2D canvas's
// putImageData, which shows the frame's alpha: the game makes the frame
// opaque first. Both canvases are desynchronized, so that the browser shows
// them with less work on the main thread.
mergeInto(LibraryManager.library, {
  $pageCanvas: {
    // Set by page_canvas_open: puts the frame at `pixels` on the canvas.
    put: null,

    // A triangle that covers the canvas, its corners made from their index,
    // and each pixel the texel at its place, the frame's top row first.
    vertexShader: "#version 300 es\n" +
      "void main() {\n" +
      "  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n" +
      "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n" +
      "}\n",
    fragmentShader: "#version 300 es\n" +
      "precision highp float;\n" +
      "uniform highp sampler2D frame;\n" +
      "out vec4 colour;\n" +
      "void main() {\n" +
      "  ivec2 size = textureSize(frame, 0);\n" +
      "  ivec2 at = ivec2(int(gl_FragCoord.x), size.y - 1 - int(gl_FragCoord.y));\n" +
      "  colour = vec4(texelFetch(frame, at, 0).rgb, 1.0);\n" +
      "}\n",

    // Readies a WebGL 2 context for frames of this size, and says whether it
    // could. Everything it makes goes with a lost context.
    prepare: function(gl, width, height) {
      const compiled = (type, text) => {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, text);
        gl.compileShader(shader);
        return shader;
      };
      const program = gl.createProgram();
      gl.attachShader(program, compiled(gl.VERTEX_SHADER, pageCanvas.vertexShader));
      gl.attachShader(program, compiled(gl.FRAGMENT_SHADER, pageCanvas.fragmentShader));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
      return gl.getError() === gl.NO_ERROR;
    },

    // A putter through WebGL 2, or null where the browser has none. A context
    // lost (a phone's GPU reset, say) drops frames until the browser gives it
    // back, then is readied again.
    webGL: function(canvas, width, height) {
      const gl = canvas.getContext("webgl2", {
        alpha: false, antialias: false, depth: false, stencil: false, desynchronized: true,
      });
      if (!gl) return null;
      let ready = pageCanvas.prepare(gl, width, height);
      if (!ready) return null;
      canvas.addEventListener("webglcontextlost", (event) => {
        event.preventDefault();  // asks for the context back
        ready = false;
      });
      canvas.addEventListener("webglcontextrestored", () => {
        ready = pageCanvas.prepare(gl, width, height);
      });
      return (pixels) => {
        if (!ready) return;
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, pixels);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
      };
    },

    // A putter through a 2D canvas: one putImageData of a view of the game's
    // memory, the view made again only when that memory has grown.
    twoD: function(canvas, width, height) {
      const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
      if (!context) return null;
      let shown = null;
      return (pixels) => {
        if (!shown || shown.memory !== HEAPU8.buffer || shown.pixels !== pixels) {
          const view = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
          shown = { memory: HEAPU8.buffer, pixels, image: new ImageData(view, width, height) };
        }
        context.putImageData(shown.image, 0, 0);
      };
    },
  },

  // Readies the page's canvas for frames of this size, in RGBA bytes. Returns
  // 0 when it shows them through WebGL, which drops their alpha; 1 when it
  // shows them through a 2D canvas, which shows it; -1 when it can do neither.
  page_canvas_open__deps: ["$pageCanvas"],
  page_canvas_open: function(width, height) {
    const canvas = Module["canvas"];
    const webGL = pageCanvas.webGL(canvas, width, height);
    pageCanvas.put = webGL || pageCanvas.twoD(canvas, width, height);
    if (!pageCanvas.put) return -1;
    return webGL ? 0 : 1;
  },

  page_canvas_put__deps: ["$pageCanvas"],
  page_canvas_put: function(pixels) {
    pageCanvas.put(pixels);
  },
});
