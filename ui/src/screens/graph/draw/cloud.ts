// One frame of the cloud, drawn from its scene pass by pass: background and stars, then in the
// view's transform the spokes, core lines, links, pulses, glows, discs, recall comets, the core
// and the hubs, then the theme names and the labels in screen space.
import type { CloudScene } from "../model";
import { CloudLabels } from "./cloudLabels";
import {
  drawCore,
  drawCoreLines,
  drawDiscs,
  drawHubs,
  drawLinks,
  drawMemoryGlows,
  drawPulses,
  drawRecall,
  drawSpokes,
  drawStars,
  type CloudStyle,
  type Star,
} from "./cloudPasses";
import { fillBackground, hiddenCanvas, type Ctx } from "./primitives";

export { makeStars, type CloudStyle, type Star } from "./cloudPasses";

const WORLD_PASSES = [
  drawSpokes,
  drawCoreLines,
  drawLinks,
  drawPulses,
  drawMemoryGlows,
  drawDiscs,
  drawRecall,
  drawCore,
  drawHubs,
] as const;

/** A calm cloud redraws its slow layer on one frame in this many. */
const CALM_LAYER_FRAMES = 3;

const SLOW_PASSES = [drawSpokes, drawCoreLines, drawLinks, drawMemoryGlows, drawDiscs] as const;
const FAST_PASSES = [drawPulses, drawCore, drawHubs] as const;

/**
 * Draws cloud scenes; its labels keep their fading state between frames. While the cloud is
 * calm, what moves slowly (background, spokes, links, glows and discs: a fraction
 * of a pixel a frame) is drawn into a layer every few frames and copied, and only the pulses,
 * the core, the hubs and the labels are drawn every frame.
 */
export class CloudPainter {
  private readonly labels = new CloudLabels();
  private layer: HTMLCanvasElement | null = null;
  private layerKey = "";
  private layerAge = 0;

  draw(ctx: Ctx, scene: CloudScene, style: CloudStyle, stars: readonly Star[]): void {
    if (!scene.calm) {
      this.layerKey = "";
      this.slow(ctx, scene, style, stars, WORLD_PASSES);
    } else {
      const layer = this.slowLayer(ctx, scene, style, stars);
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.globalCompositeOperation = "source-over";
      ctx.drawImage(layer, 0, 0);
      ctx.restore();
      this.inWorld(ctx, scene, () => {
        for (const pass of FAST_PASSES) pass(ctx, scene, style);
      });
    }
    ctx.globalCompositeOperation = "source-over";
    this.labels.draw(ctx, scene, style);
  }

  /** Background and stars, then the given passes in the view's transform. */
  private slow(ctx: Ctx, scene: CloudScene, style: CloudStyle, stars: readonly Star[], passes: readonly Pass[]): void {
    ctx.globalCompositeOperation = "source-over";
    fillBackground(ctx, scene.W, scene.H, style.pal.bg, style.pal.bgEdge);
    if (style.theme === "dark") drawStars(ctx, scene, stars);
    this.inWorld(ctx, scene, () => {
      for (const pass of passes) pass(ctx, scene, style);
    });
  }

  private inWorld(ctx: Ctx, scene: CloudScene, draw: () => void): void {
    const { view } = scene;
    ctx.save();
    ctx.transform(view.scale, 0, 0, view.scale, view.tx, view.ty);
    draw();
    ctx.restore();
  }

  private slowLayer(ctx: Ctx, scene: CloudScene, style: CloudStyle, stars: readonly Star[]): HTMLCanvasElement {
    const m = ctx.getTransform();
    const { width, height } = ctx.canvas;
    const v = scene.view;
    const key = [width, height, m.a, m.d, style.theme, style.labelsOn, style.lang, v.scale, v.tx, v.ty].join("|");
    let layer = this.layer;
    if (!layer || layer.width !== width || layer.height !== height) {
      layer = this.layer = hiddenCanvas(width, height);
    }
    const lctx = layer.getContext("2d");
    if (lctx && (key !== this.layerKey || ++this.layerAge >= CALM_LAYER_FRAMES)) {
      lctx.setTransform(m);
      this.slow(lctx, scene, style, stars, SLOW_PASSES);
      this.layerKey = key;
      this.layerAge = 0;
    }
    return layer;
  }
}

type Pass = (ctx: Ctx, scene: CloudScene, style: CloudStyle) => void;
