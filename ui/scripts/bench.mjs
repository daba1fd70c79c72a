// Benchmarks of the dashboard: vitest bench files (src/**/*.bench.ts) and every ui/bench/*.mjs.
import { existsSync, readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";

const ui = new URL("..", import.meta.url).pathname;
spawnSync("npx", ["vitest", "bench", "--run"], { cwd: ui, stdio: "inherit" });
const dir = ui + "bench/";
if (existsSync(dir)) {
  for (const f of readdirSync(dir).filter((f) => f.endsWith(".mjs")).sort()) {
    console.log(`== ${f}`);
    spawnSync(process.execPath, [dir + f], { cwd: ui, stdio: "inherit" });
  }
}
