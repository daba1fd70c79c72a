// Whole-frame rate of the graph's cloud with 1,000 memories and their links, in headless Chromium
// and in the shell's own engine (WebKitGTK, through dashboard_frame_probe of the build under
// Xvfb): on the home screen, while the layout moves and at rest, with the shell's and its web
// processes' processor use. A frame is the interval between two animation frames, so it includes
// the rasterisation and compositing that follow the page's callback; where the cloud is drawn by
// a thread of its own, it is the interval between two pictures shown on the canvas. Each engine
// also gives a reference: a bare canvas of the graph's size filled on every frame. Each engine's
// lines end with the machine's load, which these figures follow closely.
import { readFileSync, readdirSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { startDashboard } from "../e2e/support/dashboard.mjs";
import { engineRequest, startEngine } from "../e2e/support/engine.mjs";
import { probeMissing, runInProbe } from "../e2e/support/frame-probe.mjs";

const settings = {
  memories: 1000,
  projects: ["vorlo-app", "Budget Maison", "marathon", "japan trip", "seo client", "linux config", "crypto", "famille", "gym", "misc"],
  windowMs: 4000,
  // From full heat the layout rests after 528 pictures.
  restFrames: 560,
};
const VIEWPORT = { width: 1280, height: 800 };
const pageScript = readFileSync(new URL("./support/graph-frames-page.js", import.meta.url), "utf8");
const withSettings = `window.__GRAPH_BENCH__ = ${JSON.stringify(settings)};\n${pageScript}`;
const engines = (process.env.GRAPH_BENCH_ENGINES ?? "chromium,webkit").split(",");

/** Processor time (clock ticks) of this process's descendants: the browser's processes. */
function browserTicks() {
  const table = new Map();
  for (const id of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${id}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      table.set(Number(id), { parent: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {
      // the process ended meanwhile
    }
  }
  let web = 0;
  for (const [pid, { ticks }] of table) {
    for (let p = table.get(pid)?.parent; p > 1; p = table.get(p)?.parent ?? 0) {
      if (p === process.pid) {
        web += ticks;
        break;
      }
    }
  }
  return { web, shell: 0, hz: 100 };
}

const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : "-");
function print(engine, result) {
  if (result.error) return console.log(`${engine}: failed: ${result.error}`);
  if (result.stage) console.log(`${engine}: the graph's canvas is ${result.stage.join(" × ")} CSS pixels`);
  for (const phase of ["home", "moving", "rest", "floor"]) {
    const r = result[phase];
    if (!r) continue;
    const use =
      engine === "Chromium"
        ? `browser ${Math.round(r.webCore * 100)} % of a core`
        : `web process ${Math.round(r.webCore * 100)} % of a core, shell ${Math.round(r.shellCore * 100)} %` +
          (r.xCore === undefined ? "" : `, X server ${Math.round(r.xCore * 100)} %`);
    const cpu = r.webCore === undefined ? "" : `; processor: ${f1(r.cpuMsPerFrame)} ms a frame, ${use}`;
    const label = {
      home: "home screen",
      moving: "graph, layout moving",
      rest: "graph, at rest",
      floor: "reference, a bare canvas of the graph's size filled every frame",
    }[phase];
    console.log(
      `${engine} ${label}: ${f1(r.fps)} fps (frame median ${f1(r.medianFrameMs)} ms, p95 ${f1(r.p95FrameMs)} ms; callback median ${f1(r.medianCallbackMs)} ms; ${r.frames} frames)${cpu}`,
    );
  }
  // The graph's rate as a share of what the engine gives a bare canvas in the same run.
  const floor = result.floor?.fps;
  if (floor > 0) {
    const share = (phase) => (result[phase] ? `${Math.round((100 * result[phase].fps) / floor)} %` : "-");
    console.log(`${engine} graph against the bare canvas: at rest ${share("rest")}, layout moving ${share("moving")}`);
  }
}

async function chromiumRun() {
  const dashboard = await startDashboard();
  if (dashboard.skip) return { error: `skipped (${dashboard.skip})` };
  try {
    await dashboard.request("POST", "/api/app/mode", { mode: "local" });
    const { page, context } = await dashboard.open({ locale: "en-US", viewport: VIEWPORT });
    await page.exposeFunction("__benchCpu", browserTicks);
    await context.addInitScript(withSettings);
    await page.goto(dashboard.server.origin + "/");
    const handle = await page.waitForFunction(() => window.__GRAPH_BENCH_RESULT__, null, { timeout: 600_000, polling: 500 });
    return await handle.jsonValue();
  } finally {
    await dashboard.close();
  }
}

async function webkitRun() {
  const missing = probeMissing();
  if (missing) return { error: `skipped (${missing})` };
  const engine = await startEngine({ origin: "vorlo://localhost" });
  try {
    const mode = await engineRequest(engine, "POST", "/api/app/mode", { mode: "local" });
    if (mode.status !== 200) return { error: `setting the mode answered ${mode.status}` };
    const { report, error } = await runInProbe(engine, withSettings, [VIEWPORT.width, VIEWPORT.height]);
    return report ?? { error };
  } finally {
    await engine.stop();
  }
}

const load = () => loadavg()[0].toFixed(1);
for (const engine of engines) {
  const run = engine === "webkit" ? webkitRun : chromiumRun;
  const name = engine === "webkit" ? "shell (WebKitGTK)" : "Chromium";
  const before = load();
  print(name, await run().catch((e) => ({ error: String(e.message ?? e) })));
  console.log(`${name}: machine load ${before} before, ${load()} after (1-minute average, ${cpus().length} processors)`);
}
