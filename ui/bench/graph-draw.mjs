// Frame rate and frame cost of the graph's cloud in headless Chromium (software rendering) with
// 1,000 memories and their links: while the layout is hot, and at rest. The time of each
// animation-frame callback is measured in the page; at rest the layout no longer ticks, so the
// callback is the drawing alone. GRAPH_PROFILE=1 adds the functions that took the most time.
import { startDashboard } from "../e2e/support/dashboard.mjs";

const MEMORIES = 1000;
const PROJECTS = ["vorlo-app", "Budget Maison", "marathon", "japan trip", "seo client", "linux config", "crypto", "famille", "gym", "misc"];
const WINDOW_MS = 3000;

function syntheticGraph() {
  const nodes = [];
  for (let i = 0; i < MEMORIES; i++) {
    nodes.push({
      id: "m" + i,
      label: `Note: memory ${i} about the project ${PROJECTS[i % PROJECTS.length]}`,
      content: "",
      project: PROJECTS[i % PROJECTS.length],
      type: "note",
      importance: 1 + (i % 10),
      tags: ["t" + (i % 7)],
      created_at: "2026-01-01T00:00:00Z",
    });
  }
  const edges = [];
  for (let i = 0; i < MEMORIES; i++) {
    edges.push({ source: "m" + i, target: "m" + ((i + PROJECTS.length) % MEMORIES) });
    if (i % 3 === 0) edges.push({ source: "m" + i, target: "m" + ((i * 7 + 1) % MEMORIES) });
  }
  return { nodes, edges };
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? NaN;
  return { median: at(0.5), p95: at(0.95) };
};

const dashboard = await startDashboard();
if (dashboard.skip) {
  console.log(`graph-draw: skipped (${dashboard.skip})`);
  process.exit(0);
}
try {
  await dashboard.request("POST", "/api/app/mode", { mode: "local" });
  const graph = syntheticGraph();
  const { page, context } = await dashboard.open({ locale: "en-US", viewport: { width: 1280, height: 800 } });
  await context.addInitScript(() => {
    const frames = [];
    window.__frames = frames;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (fn) =>
      raf((t) => {
        const start = performance.now();
        fn(t);
        frames.push([start, performance.now() - start]);
      });
  });
  let served = { nodes: [], edges: [] };
  await page.route(/\/api\/memory\/graph/, (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(served), headers: { "Access-Control-Allow-Origin": "*" } }),
  );
  await page.goto(dashboard.server.origin + "/");
  await page.getByRole("button", { name: "Graph", exact: true }).first().click();
  await page.getByText("Your graph will appear here").waitFor();

  const measure = async (label) => {
    const from = await page.evaluate(() => performance.now());
    await page.waitForTimeout(WINDOW_MS);
    const frames = await page.evaluate((t0) => window.__frames.filter(([start]) => start >= t0), from);
    const fps = (frames.length * 1000) / WINDOW_MS;
    const { median, p95 } = stats(frames.map(([, ms]) => ms));
    console.log(`${label}: ${fps.toFixed(1)} fps, frame callback median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms (${frames.length} frames)`);
  };
  // The ceiling of this machine: the same loop over an empty cloud (background and stars).
  await measure("empty cloud (background only)");
  served = graph;
  await page.getByRole("button", { name: "Refresh", exact: true }).click();
  await page.locator(".gr-density-count").filter({ hasText: `${MEMORIES} nodes` }).waitFor();
  const loaded = await page.evaluate(() => window.__frames.length);
  await measure("cloud, hot layout");
  // From full heat the layout rests after 528 frames; wait for them whatever the frame rate.
  await page.waitForFunction((n) => window.__frames.length > n + 560, loaded, { timeout: 600_000, polling: 500 });
  await measure("cloud, at rest (drawing alone)");
  if (process.env.GRAPH_PROFILE) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
    await page.waitForTimeout(WINDOW_MS);
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const dt = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    profile.samples.forEach((id, i) => {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}`;
      self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
    });
    for (const [k, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`  ${ms.toFixed(0)} ms  ${k}`);
  }
} finally {
  await dashboard.close();
}
