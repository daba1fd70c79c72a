// Runs in the dashboard inside dashboard_frame_probe, before the page's own scripts: serves a
// small graph, opens the graph view, waits for 30 pictures from the cloud's drawing thread, and
// reports how many drawing threads started and whether the canvas shows something.
(() => {
  if (window.top !== window) return;
  const bridge = () => window.__VORLO_BRIDGE__;
  const nodes = Array.from({ length: 40 }, (_, i) => ({ id: "m" + i, label: "memory " + i, content: "", project: "p" + (i % 4), type: "note", importance: 1 + (i % 10), tags: [], created_at: "2026-01-01T00:00:00Z" }));
  const edges = nodes.slice(1).map((n, i) => ({ source: nodes[i].id, target: n.id }));
  const pageFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    if (/\/memory\/graph(\?|$)/.test(url)) return Promise.resolve(new Response(JSON.stringify({ nodes, edges }), { status: 200, headers: { "Content-Type": "application/json" } }));
    return pageFetch(input, init);
  };
  let threads = 0;
  let fromThread = 0;
  let pictures = 0;
  // Resolves once 30 pictures came from the drawing thread and were shown.
  let thirty;
  const thirtyShown = new Promise((done) => (thirty = done));
  const counted = () => fromThread >= 30 && pictures >= 30 && thirty();
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(url, options) {
      super(url, options);
      if (!/cloudWorker/.test(String(url))) return;
      threads++;
      this.addEventListener("message", () => (fromThread++, counted()));
    }
  };
  const context = window.ImageBitmapRenderingContext.prototype;
  const show = context.transferFromImageBitmap;
  context.transferFromImageBitmap = function (bitmap) {
    pictures++;
    const shown = show.call(this, bitmap);
    counted();
    return shown;
  };
  const run = async () => {
    const graphButton = () => [...document.querySelectorAll("button, a")].find((b) => /^(Graph|Graphe)$/.test(b.textContent.trim()));
    (await appears(graphButton)).click();
    await thirtyShown;
    const canvas = document.querySelector(".gr-canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const g = copy.getContext("2d");
    g.drawImage(canvas, 0, 0);
    const pixels = g.getImageData(0, 0, copy.width, copy.height).data;
    let lit = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) lit++;
    await bridge().invoke("report", { threads, shown: lit > pixels.length / 8 });
  };
  const begin = () => run().catch((e) => bridge()?.invoke("report", { error: String(e) }));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", begin);
  else begin();
})();
