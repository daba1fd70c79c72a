// After vite build: prints the size of each of the export's scripts and of all of them together,
// raw and brotli-compressed (at the highest quality, as the shell embeds them).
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
let raw = 0;
let brotli = 0;
for (const file of files(root).filter((f) => f.endsWith(".js")).sort()) {
  const bytes = readFileSync(file);
  const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += bytes.length;
  brotli += packed;
  console.log(`  ${relative(root, file)}: ${kb(bytes.length)} raw, ${kb(packed)} brotli`);
}
console.log(`export scripts: ${kb(raw)} raw, ${kb(brotli)} brotli (goal ${SCRIPTS_GOAL_KB} KB brotli)`);
