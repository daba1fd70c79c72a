// The keyboard after a save or a connect, in Chromium against a real engine: the control that
// acted keeps the focus, and a second change made during a save is saved after it.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

// Connecting writes into the engine's home folder: give it one of its own.
const fakeHome = mkdtempSync(join(tmpdir(), "vorlo-e2e-fakehome-"));
mkdirSync(join(fakeHome, ".cursor"), { recursive: true });
const realHome = process.env.HOME;
process.env.HOME = fakeHome;
const dashboard = await startDashboard();
process.env.HOME = realHome;
if (dashboard.skip) console.log(`# keyboard e2e skipped: ${dashboard.skip}`);

const focusedName = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el === document.body || !el ? "<body>" : (el.closest("label")?.textContent ?? el.textContent ?? "").trim();
  });

describe("focus after a save or a connect", { skip: dashboard.skip ?? false }, () => {
  let page;
  const nav = () => page.getByRole("navigation", { name: "Main navigation" });

  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    ({ page } = await dashboard.open({ locale: "en-US" }));
    await page.goto(dashboard.server.origin + "/");
    await nav().getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("heading", { name: "Saving memories" }).waitFor();
  });
  after(async () => {
    await dashboard.close();
    rmSync(fakeHome, { recursive: true, force: true });
  });

  it("a language radio keeps the focus through its save", async () => {
    await page.getByRole("radio", { name: "Automatic (browser language)" }).focus();
    const saved = page.waitForResponse((r) => r.url().endsWith("/api/settings/ui-lang"));
    await page.keyboard.press("ArrowDown");
    assert.equal((await saved).status(), 200);
    await page.getByRole("heading", { name: "Réglages" }).waitFor();
    assert.equal(await focusedName(page), "Français");
  });

  it("two quick arrow presses save both, in order, and the focus stays on the last radio", async () => {
    const bodies = [];
    page.on("request", (r) => r.url().endsWith("/api/settings/ui-lang") && bodies.push(r.postDataJSON()));
    const second = page.waitForResponse((r) => r.url().endsWith("/api/settings/ui-lang") && r.request().postDataJSON().lang === "auto");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await second;
    await page.getByRole("heading", { name: "Settings" }).waitFor();
    assert.deepEqual(bodies, [{ lang: "en" }, { lang: "auto" }]);
    assert.equal(await focusedName(page), "Automatic (browser language)");
    assert.equal((await dashboard.request("GET", "/api/me")).value.ui_lang, "auto");
  });

  it("a save-mode radio keeps the focus through its save", async () => {
    await page.getByRole("radio", { name: "Save without asking (default, recommended)" }).focus();
    await page.keyboard.press("ArrowDown");
    await page.getByText("Your AIs will ask you before saving.").waitFor();
    assert.equal(await focusedName(page), "Ask me before saving");
  });

  it("the connect button keeps the focus while the configuration is written and the list reloads", async () => {
    await nav().getByRole("button", { name: "Connect an AI", exact: true }).click();
    const cursor = page.locator('[data-client="cursor"]');
    const button = cursor.getByRole("button", { name: "Connect", exact: true });
    await button.focus();
    const reloaded = page.waitForResponse((r) => r.url().endsWith("/api/clients") && r.request().method() === "GET");
    await page.keyboard.press("Enter");
    await reloaded;
    await cursor.getByRole("button", { name: "Rewrite the configuration" }).waitFor();
    assert.equal(await focusedName(page), "Rewrite the configuration");
  });
});
