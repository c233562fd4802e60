// Serves a folder on 127.0.0.1, as any static web host would serve the page.
//
// node scripts/serve-page.mjs DIR [PORT]   serves DIR (PORT 0: any free port)
// and prints the page's address. The browser tests import serve() from here.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

// Serves `root`. The names in `missing` answer 404, as from a host that lost
// them, `spoil` may change a file's bytes on their way, and `asked`, when
// given, gets the name of each file asked for: all three for tests. With
// `gzip`, every file goes gzipped (zlib's default level, as a host's would
// be) to a browser that takes it: for the benchmark.
export function serve(root, { port = 0, missing = new Set(), spoil = {}, asked = null, gzip = false } = {}) {
  const folder = path.resolve(root);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://host").pathname).replace(/^\/+/, "") || "mowlark.html";
    asked?.push(name);
    const file = path.join(folder, name);
    const found = file.startsWith(folder + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile();
    if (missing.has(name) || !found) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    let body = spoil[name] ? spoil[name](fs.readFileSync(file)) : fs.readFileSync(file);
    const zipped = gzip && /\bgzip\b/.test(request.headers["accept-encoding"] ?? "");
    if (zipped) body = zlib.gzipSync(body);
    response.writeHead(200, {
      "Content-Type": types[path.extname(file)] ?? "application/octet-stream",
      "Content-Length": body.length,
      ...(zipped ? { "Content-Encoding": "gzip" } : {}),
    });
    response.end(body);
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, port = "0"] = process.argv.slice(2);
  if (!root || !fs.existsSync(path.join(root, "mowlark.html"))) {
    console.error("usage: node scripts/serve-page.mjs DIR [PORT] (DIR holds mowlark.html)");
    process.exit(2);
  }
  const server = await serve(root, { port: Number(port) });
  console.log(`Mowlark is at http://127.0.0.1:${server.address().port}/mowlark.html (Ctrl+C stops the server)`);
}
