// Layout in Chromium against a real engine: at 420 px the toast and the engine banner sit above
// the bottom bar, at full width less the margins, one above the other; empty states set their
// title apart from the lead; the model banner keeps clear of the window's edges.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";
import { settled } from "./support/settled.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# layout e2e skipped: ${dashboard.skip}`);

const MARGIN = 16;
const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe("layout", { skip: dashboard.skip ?? false }, () => {
  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
  });
  after(() => dashboard.close());

  it("at 420 px, the toast and the engine banner stand above the bar, full width, apart", async () => {
    const { page } = await dashboard.open({ locale: "en-US", viewport: { width: 420, height: 800 } });
    await page.goto(dashboard.server.origin + "/");
    const bar = page.getByRole("navigation", { name: "Mobile navigation" });
    await bar.getByRole("button", { name: "More" }).click();
    await page.getByRole("dialog", { name: "More" }).getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("radio", { name: "Ask me before saving" }).click();
    const toast = page.getByRole("alert").filter({ hasText: "Your AIs will ask you before saving." });
    await toast.waitFor();
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("vorlo-engine", { detail: { state: "down" } })));
    const banner = page.locator(".eng-banner");
    await banner.waitFor();
    await settled(page);

    const barBox = await box(bar);
    const shown = { toast: await box(toast), banner: await box(banner) };
    for (const [name, b] of Object.entries(shown)) {
      assert.ok(b.bottom <= barBox.top, `${name} ends above the bar (${b.bottom} > ${barBox.top})`);
      assert.equal(Math.round(b.left), MARGIN, `${name} left margin`);
      assert.equal(Math.round(420 - b.right), MARGIN, `${name} right margin`);
    }
    assert.ok(!overlap(shown.toast, shown.banner), "the toast leaves the banner uncovered");
    assert.ok(shown.toast.bottom <= shown.banner.top, "the toast stands above the banner");
  });

  it("an empty state's title differs from its lead in size, weight or colour", async () => {
    const { page } = await dashboard.open({ locale: "en-US" });
    await page.goto(dashboard.server.origin + "/");
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Memories", exact: true }).click();
    const empty = page.locator(".k-empty").first();
    await empty.waitFor();
    await settled(page);
    const look = (selector) =>
      empty.locator(selector).evaluate((el) => {
        const s = getComputedStyle(el);
        return { size: s.fontSize, weight: s.fontWeight, colour: s.color };
      });
    const [title, lead] = [await look("h2"), await look("p")];
    assert.ok(parseFloat(title.size) > parseFloat(lead.size), `title ${title.size} larger than lead ${lead.size}`);
    assert.notEqual(title.colour, lead.colour);
  });

  it("the model banner keeps clear of the window's top and of the side bar", async () => {
    const { page, context } = await dashboard.open({ locale: "en-US" });
    await context.route(/\/api\/models\/status$/, (route) =>
      route.fulfill({
        status: 200,
        contentType: "application/json",
        headers: { "Access-Control-Allow-Origin": "*" },
        body: JSON.stringify({ installed: false, state: "missing", size_mb: 90 }),
      }),
    );
    await page.goto(dashboard.server.origin + "/");
    const banner = page.locator(".mdl-banner");
    await banner.waitFor();
    await settled(page);
    const side = await box(page.getByRole("navigation", { name: "Main navigation" }));
    const b = await box(banner);
    assert.ok(b.top >= 16, `top gap ${b.top}`);
    assert.ok(b.left - side.right >= 16, `side gap ${b.left - side.right}`);
  });
});
