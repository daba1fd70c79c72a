// The memories view against a real engine: add a memory, find it by search, open it, delete it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# memories e2e skipped: ${dashboard.skip}`);

const CONTENT = "Le rooibos du matin, sans sucre";

describe("memories view", { skip: dashboard.skip ?? false }, () => {
  let page;

  before(async () => {
    const chosen = await dashboard.request("POST", "/api/app/mode", { mode: "local" });
    assert.equal(chosen.status, 200);
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
    await page.goto(dashboard.server.origin + "/");
    const nav = page.getByRole("navigation", { name: "Navigation principale" });
    await nav.getByRole("button", { name: "Souvenirs", exact: true }).click();
    await page.locator('[data-screen="memories"]').getByText("Aucun souvenir pour l'instant").waitFor();
  });
  after(() => dashboard.close());

  it("adds a memory through the add field and Enter", async () => {
    const field = page.getByRole("textbox", { name: "Ajouter un souvenir" });
    await field.fill(CONTENT);
    const stored = page.waitForResponse((r) => r.url().endsWith("/api/memory/smart-store"));
    await field.press("Enter");
    assert.equal((await stored).status(), 200);
    await page.locator(".mem-card").filter({ hasText: CONTENT }).waitFor();
    assert.equal(await field.inputValue(), "");
    const listed = await dashboard.request("GET", "/api/memory/list?limit=100&sort_by=date");
    assert.deepEqual(listed.value.memories.map((m) => m.content), [CONTENT]);
  });

  it("finds it by search, and shows the empty result for another word", async () => {
    const search = page.getByRole("searchbox", { name: "Rechercher" });
    const searched = page.waitForResponse((r) => r.url().endsWith("/api/memory/search"));
    await search.fill("rooibos");
    assert.equal((await searched).status(), 200);
    await page.locator(".mem-card").filter({ hasText: CONTENT }).waitFor();
    await search.fill("xylophone");
    await page.getByText("Rien ne correspond à «\u00a0xylophone\u00a0».").waitFor();
    await search.fill("rooibos");
    await page.locator(".mem-card").filter({ hasText: CONTENT }).waitFor();
  });

  it("opens it in the drawer and deletes it behind the confirmation", async () => {
    await page.locator(".mem-card").filter({ hasText: CONTENT }).click();
    const drawer = page.getByRole("dialog");
    await drawer.getByText(CONTENT).waitFor();
    await drawer.getByRole("button", { name: "Supprimer" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Supprimer ce souvenir ?" });
    const deleted = page.waitForResponse((r) => r.request().method() === "DELETE");
    await confirm.getByRole("button", { name: "Supprimer" }).click();
    assert.equal((await deleted).status(), 200);
    await drawer.waitFor({ state: "detached" });
    await page.getByText("Rien ne correspond à «\u00a0rooibos\u00a0».").waitFor();
    const listed = await dashboard.request("GET", "/api/memory/list?limit=100&sort_by=date");
    assert.deepEqual(listed.value.memories, []);
  });
});
