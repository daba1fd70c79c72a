// The passes of a cloud frame, one function each, in drawing order. Each reads the scene and
// leaves the context's transform and compositing as it found them.
import { importanceGrey, graphPalette, type CanvasTheme, type GraphPalette } from "./palette";
import { DiscBatch } from "./discBatch";
import { GlowBatch } from "./glowBatch";
import { addBent, drawComet, pathPoint, type Ctx, type Seg } from "./primitives";
import type { CloudScene, GraphNode, Lang, Point } from "../model";

export interface Star {
  x: number;
  y: number;
  size: number;
  base: number;
}

/** Stars of the dark background, one per 7,000 square pixels. */
export function makeStars(W: number, H: number, random: () => number = Math.random): Star[] {
  const n = Math.floor((W * H) / 7000 + 0.5);
  const stars: Star[] = [];
  for (let i = 0; i < n; i++) {
    stars.push({ x: random() * W, y: random() * H, size: random() < 0.85 ? 0.6 : 1.2, base: 0.12 + 0.4 * random() });
  }
  return stars;
}

/** What the passes draw with besides the scene. */
export interface CloudStyle {
  theme: CanvasTheme;
  pal: GraphPalette;
  font: string;
  lang: Lang;
  labelsOn: boolean;
  /** More than one theme present: the theme names are drawn. */
  severalThemes: boolean;
  /** The cloud's glow sprite. */
  sprite: CanvasImageSource;
}

const dark = (s: CloudStyle) => s.theme === "dark";

/** Light adds up in the dark theme. */
function additive(ctx: Ctx, style: CloudStyle): void {
  ctx.globalCompositeOperation = dark(style) ? "lighter" : "source-over";
}

export function drawStars(ctx: Ctx, scene: CloudScene, stars: readonly Star[]): void {
  ctx.fillStyle = "#f5f4f1";
  for (const s of stars) {
    const a = scene.reduced ? 0.6 * s.base : s.base * (0.45 + 0.35 * Math.sin(0.0011 * scene.t + 0.37 * s.x + s.y));
    if (a <= 0) continue;
    ctx.globalAlpha = a;
    ctx.fillRect(s.x, s.y, s.size, s.size);
  }
}

function centreOf(scene: CloudScene, node: GraphNode): Point | undefined {
  return node.project ? scene.centres.get(node.project) : undefined;
}

// The line passes are stroked with normal compositing: additive strokes cost tens of
// milliseconds a frame in software rendering, and over the dark background the two differ by
// the line's opacity times the background (a few levels of grey at most).

/** Spokes from each memory's project centre: the unlit ones faint (with focus), then the lit. */
export function drawSpokes(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  const { nodes, px, py, lit, K, focus } = scene;
  ctx.globalCompositeOperation = "source-over";
  ctx.strokeStyle = style.pal.edge;
  ctx.lineWidth = 0.55 / scene.view.scale;
  const stroke = (wantLit: number, alpha: number) => {
    ctx.beginPath();
    for (let i = 0; i < nodes.length; i++) {
      if (lit[i] !== wantLit) continue;
      const c = centreOf(scene, nodes[i]);
      if (!c) continue;
      ctx.moveTo(c.x, c.y);
      ctx.lineTo(px[i], py[i]);
    }
    ctx.globalAlpha = alpha;
    ctx.stroke();
  };
  if (focus) stroke(0, 0.025 * K);
  stroke(1, (focus ? 0.4 : 0.24) * K);
}

export function drawCoreLines(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  const { core } = scene;
  ctx.globalCompositeOperation = "source-over";
  ctx.strokeStyle = style.pal.edge;
  ctx.lineWidth = 0.8 / scene.view.scale;
  ctx.beginPath();
  for (const c of scene.centres.values()) {
    ctx.moveTo(core.x, core.y);
    ctx.lineTo(c.x, c.y);
  }
  ctx.globalAlpha = (scene.focus ? 0.03 : 0.09) * scene.K;
  ctx.stroke();
}

/** Links within a project faint; with focus, the lit links (across projects too) bright. */
export function drawLinks(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  const { edges, px, py, lit, K, focus } = scene;
  const spx = 1 / scene.view.scale;
  ctx.globalCompositeOperation = "source-over";
  ctx.strokeStyle = style.pal.edge;
  ctx.lineWidth = 0.6 * spx;
  ctx.beginPath();
  for (const e of edges) {
    const a = e.source.idx;
    const b = e.target.idx;
    if (focus && lit[a] && lit[b]) continue;
    if ((e.source.project ?? "") !== (e.target.project ?? "")) continue;
    addBent(ctx, px[a], py[a], px[b], py[b]);
  }
  ctx.globalAlpha = (focus ? 0.02 : 0.05) * K;
  ctx.stroke();
  if (!focus) return;
  ctx.lineWidth = 1.1 * spx;
  ctx.beginPath();
  for (const e of edges) {
    const a = e.source.idx;
    const b = e.target.idx;
    if (lit[a] && lit[b]) addBent(ctx, px[a], py[a], px[b], py[b]);
  }
  ctx.globalAlpha = 0.5 * K;
  ctx.stroke();
}

/** Ambient pulses: five dots running along a link or a spoke, the head brightest. */
export function drawPulses(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  if (!scene.pulses) return;
  const { t, edges, nodes, px, py } = scene;
  const spx = 1 / scene.view.scale;
  const E = edges.length;
  const seg: Seg = { x0: 0, y0: 0, x1: 0, y1: 0 };
  const dots: { x: number; y: number; head: boolean; strength: number }[] = [];
  for (const pulse of scene.pulses) {
    const life = (t - pulse.start) / pulse.dur;
    if (life < 0 || life > 1) continue;
    let bent: boolean;
    if (pulse.edge < E) {
      const e = edges[pulse.edge];
      seg.x0 = px[e.source.idx];
      seg.y0 = py[e.source.idx];
      seg.x1 = px[e.target.idx];
      seg.y1 = py[e.target.idx];
      bent = true;
    } else {
      const i = pulse.edge - E;
      const c = nodes[i] && centreOf(scene, nodes[i]);
      if (!c) continue;
      seg.x0 = c.x;
      seg.y0 = c.y;
      seg.x1 = px[i];
      seg.y1 = py[i];
      bent = false;
    }
    let e = life * life * (3 - 2 * life);
    if (pulse.reverse) e = 1 - e;
    const fade = Math.sin(Math.PI * life);
    for (let j = 4; j >= 0; j--) {
      const s = pulse.reverse ? e + 0.025 * j : e - 0.025 * j;
      if (s < 0 || s > 1) continue;
      const [x, y] = pathPoint(seg, s, bent);
      dots.push({ x, y, head: j === 0, strength: fade * (1 - j / 5) });
    }
  }
  additive(ctx, style);
  const glows = new GlowBatch(ctx, style.sprite);
  for (const d of dots) glows.glow(d.x, d.y, (d.head ? 9 : 5) * spx, 0.55 * d.strength);
  glows.end();
  ctx.fillStyle = style.pal.hub;
  const side = 1.4 * spx;
  for (const d of dots) {
    if (d.strength <= 0) continue;
    ctx.globalAlpha = Math.min(1, d.strength);
    ctx.fillRect(d.x - side / 2, d.y - side / 2, side, side);
  }
}

/** Birth rings and recall highlights, then every memory's glow. */
export function drawMemoryGlows(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  const { px, py, glowR, glowA } = scene;
  additive(ctx, style);
  const glows = new GlowBatch(ctx, style.sprite);
  for (const g of scene.effectGlows) glows.glow(g.x, g.y, g.r, g.a);
  for (let i = 0; i < scene.nodes.length; i++) glows.glow(px[i], py[i], glowR[i], glowA[i]);
  glows.end();
}

const discColours = new Map<CanvasTheme, string[]>();

/** Disc colours by index: 0 the hub colour, 1 to 10 the grey of each importance. */
function discPalette(theme: CanvasTheme): string[] {
  let list = discColours.get(theme);
  if (!list) {
    list = [graphPalette[theme].hub];
    for (let i = 1; i <= 10; i++) list.push(importanceGrey(i, theme));
    discColours.set(theme, list);
  }
  return list;
}

/** The memories' discs, in list order (copies of ready-made discs); the strong ones ringed. */
export function drawDiscs(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  const { px, py, discR, discA, discColour, nodes } = scene;
  const colours = discPalette(style.theme);
  additive(ctx, style);
  const discs = new DiscBatch(ctx);
  for (let i = 0; i < nodes.length; i++) {
    if (discA[i] > 0) discs.disc(px[i], py[i], discR[i], colours[discColour[i]], discA[i]);
  }
  discs.end();
  if (!scene.anyStrong) return;
  ctx.globalAlpha = scene.K;
  ctx.strokeStyle = style.pal.hub;
  ctx.lineWidth = 1.5 / scene.view.scale;
  ctx.beginPath();
  for (let i = 0; i < nodes.length; i++) {
    if (discColour[i] !== 0) continue;
    ctx.moveTo(px[i] + discR[i], py[i]);
    ctx.arc(px[i], py[i], discR[i], 0, 2 * Math.PI);
  }
  ctx.stroke();
}

/** The comets and links of the recall animations, at this frame's drawn positions. */
export function drawRecall(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  if (!scene.recall.length) return;
  const { px, py, core, centres } = scene;
  const spx = 1 / scene.view.scale;
  const hub = style.pal.hub;
  additive(ctx, style);
  const at = (node: GraphNode) => ({ x: px[node.idx], y: py[node.idx] });
  const hubAt = (p: string) => centres.get(p) ?? core;
  for (const piece of scene.recall) {
    let seg: Seg;
    let bent = false;
    if (piece.kind === "coreToHub") {
      const h = hubAt(piece.project);
      seg = { x0: core.x, y0: core.y, x1: h.x, y1: h.y };
    } else if (piece.kind === "hubToMemory") {
      const h = hubAt(piece.project);
      const m = at(piece.node);
      seg = { x0: h.x, y0: h.y, x1: m.x, y1: m.y };
    } else if (piece.kind === "link") {
      const a = at(piece.from);
      const b = at(piece.to);
      seg = { x0: a.x, y0: a.y, x1: b.x, y1: b.y };
      bent = true;
      ctx.globalAlpha = 0.35 * piece.visibility;
      ctx.strokeStyle = hub;
      ctx.lineWidth = spx;
      ctx.beginPath();
      addBent(ctx, a.x, a.y, b.x, b.y);
      ctx.stroke();
    } else {
      const m = at(piece.node);
      seg = { x0: m.x, y0: m.y, x1: core.x, y1: core.y };
      bent = true;
    }
    drawComet(ctx, seg, piece.progress, bent, piece.opacity, hub, style.sprite, spx);
  }
  ctx.globalCompositeOperation = "source-over";
}

/** The core, when more than one project has memories shown: glow, disc and two turning arcs. */
export function drawCore(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  if (scene.centres.size <= 1) return;
  const { core, flare, K, t, reduced } = scene;
  const spx = 1 / scene.view.scale;
  const hub = style.pal.hub;
  const b = reduced ? 1 : 1 + 0.06 * Math.sin(0.0016 * t);
  additive(ctx, style);
  const glows = new GlowBatch(ctx, style.sprite);
  glows.glow(core.x, core.y, (64 + 90 * flare) * b * spx, (0.55 + 0.45 * flare) * K);
  glows.end();
  ctx.globalCompositeOperation = "source-over";
  ctx.globalAlpha = K;
  ctx.fillStyle = hub;
  ctx.beginPath();
  ctx.arc(core.x, core.y, (9 + 4 * flare) * spx, 0, 2 * Math.PI);
  ctx.fill();
  const rho = reduced ? 0 : 0.0004 * t;
  ctx.strokeStyle = hub;
  ctx.lineWidth = 1.2 * spx;
  ctx.globalAlpha = (0.6 + 0.4 * flare) * K;
  ctx.beginPath();
  ctx.arc(core.x, core.y, (20 + 4 * flare) * spx, rho, rho + 1.9);
  ctx.stroke();
  ctx.globalAlpha = (0.35 + 0.4 * flare) * K;
  ctx.beginPath();
  ctx.arc(core.x, core.y, (30 + 4 * flare) * spx, Math.PI - 0.7 * rho, Math.PI - 0.7 * rho + 1.2);
  ctx.stroke();
}

/** Project hubs: a breathing glow and a disc each. */
export function drawHubs(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
  for (const h of scene.hubs) {
    additive(ctx, style);
    const glows = new GlowBatch(ctx, style.sprite);
    glows.glow(h.x, h.y, 7 * h.size * h.breath, 0.5 * h.opacity);
    glows.end();
    ctx.globalCompositeOperation = "source-over";
    ctx.globalAlpha = h.opacity;
    ctx.fillStyle = style.pal.hub;
    ctx.beginPath();
    ctx.arc(h.x, h.y, h.size, 0, 2 * Math.PI);
    ctx.fill();
  }
}
