import { loadedModel, memory, reply } from "../model/fakes";
import { CloudSceneBuilder, type CloudFocus } from "../model";
import type { ToCloudThread } from "./cloudMessages";
import { CloudThread } from "./cloudThread";

class FakeWorker {
  static last: FakeWorker | null = null;
  readonly sent: ToCloudThread[] = [];
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  onmessageerror: (() => void) | null = null;
  terminated = false;
  constructor() {
    FakeWorker.last = this;
  }
  postMessage(m: ToCloudThread) {
    this.sent.push(m);
  }
  terminate() {
    this.terminated = true;
  }
  /** The thread answers its oldest frame. */
  answer(bitmap = { close() {} } as ImageBitmap) {
    this.onmessage?.({ data: { bitmap, ms: 2 } } as MessageEvent);
  }
}

async function sceneSource() {
  const graph = reply([memory("a", "p"), memory("b", "p"), memory("c", "q")], [["a", "b"]]);
  const model = await loadedModel(graph, 2);
  const scenes = new CloudSceneBuilder();
  const focus: CloudFocus = { hovered: null, selectedProject: null, matches: new Set(), dragged: null };
  return { model, next: (t: number) => scenes.build(model, focus, t, 800, 600) };
}

const page = { showsCloud: () => true, onDrawn: () => {} };
const style = { theme: "dark", font: "sans-serif", lang: "en", labelsOn: true, severalThemes: true } as const;

describe("the page's side of the drawing thread", () => {
  const shown: ImageBitmap[] = [];
  let canvas: HTMLCanvasElement;
  beforeEach(() => {
    shown.length = 0;
    vi.stubGlobal("Worker", FakeWorker);
    vi.stubGlobal("OffscreenCanvas", class { transferToImageBitmap() {} });
    canvas = document.createElement("canvas");
    vi.spyOn(canvas, "getContext").mockReturnValue({
      transferFromImageBitmap: (b: ImageBitmap) => shown.push(b),
    } as unknown as ImageBitmapRenderingContext);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("sends the graph before its first frame and again only after a rebuild", async () => {
    const { model, next } = await sceneSource();
    const drawn: number[] = [];
    const thread = CloudThread.start(canvas, { showsCloud: () => true, onDrawn: (ms) => drawn.push(ms) })!;
    const worker = FakeWorker.last!;
    thread.draw(next(100), style);
    worker.answer();
    thread.draw(next(200), style);
    expect(worker.sent.map((m) => m.kind)).toEqual(["graph", "frame", "frame"]);
    model.graph.nodes = [...model.graph.nodes];
    thread.draw(next(300), style);
    expect(worker.sent.map((m) => m.kind)).toEqual(["graph", "frame", "frame", "graph", "frame"]);
    expect(drawn).toEqual([2]);
  });

  it("keeps at most two frames in flight and shows each picture that comes back", async () => {
    const { next } = await sceneSource();
    const thread = CloudThread.start(canvas, page)!;
    const worker = FakeWorker.last!;
    thread.draw(next(100), style);
    expect(thread.busy).toBe(false);
    thread.draw(next(200), style);
    expect(thread.busy).toBe(true);
    const picture = { close() {} } as ImageBitmap;
    worker.answer(picture);
    expect(thread.busy).toBe(false);
    expect(shown).toEqual([picture]);
  });

  it("drops the pictures that come back once the wheel is shown", async () => {
    const { next } = await sceneSource();
    let cloud = true;
    const thread = CloudThread.start(canvas, { showsCloud: () => cloud, onDrawn: () => {} })!;
    thread.draw(next(100), style);
    cloud = false;
    const closed: string[] = [];
    FakeWorker.last!.answer({ close: () => void closed.push("closed") } as ImageBitmap);
    expect([shown, closed, thread.busy]).toEqual([[], ["closed"], false]);
  });

  it("gives up on a thread that fails, so that the page draws the cloud itself", async () => {
    const { next } = await sceneSource();
    const thread = CloudThread.start(canvas, page)!;
    thread.draw(next(100), style);
    thread.draw(next(200), style);
    FakeWorker.last!.onerror?.();
    expect([thread.failed, thread.busy, FakeWorker.last!.terminated]).toEqual([true, false, true]);
  });

  it.each([
    ["no workers", () => vi.stubGlobal("Worker", undefined)],
    ["no OffscreenCanvas", () => vi.stubGlobal("OffscreenCanvas", undefined)],
    ["no bitmap context", () => vi.spyOn(canvas, "getContext").mockReturnValue(null)],
  ])("is not started where the engine has %s", (_, remove) => {
    remove();
    expect(CloudThread.start(canvas, page)).toBeNull();
  });
});
