// The graph's frame loop: sizes the canvas to its stage and draws the current layout once per
// display refresh. No React here: the controls only change the shared state it reads.
//
// In the shell, the web view draws the canvas and then paints and presents the page on the
// page's one thread, so the cloud is drawn by a thread of its own (CloudThread) and the view's
// canvas only shows its pictures: drawing a frame overlaps painting the last. A browser already
// rasterises canvases off the page's thread; there the thread would only add copies. The wheel,
// and the cloud when its thread is missing, are drawn here.
import { inShell } from "../../../api/bridge";
import { CloudSceneBuilder, WheelStage, type GraphModel, type WheelTexts } from "../model";
import { stepCloudFrame, stepWheelFrame } from "../view/frameStep";
import type { GraphUi } from "../view/uiState";
import { CloudPainter, makeStars, type Star } from "./cloud";
import type { WireStyle } from "./cloudMessages";
import { CloudThread } from "./cloudThread";
import { canvasFontFamily, GLOW_COLOUR, graphPalette, pageTheme } from "./palette";
import { glowSprite } from "./primitives";
import { drawWheel, wheelTexts } from "./wheel";

export interface RendererHooks {
  /** Time of one drawing, in milliseconds, for measurements. */
  onFrameDrawn?: (ms: number) => void;
}

export class GraphRenderer {
  /** Where this page draws: the canvas itself, or a hidden one whose pictures the thread shows. */
  private ctx: CanvasRenderingContext2D | null = null;
  private readonly thread: CloudThread | null;
  private readonly painter = new CloudPainter();
  private readonly scenes = new CloudSceneBuilder();
  private readonly wheelStage = new WheelStage();
  /** The wheel's texts as measured, kept while the language, the labels switch and the canvas stay. */
  private texts: { key: string; ctx: unknown; texts: WheelTexts } | null = null;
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
    this.thread = inShell()
      ? CloudThread.start(canvas, {
          showsCloud: () => this.model.layout !== "wheel",
          onDrawn: (ms) => this.hooks.onFrameDrawn?.(ms),
        })
      : null;
    if (!this.thread) this.ctx = canvas.getContext("2d");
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
    this.thread?.stop();
  }

  private fit(): void {
    const rect = this.stage.getBoundingClientRect();
    const W = Math.max(0, Math.round(rect.width));
    const H = Math.max(0, Math.round(rect.height));
    this.ratio = window.devicePixelRatio || 1;
    this.W = W;
    this.H = H;
    const width = Math.round(W * this.ratio);
    const height = Math.round(H * this.ratio);
    this.canvas.width = width;
    this.canvas.height = height;
    this.canvas.style.width = W + "px";
    this.canvas.style.height = H + "px";
    this.stars = makeStars(W, H);
    if (this.thread && W > 0 && H > 0) {
      this.thread.resize(W, H, this.ratio);
      this.ctx = new OffscreenCanvas(width, height).getContext("2d") as unknown as CanvasRenderingContext2D | null;
    }
  }

  private draw(t: number): void {
    const { W, H, model, ui, thread } = this;
    if (W === 0 || H === 0) return;
    const theme = pageTheme(document.documentElement);
    if (model.layout === "wheel") {
      const ctx = this.ctx;
      if (!ctx) return;
      ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      const layout = stepWheelFrame(model, ui, W, H, this.wheelStage, this.wheelTexts(ctx));
      drawWheel({ ctx, W, H, t, theme, font: this.font, model, ui, layout });
      this.showDrawn();
      return;
    }
    // One frame at a time: while the thread draws the last one, this refresh changes nothing.
    if (thread && !thread.failed && thread.busy) return;
    const scene = stepCloudFrame(model, ui, this.scenes, t, W, H);
    const style: WireStyle = {
      theme,
      font: this.font,
      lang: model.lang,
      labelsOn: ui.labelsOn,
      severalThemes: model.graph.placement.themes.length > 1,
    };
    if (thread && !thread.failed) {
      thread.draw(scene, style);
      return;
    }
    const ctx = this.ctx;
    if (!ctx) return;
    const started = performance.now();
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    this.painter.draw(ctx, scene, { ...style, pal: graphPalette[theme], sprite: glowSprite(GLOW_COLOUR[theme]) }, this.stars);
    this.showDrawn();
    this.hooks.onFrameDrawn?.(performance.now() - started);
  }

  private wheelTexts(ctx: CanvasRenderingContext2D): WheelTexts {
    const key = `${this.model.lang}:${this.ui.labelsOn}`;
    if (this.texts?.key !== key || this.texts.ctx !== ctx) {
      this.texts = { key, ctx, texts: wheelTexts(ctx, this.font, this.model.lang, this.ui.labelsOn) };
    }
    return this.texts.texts;
  }

  /** With a drawing thread, what this page drew is on a hidden canvas: show it. */
  private showDrawn(): void {
    const canvas = this.ctx?.canvas as unknown as OffscreenCanvas | undefined;
    if (this.thread && canvas && "transferToImageBitmap" in canvas) this.thread.show(canvas.transferToImageBitmap());
  }
}
