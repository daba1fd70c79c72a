// Pointer, touch, mouse wheel and keyboard handling of the graph's canvas, and the actions the
// toolbar, legend and breadcrumbs share with it.
import type { GraphModel, GraphReplyNode, WheelStep } from "../model";
import { activate, backPath, cloudMatches, projectPath, rotateTarget, searchTerm, wheelMatches } from "./navigation";
import { hitMemory, hitTarget, identity, toWorld, wheelFactor, zoomAt } from "./transform";
import { idlePointer, type GraphUi } from "./uiState";

export interface ControlHooks {
  openDrawer: (node: GraphReplyNode) => void;
  closeDrawer: () => void;
  /** Something the panels show has changed (hover, search, selection, path). */
  changed: () => void;
  /** The stage's CSS size. */
  size: () => { w: number; h: number };
}

const JUMP_SCALE = 1.6;

function isTyping(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.tagName === "INPUT" || target.tagName === "TEXTAREA");
}

function dialogOpen(): boolean {
  return !!document.querySelector("dialog[open]");
}

export class GraphControls {
  private canvas: HTMLCanvasElement | null = null;
  private readonly off: (() => void)[] = [];

  constructor(
    private readonly model: GraphModel,
    private readonly ui: GraphUi,
    private readonly hooks: ControlHooks,
  ) {}

  // --- Shared actions -------------------------------------------------------------------------

  /** Back to (1, 0, 0) with a fit to come. */
  resetView(): void {
    this.model.view = identity();
    this.model.fitPending = true;
    this.ui.fit.target = null;
  }

  switchLayout(): void {
    const next = this.model.layout === "cloud" ? "wheel" : "cloud";
    this.model.setLayout(next);
    // The cloud's removals and merges leave the wheel as it was: bring it up to date.
    if (next === "wheel") this.model.setWheelPath(this.model.wheelPath);
    this.ui.hovered = null;
    this.ui.hoveredTarget = null;
    this.resetView();
    // Matches are memory ids in the cloud and hub keys in the wheel.
    this.ui.matches = this.matches(searchTerm(this.ui.search));
    this.hooks.changed();
  }

  recentre(): void {
    this.resetView();
    this.model.raiseHeat("recenter");
    if (this.model.layout === "wheel") this.model.rotation.target = 0;
    this.hooks.changed();
  }

  applyPath(path: WheelStep[]): void {
    this.model.setWheelPath(path);
    this.model.view = identity();
    this.model.rotation = { current: 0, target: 0 };
    this.ui.hoveredTarget = null;
    this.hooks.changed();
  }

  back(): void {
    const path = backPath(this.model.wheelPath);
    if (path) this.applyPath(path);
  }

  truncate(k: number): void {
    this.applyPath(this.model.wheelPath.slice(0, k));
  }

  rotate(d: number): void {
    const r = this.model.rotation;
    r.target = rotateTarget(r.target, d, this.model.wheel.hubs.length);
  }

  /** A legend chip or the drawer's project button. */
  projectAction(project: string): void {
    if (this.model.layout === "wheel") {
      if (project) this.applyPath(projectPath(project, this.model.lang));
      return;
    }
    this.ui.selectedProject = this.ui.selectedProject === project ? null : project;
    this.model.raiseHeat("projectFilter");
    this.hooks.changed();
  }

  setSearch(text: string): void {
    const ui = this.ui;
    const model = this.model;
    ui.search = text;
    ui.matches = this.matches(searchTerm(text));
    if (model.layout === "cloud") {
      const first = model.graph.nodes.find((n) => ui.matches.has(n.id));
      if (first) {
        const { w, h } = this.hooks.size();
        const v = model.view;
        v.scale = Math.max(v.scale, JUMP_SCALE);
        v.tx = w / 2 - first.x * v.scale;
        v.ty = h / 2 - first.y * v.scale;
      }
    }
    this.hooks.changed();
  }

  private matches(q: string): Set<string> {
    const model = this.model;
    return new Set(
      model.layout === "wheel" ? wheelMatches(model.wheel.hubs, q) : cloudMatches(model.graph.nodes, q),
    );
  }

  // --- Listeners ------------------------------------------------------------------------------

  attach(canvas: HTMLCanvasElement): void {
    this.canvas = canvas;
    const on = <K extends keyof HTMLElementEventMap>(
      target: HTMLElement | Window,
      type: K | string,
      fn: (e: never) => void,
      options?: AddEventListenerOptions,
    ) => {
      target.addEventListener(type, fn as EventListener, options);
      this.off.push(() => target.removeEventListener(type, fn as EventListener, options));
    };
    on(canvas, "mousedown", (e: MouseEvent) => this.press(e.clientX, e.clientY));
    on(canvas, "mousemove", (e: MouseEvent) => this.move(e.clientX, e.clientY, (e.buttons & 1) === 1, true));
    on(canvas, "mouseup", () => this.release());
    on(canvas, "mouseleave", () => this.leave());
    on(canvas, "wheel", (e: WheelEvent) => this.wheel(e), { passive: false });
    on(canvas, "touchstart", (e: TouchEvent) => this.touchStart(e), { passive: false });
    on(canvas, "touchmove", (e: TouchEvent) => this.touchMove(e), { passive: false });
    on(canvas, "touchend", (e: TouchEvent) => this.touchEnd(e), { passive: false });
    on(canvas, "touchcancel", (e: TouchEvent) => this.touchEnd(e), { passive: false });
    on(canvas, "gesturestart", (e: Event) => e.preventDefault(), { passive: false });
    on(canvas, "gesturechange", (e: Event) => e.preventDefault(), { passive: false });
    on(window, "keydown", (e: KeyboardEvent) => this.key(e));
  }

  detach(): void {
    for (const off of this.off.splice(0)) off();
    this.canvas = null;
  }

  private local(clientX: number, clientY: number): { x: number; y: number } {
    const rect = this.canvas?.getBoundingClientRect();
    return { x: clientX - (rect?.left ?? 0), y: clientY - (rect?.top ?? 0) };
  }

  private world(clientX: number, clientY: number) {
    const p = this.local(clientX, clientY);
    return toWorld(this.model.view, p.x, p.y);
  }

  private setCursor(over: boolean): void {
    if (this.canvas) this.canvas.style.cursor = over ? "pointer" : "grab";
  }

  private setTitle(title: string): void {
    if (this.canvas && this.canvas.title !== title) this.canvas.title = title;
  }

  press(clientX: number, clientY: number): void {
    const { model, ui } = this;
    const w = this.world(clientX, clientY);
    if (model.layout === "wheel") {
      ui.pressedTarget = hitTarget(ui.wheelTargets, w.x, w.y);
      ui.pointer = { node: null, panning: true, lastX: clientX, lastY: clientY, moved: false };
      return;
    }
    const node = hitMemory(model.graph.nodes, w.x, w.y);
    ui.pointer = { node, panning: !node, lastX: clientX, lastY: clientY, moved: false };
    if (node) model.raiseHeat("pressOrDrag");
  }

  /** `held`: the primary button is down (always true for a finger); `hover`: a mouse. */
  move(clientX: number, clientY: number, held: boolean, hover: boolean): void {
    const { model, ui } = this;
    const p = ui.pointer;
    const dx = clientX - p.lastX;
    const dy = clientY - p.lastY;
    if (model.layout === "wheel") {
      if (p.panning && held) {
        model.view.tx += dx;
        model.view.ty += dy;
        if (Math.abs(dx) + Math.abs(dy) > 1) p.moved = true;
        p.lastX = clientX;
        p.lastY = clientY;
      } else if (hover) {
        const w = this.world(clientX, clientY);
        const target = hitTarget(ui.wheelTargets, w.x, w.y);
        if (target?.key !== ui.hoveredTarget?.key || target?.kind !== ui.hoveredTarget?.kind) {
          ui.hoveredTarget = target;
        }
        this.setCursor(!!target);
        // A name the wheel had to cut shows whole here.
        this.setTitle(target?.kind === "hub" ? (target.label ?? "") : "");
      }
      return;
    }
    if (p.node) {
      const w = this.world(clientX, clientY);
      p.node.x = w.x;
      p.node.y = w.y;
      p.node.vx = 0;
      p.node.vy = 0;
      p.moved = true;
      model.raiseHeat("pressOrDrag");
    } else if (p.panning) {
      model.view.tx += dx;
      model.view.ty += dy;
      p.moved = true;
    } else if (hover) {
      const w = this.world(clientX, clientY);
      const node = hitMemory(model.graph.nodes, w.x, w.y);
      if (node !== ui.hovered) ui.hovered = node;
      this.setCursor(!!node);
      this.setTitle("");
    }
    p.lastX = clientX;
    p.lastY = clientY;
  }

  release(): void {
    const { model, ui, hooks } = this;
    const p = ui.pointer;
    if (model.layout === "wheel") {
      if (p.panning && !p.moved) this.activate(ui.pressedTarget);
      ui.pressedTarget = null;
    } else if (!p.moved) {
      if (p.node) hooks.openDrawer(p.node);
      else if (p.panning) hooks.closeDrawer();
    }
    ui.pointer = idlePointer();
  }

  private activate(target: GraphUi["pressedTarget"]): void {
    const action = activate(target, this.model.wheelPath);
    if (action.kind === "closeDrawer") this.hooks.closeDrawer();
    else if (action.kind === "back") this.back();
    else if (action.kind === "open") this.hooks.openDrawer(action.node);
    else this.applyPath(action.path);
  }

  leave(): void {
    this.ui.hovered = null;
    this.ui.hoveredTarget = null;
    this.setTitle("");
    this.ui.pointer = idlePointer();
    this.ui.pressedTarget = null;
  }

  private wheel(e: WheelEvent): void {
    e.preventDefault();
    const p = this.local(e.clientX, e.clientY);
    zoomAt(this.model.view, p.x, p.y, wheelFactor(e.deltaY, e.deltaMode));
  }

  private touchStart(e: TouchEvent): void {
    e.preventDefault();
    const ui = this.ui;
    if (e.touches.length >= 2) {
      const [a, b] = [e.touches[0], e.touches[1]];
      ui.pinch = {
        active: true,
        dist: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY),
        midX: (a.clientX + b.clientX) / 2,
        midY: (a.clientY + b.clientY) / 2,
      };
      ui.pointer = idlePointer();
      return;
    }
    if (!ui.pinch.active) this.press(e.touches[0].clientX, e.touches[0].clientY);
  }

  private touchMove(e: TouchEvent): void {
    e.preventDefault();
    const ui = this.ui;
    if (ui.pinch.active && e.touches.length >= 2) {
      const [a, b] = [e.touches[0], e.touches[1]];
      const dist = Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
      const midX = (a.clientX + b.clientX) / 2;
      const midY = (a.clientY + b.clientY) / 2;
      const factor = ui.pinch.dist > 0 ? dist / ui.pinch.dist : 1;
      const p = this.local(midX, midY);
      const v = this.model.view;
      zoomAt(v, p.x, p.y, factor);
      v.tx += midX - ui.pinch.midX;
      v.ty += midY - ui.pinch.midY;
      ui.pinch = { active: true, dist, midX, midY };
      return;
    }
    if (e.touches.length === 1) this.move(e.touches[0].clientX, e.touches[0].clientY, true, false);
  }

  private touchEnd(e: TouchEvent): void {
    e.preventDefault();
    const ui = this.ui;
    if (ui.pinch.active) {
      if (e.touches.length === 1) {
        ui.pinch.active = false;
        ui.pressedTarget = null;
        const t = e.touches[0];
        ui.pointer = { node: null, panning: true, lastX: t.clientX, lastY: t.clientY, moved: true };
      } else if (e.touches.length === 0) {
        ui.pinch.active = false;
        ui.pointer = idlePointer();
      }
      return;
    }
    if (e.touches.length === 0) this.release();
  }

  private key(e: KeyboardEvent): void {
    if (this.model.layout !== "wheel" || dialogOpen() || isTyping(e.target)) return;
    if (e.key === "ArrowLeft") this.rotate(-1);
    else if (e.key === "ArrowRight") this.rotate(1);
    else if (e.key === "Backspace" || e.key === "Escape") {
      e.preventDefault();
      this.back();
    }
  }
}
