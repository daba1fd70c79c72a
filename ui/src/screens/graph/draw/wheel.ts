// One frame of the wheel: hubs around the centre with their leaves, labels and hit targets.
import type { GraphModel, LabelSize, Lang, WheelHub, WheelLayout } from "../model";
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
const COUNT_FONT = "9px";
const MEMORY_FONT = "10.5px";
const NAME_SPACING = 1.2;
/** The count line's middle lies this far below the name line's. */
const COUNT_LINE = 12;
const LABEL_BACKING = 0.85;

function hubLabelTexts(hub: WheelHub, lang: Lang): { name: string; count: string | null } {
  const text = ellipsize(hub.label, 22);
  return hub.kind === "memory" ? { name: text, count: null } : { name: text.toUpperCase(), count: hubCountText(hub.count, lang) };
}

function spacedWidth(ctx: Ctx, text: string, spacing: number): number {
  const chars = [...text];
  return chars.reduce((w, c) => w + ctx.measureText(c).width, 0) + spacing * Math.max(0, chars.length - 1);
}

/** How big each hub's label block is drawn, for the layout to keep it clear of the dots. */
export function wheelLabelSizes(ctx: Ctx, font: string, lang: Lang, labelsOn: boolean) {
  const sizes = new Map<WheelHub, LabelSize>();
  return {
    key: `${lang}:${labelsOn}:${font}`,
    size: (hub: WheelHub): LabelSize => {
      if (!labelsOn) return { w: 0, h: 0 };
      const known = sizes.get(hub);
      if (known) return known;
      const { name, count } = hubLabelTexts(hub, lang);
      let size: LabelSize;
      if (count === null) {
        ctx.font = `${MEMORY_FONT} ${font}`;
        size = { w: ctx.measureText(name).width, h: 18 };
      } else {
        ctx.font = `${NAME_FONT} ${font}`;
        const w = spacedWidth(ctx, name, NAME_SPACING);
        ctx.font = `${COUNT_FONT} ${font}`;
        size = { w: Math.max(w, ctx.measureText(count).width), h: 9 + COUNT_LINE + 5 };
      }
      sizes.set(hub, size);
      return size;
    },
  };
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
      const { name, count } = hubLabelTexts(hub, lang);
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
        ctx.globalAlpha = dimmed ? 0.16 : 0.55;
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
      ctx.font = `500 12.5px ${f.font}`;
      ctx.fillStyle = pal.label;
      ctx.globalAlpha = 0.95;
      ctx.fillText(ellipsize(model.wheel.centerLabel, 26).toUpperCase(), 0, 14);
      if (model.wheelPath.length) {
        ctx.font = `8.5px ${f.font}`;
        ctx.fillStyle = pal.labelDim;
        ctx.globalAlpha = 0.4;
        ctx.fillText(WHEEL_TEXTS.back[lang], 0, 28);
      }
    });
  }
  ctx.restore();
  ctx.globalAlpha = 1;
}
