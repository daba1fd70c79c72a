// Tab and Shift+Tab pressed on a real keyboard (XTest on an X server of the test's own) in the
// shell's own engine (WebKitGTK through dashboard_frame_probe): in a memory's drawer and in its
// delete confirmation the focus cycles through the dialog's controls and never reaches the page.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { after, before, describe, it } from "node:test";
import { engineRequest, startEngine } from "./support/engine.mjs";
import { probeMissing, runInProbe } from "./support/frame-probe.mjs";
import { keyboardOn, startXvfb } from "./support/x-display.mjs";

const skip = probeMissing() || (spawnSync("Xvfb", ["-help"]).error ? "no Xvfb" : false);
if (skip) console.log(`# shell dialog focus e2e skipped: ${skip}`);

/** A loopback address the page posts the keys it wants pressed to; each is pressed in turn. */
function keyControl(keyboard) {
  const server = createServer((request, reply) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      reply.writeHead(204, { "Access-Control-Allow-Origin": "*" }).end();
      void keyboard.press(body.trim());
    });
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() })));
}

describe("focus in the shell's dialogs with real keys", { skip }, () => {
  let x;
  let engine;
  before(async () => {
    x = await startXvfb();
    engine = await startEngine({ origin: "vorlo://localhost" });
    assert.equal((await engineRequest(engine, "POST", "/api/app/mode", { mode: "local" })).status, 200);
    assert.equal((await engineRequest(engine, "POST", "/api/settings/ui-lang", { lang: "en" })).status, 200);
    const seeded = await engineRequest(engine, "POST", "/api/memory/import", { data: [{ content: "Le rooibos du matin", type: "preference", project: "maison" }], overwrite: false });
    assert.equal(seeded.status, 200);
  });
  after(async () => {
    await engine?.stop();
    x?.stop();
  });

  it("Tab and Shift+Tab stay in the drawer and in the confirmation", async () => {
    const keyboard = keyboardOn(x.display);
    const control = await keyControl(keyboard);
    try {
      const page = `window.__KEY_CONTROL__ = ${JSON.stringify(control.url)};\n` + readFileSync(new URL("./support/shell-dialog-focus-page.js", import.meta.url), "utf8");
      const { report, error } = await runInProbe(engine, page, null, x.display);
      assert.ok(report, error);
      assert.deepEqual(report, {
        drawer: ["Close", "Delete", "Close", "Delete", "Close", "Delete", "Close", "Delete"],
        confirm: ["Delete", "Cancel", "Delete", "Cancel", "Delete", "Cancel"],
      });
    } finally {
      control.close();
      keyboard.close();
    }
  });
});
