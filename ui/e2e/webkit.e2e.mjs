// The focus after a save in WebKitGTK, the shell's web engine, against a real engine: a language
// radio changed with the Down arrow keeps the focus once the page has taken the new language.
import assert from "node:assert/strict";
import { execFile, spawnSync } from "node:child_process";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

// Debian's own Python, which has the GObject bindings.
const PYTHON = "/usr/bin/python3";
const driver = fileURLToPath(new URL("./support/webkit_focus.py", import.meta.url));
const probe = spawnSync(PYTHON, ["-c", 'import gi; gi.require_version("WebKit2", "4.1")']);
const missing = probe.status !== 0 ? "python3 cannot load WebKit2 4.1 (gir1.2-webkit2-4.1)" : spawnSync("xvfb-run", ["--help"]).error ? "no xvfb-run" : false;
const dashboard = missing ? { skip: missing } : await startDashboard();
if (dashboard.skip) console.log(`# webkit e2e skipped: ${dashboard.skip}`);

describe("focus after a save in WebKitGTK", { skip: dashboard.skip ?? false }, () => {
  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    assert.equal((await dashboard.request("POST", "/api/settings/ui-lang", { lang: "en" })).status, 200);
  });
  after(() => dashboard.close());

  it("the radio that changed the language keeps the focus", async () => {
    // Run without blocking: the page's server lives in this process.
    const run = await promisify(execFile)(
      "xvfb-run",
      ["-a", "-s", "-screen 0 1280x800x24", PYTHON, driver, dashboard.server.origin + "/", dashboard.engine.base, dashboard.engine.token],
      { encoding: "utf8", env: { ...process.env, WEBKIT_DISABLE_DMABUF_RENDERER: "1", NO_AT_BRIDGE: "1" }, timeout: 120_000 },
    );
    const lines = run.stdout.trim().split("\n");
    assert.deepEqual(JSON.parse(lines[lines.length - 1]), { focused: "Français" });
  });
});
