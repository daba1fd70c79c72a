// Runs inside the dashboard page (Chromium or the shell's WebKit) before its own scripts. It serves
// a synthetic graph in place of the engine's "/memory/graph", opens the graph view, and measures
// whole frames: the interval between successive animation frames, whatever work the page and the
// engine do in between, or between two pictures shown where a thread draws the cloud. Then, on
// the home screen, the same for a bare canvas of the graph's size filled on every frame, as a
// reference for what the engine gives a canvas of that size that changes on every frame. Settings come from window.__GRAPH_BENCH__; the result goes to the shell's
// "report" command when the page runs in the shell, else to window.__GRAPH_BENCH_RESULT__.
(() => {
  const cfg = window.__GRAPH_BENCH__;
  if (!cfg || window.top !== window) return;
  const bridge = () => window.__VORLO_BRIDGE__;

  const graph = (() => {
    const nodes = [];
    const edges = [];
    const n = cfg.memories;
    const projects = cfg.projects;
    for (let i = 0; i < n; i++) {
      const project = projects[i % projects.length];
      nodes.push({
        id: "m" + i,
        label: `Note: memory ${i} about the project ${project}`,
        content: "",
        project,
        type: "note",
        importance: 1 + (i % 10),
        tags: ["t" + (i % 7)],
        created_at: "2026-01-01T00:00:00Z",
      });
      edges.push({ source: "m" + i, target: "m" + ((i + projects.length) % n) });
      if (i % 3 === 0) edges.push({ source: "m" + i, target: "m" + ((i * 7 + 1) % n) });
    }
    return JSON.stringify({ nodes, edges });
  })();
  const pageFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    if (/\/memory\/graph(\?|$)/.test(url)) {
      return Promise.resolve(new Response(graph, { status: 200, headers: { "Content-Type": "application/json" } }));
    }
    return pageFetch(input, init);
  };

  const frames = [];
  const callbacks = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) =>
    raf((t) => {
      const start = performance.now();
      fn(t);
      callbacks.push([start, performance.now() - start]);
    });
  // Where the cloud is drawn by a thread of its own, a frame is a picture shown on the canvas.
  const presents = [];
  const bitmapContext = window.ImageBitmapRenderingContext?.prototype;
  if (bitmapContext) {
    const show = bitmapContext.transferFromImageBitmap;
    bitmapContext.transferFromImageBitmap = function (bitmap) {
      presents.push(performance.now());
      return show.call(this, bitmap);
    };
  }
  const count = (t) => {
    frames.push(t);
    raf(count);
  };
  raf(count);

  const until = (test) =>
    new Promise((done) => {
      const check = () => (test() ? done() : setTimeout(check, 50));
      check();
    });
  const later = (ms) => new Promise((done) => setTimeout(done, ms));
  // Processor time so far: from the shell's bridge, or from the driver's binding in Chromium.
  const cpu = async () => (bridge() ? bridge().invoke("cpu") : window.__benchCpu ? window.__benchCpu() : null);

  const summary = (from, to) => {
    const shown = presents.filter((t) => t >= from && t <= to);
    const ts = shown.length > 1 ? shown : frames.filter((t) => t >= from && t <= to);
    const gaps = ts.slice(1).map((t, i) => t - ts[i]).sort((a, b) => a - b);
    const at = (p) => gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * p))] ?? NaN;
    const cb = callbacks.filter(([s]) => s >= from && s <= to).map(([, ms]) => ms).sort((a, b) => a - b);
    return {
      fps: ((ts.length - 1) * 1000) / (ts[ts.length - 1] - ts[0]),
      medianFrameMs: at(0.5),
      p95FrameMs: at(0.95),
      medianCallbackMs: cb[Math.floor(cb.length / 2)] ?? NaN,
      frames: ts.length,
    };
  };
  const measure = async () => {
    const from = performance.now();
    const before = await cpu();
    await later(cfg.windowMs);
    const after = await cpu();
    const result = summary(from, performance.now());
    if (before && after) {
      const secs = cfg.windowMs / 1000;
      result.webCore = (after.web - before.web) / after.hz / secs;
      result.shellCore = (after.shell - before.shell) / after.hz / secs;
      if (after.x !== undefined) result.xCore = (after.x - before.x) / after.hz / secs;
      result.cpuMsPerFrame = ((after.web + after.shell - before.web - before.shell) / after.hz) * 1000 / Math.max(1, result.frames);
    }
    return result;
  };

  // A reference for the graph: alone in the page (the rest hidden), a bare canvas of the graph's
  // size and place, filled with a new colour on every frame and shown as the graph's pictures are
  // (through a bitmap in the shell, drawn in place in a browser).
  const bareCanvas = async (box, homeButton) => {
    homeButton()?.click();
    await until(() => !document.querySelector(".gr-canvas"));
    const bare = document.createElement("canvas");
    bare.width = Math.round(box.width * devicePixelRatio);
    bare.height = Math.round(box.height * devicePixelRatio);
    Object.assign(bare.style, { position: "fixed", left: box.left + "px", top: box.top + "px", width: box.width + "px", height: box.height + "px", zIndex: 99 });
    const page = [...document.body.children];
    for (const e of page) e.style.visibility = "hidden";
    document.body.appendChild(bare);
    const viaBitmap = !!bridge();
    const hidden = viaBitmap ? new OffscreenCanvas(bare.width, bare.height) : bare;
    const g = hidden.getContext("2d");
    const screen = viaBitmap ? bare.getContext("bitmaprenderer") : null;
    let on = true;
    const fill = (t) => {
      if (!on) return;
      g.fillStyle = `hsl(${Math.round(t / 10) % 360} 40% 20%)`;
      g.fillRect(0, 0, bare.width, bare.height);
      if (screen) screen.transferFromImageBitmap(hidden.transferToImageBitmap());
      raf(fill);
    };
    raf(fill);
    const result = await measure();
    on = false;
    bare.remove();
    for (const e of page) e.style.visibility = "";
    return result;
  };

  const run = async () => {
    const navButton = (names) => () => [...document.querySelectorAll("button, a")].find((b) => names.test(b.textContent.trim()));
    const graphButton = navButton(/^(Graph|Graphe)$/);
    const homeButton = navButton(/^(Home|Accueil)$/);
    await until(graphButton);
    const home = await measure();
    graphButton().click();
    await until(() => {
      const shown = document.querySelector(".gr-density-count");
      return shown && shown.textContent.trim().startsWith(String(cfg.memories));
    });
    // The layout cools by one step a picture drawn, which may be fewer than the refreshes.
    const drawn = () => (bridge() ? presents.length : frames.length);
    const loaded = drawn();
    const moving = await measure();
    await until(() => drawn() > loaded + cfg.restFrames);
    const rest = await measure();
    const canvas = document.querySelector("canvas");
    const box = canvas?.getBoundingClientRect();
    const floor = box ? await bareCanvas(box, homeButton) : null;
    const result = { home, moving, rest, floor, stage: box ? [box.width, box.height] : null };
    if (bridge()) await bridge().invoke("report", result);
    window.__GRAPH_BENCH_RESULT__ = result;
  };
  const begin = () => run().catch((e) => bridge()?.invoke("report", { error: String(e) }));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", begin);
  else begin();
})();
