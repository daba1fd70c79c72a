// The side bar and the Home figure follow the store from the first second, in Chromium against a
// real engine: a memory stored right after the application opens shows in both.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# live totals e2e skipped: ${dashboard.skip}`);

const SEEDED = [
  { content: "Arroser le citronnier le dimanche", type: "todo", project: "maison" },
  { content: "La chaudière se purge en octobre", type: "note", project: "maison" },
];

describe("totals from the first second", { skip: dashboard.skip ?? false }, () => {
  let page;
  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    assert.equal((await dashboard.request("POST", "/api/memory/import", { data: SEEDED, overwrite: false })).status, 200);
    ({ page } = await dashboard.open({ locale: "en-US" }));
  });
  after(() => dashboard.close());

  it("a memory stored as the application opens reaches the side bar and the Home figure", async () => {
    await page.goto(dashboard.server.origin + "/");
    const nav = page.getByRole("navigation", { name: "Main navigation" });
    const figure = page.locator('[data-screen="home"] .k-stat').filter({ hasText: "Memories" }).locator("strong");
    await nav.getByRole("button", { name: "maison 2" }).waitFor();
    await page.locator('[data-screen="home"] .k-stat strong', { hasText: /^2$/ }).first().waitFor();
    const stored = await dashboard.request("POST", "/api/memory/smart-store", { content: "Le robinet du jardin fuit", type: "note", extra_tags: [], force_project: "maison" });
    assert.equal(stored.status, 200);
    await nav.getByRole("button", { name: "maison 3" }).waitFor();
    await figure.filter({ hasText: /^3$/ }).waitFor();
  });
});
