// The graph's legend at 1280 × 800, in Chromium against a real engine holding eight projects:
// every project can be reached in it, and while some are out of sight the legend says so.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";
import { settled } from "./support/settled.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# graph legend e2e skipped: ${dashboard.skip}`);

const PROJECTS = ["vorlo-app", "Budget Maison", "marathon", "japan trip", "seo client", "linux config", "crypto", "famille"];
const SEED = PROJECTS.flatMap((project, p) =>
  Array.from({ length: 3 }, (_, i) => ({ content: `Souvenir ${p}-${i} du projet ${project}`, project, type: "note", importance: 5 })),
);

describe("the graph's legend", { skip: dashboard.skip ?? false }, () => {
  let page;
  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    assert.equal((await dashboard.request("POST", "/api/memory/import", { data: SEED, overwrite: false })).status, 200);
    ({ page } = await dashboard.open({ locale: "en-US", viewport: { width: 1280, height: 800 } }));
    await page.goto(dashboard.server.origin + "/");
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Graph", exact: true }).click();
    await page.locator(".gr-legend-head", { hasText: "Neurons · 8" }).waitFor();
    await settled(page);
  });
  after(() => dashboard.close());

  it("reaches every project, and shows while some are out of sight", async () => {
    const body = page.locator(".gr-legend-body");
    const hidden = await body.evaluate((el) => el.scrollHeight > el.clientHeight + 1);
    if (hidden) {
      await page.locator(".gr-legend-body.is-more-below").waitFor();
      await page.locator(".gr-legend-more").waitFor();
    }
    for (const project of PROJECTS) {
      const chip = body.getByRole("button", { name: new RegExp(`^${project} \\d+$`) });
      await chip.scrollIntoViewIfNeeded();
      const [box, shown] = [await body.boundingBox(), await chip.boundingBox()];
      assert.ok(shown.y >= box.y - 1 && shown.y + shown.height <= box.y + box.height + 1, `${project} can be brought into the legend`);
    }
    await body.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.locator(".gr-legend-body:not(.is-more-below)").waitFor();
    if (hidden) await page.locator(".gr-legend-body.is-more-above").waitFor();
    assert.equal(await page.locator(".gr-legend-more").count(), 0);
  });
});
