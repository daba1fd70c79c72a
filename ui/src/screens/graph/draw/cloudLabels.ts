// The cloud's labels: theme names, hub names and memory labels chosen by priority, placed
// without overlap (nor under the open legend) and faded in and out from frame to frame, in
// screen space.
import { importanceOf, projectOf, themeLabel, themeOf, type CloudScene, type GraphNode, type Lang } from "../model";
import type { CloudStyle } from "./cloudPasses";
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
import { ellipsize, type Ctx } from "./primitives";
import { drawSpacedImage } from "./spacedTextImages";

const MAX_LABELLED = 1500;
const MAX_CANDIDATES = 160;
const TOOLBAR_BAND = 58;
/** Theme names give way to a hovered memory's label only. */
const THEME_PRIORITY = 500_000;
const THEME_SPACING = 3;
/** A theme name's baseline lies this far above its cluster's top, its capitals about this high. */
const THEME_RAISE = 22;
const THEME_CAPS = 12;

type LabelKind = "theme" | "hub" | "memory";

interface LabelLook {
  key: string;
  text: string;
  font: string;
  opacity: number;
  strong: boolean;
  kind: LabelKind;
}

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

/** Entries a cache of texts keeps before it starts again. */
const CACHE_LIMIT = 5000;

/** Keeps the label states, cleaned texts and measured widths from frame to frame. */
export class CloudLabels {
  private labelStates = new Map<string, LabelState>();
  /** Widths by font, then text. */
  private widths = new Map<string, Map<string, number>>();
  /** Upper-cased theme names by language, then theme. */
  private themeTexts = new Map<string, Map<string, string>>();
  /** Memories that may get a label this frame, and their priorities, by position in the list. */
  private candidates: number[] = [];
  private priorities = new Float64Array(0);
  private cleaned = [new Map<string, string>(), new Map<string, string>()];
  /** The font last set on the context in this frame: setting one parses it. */
  private font = "";

  private setFont(ctx: Ctx, font: string): void {
    if (font === this.font) return;
    ctx.font = font;
    this.font = font;
  }

  /** `cleanLabel` of a memory's label, worked out once per label. */
  private cleanText(label: string, hovered: boolean): string {
    const cache = this.cleaned[hovered ? 1 : 0];
    let text = cache.get(label);
    if (text === undefined) {
      text = cleanLabel(label, hovered ? 64 : 38);
      if (cache.size > CACHE_LIMIT) cache.clear();
      cache.set(label, text);
    }
    return text;
  }

  private measure(ctx: Ctx, font: string, text: string): number {
    let byText = this.widths.get(font);
    if (!byText) this.widths.set(font, (byText = new Map()));
    let w = byText.get(text);
    if (w === undefined) {
      this.setFont(ctx, font);
      w = ctx.measureText(text).width;
      if (byText.size > CACHE_LIMIT) byText.clear();
      byText.set(text, w);
    }
    return w;
  }

  /** Width of a text drawn with extra space between its letters, kept with the text's own. */
  private spacedWidth(ctx: Ctx, font: string, text: string, spacing: number): number {
    const key = "\u0000" + spacing + "\u0000" + text;
    const byText = this.widths.get(font);
    const kept = byText?.get(key);
    if (kept !== undefined) return kept;
    const chars = [...text];
    const w = chars.reduce((sum, c) => sum + this.measure(ctx, font, c), 0) + spacing * Math.max(0, chars.length - 1);
    this.widths.get(font)!.set(key, w);
    return w;
  }

  private themeText(theme: string, lang: Lang): string {
    let byTheme = this.themeTexts.get(lang);
    if (!byTheme) this.themeTexts.set(lang, (byTheme = new Map()));
    let text = byTheme.get(theme);
    if (text === undefined) byTheme.set(theme, (text = themeLabel(theme, lang).toUpperCase()));
    return text;
  }

  /** The theme names over their clusters, when the labels are on and several themes show. */
  private themeLabels(ctx: Ctx, scene: CloudScene, style: CloudStyle, font: string): { request: LabelRequest; look: LabelLook }[] {
    if (!style.labelsOn || !style.severalThemes) return [];
    const { scale, tx, ty } = scene.view;
    const selected = scene.selectedProject ? themeOf(scene.selectedProject) : null;
    return scene.themeTops.map((top) => {
      const text = this.themeText(top.theme, style.lang);
      const w = this.spacedWidth(ctx, font, text, THEME_SPACING);
      const x = top.x * scale + tx;
      const y = top.y * scale + ty - THEME_RAISE;
      const key = "theme:" + top.theme;
      const box = { x: x - w / 2 - 2, y: y - THEME_CAPS - 2, w: w + 4, h: THEME_CAPS + 5 };
      return {
        request: { key, priority: THEME_PRIORITY, options: [{ side: 0, box, ax: x, ay: y, align: "center" as const }] },
        look: { key, text, font, opacity: selected && top.theme !== selected ? 0.04 : 0.1, strong: false, kind: "theme" as const },
      };
    });
  }

  /** The hub labels proposed this frame: every hub with the labels on, else the selected one. */
  private hubLabels(scene: CloudScene, style: CloudStyle): HubLabel[] {
    const { scale, tx, ty } = scene.view;
    const labels: HubLabel[] = [];
    scene.hubs.forEach((h, hub) => {
      if (!style.labelsOn && scene.selectedProject !== h.project) return;
      labels.push({
        hub,
        text: ellipsize(h.project, 28),
        x: h.x * scale + tx,
        y: (h.y + h.size) * scale + ty,
        priority: 10000 + (scene.centres.get(h.project)?.n ?? 0),
        opacity: h.opacity,
      });
    });
    return labels;
  }

  draw(ctx: Ctx, scene: CloudScene, style: CloudStyle): void {
    const { W, H, reduced, view, nodes, px, py } = scene;
    const pal = style.pal;
    const scale = view.scale;
    const M = scene.matches;
    const themeFont = `500 15px ${style.font}`;
    const hubFont = `500 11px ${style.font}`;
    const memFont = `11px ${style.font}`;
    const s = { focus: scene.focus, litFlags: scene.lit, Q: scene.hovered, linked: scene.linked, hubLabels: this.hubLabels(scene, style) };
    ctx.globalCompositeOperation = "source-over";
    // The passes before may have set another font.
    this.font = "";

    const z = Math.min(1, Math.max(0, (scale - 1.15) / 1.6));
    const allowed = style.labelsOn && scale >= 1.15 && nodes.length <= MAX_LABELLED;
    const perProject = allowed ? Math.floor(1 + 11 * z + 0.5) : 0;
    const budget = allowed ? Math.floor(6 + 46 * z + 0.5) : 0;

    // 1. Candidates, as positions in the list with their priorities.
    if (this.priorities.length < nodes.length) this.priorities = new Float64Array(nodes.length);
    const priorities = this.priorities;
    const order = this.candidates;
    order.length = 0;
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      if (s.focus && !s.litFlags[i]) continue;
      const x = px[i] * scale + view.tx;
      const y = py[i] * scale + view.ty;
      if (x < -40 || x > W + 40 || y < -20 || y > H + 20) continue;
      const c = importanceOf(node);
      let priority: number;
      if (node === s.Q) priority = 1_000_000;
      else if (scene.highlighted[i]) priority = 50_000 + c;
      else if (M.has(node.id)) priority = 20_000 + c;
      else if (s.linked?.has(node.id)) priority = 5_000 + c;
      else if (allowed) priority = 100 + 10 * c + Math.min(20, node.deg) + (this.labelStates.get(node.id)?.on ? 40 : 0);
      else continue;
      priorities[i] = priority;
      order.push(i);
    }

    // 2. Order and allowance per project.
    order.sort((a, b) => priorities[b] - priorities[a] || a - b);
    const retained: Candidate[] = [];
    const perCount = new Map<string, number>();
    for (const i of order) {
      if (retained.length >= MAX_CANDIDATES) break;
      const node = nodes[i];
      const priority = priorities[i];
      if (priority < 1000) {
        const p = projectOf(node);
        const used = perCount.get(p) ?? 0;
        if (used >= perProject) continue;
        perCount.set(p, used + 1);
      }
      const hovered = node === s.Q;
      retained.push({
        node,
        priority,
        text: this.cleanText(node.label ?? "", hovered),
        gap: node.r * scale * 0.62 + 2,
        opacity: hovered ? 1 : 0.9,
        strong: hovered,
        x: px[i] * scale + view.tx,
        y: py[i] * scale + view.ty,
      });
    }

    // 3. Obstacles around the hubs, and the open legend.
    const obstacles: Box[] = [];
    for (const c of scene.centres.values()) obstacles.push(hubObstacle(c.x * scale + view.tx, c.y * scale + view.ty, scale));
    if (scene.legend) obstacles.push(scene.legend);

    // 4. Boxes.
    const requests: LabelRequest[] = [];
    const meta: LabelLook[] = [];
    const themes = this.themeLabels(ctx, scene, style, themeFont);
    for (const { request, look } of themes) {
      requests.push(request);
      meta.push(look);
    }
    for (const hl of s.hubLabels) {
      const w = this.measure(ctx, hubFont, hl.text);
      const key = "hub:" + hl.text;
      requests.push({
        key,
        own: hl.hub,
        priority: hl.priority + 10_000_000,
        options: [hubLabelOption(hl.x, hl.y, w)],
      });
      meta.push({ key, text: hl.text, font: hubFont, opacity: hl.opacity, strong: false, kind: "hub" });
    }
    const bounds = { W, H, top: TOOLBAR_BAND };
    for (const cand of retained) {
      const w = this.measure(ctx, memFont, cand.text);
      const key = cand.node.id;
      const options = memoryLabelOptions(cand.x, cand.y, w, cand.gap, this.labelStates.get(key)?.side, bounds);
      if (!options.length) continue;
      requests.push({ key, priority: cand.priority, options });
      meta.push({ key, text: cand.text, font: memFont, opacity: cand.opacity, strong: cand.strong, kind: "memory" });
    }

    // 5. Placement.
    const limit = themes.length + s.hubLabels.length + budget + (s.Q ? 12 : 0) + M.size + 8;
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

  private drawLabel(ctx: Ctx, option: LabelOption, m: LabelLook, a: number, bg: string, colour: string): void {
    if (m.kind === "theme") {
      // Faint capitals over the cluster, without a backing.
      this.setFont(ctx, m.font);
      ctx.fillStyle = colour;
      ctx.globalAlpha = a * m.opacity;
      ctx.textBaseline = "alphabetic";
      const w = this.spacedWidth(ctx, m.font, m.text, THEME_SPACING);
      drawSpacedImage(ctx, m.text, option.ax - w / 2, option.ay, THEME_SPACING, m.font, w);
      ctx.textBaseline = "middle";
      return;
    }
    const w = this.measure(ctx, m.font, m.text);
    const left = textLeft(option.ax, w, option.align);
    ctx.globalAlpha = a * m.opacity * (m.kind === "hub" ? 0.85 : 0.72);
    ctx.fillStyle = bg;
    ctx.beginPath();
    ctx.roundRect(left - 5, option.ay - 9, w + 10, 18, 4);
    ctx.fill();
    this.setFont(ctx, m.font);
    ctx.textAlign = option.align;
    ctx.globalAlpha = a * m.opacity;
    ctx.fillStyle = colour;
    ctx.fillText(m.text, option.ax, option.ay + 0.5);
  }
}

function textLeft(x: number, w: number, align: Align): number {
  return align === "left" ? x : align === "right" ? x - w : x - w / 2;
}

