// After vite build: prints the size of the export's scripts, raw and brotli-compressed.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync } from "node:zlib";

const root = new URL("../out-build/", import.meta.url).pathname;
function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}
let raw = 0;
let brotli = 0;
for (const file of files(root).filter((f) => f.endsWith(".js"))) {
  const bytes = readFileSync(file);
  raw += bytes.length;
  brotli += brotliCompressSync(bytes).length;
}
console.log(`export scripts: ${(raw / 1024).toFixed(1)} KB raw, ${(brotli / 1024).toFixed(1)} KB brotli`);
