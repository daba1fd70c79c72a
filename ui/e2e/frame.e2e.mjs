// The dashboard frame against a real engine: first run, the application shell, the narrow layout
// and the engine banner.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";
import { openBrowser } from "./support/browser.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# frame e2e skipped: ${dashboard.skip}`);

const MAIN_ENTRIES = ["Accueil", "Souvenirs", "Graphe", "Suivi", "Connecter une IA", "Réglages", "Vorlo Cloud"];

describe("dashboard frame", { skip: dashboard.skip ?? false }, () => {
  let page;
  let origin;

  before(async () => {
    origin = dashboard.server.origin;
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
  });
  after(() => dashboard.close());

  it("shows the welcome phase on the first run", async () => {
    await page.goto(origin + "/");
    await page.locator('[data-screen="welcome"]').waitFor();
    assert.equal(await page.locator(".app-shell").count(), 0);
  });

  it("shows the application shell once this computer is chosen", async () => {
    const chosen = await dashboard.request("POST", "/api/app/mode", { mode: "local" });
    assert.equal(chosen.status, 200);
    const modeRead = page.waitForResponse((r) => r.url() === `${dashboard.engine.base}/api/app/mode`);
    await page.reload();
    assert.equal((await modeRead).status(), 200);
    const nav = page.getByRole("navigation", { name: "Navigation principale" });
    await nav.waitFor();
    for (const name of MAIN_ENTRIES) await nav.getByRole("button", { name, exact: true }).waitFor();
    await nav.locator('[data-mode="local"]').getByText("Cet ordinateur").waitFor();
    await page.waitForFunction(() => document.title === "Tableau de bord · Vorlo");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "fr");
  });

  it("gives way to the bottom bar at 767 px, with four tabs and Plus", async () => {
    await page.setViewportSize({ width: 767, height: 800 });
    assert.equal(await page.getByRole("navigation", { name: "Navigation principale" }).isVisible(), false);
    const bar = page.getByRole("navigation", { name: "Navigation mobile" });
    await bar.waitFor();
    const tabs = await bar.locator("[data-tab]").allInnerTexts();
    assert.deepEqual(tabs.map((t) => t.trim()), ["Accueil", "Souvenirs", "Graphe", "Suivi", "Plus"]);
    await bar.getByRole("button", { name: "Plus" }).click();
    const drawer = page.getByRole("dialog", { name: "Plus" });
    for (const name of ["Connecter une IA", "Réglages", "Vorlo Cloud"]) await drawer.getByRole("button", { name, exact: true }).waitFor();
    await drawer.getByRole("button", { name: "Réglages", exact: true }).click();
    await page.waitForFunction(() => document.title === "Réglages · Vorlo");
    assert.equal(await drawer.count(), 0);
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  it("shows the engine banner on a down event and hides it on up", async () => {
    const dispatch = (state) =>
      page.evaluate((s) => window.dispatchEvent(new CustomEvent("vorlo-engine", { detail: { state: s } })), state);
    await dispatch("down");
    await page.getByRole("status").filter({ hasText: "Le moteur ne répond plus." }).waitFor();
    await dispatch("up");
    await page.locator(".eng-banner").waitFor({ state: "detached" });
  });

  it("speaks English for an English browser", async () => {
    const { page: english } = await dashboard.open({ locale: "en-US" });
    await english.goto(origin + "/");
    await english.getByRole("navigation", { name: "Main navigation" }).getByText("This computer").waitFor();
    await english.waitForFunction(() => document.title === "Dashboard · Vorlo");
  });

  it("shows the not-found page for another route, and the static one at /404", async () => {
    await page.goto(origin + "/nowhere");
    await page.getByRole("heading", { name: "Page introuvable" }).waitFor();
    await page.goto(origin + "/404");
    await page.getByRole("link", { name: "Retour au tableau de bord" }).click();
    await page.waitForURL(origin + "/");
  });
});

describe("dashboard without the page globals", () => {
  it("keeps the loading screen, makes no request and applies the stored light theme", async () => {
    const { serveExport } = await import("./support/static-server.mjs");
    const { exportDir } = await import("./support/dashboard.mjs");
    const server = await serveExport(exportDir);
    const browser = await openBrowser();
    try {
      const requests = [];
      browser.page.on("request", (r) => requests.push(r.url()));
      const errors = [];
      browser.page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
      await browser.page.goto(server.origin + "/");
      // Once the app runs and shows its loading screen, it has half a second to show a fault.
      await browser.page.locator(".app-loading svg").waitFor();
      await browser.page.waitForTimeout(500);
      assert.equal(await browser.page.locator(".app-loading svg").count(), 1);
      assert.deepEqual(requests.filter((u) => !u.startsWith(server.origin)), []);
      assert.deepEqual(errors, []);
      // The theme pre-script runs under the page's policy, by its hash.
      assert.equal(await browser.page.evaluate(() => document.documentElement.dataset.theme ?? null), null);
      await browser.page.evaluate(() => localStorage.setItem("vorlo-theme", "light"));
      await browser.page.reload();
      assert.equal(await browser.page.evaluate(() => document.documentElement.dataset.theme), "light");
    } finally {
      await browser.close();
      await server.close();
    }
  });
});
