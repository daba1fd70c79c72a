// The memory graph against a real engine with a seeded store: drawing, search, the drawer and
// deletion, and the stored layout.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const dashboard = await startDashboard();
if (dashboard.skip) console.log(`# graph e2e skipped: ${dashboard.skip}`);

const PROJECTS = ["vorlo-app", "Budget Maison", "marathon", "japan trip"];
const SEED = PROJECTS.flatMap((project, p) =>
  Array.from({ length: 6 }, (_, i) => ({
    content: `Souvenir ${p}-${i} du projet ${project}`,
    project,
    type: "note",
    importance: 3 + ((p + i) % 7),
    tags: i === 0 ? ["repère"] : ["routine"],
  })),
);
// The only memory tagged "unique": the one the search finds.
SEED.push({ content: "Point de repère unique", project: "vorlo-app", type: "note", importance: 9, tags: ["unique"] });

/** Pixels clearly brighter than the dark background, outside a disc around the centre. */
function countBright(radius) {
  const canvas = document.querySelector(".gr-canvas");
  const ctx = canvas.getContext("2d");
  const { width, height } = canvas;
  const data = ctx.getImageData(0, 0, width, height).data;
  let count = 0;
  for (let y = 0; y < height; y += 2) {
    for (let x = 0; x < width; x += 2) {
      if ((x - width / 2) ** 2 + (y - height / 2) ** 2 < radius * radius) continue;
      const i = (y * width + x) * 4;
      if (data[i] + data[i + 1] + data[i + 2] > 3 * 90) count++;
    }
  }
  return count;
}

function brightPixels(page, keepOut) {
  return page.evaluate(countBright, keepOut);
}

/** A hash of the canvas's pixels. */
function canvasHash() {
  const canvas = document.querySelector(".gr-canvas");
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let h = 0;
  for (let i = 0; i < data.length; i += 7) h = (Math.imul(h, 31) + data[i]) | 0;
  return h;
}

/** Waits until two frames half a second apart are the same: the layout rests, the fit is done. */
async function waitForStill(page) {
  const frame = () => page.evaluate(canvasHash);
  let previous = await frame();
  for (;;) {
    await page.waitForTimeout(500);
    const next = await frame();
    if (next === previous) return;
    previous = next;
  }
}

/** Does `action`, waits (a look each frame) until the canvas has redrawn, then until it rests. */
async function afterRedraw(page, action) {
  const before = await page.evaluate(canvasHash);
  await action();
  // A look each frame through evaluate: a string predicate would need eval, which the page's policy forbids.
  while ((await page.evaluate(canvasHash)) === before) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
  await waitForStill(page);
}

describe("memory graph", { skip: dashboard.skip ?? false }, () => {
  let page;
  const openGraph = async () => {
    await page.goto(dashboard.server.origin + "/");
    await page.getByRole("navigation", { name: "Navigation principale" }).getByRole("button", { name: "Graphe", exact: true }).click();
    await page.locator(".gr-canvas").waitFor();
  };
  const nodeCount = async () => Number((await page.locator(".gr-density-count").innerText()).match(/\d+/)[0]);

  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    const seeded = await dashboard.request("POST", "/api/memory/import", { data: SEED, overwrite: false });
    assert.equal(seeded.value.imported, SEED.length);
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
    // Still motion: drawn positions are the layout's, so a memory can be aimed at.
    await page.emulateMedia({ reducedMotion: "reduce", colorScheme: "dark" });
    await openGraph();
  });
  after(() => dashboard.close());

  it("draws the memories", async () => {
    await page.locator(".gr-density-count").filter({ hasText: `${SEED.length} nœuds` }).waitFor();
    await page.waitForFunction(() => !document.querySelector(".gr-overlay"));
    await waitForStill(page);
    assert.ok((await brightPixels(page, 0)) > 50, "the canvas shows bright memories and hubs");
    const legend = await page.locator(".gr-legend-head").innerText();
    assert.match(legend, /Neurones · 4/i);
  });

  it("dims the other memories while a search matches", async () => {
    await waitForStill(page);
    const search = page.getByRole("searchbox", { name: "Rechercher un souvenir" });
    await afterRedraw(page, () => search.fill("unique"));
    const searching = await brightPixels(page, 40);
    await afterRedraw(page, () => search.fill(""));
    const all = await brightPixels(page, 40);
    assert.ok(searching * 2 < all, `dimmed ${searching} vs shown ${all}`);
    await afterRedraw(page, () => search.fill("unique"));
  });

  it("opens the drawer on a pressed memory and drops the memory once deleted", async () => {
    const box = await page.locator(".gr-canvas").boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const drawer = page.getByRole("dialog");
    await drawer.getByText("Point de repère unique").waitFor();
    const before = await nodeCount();
    await drawer.getByRole("button", { name: "Supprimer", exact: true }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Supprimer", exact: true }).click();
    await drawer.waitFor({ state: "detached" });
    assert.equal(await nodeCount(), before - 1);
    const stored = await dashboard.request("GET", "/api/memory/graph?limit=1000");
    assert.equal(stored.value.nodes.some((n) => n.label === "Point de repère unique"), false);
  });

  it("remembers the wheel layout after a reload", async () => {
    await page.getByRole("button", { name: "Roue", exact: true }).click();
    await page.locator(".gr-crumbs").waitFor();
    await page.reload();
    await openGraph();
    const wheel = page.getByRole("button", { name: "Roue", exact: true });
    await page.locator(".gr-crumbs").waitFor();
    assert.equal(await wheel.getAttribute("aria-pressed"), "true");
    assert.equal(await page.getByRole("button", { name: "Plein écran" }).count(), 0);
  });
});
