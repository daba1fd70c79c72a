// One frame of the cloud: motion, links, pulses, memories, recall comets, core, hubs, labels.
import {
  coreFlare,
  dropEndedEvents,
  HIGHLIGHT_MS,
  importanceOf,
  phaseOf,
  projectOf,
  recallPieces,
  themeLabel,
  themeOf,
  type GraphNode,
} from "../model";
import {
  cleanLabel,
  fadeLabel,
  hubLabelOption,
  hubObstacle,
  memoryLabelOptions,
  placeLabels,
  type Align,
  type Box,
  type LabelOption,
  type LabelRequest,
  type LabelState,
} from "./labels";
import { clampImportance, GLOW_COLOUR, graphPalette, importanceGrey, type CanvasTheme } from "./palette";
import type { PaintInput } from "./wheel";
import { addBent, discSprite, drawComet, drawGlow, ellipsize, fillBackground, glowSprite, pathPoint, spacedText, type Ctx, type Seg } from "./primitives";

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

export interface FrameInput extends PaintInput {
  stars: readonly Star[];
  /** The memory being dragged: it does not orbit. */
  dragged: GraphNode | null;
}

const frac = (v: number) => v - Math.floor(v);

/** The radius of a project hub with n shown memories, in world units. */
export function hubSize(n: number): number {
  return 9 * (0.8 + Math.min(0.6, 0.08 * Math.log2(1 + n)));
}
const WOBBLE = 4.5;
const ENTRY_MS = 1100;
const MAX_LABELLED = 1500;
const MAX_CANDIDATES = 160;
const TOOLBAR_BAND = 58;

interface Candidate {
  node: GraphNode;
  priority: number;
  text: string;
  gap: number;
  opacity: number;
  strong: boolean;
  x: number;
  y: number;
}

interface HubLabel {
  /** Index of its hub among the project centres. */
  hub: number;
  text: string;
  x: number;
  /** The bottom of its disc, in screen pixels. */
  y: number;
  priority: number;
  opacity: number;
}

/** Draws the cloud; keeps the label states and measured widths from frame to frame. */
export class CloudPainter {
  private labelStates = new Map<string, LabelState>();
  private widths = new Map<string, number>();
  private px = new Float64Array(0);
  private py = new Float64Array(0);
  private discImages = new Map<CanvasTheme, HTMLCanvasElement[]>();

  private measure(ctx: Ctx, font: string, text: string): number {
    const key = font + "\u0000" + text;
    let w = this.widths.get(key);
    if (w === undefined) {
      ctx.font = font;
      w = ctx.measureText(text).width;
      if (this.widths.size > 5000) this.widths.clear();
      this.widths.set(key, w);
    }
    return w;
  }

  /** Disc images by colour index: 0 the hub colour, 1 to 10 the grey of each importance. */
  private greys(theme: CanvasTheme): HTMLCanvasElement[] {
    let list = this.discImages.get(theme);
    if (!list) {
      list = [discSprite(graphPalette[theme].hub)];
      for (let i = 1; i <= 10; i++) list.push(discSprite(importanceGrey(i, theme)));
      this.discImages.set(theme, list);
    }
    return list;
  }

  draw(f: FrameInput): void {
    const { ctx, W, H, t, theme, model, ui } = f;
    const pal = graphPalette[theme];
    const dark = theme === "dark";
    const reduced = model.reducedMotion;
    const g = model.graph;
    const nodes = g.nodes;
    const view = model.view;
    const scale = view.scale;
    const spx = 1 / scale;
    const sprite = glowSprite(GLOW_COLOUR[theme]);
    const live = model.live;

    // Focus.
    const Q = ui.hovered && g.byId.get(ui.hovered.id) === ui.hovered ? ui.hovered : null;
    const linked = Q ? g.adjacency.get(Q.id) : undefined;
    const S = ui.selectedProject;
    const M = ui.matches;
    const focus = !!Q || !!S || M.size > 0;
    const lit = (n: GraphNode): boolean => {
      if (Q) return n === Q || !!linked?.has(n.id);
      if (S) return projectOf(n) === S;
      if (M.size === 0) return true;
      return M.has(n.id);
    };

    // 1-2. Background and stars.
    ctx.globalCompositeOperation = "source-over";
    fillBackground(ctx, W, H, pal.bg, pal.bgEdge);
    if (dark) {
      ctx.fillStyle = "#f5f4f1";
      for (const s of f.stars) {
        const a = reduced ? 0.6 * s.base : s.base * (0.45 + 0.35 * Math.sin(0.0011 * t + 0.37 * s.x + s.y));
        if (a <= 0) continue;
        ctx.globalAlpha = a;
        ctx.fillRect(s.x, s.y, s.size, s.size);
      }
    }

    // 3. View transform (under the pixel-ratio scale already set by the caller).
    ctx.save();
    ctx.transform(scale, 0, 0, scale, view.tx, view.ty);

    // 4. Entry.
    let K = 1;
    if (!reduced) {
      const e = (t - g.entryStart) / ENTRY_MS;
      K = e < 1 ? 1 - Math.pow(1 - Math.max(0, e), 3) : 1;
    }

    // 5. Drawn positions and project centres.
    const n = nodes.length;
    if (this.px.length < n) {
      this.px = new Float64Array(n * 2);
      this.py = new Float64Array(n * 2);
    }
    const px = this.px;
    const py = this.py;
    const cx = W / 2;
    const cy = H / 2;
    const sums = new Map<string, { x: number; y: number; n: number }>();
    for (let i = 0; i < n; i++) {
      const node = nodes[i];
      node.idx = i;
      px[i] = cx + (node.x - cx) * K;
      py[i] = cy + (node.y - cy) * K;
      const p = node.project;
      if (p) {
        const s = sums.get(p);
        if (s) {
          s.x += px[i];
          s.y += py[i];
          s.n++;
        } else sums.set(p, { x: px[i], y: py[i], n: 1 });
      }
    }
    const centres = new Map<string, { x: number; y: number; n: number }>();
    for (const [p, s] of sums) centres.set(p, { x: s.x / s.n, y: s.y / s.n, n: s.n });

    // 6. Orbits and wobble.
    const J = reduced ? 0 : WOBBLE;
    const spins = new Map<string, number>();
    const themePos = new Map<string, { sx: number; n: number; minY: number }>();
    for (let i = 0; i < n; i++) {
      const node = nodes[i];
      const ph = node.phase;
      let x = px[i];
      let y = py[i];
      const c = node.project ? centres.get(node.project) : undefined;
      if (c && !reduced && node !== f.dragged) {
        const s = frac(7.31 * ph);
        const o = frac(3.17 * ph);
        const spread = 0.65 + 0.7 * s + 0.08 * Math.sin(0.0003 * t + 2 * ph);
        let omega = spins.get(node.project!);
        if (omega === undefined) {
          const v = phaseOf(node.project!) / 6.283;
          omega = (0.000042 + 0.00005 * v) * (v > 0.5 ? 1 : -1);
          spins.set(node.project!, omega);
        }
        const angle = t * omega * (0.5 + 1.1 * o);
        const dx = (x - c.x) * spread;
        const dy = (y - c.y) * spread;
        const cos = Math.cos(angle);
        const sin = Math.sin(angle);
        x = c.x + dx * cos - dy * sin;
        y = c.y + dx * sin + dy * cos;
      }
      if (J) {
        const w = 0.7 + 0.6 * frac(5.13 * ph);
        x += J * Math.sin(0.00045 * t * w + ph);
        y += J * Math.cos(0.00038 * t * w + 1.3 * ph);
      }
      px[i] = x;
      py[i] = y;
      node.sx = x;
      node.sy = y;
      const tp = themePos.get(node.theme);
      if (tp) {
        tp.sx += x;
        tp.n++;
        if (y < tp.minY) tp.minY = y;
      } else themePos.set(node.theme, { sx: x, n: 1, minY: y });
    }

    // 7. Core.
    let coreX = cx;
    let coreY = cy;
    if (centres.size) {
      coreX = 0;
      coreY = 0;
      for (const c of centres.values()) {
        coreX += c.x;
        coreY += c.y;
      }
      coreX /= centres.size;
      coreY /= centres.size;
    }

    // 8. Theme names.
    if (ui.labelsOn && g.placement.themes.length > 1) {
      ctx.font = `500 15px ${f.font}`;
      ctx.fillStyle = pal.label;
      ctx.textBaseline = "alphabetic";
      const selTheme = S ? themeOf(S) : null;
      for (const [theme, tp] of themePos) {
        ctx.globalAlpha = selTheme && theme !== selTheme ? 0.04 : 0.1;
        ctx.save();
        ctx.translate(tp.sx / tp.n, tp.minY);
        ctx.scale(spx, spx);
        spacedText(ctx, themeLabel(theme, model.lang).toUpperCase(), 0, -22, 3, "center");
        ctx.restore();
      }
    }

    // 9. Light adds up in the dark theme.
    if (dark) ctx.globalCompositeOperation = "lighter";

    // 10. Spokes.
    const litFlags = new Uint8Array(n);
    for (let i = 0; i < n; i++) litFlags[i] = lit(nodes[i]) ? 1 : 0;
    ctx.strokeStyle = pal.edge;
    ctx.lineWidth = 0.55 * spx;
    const strokeSpokes = (wantLit: number, alpha: number) => {
      ctx.beginPath();
      for (let i = 0; i < n; i++) {
        if (litFlags[i] !== wantLit) continue;
        const c = nodes[i].project ? centres.get(nodes[i].project!) : undefined;
        if (!c) continue;
        ctx.moveTo(c.x, c.y);
        ctx.lineTo(px[i], py[i]);
      }
      ctx.globalAlpha = alpha;
      ctx.stroke();
    };
    if (focus) strokeSpokes(0, 0.025 * K);
    strokeSpokes(1, (focus ? 0.4 : 0.24) * K);

    // 11. Core lines.
    ctx.lineWidth = 0.8 * spx;
    ctx.beginPath();
    for (const c of centres.values()) {
      ctx.moveTo(coreX, coreY);
      ctx.lineTo(c.x, c.y);
    }
    ctx.globalAlpha = (focus ? 0.03 : 0.09) * K;
    ctx.stroke();

    // 12. Links in two passes.
    const edges = g.edges;
    ctx.lineWidth = 0.6 * spx;
    ctx.beginPath();
    for (const e of edges) {
      const a = e.source.idx;
      const b = e.target.idx;
      if (focus && litFlags[a] && litFlags[b]) continue;
      if (projectOf(e.source) !== projectOf(e.target)) continue;
      addBent(ctx, px[a], py[a], px[b], py[b]);
    }
    ctx.globalAlpha = (focus ? 0.02 : 0.05) * K;
    ctx.stroke();
    if (focus) {
      ctx.lineWidth = 1.1 * spx;
      ctx.beginPath();
      for (const e of edges) {
        const a = e.source.idx;
        const b = e.target.idx;
        if (litFlags[a] && litFlags[b]) addBent(ctx, px[a], py[a], px[b], py[b]);
      }
      ctx.globalAlpha = 0.5 * K;
      ctx.stroke();
    }

    // 13. Ambient pulses.
    if (!reduced && K > 0.6) {
      const pulses = model.spawnPulses(t, { hovered: Q?.id ?? null, selectedProject: S });
      const E = edges.length;
      ctx.fillStyle = pal.hub;
      const seg: Seg = { x0: 0, y0: 0, x1: 0, y1: 0 };
      for (const pulse of pulses) {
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
          const node = nodes[i];
          const c = node?.project ? centres.get(node.project) : undefined;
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
          const strength = fade * (1 - j / 5);
          const [x, y] = pathPoint(seg, s, bent);
          drawGlow(ctx, sprite, x, y, (j === 0 ? 9 : 5) * spx, 0.55 * strength);
          if (strength > 0) {
            ctx.globalAlpha = Math.min(1, strength);
            const side = 1.4 * spx;
            ctx.fillRect(x - side / 2, y - side / 2, side, side);
          }
        }
      }
    }

    // 14. Memories: glows first, then the discs, each a copy of its colour's disc image.
    const greys = this.greys(theme);
    const discColour = new Uint8Array(n);
    const discAlpha = new Float64Array(n);
    const radii = new Float64Array(n);
    let strongCount = 0;
    for (let i = 0; i < n; i++) {
      const node = nodes[i];
      let l = node.r * (0.4 + 0.6 * K);
      const x = px[i];
      const y = py[i];
      const birth = live.birthTimes.get(node.id);
      if (birth !== undefined) {
        const q = (t - birth) / 500;
        if (reduced || q > 3.2) live.birthTimes.delete(node.id);
        else {
          if (q <= 0) l = 0;
          else {
            const yy = Math.min(1, q) - 1;
            l *= 1 + 2.2 * yy * yy * yy + 1.2 * yy * yy;
          }
          const e = Math.min(1, q / 3.2);
          drawGlow(ctx, sprite, x, y, l * (6 + 14 * e), 0.9 * (1 - e));
        }
      }
      let highlighted = false;
      const h = live.highlightTimes.get(node.id);
      if (h !== undefined) {
        const q = (t - h) / HIGHLIGHT_MS;
        if (q > 1) live.highlightTimes.delete(node.id);
        else {
          highlighted = true;
          if (q > 0) {
            const e = q < 0.15 ? q / 0.15 : 1 - (q - 0.15) / 0.85;
            drawGlow(ctx, sprite, x, y, l * (10 + 10 * e), e);
            l *= 1 + 0.8 * e;
          }
        }
      }
      const hovered = node === Q;
      const matched = M.size > 0 && M.has(node.id);
      const dimmed = focus && !litFlags[i];
      const imp = clampImportance(node.importance);
      const glow = dimmed
        ? 0.02
        : hovered || matched
          ? 0.9
          : (0.06 + 0.016 * imp + Math.min(0.12, 0.012 * node.deg)) * K;
      if (!model.frame.low || hovered || matched) {
        drawGlow(ctx, sprite, x, y, l * (hovered ? 9 : matched ? 7 : 3.6), glow);
      }
      if (!hovered && !matched && !highlighted) l *= 0.62;
      radii[i] = Math.max(0.1, l);
      const strong = hovered || matched;
      if (strong) strongCount++;
      discColour[i] = strong ? 0 : Math.round(imp);
      discAlpha[i] = dimmed ? 0.15 * K : K;
    }
    for (let i = 0; i < n; i++) {
      const r = radii[i];
      ctx.globalAlpha = discAlpha[i];
      ctx.drawImage(greys[discColour[i]], px[i] - r, py[i] - r, 2 * r, 2 * r);
    }
    if (strongCount) {
      ctx.globalAlpha = K;
      ctx.strokeStyle = pal.hub;
      ctx.lineWidth = 1.5 * spx;
      ctx.beginPath();
      for (let i = 0; i < n; i++) {
        if (discColour[i] !== 0) continue;
        ctx.moveTo(px[i] + radii[i], py[i]);
        ctx.arc(px[i], py[i], radii[i], 0, 2 * Math.PI);
      }
      ctx.stroke();
    }

    // 15. Recall comets and links.
    ctx.globalCompositeOperation = "source-over";
    dropEndedEvents(live, t);
    if (live.recallEvents.length) {
      if (dark) ctx.globalCompositeOperation = "lighter";
      const at = (node: GraphNode) => ({ x: px[node.idx], y: py[node.idx] });
      const hubAt = (p: string) => centres.get(p) ?? { x: coreX, y: coreY };
      for (const event of live.recallEvents) {
        for (const piece of recallPieces(event, t, g.byId)) {
          let seg: Seg;
          let bent = false;
          if (piece.kind === "coreToHub") {
            const h = hubAt(piece.project);
            seg = { x0: coreX, y0: coreY, x1: h.x, y1: h.y };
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
            ctx.strokeStyle = pal.hub;
            ctx.lineWidth = spx;
            ctx.beginPath();
            addBent(ctx, a.x, a.y, b.x, b.y);
            ctx.stroke();
          } else {
            const m = at(piece.node);
            seg = { x0: m.x, y0: m.y, x1: coreX, y1: coreY };
            bent = true;
          }
          drawComet(ctx, seg, piece.progress, bent, piece.opacity, pal.hub, sprite, spx);
        }
      }
      ctx.globalCompositeOperation = "source-over";
    }

    // 16. The core.
    if (centres.size > 1) {
      const flare = coreFlare(live.recallEvents, t);
      const b = reduced ? 1 : 1 + 0.06 * Math.sin(0.0016 * t);
      if (dark) ctx.globalCompositeOperation = "lighter";
      drawGlow(ctx, sprite, coreX, coreY, (64 + 90 * flare) * b * spx, (0.55 + 0.45 * flare) * K);
      ctx.globalCompositeOperation = "source-over";
      ctx.globalAlpha = K;
      ctx.fillStyle = pal.hub;
      ctx.beginPath();
      ctx.arc(coreX, coreY, (9 + 4 * flare) * spx, 0, 2 * Math.PI);
      ctx.fill();
      const rho = reduced ? 0 : 0.0004 * t;
      ctx.strokeStyle = pal.hub;
      ctx.lineWidth = 1.2 * spx;
      ctx.globalAlpha = (0.6 + 0.4 * flare) * K;
      ctx.beginPath();
      ctx.arc(coreX, coreY, (20 + 4 * flare) * spx, rho, rho + 1.9);
      ctx.stroke();
      ctx.globalAlpha = (0.35 + 0.4 * flare) * K;
      ctx.beginPath();
      ctx.arc(coreX, coreY, (30 + 4 * flare) * spx, Math.PI - 0.7 * rho, Math.PI - 0.7 * rho + 1.2);
      ctx.stroke();
    }

    // 17. Project hubs.
    const hubLabels: HubLabel[] = [];
    let hub = -1;
    for (const [project, c] of centres) {
      hub++;
      const a = (S && S !== project) || (M.size > 0 && !S) ? 0.25 * K : K;
      const o = hubSize(c.n);
      const b = reduced ? 1 : 1 + 0.08 * Math.sin(0.002 * t + 0.01 * c.x);
      if (dark) ctx.globalCompositeOperation = "lighter";
      drawGlow(ctx, sprite, c.x, c.y, 7 * o * b, 0.5 * a);
      ctx.globalCompositeOperation = "source-over";
      ctx.globalAlpha = a;
      ctx.fillStyle = pal.hub;
      ctx.beginPath();
      ctx.arc(c.x, c.y, o, 0, 2 * Math.PI);
      ctx.fill();
      if (ui.labelsOn || S === project) {
        hubLabels.push({
          hub,
          text: ellipsize(project, 28),
          x: c.x * scale + view.tx,
          y: (c.y + o) * scale + view.ty,
          priority: 10000 + c.n,
          opacity: a,
        });
      }
    }
    ctx.restore();

    // 18. Labels in screen space.
    ctx.globalCompositeOperation = "source-over";
    this.drawLabels(f, { centres, hubLabels, litFlags, focus, Q, linked, radii });
  }

  private drawLabels(
    f: FrameInput,
    s: {
      centres: Map<string, { x: number; y: number; n: number }>;
      hubLabels: HubLabel[];
      litFlags: Uint8Array;
      focus: boolean;
      Q: GraphNode | null;
      linked: Set<string> | undefined;
      radii: Float64Array;
    },
  ): void {
    const { ctx, W, H, t, theme, model, ui } = f;
    const pal = graphPalette[theme];
    const reduced = model.reducedMotion;
    const view = model.view;
    const scale = view.scale;
    const nodes = model.graph.nodes;
    const live = model.live;
    const M = ui.matches;
    const hubFont = `500 11px ${f.font}`;
    const memFont = `11px ${f.font}`;

    const z = Math.min(1, Math.max(0, (scale - 1.15) / 1.6));
    const allowed = ui.labelsOn && scale >= 1.15 && nodes.length <= MAX_LABELLED;
    const perProject = allowed ? Math.floor(1 + 11 * z + 0.5) : 0;
    const budget = allowed ? Math.floor(6 + 46 * z + 0.5) : 0;

    // 1. Candidates.
    const candidates: Candidate[] = [];
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      if (s.focus && !s.litFlags[i]) continue;
      const x = this.px[i] * scale + view.tx;
      const y = this.py[i] * scale + view.ty;
      if (x < -40 || x > W + 40 || y < -20 || y > H + 20) continue;
      const c = importanceOf(node);
      const hovered = node === s.Q;
      const h = live.highlightTimes.get(node.id);
      let priority: number;
      if (hovered) priority = 1_000_000;
      else if (h !== undefined && h <= t && t - h <= HIGHLIGHT_MS) priority = 50_000 + c;
      else if (M.has(node.id)) priority = 20_000 + c;
      else if (s.linked?.has(node.id)) priority = 5_000 + c;
      else if (allowed) priority = 100 + 10 * c + Math.min(20, node.deg) + (this.labelStates.get(node.id)?.on ? 40 : 0);
      else continue;
      candidates.push({
        node,
        priority,
        text: cleanLabel(node.label ?? "", hovered ? 64 : 38),
        gap: node.r * scale * 0.62 + 2,
        opacity: hovered ? 1 : 0.9,
        strong: hovered,
        x,
        y,
      });
    }

    // 2. Order and allowance per project.
    const order = candidates.map((_, i) => i).sort((a, b) => candidates[b].priority - candidates[a].priority || a - b);
    const retained: Candidate[] = [];
    const perCount = new Map<string, number>();
    for (const i of order) {
      if (retained.length >= MAX_CANDIDATES) break;
      const cand = candidates[i];
      if (cand.priority < 1000) {
        const p = projectOf(cand.node);
        const used = perCount.get(p) ?? 0;
        if (used >= perProject) continue;
        perCount.set(p, used + 1);
      }
      retained.push(cand);
    }

    // 3. Obstacles around the hubs.
    const obstacles: Box[] = [];
    for (const c of s.centres.values()) obstacles.push(hubObstacle(c.x * scale + view.tx, c.y * scale + view.ty, scale));

    // 4. Boxes.
    const requests: LabelRequest[] = [];
    const meta: { key: string; text: string; font: string; opacity: number; strong: boolean; hub: boolean }[] = [];
    for (const hl of s.hubLabels) {
      const w = this.measure(ctx, hubFont, hl.text);
      const key = "hub:" + hl.text;
      requests.push({
        key,
        own: hl.hub,
        priority: hl.priority + 10_000_000,
        options: [hubLabelOption(hl.x, hl.y, w)],
      });
      meta.push({ key, text: hl.text, font: hubFont, opacity: hl.opacity, strong: false, hub: true });
    }
    const bounds = { W, H, top: TOOLBAR_BAND };
    for (const cand of retained) {
      const w = this.measure(ctx, memFont, cand.text);
      const key = cand.node.id;
      const options = memoryLabelOptions(cand.x, cand.y, w, cand.gap, this.labelStates.get(key)?.side, bounds);
      if (!options.length) continue;
      requests.push({ key, priority: cand.priority, options });
      meta.push({ key, text: cand.text, font: memFont, opacity: cand.opacity, strong: cand.strong, hub: false });
    }

    // 5. Placement.
    const limit = s.hubLabels.length + budget + (s.Q ? 12 : 0) + M.size + 8;
    const placed = placeLabels(requests, obstacles, limit);

    // 6-8. Fading, drawing, states.
    const next = new Map<string, LabelState>();
    ctx.textBaseline = "middle";
    for (let i = 0; i < requests.length; i++) {
      const { key } = requests[i];
      const prev = this.labelStates.get(key);
      const option = placed.get(i);
      const a = fadeLabel(prev?.a, !!option, reduced);
      if (!option) {
        if (a > 0.04 && prev) next.set(key, { on: false, side: prev.side, a });
        continue;
      }
      this.drawLabel(ctx, option, meta[i], a, pal.labelBg, meta[i].strong ? pal.hub : pal.label);
      next.set(key, { on: true, side: option.side, a });
    }
    this.labelStates = next;
    ctx.globalAlpha = 1;
  }

  private drawLabel(
    ctx: Ctx,
    option: LabelOption,
    m: { text: string; font: string; opacity: number; hub: boolean },
    a: number,
    bg: string,
    colour: string,
  ): void {
    const w = this.measure(ctx, m.font, m.text);
    const left = textLeft(option.ax, w, option.align);
    ctx.globalAlpha = a * m.opacity * (m.hub ? 0.85 : 0.72);
    ctx.fillStyle = bg;
    ctx.beginPath();
    ctx.roundRect(left - 5, option.ay - 9, w + 10, 18, 4);
    ctx.fill();
    ctx.font = m.font;
    ctx.textAlign = option.align;
    ctx.globalAlpha = a * m.opacity;
    ctx.fillStyle = colour;
    ctx.fillText(m.text, option.ax, option.ay + 0.5);
  }
}

function textLeft(x: number, w: number, align: Align): number {
  return align === "left" ? x : align === "right" ? x - w : x - w / 2;
}

