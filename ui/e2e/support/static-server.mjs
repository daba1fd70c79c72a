// Serves the dashboard's static export on 127.0.0.1 with the shell's path rules: the path itself,
// then path + ".html", then path + "/index.html", then the page shell "index.html"; HTML pages
// carry the shell's content security policy with the hashes of their inline scripts.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

const POLICY = [
  "default-src 'self'",
  "img-src 'self' data: blob:",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  "script-src 'self' 'unsafe-inline'",
  "connect-src 'self' http://127.0.0.1:*",
];

/** The shell's policy for an HTML page: script-src also lists the hash of each inline script. */
export function pagePolicy(html) {
  const hashes = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)]
    .map((m) => m[1])
    .filter((text) => text !== "")
    .map((text) => `'sha256-${createHash("sha256").update(text).digest("base64")}'`);
  return POLICY.map((d) => (d.startsWith("script-src") && hashes.length ? `${d} ${hashes.join(" ")}` : d)).join("; ");
}

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/** The file that answers a URL path, by the shell's fallback rules; never outside root. */
export async function resolveAsset(root, urlPath) {
  let path = decodeURIComponent(urlPath.split("?")[0]);
  if (path.endsWith("/")) path = path.slice(0, -1);
  const rel = normalize(path).replace(/^(\.\.(\/|$))+/, "").replace(/^\/+/, "");
  const candidates = rel === "" ? ["index.html"] : [rel, `${rel}.html`, `${rel}/index.html`, "index.html"];
  for (const candidate of candidates) {
    const file = join(root, candidate);
    if (file.startsWith(root) && (await isFile(file))) return file;
  }
  return join(root, "index.html");
}

/** Starts the server; resolves with its origin and a close function. */
export async function serveExport(root) {
  const server = createServer(async (req, res) => {
    try {
      const file = await resolveAsset(root, req.url ?? "/");
      const body = await readFile(file);
      const headers = { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" };
      if (file.endsWith(".html")) headers["Content-Security-Policy"] = pagePolicy(body.toString("utf8"));
      res.writeHead(200, headers);
      res.end(body);
    } catch (error) {
      res.writeHead(500, { "Content-Type": "text/plain" });
      res.end(String(error));
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}
