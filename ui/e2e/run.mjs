// Runs every end-to-end script in this folder (files named *.e2e.mjs), one after another.
import { readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";

const dir = new URL(".", import.meta.url).pathname;
const scripts = readdirSync(dir).filter((f) => f.endsWith(".e2e.mjs")).sort();
let passed = 0;
let failed = 0;
for (const script of scripts) {
  const r = spawnSync(process.execPath, ["--test", dir + script], { stdio: "inherit" });
  if (r.status === 0) passed++;
  else failed++;
}
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
