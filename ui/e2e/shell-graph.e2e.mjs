// The graph in the shell's own engine (WebKitGTK through dashboard_frame_probe, with the shell's
// bridge, embedded assets and content policy): its cloud is drawn by the drawing thread, whose
// pictures reach the view's canvas.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { buildDir, engineRequest, startEngine } from "./support/engine.mjs";

const probe = join(buildDir, "tests", "dashboard_frame_probe");
const skip = !existsSync(probe) ? `${probe} does not exist` : spawnSync("xvfb-run", ["--help"]).error ? "no xvfb-run" : false;
if (skip) console.log(`# shell graph e2e skipped: ${skip}`);

/** Runs the page script in the probe and resolves with what it reported. */
async function reportOf(engine, pageScript) {
  const dir = mkdtempSync(join(tmpdir(), "vorlo-shell-graph-"));
  try {
    const globals = `window.__VORLO_API__ = ${JSON.stringify(engine.base)};\nwindow.__VORLO_TOKEN__ = ${JSON.stringify(engine.token)};\n`;
    writeFileSync(join(dir, "init.js"), globals + pageScript);
    const env = { ...process.env, XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache") };
    delete env.DISPLAY;
    const child = spawn(probe, [join(dir, "init.js")], { env, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    const status = await new Promise((done) => child.on("exit", done));
    const line = out.split("\n").find((l) => l.startsWith("REPORT "));
    assert.ok(line, `no report (status ${status}): ${err.trim().split("\n").slice(-3).join(" | ")}`);
    return JSON.parse(line.slice("REPORT ".length));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe("the graph in the shell", { skip }, () => {
  it("is drawn by its drawing thread and shown on the canvas", async () => {
    const engine = await startEngine({ origin: "vorlo://localhost" });
    try {
      assert.equal((await engineRequest(engine, "POST", "/api/app/mode", { mode: "local" })).status, 200);
      const page = readFileSync(new URL("./support/shell-graph-page.js", import.meta.url), "utf8");
      assert.deepEqual(await reportOf(engine, page), { threads: 1, shown: true });
    } finally {
      await engine.stop();
    }
  });
});
