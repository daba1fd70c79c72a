// One frame of the cloud, drawn from its scene pass by pass: background and stars, then in the
// view's transform the theme names, spokes, core lines, links, pulses, glows, discs, recall
// comets, the core and the hubs, then the labels in screen space.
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
  drawThemeNames,
  type CloudStyle,
  type Star,
} from "./cloudPasses";
import { fillBackground, type Ctx } from "./primitives";

export { makeStars, type CloudStyle, type Star } from "./cloudPasses";

const WORLD_PASSES = [
  drawThemeNames,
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

/** Draws cloud scenes; its labels keep their fading state between frames. */
export class CloudPainter {
  private readonly labels = new CloudLabels();

  draw(ctx: Ctx, scene: CloudScene, style: CloudStyle, stars: readonly Star[]): void {
    const { W, H, view } = scene;
    ctx.globalCompositeOperation = "source-over";
    fillBackground(ctx, W, H, style.pal.bg, style.pal.bgEdge);
    if (style.theme === "dark") drawStars(ctx, scene, stars);
    ctx.save();
    ctx.transform(view.scale, 0, 0, view.scale, view.tx, view.ty);
    for (const pass of WORLD_PASSES) pass(ctx, scene, style);
    ctx.restore();
    ctx.globalCompositeOperation = "source-over";
    this.labels.draw(ctx, scene, style);
  }
}
