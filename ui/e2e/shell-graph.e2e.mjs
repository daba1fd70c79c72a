// The graph in the shell's own engine (WebKitGTK through dashboard_frame_probe, with the shell's
// bridge, embedded assets and content policy): its cloud is drawn by the drawing thread, whose
// pictures reach the view's canvas.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import { engineRequest, startEngine } from "./support/engine.mjs";
import { probeMissing, runInProbe } from "./support/frame-probe.mjs";

const skip = probeMissing();
if (skip) console.log(`# shell graph e2e skipped: ${skip}`);

describe("the graph in the shell", { skip }, () => {
  it("is drawn by its drawing thread and shown on the canvas", async () => {
    const engine = await startEngine({ origin: "vorlo://localhost" });
    try {
      assert.equal((await engineRequest(engine, "POST", "/api/app/mode", { mode: "local" })).status, 200);
      const page = readFileSync(new URL("./support/shell-graph-page.js", import.meta.url), "utf8");
      const { report, error } = await runInProbe(engine, page);
      assert.ok(report, error);
      assert.deepEqual(report, { threads: 1, shown: true });
    } finally {
      await engine.stop();
    }
  });
});
