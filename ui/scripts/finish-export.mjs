// After vite build: prints the size of each of the export's scripts and of all of them together,
// raw and brotli-compressed (at the highest quality, as the shell embeds them). The goal is for the
// scripts the page loads at start; the cloud's drawing thread loads when the graph opens.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const SCRIPTS_GOAL_KB = 60;
const root = new URL("../out-build/", import.meta.url).pathname;
function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const atStart = new Set(
  [...readFileSync(join(root, "index.html"), "utf8").matchAll(/<script[^>]*\ssrc="\/([^"]+)"/g)].map((m) => join(root, m[1])),
);
const total = { start: { raw: 0, brotli: 0 }, later: { raw: 0, brotli: 0 } };
for (const file of files(root).filter((f) => f.endsWith(".js")).sort()) {
  const bytes = readFileSync(file);
  const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  const sum = atStart.has(file) ? total.start : total.later;
  sum.raw += bytes.length;
  sum.brotli += packed;
  console.log(`  ${relative(root, file)}: ${kb(bytes.length)} raw, ${kb(packed)} brotli`);
}
const { start, later } = total;
console.log(`export scripts at start: ${kb(start.raw)} raw, ${kb(start.brotli)} brotli (goal ${SCRIPTS_GOAL_KB} KB brotli)`);
console.log(`export scripts loaded later: ${kb(later.raw)} raw, ${kb(later.brotli)} brotli`);
