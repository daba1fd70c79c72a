// The page's side of the cloud's drawing thread: sends scenes, at most two ahead of the pictures,
// and shows the pictures that come back on the view's canvas.
import type { CloudScene, GraphEdge, GraphNode } from "../model";
import type { FromCloudThread, ToCloudThread, WireStyle } from "./cloudMessages";
import { wireFrame, wireGraph } from "./sceneWire";

/** Frames sent whose pictures have not come back yet, at most: the thread always has the next. */
const IN_FLIGHT = 2;

/** What the thread asks of the page that shows its pictures. */
export interface ThreadPage {
  /** The cloud is the layout on show: its pictures are wanted. */
  showsCloud(): boolean;
  /** A picture was shown; its drawing took ms milliseconds. */
  onDrawn(ms: number): void;
}

export class CloudThread {
  /** Frames sent whose pictures have not come back yet. */
  private pending = 0;
  /** The thread could not start or stopped: the page draws the cloud itself. */
  failed = false;
  private nodes: readonly GraphNode[] | null = null;
  private edges: readonly GraphEdge[] | null = null;

  private constructor(
    private readonly worker: Worker,
    private readonly screen: ImageBitmapRenderingContext,
    page: ThreadPage,
  ) {
    worker.onmessage = (event: MessageEvent<FromCloudThread>) => {
      this.pending = Math.max(0, this.pending - 1);
      const { bitmap, ms } = event.data;
      // A cloud picture that comes back once the wheel is shown would cover it for a frame.
      if (!page.showsCloud()) return bitmap.close();
      this.show(bitmap);
      page.onDrawn(ms);
    };
    worker.onerror = worker.onmessageerror = () => {
      this.failed = true;
      this.pending = 0;
      worker.terminate();
    };
  }

  /** A thread drawing for this canvas, or null where the engine lacks what it needs. */
  static start(canvas: HTMLCanvasElement, page: ThreadPage): CloudThread | null {
    if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return null;
    if (!("transferToImageBitmap" in OffscreenCanvas.prototype)) return null;
    const screen = canvas.getContext("bitmaprenderer");
    if (!screen) return null;
    try {
      const worker = new Worker(new URL("./cloudWorker.ts", import.meta.url), { type: "module" });
      return new CloudThread(worker, screen, page);
    } catch {
      return null;
    }
  }

  /** The thread has as many frames as it may: this refresh should send none. */
  get busy(): boolean {
    return this.pending >= IN_FLIGHT;
  }

  /** Shows a picture on the view's canvas; the canvas takes it over. */
  show(bitmap: ImageBitmap): void {
    this.screen.transferFromImageBitmap(bitmap);
  }

  resize(W: number, H: number, ratio: number): void {
    this.post({ kind: "size", W, H, ratio });
  }

  draw(scene: CloudScene, style: WireStyle): void {
    if (scene.nodes !== this.nodes || scene.edges !== this.edges) {
      const graph = wireGraph(scene.nodes, scene.edges);
      this.post({ kind: "graph", graph }, [graph.links.buffer]);
      this.nodes = scene.nodes;
      this.edges = scene.edges;
    }
    const { frame, transfer } = wireFrame(scene);
    this.pending++;
    this.post({ kind: "frame", frame, style }, transfer);
  }

  stop(): void {
    this.worker.terminate();
  }

  private post(message: ToCloudThread, transfer: Transferable[] = []): void {
    this.worker.postMessage(message, transfer);
  }
}
