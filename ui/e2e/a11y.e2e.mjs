// axe-core over every screen of the dashboard, the open drawers and the delete confirmation, at
// 1280 and at 420 px wide, in Chromium against a real engine holding a few memories: no serious or
// critical finding.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";
import { settled } from "./support/settled.mjs";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# a11y e2e skipped: ${dashboard.skip}`);

const WIDTHS = [1280, 420];
const SEEDED = [
  { content: "Préfère le thé vert le matin", type: "preference", project: "famille" },
  { content: "Le service de facturation tourne sur Postgres 16", type: "technical_decision", project: "factures" },
  { content: "Rendre le rapport trimestriel avant vendredi", type: "todo", project: "factures" },
];
/** The side bar's entries, and how each screen shows it is ready. */
const SCREENS = [
  ["Home", '[data-screen="home"]'],
  ["Memories", '[data-screen="memories"]'],
  ["Graph", ".app-header"],
  ["Plans", '[data-screen="plans"]'],
  ["Connect an AI", '[data-screen="setup"] .cn-card'],
  ["Settings", '[data-screen="settings"] .set-card'],
  ["Vorlo Cloud", '[data-screen="cloud"]'],
];

/** Serious and critical findings on the page as the user sees it once still, one line each. */
async function findings(page) {
  await settled(page);
  await page.evaluate(axeSource);
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  return violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

async function checkAtEveryWidth(page, where) {
  const found = [];
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    for (const line of await findings(page)) found.push(`${where} at ${width} px: ${line}`);
  }
  await page.setViewportSize({ width: WIDTHS[0], height: 800 });
  return found;
}

describe("accessibility", { skip: dashboard.skip ?? false }, () => {
  let page;
  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/memory/import", { data: SEEDED, overwrite: false })).status, 200);
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
  });
  after(() => dashboard.close());

  it("the welcome screen", async () => {
    await page.goto(dashboard.server.origin + "/");
    const choice = page.getByRole("button", { name: /Utiliser Vorlo sur cet ordinateur/ });
    await choice.waitFor();
    assert.deepEqual(await checkAtEveryWidth(page, "welcome"), []);
    await choice.click();
    await page.getByRole("navigation", { name: "Navigation principale" }).waitFor();
  });

  it("every screen of the application", async () => {
    await page.evaluate(() => localStorage.setItem("vorlo-ui-lang", "en"));
    await dashboard.request("POST", "/api/settings/ui-lang", { lang: "en" });
    await page.reload();
    const nav = page.getByRole("navigation", { name: "Main navigation" });
    const found = [];
    for (const [entry, ready] of SCREENS) {
      await nav.getByRole("button", { name: entry, exact: true }).click();
      await page.locator(ready).first().waitFor();
      found.push(...(await checkAtEveryWidth(page, entry)));
    }
    assert.deepEqual(found, []);
  });

  it("the memory drawer, its delete confirmation and the narrow screen's More drawer", async () => {
    const nav = page.getByRole("navigation", { name: "Main navigation" });
    await nav.getByRole("button", { name: "Memories", exact: true }).click();
    await page.locator(".mem-card").first().click();
    const drawer = page.getByRole("dialog");
    await drawer.locator(".mem-drawer-content").waitFor();
    const found = await checkAtEveryWidth(page, "memory drawer");
    await drawer.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete this memory?" });
    await confirm.waitFor();
    found.push(...(await checkAtEveryWidth(page, "delete confirmation")));
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    await drawer.getByRole("button", { name: "Close" }).click();
    await drawer.waitFor({ state: "detached" });

    await page.setViewportSize({ width: 420, height: 800 });
    await page.getByRole("navigation", { name: "Mobile navigation" }).getByRole("button", { name: "More" }).click();
    await page.getByRole("dialog", { name: "More" }).waitFor();
    for (const line of await findings(page)) found.push(`More drawer at 420 px: ${line}`);
    await page.keyboard.press("Escape");
    await page.setViewportSize({ width: WIDTHS[0], height: 800 });
    assert.deepEqual(found, []);
  });
});
