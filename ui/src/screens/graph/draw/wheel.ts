// One frame of the wheel: hubs around the centre with their leaves, labels and hit targets.
import type { GraphModel, HubText, LabelSize, Lang, WheelHub, WheelLayout, WheelTexts } from "../model";
import type { GraphUi } from "../view/uiState";
import { graphPalette, importanceGrey, type CanvasTheme } from "./palette";
import { addBent, drawHalo, ellipsize, fillBackground, spacedText, type Ctx } from "./primitives";

/** What a frame of either layout draws from. */
export interface PaintInput {
  ctx: Ctx;
  W: number;
  H: number;
  t: number;
  theme: CanvasTheme;
  font: string;
  model: GraphModel;
  ui: GraphUi;
}

const WHEEL_TEXTS = {
  back: { fr: "↑ remonter", en: "↑ back" },
  memory: { fr: "souvenir", en: "memory" },
  memories: { fr: "souvenirs", en: "memories" },
} as const;

/** The count line under a theme, project or tag hub: every level counts memories. */
export function hubCountText(count: number, lang: Lang): string {
  return count + " " + WHEEL_TEXTS[count === 1 ? "memory" : "memories"][lang];
}


function firstLetter(label: string): string {
  const s = label.startsWith("#") ? label.slice(1) : label;
  return ([...s][0] ?? "").toUpperCase();
}

const NAME_FONT = "500 12.5px";
const COUNT_FONT = "10.5px";
const MEMORY_FONT = "10.5px";
const CENTRE_FONT = "500 12.5px";
const BACK_FONT = "8.5px";
const NAME_SPACING = 1.2;
/** A name longer than this is cut, whatever the room. */
const NAME_MAX = 22;
/** The count line's middle lies this far below the name line's. */
const COUNT_LINE = 13;
const LABEL_BACKING = 0.85;
/** The centre's name and back line lie this far below the point 9 units under the centre. */
const CENTRE_NAME = 14;
const CENTRE_BACK = 28;
const ELLIPSIS = "…";

/** A hub's texts as measured once: the width of each first k characters of its name. */
interface MeasuredHub {
  chars: string[];
  /** widths[k]: the first k characters with their spacing. */
  widths: number[];
  count: string | null;
  countW: number;
  /** The count without its unit, for a label with little room. */
  number: string;
  numberW: number;
  h: number;
  cuts: Map<number, HubText>;
}

/**
 * The wheel's texts measured with the canvas, each hub's once: a name cut to a width is found
 * from the widths kept, so a turning wheel measures nothing.
 */
export function wheelTexts(ctx: Ctx, font: string, lang: Lang, labelsOn: boolean): WheelTexts {
  const hubs = new WeakMap<WheelHub, MeasuredHub>();
  const centres = new Map<string, LabelSize>();
  const ellipsis = { spaced: 0, plain: 0 };
  ctx.font = `${NAME_FONT} ${font}`;
  ellipsis.spaced = ctx.measureText(ELLIPSIS).width;
  ctx.font = `${MEMORY_FONT} ${font}`;
  ellipsis.plain = ctx.measureText(ELLIPSIS).width;
  const none: HubText = { name: "", count: null, kept: 0, length: 0, w: 0, h: 0 };

  const measure = (hub: WheelHub): MeasuredHub => {
    const memory = hub.kind === "memory";
    const chars = [...(memory ? hub.label : hub.label.toUpperCase())];
    ctx.font = `${memory ? MEMORY_FONT : NAME_FONT} ${font}`;
    const spacing = memory ? 0 : NAME_SPACING;
    const widths = [0];
    chars.forEach((c, k) => widths.push(widths[k] + ctx.measureText(c).width + (k > 0 ? spacing : 0)));
    const count = memory ? null : hubCountText(hub.count, lang);
    ctx.font = `${COUNT_FONT} ${font}`;
    const countW = count === null ? 0 : ctx.measureText(count).width;
    const number = String(hub.count);
    const numberW = ctx.measureText(number).width;
    return { chars, widths, count, countW, number, numberW, h: memory ? 18 : 9 + COUNT_LINE + 7, cuts: new Map() };
  };

  const cut = (m: MeasuredHub, kept: number, memory: boolean, unit: boolean): HubText => {
    const key = unit ? kept : -kept - 1;
    let text = m.cuts.get(key);
    if (!text) {
      const whole = kept === m.chars.length;
      const name = whole ? m.chars.join("") : m.chars.slice(0, kept).join("").replace(/[\s,.;:\-–—]+$/u, "") + ELLIPSIS;
      const nameW = whole ? m.widths[kept] : m.widths[kept] + (memory ? 0 : NAME_SPACING) + (memory ? ellipsis.plain : ellipsis.spaced);
      const count = m.count === null ? null : unit ? m.count : m.number;
      const countW = m.count === null ? 0 : unit ? m.countW : m.numberW;
      text = { name, count, kept, length: m.chars.length, w: Math.max(nameW, countW), h: m.h };
      m.cuts.set(key, text);
    }
    return text;
  };

  return {
    key: `${lang}:${labelsOn}:${font}`,
    hub: (hub, maxWidth) => {
      if (!labelsOn) return none;
      let m = hubs.get(hub);
      if (!m) hubs.set(hub, (m = measure(hub)));
      const memory = hub.kind === "memory";
      const n = m.chars.length;
      const extra = (memory ? 0 : NAME_SPACING) + (memory ? ellipsis.plain : ellipsis.spaced);
      const unit = m.countW <= maxWidth;
      if (n <= NAME_MAX && m.widths[n] <= maxWidth) return cut(m, n, memory, unit);
      let kept = Math.min(n, NAME_MAX) - 1;
      while (kept > 1 && m.widths[kept] + extra > maxWidth) kept--;
      return cut(m, kept, memory, unit);
    },
    centre: (label) => {
      if (!labelsOn) return { w: 0, h: 0 };
      let size = centres.get(label);
      if (!size) {
        ctx.font = `${CENTRE_FONT} ${font}`;
        const w = ctx.measureText(centreText(label)).width;
        ctx.font = `${BACK_FONT} ${font}`;
        const back = Math.max(ctx.measureText(WHEEL_TEXTS.back.fr).width, ctx.measureText(WHEEL_TEXTS.back.en).width);
        size = { w: Math.max(w, back), h: CENTRE_BACK - CENTRE_NAME + 9 + 6 };
        centres.set(label, size);
      }
      return size;
    },
  };
}

function centreText(label: string): string {
  return ellipsize(label, 26).toUpperCase();
}

/** Draws the wheel as the frame step laid it out. */
export function drawWheel(f: PaintInput & { layout: WheelLayout }): void {
  const { ctx, W, H, t, theme, model, ui, layout } = f;
  const pal = graphPalette[theme];
  const lang = model.lang;
  const reduced = model.reducedMotion;
  ctx.globalCompositeOperation = "source-over";
  fillBackground(ctx, W, H, pal.bg, pal.bgEdge);
  if (!layout.hubs.length) return;

  const view = model.view;
  const spx = 1 / view.scale;
  ctx.save();
  ctx.transform(view.scale, 0, 0, view.scale, view.tx, view.ty);
  const { cx: Cx, cy: Cy, memoryLevel } = layout;
  const matches = ui.matches;

  const inScreen = (x: number, y: number, draw: () => void) => {
    ctx.save();
    ctx.translate(x, y);
    ctx.scale(spx, spx);
    draw();
    ctx.restore();
  };
  const isHot = (hub: WheelHub) => (ui.hoveredTarget?.kind === "hub" && ui.hoveredTarget.key === hub.key) || matches.has(hub.key);
  const isDimmed = (hub: WheelHub) => matches.size > 0 && !matches.has(hub.key);

  layout.hubs.forEach(({ hub, x: hx, y: hy, r, leaves }) => {
    const hot = isHot(hub);
    const dimmed = isDimmed(hub);
    const opacity = dimmed ? 0.22 : 1;

    ctx.strokeStyle = pal.edge;
    ctx.lineWidth = spx;
    ctx.globalAlpha = dimmed ? 0.05 : 0.16;
    ctx.beginPath();
    addBent(ctx, Cx, Cy, hx, hy);
    ctx.stroke();

    for (const leaf of leaves) {
      ctx.globalAlpha = dimmed ? 0.05 : 0.14;
      ctx.beginPath();
      addBent(ctx, hx, hy, leaf.x, leaf.y);
      ctx.stroke();
      ctx.globalAlpha = dimmed ? 0.25 : 0.8;
      ctx.fillStyle = importanceGrey(leaf.node.importance, theme);
      ctx.beginPath();
      ctx.arc(leaf.x, leaf.y, leaf.r, 0, 2 * Math.PI);
      ctx.fill();
    }

    if (memoryLevel) {
      if (hot) drawHalo(ctx, hx, hy, 4 * r, pal.hubHalo, opacity);
      ctx.globalAlpha = opacity;
      ctx.fillStyle = hot ? pal.hub : importanceGrey(hub.node?.importance, theme);
      ctx.beginPath();
      ctx.arc(hx, hy, r, 0, 2 * Math.PI);
      ctx.fill();
      if (hot) {
        ctx.strokeStyle = pal.hub;
        ctx.lineWidth = 1.5 * spx;
        ctx.stroke();
      }
    } else {
      drawHalo(ctx, hx, hy, r * (hot ? 3.4 : 2.6), pal.hubHalo, opacity);
      ctx.globalAlpha = opacity;
      ctx.fillStyle = pal.bg;
      ctx.beginPath();
      ctx.arc(hx, hy, r, 0, 2 * Math.PI);
      ctx.fill();
      ctx.strokeStyle = pal.hub;
      ctx.lineWidth = (hot ? 2 : 1.4) * spx;
      ctx.stroke();
      inScreen(hx, hy, () => {
        ctx.font = `500 11px ${f.font}`;
        ctx.fillStyle = pal.hub;
        ctx.textAlign = "center";
        ctx.textBaseline = "middle";
        ctx.fillText(firstLetter(hub.label), 0, 0.5);
      });
    }
  });

  // The labels after every dot, each on its backing, where the layout found them clear.
  if (ui.labelsOn) {
    for (const { hub, label } of layout.hubs) {
      const dimmed = isDimmed(hub);
      const { name, count } = label.text;
      inScreen(label.x, label.y, () => {
        const { box } = label;
        ctx.globalAlpha = (dimmed ? 0.22 : 1) * LABEL_BACKING;
        ctx.fillStyle = pal.labelBg;
        ctx.beginPath();
        ctx.roundRect(box.x - label.x, box.y - label.y, box.w, box.h, 4);
        ctx.fill();
        ctx.textAlign = label.align;
        ctx.textBaseline = "middle";
        ctx.fillStyle = pal.label;
        ctx.globalAlpha = dimmed ? 0.22 : 0.9;
        if (count === null) {
          ctx.font = `${MEMORY_FONT} ${f.font}`;
          ctx.fillText(name, 0, 0);
          return;
        }
        ctx.font = `${NAME_FONT} ${f.font}`;
        spacedText(ctx, name, 0, 0, NAME_SPACING, label.align);
        ctx.font = `${COUNT_FONT} ${f.font}`;
        ctx.fillStyle = pal.labelDim;
        ctx.globalAlpha = dimmed ? 0.22 : 0.85;
        ctx.textAlign = label.align;
        ctx.fillText(count, 0, COUNT_LINE);
      });
    }
  }

  // The centre.
  drawHalo(ctx, Cx, Cy, 34, pal.hubHalo, 1);
  ctx.globalAlpha = 1;
  ctx.fillStyle = pal.hub;
  ctx.beginPath();
  ctx.arc(Cx, Cy, 9, 0, 2 * Math.PI);
  ctx.fill();
  ctx.globalAlpha = 0.18;
  const spin = reduced ? 0 : 0.0016 * t;
  ctx.beginPath();
  for (let k = 0; k < 14; k++) {
    const a = (2 * Math.PI * k) / 14 + spin;
    const d = 15 + 3 * (k % 4);
    const x = Cx + d * Math.cos(a);
    const y = Cy + d * Math.sin(a);
    ctx.moveTo(x + 1, y);
    ctx.arc(x, y, 1, 0, 2 * Math.PI);
  }
  ctx.fill();

  if (ui.labelsOn) {
    inScreen(Cx, Cy + 9, () => {
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.font = `${CENTRE_FONT} ${f.font}`;
      ctx.fillStyle = pal.label;
      ctx.globalAlpha = 0.95;
      ctx.fillText(centreText(model.wheel.centerLabel), 0, CENTRE_NAME);
      if (model.wheelPath.length) {
        ctx.font = `${BACK_FONT} ${f.font}`;
        ctx.fillStyle = pal.labelDim;
        ctx.globalAlpha = 0.4;
        ctx.fillText(WHEEL_TEXTS.back[lang], 0, CENTRE_BACK);
      }
    });
  }
  ctx.restore();
  ctx.globalAlpha = 1;
}
