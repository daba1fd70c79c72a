// The graph's frame loop: sizes the canvas to its stage and draws the current layout once per
// display refresh. No React here: the controls only change the shared state it reads.
import { CloudSceneBuilder, type GraphModel } from "../model";
import { stepCloudFrame, stepWheelFrame } from "../view/frameStep";
import type { GraphUi } from "../view/uiState";
import { CloudPainter, makeStars, type Star } from "./cloud";
import { canvasFontFamily, GLOW_COLOUR, graphPalette, pageTheme } from "./palette";
import { glowSprite } from "./primitives";
import { drawWheel } from "./wheel";

export interface RendererHooks {
  /** Time of one drawing, in milliseconds, for measurements. */
  onFrameDrawn?: (ms: number) => void;
}

export class GraphRenderer {
  private readonly ctx: CanvasRenderingContext2D | null;
  private readonly painter = new CloudPainter();
  private readonly scenes = new CloudSceneBuilder();
  private readonly font: string;
  private stars: Star[] = [];
  private W = 0;
  private H = 0;
  private ratio = 1;
  private frame = 0;
  private resize: ResizeObserver | null = null;
  private running = false;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly stage: HTMLElement,
    private readonly model: GraphModel,
    private readonly ui: GraphUi,
    private readonly hooks: RendererHooks = {},
  ) {
    this.ctx = canvas.getContext("2d");
    this.font = canvasFontFamily(document.documentElement);
  }

  /** The stage's CSS size, as the layout uses it. */
  size(): { w: number; h: number } | null {
    return this.W > 0 && this.H > 0 ? { w: this.W, h: this.H } : null;
  }

  start(): void {
    this.running = true;
    this.fit();
    if (typeof ResizeObserver !== "undefined") {
      this.resize = new ResizeObserver(() => this.fit());
      this.resize.observe(this.stage);
    }
    const loop = (now: number) => {
      if (!this.running) return;
      this.draw(now);
      this.frame = requestAnimationFrame(loop);
    };
    this.frame = requestAnimationFrame(loop);
  }

  stop(): void {
    this.running = false;
    cancelAnimationFrame(this.frame);
    this.resize?.disconnect();
  }

  private fit(): void {
    const rect = this.stage.getBoundingClientRect();
    const W = Math.max(0, Math.round(rect.width));
    const H = Math.max(0, Math.round(rect.height));
    this.ratio = window.devicePixelRatio || 1;
    this.W = W;
    this.H = H;
    this.canvas.width = Math.round(W * this.ratio);
    this.canvas.height = Math.round(H * this.ratio);
    this.canvas.style.width = W + "px";
    this.canvas.style.height = H + "px";
    this.stars = makeStars(W, H);
  }

  private draw(t: number): void {
    const ctx = this.ctx;
    const { W, H, model, ui } = this;
    if (!ctx || W === 0 || H === 0) return;
    const theme = pageTheme(document.documentElement);
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    if (model.layout === "wheel") {
      stepWheelFrame(model, ui, W, H);
      drawWheel({ ctx, W, H, t, theme, font: this.font, model, ui });
      return;
    }
    const scene = stepCloudFrame(model, ui, this.scenes, t, W, H);
    const started = performance.now();
    const style = {
      theme,
      pal: graphPalette[theme],
      font: this.font,
      lang: model.lang,
      labelsOn: ui.labelsOn,
      severalThemes: model.graph.placement.themes.length > 1,
      sprite: glowSprite(GLOW_COLOUR[theme]),
    };
    this.painter.draw(ctx, scene, style, this.stars);
    this.hooks.onFrameDrawn?.(performance.now() - started);
  }
}
