// Tab and Shift+Tab in a memory's drawer and in its delete confirmation, in Chromium against a
// real engine: the focus cycles through the dialog's controls and never reaches the page.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# dialog focus e2e skipped: ${dashboard.skip}`);

const CONTENT = "Le rooibos du matin, sans sucre";

/** The accessible name of what has the focus after each of the presses. */
async function focusAfter(page, key, presses) {
  const seen = [];
  for (let i = 0; i < presses; i++) {
    await page.keyboard.press(key);
    seen.push(
      await page.evaluate(() => {
        const el = document.activeElement;
        return !el || el === document.body ? "<body>" : (el.getAttribute("aria-label") ?? el.textContent).trim();
      }),
    );
  }
  return seen;
}

describe("focus in the drawer and the confirmation", { skip: dashboard.skip ?? false }, () => {
  let page;

  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    const seeded = await dashboard.request("POST", "/api/memory/import", { data: [{ content: CONTENT, type: "preference", project: "maison" }], overwrite: false });
    assert.equal(seeded.status, 200);
    ({ page } = await dashboard.open({ locale: "en-US" }));
    await page.goto(dashboard.server.origin + "/");
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Memories", exact: true }).click();
    await page.locator(".mem-card").filter({ hasText: CONTENT }).click();
    await page.getByRole("dialog").getByText(CONTENT).waitFor();
  });
  after(() => dashboard.close());

  it("Tab and Shift+Tab cycle Close and Delete in the drawer", async () => {
    assert.deepEqual(await focusAfter(page, "Tab", 4), ["Close", "Delete", "Close", "Delete"]);
    assert.deepEqual(await focusAfter(page, "Shift+Tab", 4), ["Close", "Delete", "Close", "Delete"]);
  });

  it("Tab and Shift+Tab cycle Cancel and Delete in the confirmation", async () => {
    await page.getByRole("dialog").getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete this memory?" });
    await confirm.waitFor();
    assert.deepEqual(await focusAfter(page, "Tab", 3), ["Delete", "Cancel", "Delete"]);
    assert.deepEqual(await focusAfter(page, "Shift+Tab", 3), ["Cancel", "Delete", "Cancel"]);
  });
});
