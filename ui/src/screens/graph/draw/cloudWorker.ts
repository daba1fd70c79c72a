// The cloud's drawing thread: draws each scene the page sends into a canvas of its own and sends
// the picture back, so that drawing a frame overlaps the page's work on the next one.
import { CloudPainter, makeStars, type Star } from "./cloud";
import type { FromCloudThread, ToCloudThread } from "./cloudMessages";
import { GLOW_COLOUR, graphPalette } from "./palette";
import { glowSprite, type Ctx } from "./primitives";
import { readGraph, readScene } from "./sceneWire";

const painter = new CloudPainter();
let canvas: OffscreenCanvas | null = null;
let ctx: Ctx | null = null;
let ratio = 1;
let stars: Star[] = [];
let graph: ReturnType<typeof readGraph> = { nodes: [], edges: [] };

self.onmessage = (event: MessageEvent<ToCloudThread>) => {
  const m = event.data;
  if (m.kind === "size") {
    canvas = new OffscreenCanvas(Math.max(1, Math.round(m.W * m.ratio)), Math.max(1, Math.round(m.H * m.ratio)));
    ctx = canvas.getContext("2d") as unknown as Ctx | null;
    ratio = m.ratio;
    stars = makeStars(m.W, m.H);
  } else if (m.kind === "graph") {
    graph = readGraph(m.graph);
  } else if (canvas && ctx) {
    const started = performance.now();
    const { style } = m;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const scene = readScene(m.frame, graph);
    painter.draw(ctx, scene, { ...style, pal: graphPalette[style.theme], sprite: glowSprite(GLOW_COLOUR[style.theme]) }, stars);
    const bitmap = canvas.transferToImageBitmap();
    const reply: FromCloudThread = { bitmap, ms: performance.now() - started };
    (self as unknown as Worker).postMessage(reply, [bitmap]);
  }
};
