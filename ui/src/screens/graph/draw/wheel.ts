// One frame of the wheel: hubs around the centre with their leaves, labels and hit targets.
import { hubPlace, hubRadius, importanceOf, nodeRadius, type GraphModel, type Lang, type WheelHub } from "../model";
import type { GraphUi } from "../view/uiState";
import type { Align } from "./labels";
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


function alignFor(angle: number): Align {
  const c = Math.cos(angle);
  return c > 0.25 ? "left" : c < -0.25 ? "right" : "center";
}

function firstLetter(label: string): string {
  const s = label.startsWith("#") ? label.slice(1) : label;
  return ([...s][0] ?? "").toUpperCase();
}

/** Draws the wheel as the frame step placed it. */
export function drawWheel(f: PaintInput): void {
  const { ctx, W, H, t, theme, model, ui } = f;
  const pal = graphPalette[theme];
  const lang = model.lang;
  const reduced = model.reducedMotion;
  ctx.globalCompositeOperation = "source-over";
  fillBackground(ctx, W, H, pal.bg, pal.bgEdge);
  const hubs = model.wheel?.hubs ?? [];
  if (!hubs.length) return;

  const view = model.view;
  const spx = 1 / view.scale;
  ctx.save();
  ctx.transform(view.scale, 0, 0, view.scale, view.tx, view.ty);
  const Cx = W / 2;
  const Cy = H / 2;
  const m = Math.min(W, H);
  const ring = 0.3 * m;
  const memoryLevel = hubs[0].kind === "memory";
  const matches = ui.matches;
  const fan = Math.min(0.5, ((2 * Math.PI) / hubs.length) * 0.42);

  const inScreen = (x: number, y: number, draw: () => void) => {
    ctx.save();
    ctx.translate(x, y);
    ctx.scale(spx, spx);
    draw();
    ctx.restore();
  };

  hubs.forEach((hub: WheelHub) => {
    const { angle, cos, sin, x: hx, y: hy } = hubPlace(hub, model.rotation.current, W, H);
    const hot = ui.hoveredTarget?.kind === "hub" && ui.hoveredTarget.key === hub.key || matches.has(hub.key);
    const dimmed = matches.size > 0 && !matches.has(hub.key);
    const opacity = dimmed ? 0.22 : 1;

    ctx.strokeStyle = pal.edge;
    ctx.lineWidth = spx;
    ctx.globalAlpha = dimmed ? 0.05 : 0.16;
    ctx.beginPath();
    addBent(ctx, Cx, Cy, hx, hy);
    ctx.stroke();

    if (!memoryLevel) {
      const n = hub.leaves.length;
      hub.leaves.forEach((leaf, k) => {
        const la = n === 1 ? angle : angle + (k / (n - 1) - 0.5) * 2 * fan;
        const dist = 0.065 * m * (0.7 + 0.18 * (k % 3));
        const lx = hx + dist * Math.cos(la);
        const ly = hy + dist * Math.sin(la);
        ctx.globalAlpha = dimmed ? 0.05 : 0.14;
        ctx.beginPath();
        addBent(ctx, hx, hy, lx, ly);
        ctx.stroke();
        ctx.globalAlpha = dimmed ? 0.25 : 0.8;
        ctx.fillStyle = importanceGrey(leaf.importance, theme);
        ctx.beginPath();
        ctx.arc(lx, ly, 1.8, 0, 2 * Math.PI);
        ctx.fill();
      });
    }

    if (memoryLevel) {
      const r = nodeRadius(hub.node ? importanceOf(hub.node) : undefined) + 1;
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
      const R = hubRadius(hub.count);
      drawHalo(ctx, hx, hy, R * (hot ? 3.4 : 2.6), pal.hubHalo, opacity);
      ctx.globalAlpha = opacity;
      ctx.fillStyle = pal.bg;
      ctx.beginPath();
      ctx.arc(hx, hy, R, 0, 2 * Math.PI);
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

    if (ui.labelsOn) {
      const align = alignFor(angle);
      const out = memoryLevel ? 16 : 30;
      inScreen(Cx + ring * cos, Cy + ring * sin, () => {
        const lx = out * cos;
        const ly = out * sin;
        ctx.textAlign = align;
        ctx.textBaseline = "middle";
        ctx.fillStyle = pal.label;
        ctx.globalAlpha = dimmed ? 0.22 : 0.9;
        const text = ellipsize(hub.label, 22);
        if (memoryLevel) {
          ctx.font = `10.5px ${f.font}`;
          ctx.fillText(text, lx, ly);
          return;
        }
        ctx.font = `500 12.5px ${f.font}`;
        spacedText(ctx, text.toUpperCase(), lx, ly, 1.2, align);
        ctx.font = `9px ${f.font}`;
        ctx.fillStyle = pal.labelDim;
        ctx.globalAlpha = dimmed ? 0.16 : 0.55;
        ctx.textAlign = align;
        ctx.fillText(hubCountText(hub.count, lang), lx, ly + 12);
      });
    }
  });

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
